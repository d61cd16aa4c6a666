// Sniffing a sample's dialect (see DialectSniffer.h): each choice in turn,
// the later ones on the records the earlier ones make, each with its
// finding.
#include "sniff/DialectSniffer.h"

#include <algorithm>
#include <array>
#include <map>

#include "host/rtl/CodePage.h"
#include "sniff/internal/ColumnTypes.h"
#include "sniff/internal/SampleScanner.h"

using lst_sniff_detail::CutLines;
using lst_sniff_detail::IsSkippedLine;
using lst_sniff_detail::ReadsAs;
using lst_sniff_detail::SaysNothing;
using lst_sniff_detail::ScanRecords;
using lst_sniff_detail::TColumnType;
using lst_sniff_detail::TSampleLine;
using lst_sniff_detail::TSampleRecord;
using lst_sniff_detail::TScanDialect;
using lst_sniff_detail::TypeOfColumn;

namespace {

constexpr std::string_view kByteOrderMark{"\xEF\xBB\xBF", 3};

// 1234567 as "1,234,567". REQUIRES: n >= 0.
template <class N>
std::string Count(N n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

template <class N>
std::string Plural(N n, const char* one, const char* many) {
  return Count(n) + " " + (n == 1 ? one : many);
}

// A divider as the findings name it.
std::string DividerName(char divider, bool blanks) {
  if (blanks) return "runs of blanks";
  if (divider == '\t') return "TAB";
  return std::string("'") + divider + "'";
}

// ---- the code page ----

// The length of the UTF-8 sequence at text[i], 0 when none begins there.
std::size_t Utf8Length(std::string_view text, std::size_t i) noexcept {
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
  } else {
    return 0;
  }
  if (i + n > text.size()) return n;  // cut by the sample's end: count it as UTF-8
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

void SniffEncoding(std::string_view text, TSniffedDialect& d) {
  std::size_t sequences = 0, strays = 0, oemRange = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (const std::size_t n = Utf8Length(text, i); n > 0) {
      ++sequences;
      i += n;
      continue;
    }
    ++strays;
    if (b <= 0xAF) ++oemRange;
    ++i;
  }
  TSniffFinding f{"encoding", {}, false};
  if (strays == 0 && sequences == 0) {
    d.Encoding = seAscii;
    f.Evidence = "all " + Plural(text.size(), "byte", "bytes") + " are ASCII";
  } else if (strays == 0) {
    d.Encoding = seUtf8;
    f.Evidence = Plural(sequences, "character", "characters") +
                 " beyond ASCII, every one of them UTF-8: UTF-8";
  } else {
    const std::size_t high = strays;
    f.Evidence =
        Plural(high, "byte", "bytes") + " above 0x7F " + (high == 1 ? "is" : "are") + " not UTF-8";
    // CP866 keeps 48 of its 66 Cyrillic letters in 0x80..0xAF, where Latin-1
    // and Windows-1251 keep symbols (and 1251 only a few letters).
    if (oemRange * 2 > high) {
      d.Encoding = seOem;
      f.Evidence += "; " + Count(oemRange) +
                    " of them lie in 0x80..0xAF, where OEM text (code "
                    "page 866) keeps most Cyrillic letters: OEM";
    } else {
      d.Encoding = seEightBit;
      f.Evidence += "; " + Count(high - oemRange) +
                    " of them lie in 0xB0..0xFF, where Latin-1 and Windows-1251 keep their "
                    "letters: an ANSI code page";
    }
    // A few stray bytes in much UTF-8 may be damage as well as a code
    // page (8-bit text makes a UTF-8 sequence now and then).
    f.Ambiguous = sequences >= high || high < 8;
    if (sequences >= high)
      f.Evidence += " (but " + Plural(sequences, "sequence is", "sequences are") + " UTF-8)";
  }
  d.Findings.push_back(std::move(f));
}

// ---- the line ends ----

void SniffLineEnds(const std::vector<TSampleLine>& lines, TSniffedDialect& d) {
  std::size_t lf = 0, crlf = 0, cr = 0;
  for (const TSampleLine& l : lines) {
    if (l.End == "\n") ++lf;
    if (l.End == "\r\n") ++crlf;
    if (l.End == "\r") ++cr;
  }
  const int kinds = (lf > 0) + (crlf > 0) + (cr > 0);
  TSniffFinding f{"line ends", {}, false};
  if (kinds == 0) {
    d.LineEnds = slNone;
    f.Evidence = "no line ends in the sample";
  } else if (kinds > 1) {
    d.LineEnds = slMixed;
    f.Evidence = "mixed: ";
    const char* sep = "";
    for (const auto& [n, name] : {std::pair{crlf, "CR LF"}, std::pair{lf, "LF"}, {cr, "CR"}}) {
      if (n == 0) continue;
      f.Evidence += sep + std::string(name) + " ends " + Plural(n, "line", "lines");
      sep = ", ";
    }
  } else {
    d.LineEnds = crlf > 0 ? slCRLF : (lf > 0 ? slLF : slCR);
    const char* name = crlf > 0 ? "CR LF" : (lf > 0 ? "LF" : "CR");
    f.Evidence =
        std::string(name) + " ends every line (" + Plural(lf + crlf + cr, "line", "lines") + ")";
  }
  if (d.WholeFile && !lines.empty()) {
    d.FinalLineEnd = !lines.back().End.empty();
    if (!d.FinalLineEnd) f.Evidence += "; the last line has none";
  }
  d.Findings.push_back(std::move(f));
}

// ---- the divider ----

// How one candidate divides the sample's records.
struct TDivision {
  char Divider = '\t';
  bool Blanks = false;
  std::size_t Fields = 0;   // the count most records have
  std::size_t Records = 0;  // records sampled
  std::size_t Alike = 0;    // of them, those with that count
  // Line 1's count, and the records of two fields or more but no more than
  // it has (a header over records that leave their last fields out).
  std::size_t FirstFields = 0;
  std::size_t UnderFirst = 0;
};

TDivision Divide(const std::vector<TSampleLine>& lines, char divider, bool blanks, char comment,
                 int maxRecords) {
  TDivision division{divider, blanks};
  std::map<std::size_t, std::size_t> counts;
  for (const TSampleRecord& r :
       ScanRecords(lines, 0, {divider, blanks, '"', false}, comment, maxRecords)) {
    if (division.Records == 0) division.FirstFields = r.Fields.size();
    if (r.Fields.size() >= 2 && r.Fields.size() <= division.FirstFields) ++division.UnderFirst;
    ++counts[r.Fields.size()];
    ++division.Records;
  }
  for (const auto& [fields, n] : counts) {
    // The most records; of counts as common, the larger.
    if (n >= division.Alike) {
      division.Alike = n;
      division.Fields = fields;
    }
  }
  return division;
}

// Whether division a divides the sample better than b.
bool Better(const TDivision& a, const TDivision& b) noexcept {
  const bool aDivides = a.Fields >= 2;
  const bool bDivides = b.Fields >= 2;
  if (aDivides != bDivides) return aDivides;
  if (a.Alike != b.Alike) return a.Alike > b.Alike;
  // Blanks divide around every other divider too ("x ; y" is three fields
  // to them): a character that divides as many lines is the divider.
  if (a.Blanks != b.Blanks) return b.Blanks;
  return a.Fields > b.Fields;
}

// Whether b divides nearly as many records alike as a (19 of 20), into two
// or more fields: a rival.
bool Rivals(const TDivision& a, const TDivision& b) noexcept {
  return b.Fields >= 2 && b.Alike * 20 >= a.Alike * 19;
}

// The division of the best candidate, and its finding into `finding`.
TDivision ChooseDivider(const std::vector<TSampleLine>& lines, char comment, int maxRecords,
                        TSniffFinding& finding) {
  constexpr std::array<char, 5> kDividers = {'\t', ',', ';', '|', ':'};
  std::vector<TDivision> divisions;
  for (const char c : kDividers) divisions.push_back(Divide(lines, c, false, comment, maxRecords));
  divisions.push_back(Divide(lines, ' ', true, comment, maxRecords));
  // Stable: ties keep the order above.
  std::stable_sort(divisions.begin(), divisions.end(), Better);
  TDivision best = divisions.front();
  finding = TSniffFinding{"divider", {}, false};
  if (best.Records == 0 || best.Fields < 2) {
    finding.Evidence = best.Records == 0 ? "no records in the sample: TAB, the format's default"
                                         : "no candidate (TAB , ; | : or runs of blanks) divides "
                                           "the lines: one field a line, TAB the format's default";
    return TDivision{'\t', false, 1, best.Records, best.Records};
  }
  finding.Evidence = DividerName(best.Divider, best.Blanks) +
                     (best.Blanks ? " divide " : " divides ") + Count(best.Alike) + " of " +
                     Plural(best.Records, "sampled line", "sampled lines") + " into " +
                     Count(best.Fields) + " fields";
  if (best.Alike * 2 < best.Records) {
    // Records that leave out their last fields under a header that names
    // them all divide alike enough.
    if (best.UnderFirst * 10 >= best.Records * 9 && best.FirstFields >= best.Fields) {
      finding.Evidence += ", and " + Count(best.UnderFirst) + " into 2 to " +
                          Count(best.FirstFields) + ", as many as line 1 has or fewer";
      return best;
    }
    finding.Ambiguous = true;
    finding.Evidence += ", fewer than half of them: no candidate divides most lines alike";
    return best;
  }
  // Blanks divide wherever a character does, and TAB too: a rival only
  // when no character divides as well.
  for (std::size_t i = 1; i < divisions.size(); ++i) {
    const TDivision& other = divisions[i];
    if (!Rivals(best, other) || (other.Blanks && !best.Blanks) ||
        (best.Blanks && other.Divider == '\t'))
      continue;
    finding.Ambiguous = true;
    finding.Evidence += "; but " + DividerName(other.Divider, other.Blanks) + " divides " +
                        Count(other.Alike) + " of them into " + Count(other.Fields) +
                        " fields as well";
    break;
  }
  return best;
}

TDivision SniffDivider(const std::vector<TSampleLine>& lines, char comment, int maxRecords,
                       TSniffedDialect& d) {
  TSniffFinding finding;
  const TDivision best = ChooseDivider(lines, comment, maxRecords, finding);
  d.Divider = best.Divider;
  d.BlankDivider = best.Blanks;
  d.Findings.push_back(std::move(finding));
  return best;
}

// ---- comments ----

// The comment character: one of '#' and '%' that begins lines that stand
// before the first record, or most of whose lines do not divide as the
// records do.
char SniffComment(const std::vector<TSampleLine>& lines, int maxRecords, TSniffedDialect& d) {
  TSniffFinding f{"comments", "no line begins with '#' or '%'", false};
  char found = '\0';
  for (const char c : {'#', '%'}) {
    std::size_t leading = 0, total = 0;
    bool inPreamble = true;
    for (const TSampleLine& l : lines) {
      if (l.Text.empty()) continue;
      const bool comment = l.Text.front() == c;
      if (!comment) inPreamble = false;
      if (comment) {
        ++total;
        if (inPreamble) ++leading;
      }
    }
    if (total == 0) continue;
    // How the other lines divide, and how these do.
    TSniffFinding trial;
    const TDivision records = ChooseDivider(lines, c, maxRecords, trial);
    std::size_t unlike = 0;
    for (const TSampleLine& l : lines) {
      if (l.Text.empty() || l.Text.front() != c) continue;
      const std::vector<TSampleLine> one = {l};
      const std::vector<TSampleRecord> r =
          ScanRecords(one, 0, {records.Divider, records.Blanks, '"', false}, '\0', 1);
      if (r.empty() || r.front().Fields.size() != records.Fields) ++unlike;
    }
    // Lines before the first record that begin with it are a preamble of
    // comments; elsewhere they must not divide as the records do.
    if (leading > 0 || unlike * 2 > total) {
      found = c;
      f.Evidence =
          Plural(total, "line begins", "lines begin") + " with '" + std::string(1, c) + "'";
      if (leading == total) {
        f.Evidence += total == 1 ? ", before the first record" : ", all before the first record";
      } else if (leading > 0) {
        f.Evidence += ", the first " + Count(leading) + " before the first record";
      }
      if (unlike < total)
        f.Evidence += ", " + Count(unlike) + " of them not dividing as the records do";
      f.Evidence += ": comments";
      // Each divides as a record does: they may be records (a header line
      // marked with the character, say).
      f.Ambiguous = unlike == 0 && records.Records > 0;
      break;
    }
    f.Evidence = Plural(total, "line begins", "lines begin") + " with '" + std::string(1, c) +
                 "' among the records and " + (total == 1 ? "divides" : "divide") +
                 " as they do: records, no comments";
    f.Ambiguous = true;
  }
  d.CommentChar = found;
  d.Findings.push_back(std::move(f));
  return found;
}

// ---- the quote ----

struct TQuoting {
  int Quoted = 0;
  int Unclosed = 0;
  int Spanning = 0;           // records over more than one line
  std::size_t FirstSpan = 0;  // the first line of the first of them
};

TQuoting Quoting(const std::vector<TSampleLine>& lines, const TDivision& division, char quote,
                 bool spanning, char comment, int maxRecords) {
  TQuoting q;
  for (const TSampleRecord& r : ScanRecords(
           lines, 0, {division.Divider, division.Blanks, quote, spanning}, comment, maxRecords)) {
    q.Quoted += r.QuotedFields;
    q.Unclosed += r.UnclosedFields;
    if (r.Lines > 1 && q.Spanning++ == 0) q.FirstSpan = r.Line;
  }
  return q;
}

void SniffQuote(const std::vector<TSampleLine>& lines, const TDivision& division, char comment,
                int maxRecords, std::size_t lineBase, TSniffedDialect& d) {
  TSniffFinding quote{"quote", {}, false};
  TSniffFinding span{"fields that span lines", "no quoted field holds a line end", false};
  const TQuoting plain = Quoting(lines, division, '"', false, comment, maxRecords);
  const TQuoting spanning = Quoting(lines, division, '"', true, comment, maxRecords);
  d.Quote = '"';
  if (spanning.Spanning > 0 && spanning.Unclosed == 0) {
    d.QuoteSeen = true;
    d.SpanningFields = true;
    quote.Evidence = Plural(spanning.Quoted, "field begins", "fields begin") +
                     " with '\"' and closes before a divider or a line end: '\"' quotes";
    span.Evidence = Plural(spanning.Spanning, "record has", "records have") +
                    " a quoted field that holds a line end (the first from line " +
                    Count(spanning.FirstSpan + lineBase) + "): fields span lines";
  } else if (plain.Quoted + plain.Unclosed > 0) {
    d.QuoteSeen = true;
    if (plain.Unclosed > 0) {
      d.Quote = '\0';
      quote.Evidence = Plural(plain.Unclosed, "field begins", "fields begin") +
                       " with '\"' and never " + (plain.Unclosed == 1 ? "closes" : "close") +
                       ": no quoting, so that the dividers after them stay dividers";
      quote.Ambiguous = plain.Quoted > 0;
      if (quote.Ambiguous)
        quote.Evidence += " (" + Count(plain.Quoted) + " others close as quoted fields do)";
    } else {
      quote.Evidence = Plural(plain.Quoted, "field begins", "fields begin") +
                       " with '\"' and closes before a divider or the line's end: '\"' quotes";
    }
  } else {
    const TQuoting single = Quoting(lines, division, '\'', false, comment, maxRecords);
    if (single.Quoted > 0 && single.Unclosed == 0) {
      d.Quote = '\'';
      d.QuoteSeen = true;
      quote.Evidence = Plural(single.Quoted, "field begins", "fields begin") +
                       " with a ' and closes before a divider or the line's end: ' quotes";
    } else {
      quote.Evidence =
          "no field begins with '\"': quoting makes no difference ('\"', the "
          "default)";
    }
  }
  d.Findings.push_back(std::move(quote));
  d.Findings.push_back(std::move(span));
}

// ---- the header and the types ----

// The shape of a value: each run of letters and digits as 'x' when it is a
// number (its letters, if any, hexadecimal digits) else as 'a', each run of
// blanks as one blank, every other byte as itself ("E1001" is "x",
// "+47 22 41" is "+x x x", "0000..007F" is "x..x", "Anna Berg" is "a a").
std::string Shape(std::string_view value) {
  const auto alnum = [](unsigned char b) {
    return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b >= 0x80;
  };
  std::string shape;
  for (std::size_t i = 0; i < value.size();) {
    const auto b = static_cast<unsigned char>(value[i]);
    if (alnum(b)) {
      bool digit = false, hex = true;
      for (; i < value.size() && alnum(static_cast<unsigned char>(value[i])); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        const bool decimal = c >= '0' && c <= '9';
        digit = digit || decimal;
        hex = hex && (decimal || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'));
      }
      shape.push_back(digit && hex ? 'x' : 'a');
      continue;
    }
    if (b == ' ' || b == '\t') {
      while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
      shape.push_back(' ');
      continue;
    }
    shape.push_back(value[i++]);
  }
  return shape;
}

// What line 1 says of itself against the records below it: in typed
// columns a value that does not read as the type (a header) or does (a
// record); fewer fields than the records (a record: a header names every
// column); in text columns whose values share a telling shape (digits or
// signs in it, not a word), a value of another shape (a header) or of that
// one (a record).
struct THeaderVotes {
  int TypedHeader = 0, TypedRecord = 0;
  int ShapeHeader = 0, ShapeRecord = 0;
  bool Short = false;
  std::string TypedExample, ShapeExample;  // of a header vote of each kind
};

THeaderVotes VoteOnLineOne(const std::vector<TSampleRecord>& records,
                           const std::vector<TColumnType>& types, std::size_t columns) {
  THeaderVotes votes;
  const TSampleRecord& first = records.front();
  votes.Short = first.Fields.size() < columns;
  for (std::size_t c = 0; c < columns && c < first.Fields.size(); ++c) {
    const std::string_view value = first.Fields[c];
    if (SaysNothing(value)) continue;
    if (types[c].Type != "String") {
      if (ReadsAs(types[c].Type, value)) {
        ++votes.TypedRecord;
      } else {
        ++votes.TypedHeader;
        if (votes.TypedExample.empty())
          votes.TypedExample = "'" + std::string(value) + "' over " + types[c].Type;
      }
      continue;
    }
    std::map<std::string, std::size_t> shapes;
    std::size_t values = 0;
    std::string_view below;
    for (std::size_t r = 1; r < records.size(); ++r) {
      if (c >= records[r].Fields.size() || records[r].Fields[c].empty()) continue;
      ++shapes[Shape(records[r].Fields[c])];
      if (values++ == 0) below = records[r].Fields[c];
    }
    if (values < 3) continue;
    // Words say nothing: names are words too.
    const auto telling = [](const std::string& shape) {
      return shape.find_first_not_of("a ") != std::string::npos;
    };
    const std::string mine = Shape(value);
    const auto same = shapes.find(mine);
    if (telling(mine) && same != shapes.end() && same->second * 10 >= values) {
      ++votes.ShapeRecord;
      continue;
    }
    const auto common =
        std::max_element(shapes.begin(), shapes.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (common->second * 10 < values * 9 || !telling(common->first)) continue;
    {
      ++votes.ShapeHeader;
      if (votes.ShapeExample.empty())
        votes.ShapeExample =
            "'" + std::string(value) + "' over values such as '" + std::string(below) + "'";
    }
  }
  return votes;
}

void SniffColumns(const std::vector<TSampleRecord>& records, std::size_t columns,
                  TSniffedDialect& d) {
  // The types of the columns below line 1.
  const auto typesFrom = [&](std::size_t first) {
    std::vector<TColumnType> types(columns);
    for (std::size_t c = 0; c < columns; ++c) {
      std::vector<std::string_view> values;
      for (std::size_t r = first; r < records.size(); ++r)
        if (c < records[r].Fields.size()) values.emplace_back(records[r].Fields[c]);
      types[c] = TypeOfColumn(values);
    }
    return types;
  };
  TSniffFinding header{"header", {}, false};
  std::vector<TColumnType> types;
  if (records.empty()) {
    header.Evidence = "no lines in the sample: a header line, the format's default";
    d.HeaderLine = true;
  } else if (records.size() == 1) {
    header.Evidence = "only one line: taken for the header, the format's default";
    header.Ambiguous = true;
    d.HeaderLine = true;
  } else {
    types = typesFrom(1);
    const THeaderVotes votes = VoteOnLineOne(records, types, columns);
    if (votes.TypedHeader + votes.TypedRecord > 0) {
      // Typed columns speak loudest.
      d.HeaderLine = votes.TypedHeader > votes.TypedRecord;
      header.Ambiguous = votes.TypedHeader > 0 && votes.TypedRecord > 0;
      if (d.HeaderLine) {
        header.Evidence =
            "line 1 has " + Plural(votes.TypedHeader, "text", "texts") + " where " +
            (votes.TypedHeader == 1 ? "a typed column has values" : "typed columns have values") +
            " (" + votes.TypedExample + "): a header line";
      } else {
        header.Evidence = "line 1 reads as the records do in " +
                          Plural(votes.TypedRecord, "typed column", "typed columns") +
                          ": no header line";
      }
      if (header.Ambiguous)
        header.Evidence += " (but " +
                           Plural(d.HeaderLine ? votes.TypedRecord : votes.TypedHeader,
                                  "column says", "columns say") +
                           " otherwise)";
    } else if (votes.Short) {
      d.HeaderLine = false;
      header.Evidence =
          "line 1 has fewer fields than most records, as no header line has: no "
          "header line";
    } else if (votes.ShapeHeader != votes.ShapeRecord) {
      d.HeaderLine = votes.ShapeHeader > votes.ShapeRecord;
      header.Ambiguous = votes.ShapeHeader > 0 && votes.ShapeRecord > 0;
      header.Evidence = d.HeaderLine ? "line 1 differs in shape from the values below it in " +
                                           Plural(votes.ShapeHeader, "column", "columns") + " (" +
                                           votes.ShapeExample + "): a header line"
                                     : "line 1 has the shape of the values below it in " +
                                           Plural(votes.ShapeRecord, "column", "columns") +
                                           ": no header line";
    } else {
      d.HeaderLine = true;
      header.Ambiguous = true;
      header.Evidence =
          "every column holds text, so line 1 may name the fields or be a record: taken for the "
          "header, the format's default";
    }
    if (!d.HeaderLine) types = typesFrom(0);
  }
  d.Findings.push_back(std::move(header));

  d.Records = static_cast<int>(records.size()) - (d.HeaderLine && !records.empty() ? 1 : 0);
  for (std::size_t c = 0; c < columns; ++c) {
    std::string name = "Field" + std::to_string(c + 1);
    if (d.HeaderLine && !records.empty() && c < records.front().Fields.size() &&
        !records.front().Fields[c].empty())
      name = records.front().Fields[c];
    d.Names.push_back(name);
    const TColumnType type = c < types.size() ? types[c] : TColumnType{};
    d.Types.push_back(type.Type);
    TSniffFinding f{"type of " + name, {}, false};
    if (!type.Rivals.empty()) {
      f.Ambiguous = true;
      f.Evidence = "String: its values (such as '" + type.Example + "') read as " + type.Rivals[0] +
                   " and as " + type.Rivals[1] + ", as other dates; say which with a type";
    } else if (type.Values == 0) {
      f.Evidence = "String: no value in the sample";
    } else if (type.Type == "String") {
      f.Evidence = "String";
    } else {
      f.Evidence = type.Type + ": every value of " + Count(type.Values) +
                   " reads as one (such as '" + type.Example + "')";
    }
    d.Findings.push_back(std::move(f));
  }
}

}  // namespace

bool TSniffedDialect::IsAmbiguous() const noexcept {
  return std::any_of(Findings.begin(), Findings.end(),
                     [](const TSniffFinding& f) { return f.Ambiguous; });
}

std::vector<std::string> TSniffedDialect::FieldTypeLines() const {
  std::vector<std::string> lines;
  for (std::size_t c = 0; c < Names.size() && c < Types.size(); ++c)
    if (Types[c] != "String") lines.push_back(Names[c] + "=" + Types[c]);
  return lines;
}

TSniffedDialect SniffDialect(std::string_view sample, const TSniffOptions& options) {
  TSniffedDialect d;
  d.WholeFile = options.WholeFile;
  const int maxRecords = std::max(options.MaxRecords, 1);
  TSniffFinding bom{"byte-order mark", "none", false};
  if (sample.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    d.ByteOrderMark = true;
    sample.remove_prefix(kByteOrderMark.size());
    bom.Evidence = "the sample begins with the UTF-8 byte-order mark";
  } else if (sample.substr(0, 2) == "\xFF\xFE" || sample.substr(0, 2) == "\xFE\xFF") {
    bom.Evidence =
        "the sample begins with a UTF-16 byte-order mark: UTF-16 text, which is "
        "not read as such";
    bom.Ambiguous = true;
  }
  const std::vector<TSampleLine> lines = CutLines(sample, options.WholeFile);
  SniffEncoding(sample, d);

  // The divider first without comments, then again without the comment
  // lines, if there are some.
  const char comment = SniffComment(lines, maxRecords, d);
  const TDivision division = SniffDivider(lines, comment, maxRecords, d);
  // Line numbers in the findings count from 1.
  SniffQuote(lines, division, comment, maxRecords, 1, d);
  const TScanDialect final{d.Divider, d.BlankDivider, d.Quote, d.SpanningFields};
  std::vector<TSampleRecord> records = ScanRecords(lines, 0, final, comment, maxRecords + 1);
  // The table reads OEM text in the ANSI code page: its names and values
  // are those.
  if (d.Encoding == seOem)
    for (TSampleRecord& r : records)
      for (std::string& field : r.Fields) OemToAnsi(field.data(), field.size());
  // As many columns as most records have, or line 1 when it has more (a
  // header over records that leave their last fields out).
  std::size_t columns = division.Fields >= 2 ? division.Fields : (records.empty() ? 0 : 1);
  if (!records.empty() && records.front().Fields.size() > columns && division.Fields >= 2)
    columns = records.front().Fields.size();
  SniffColumns(records, columns, d);
  SniffLineEnds(lines, d);
  d.Findings.push_back(std::move(bom));

  // In the order the header promises: divider, quote, spanning, comments,
  // header, types, line ends, mark, encoding.
  std::stable_sort(d.Findings.begin(), d.Findings.end(),
                   [](const TSniffFinding& a, const TSniffFinding& b) {
                     const auto rank = [](const TSniffFinding& f) {
                       static constexpr std::string_view kOrder[] = {
                           "divider", "quote", "fields that span lines", "comments", "header"};
                       for (std::size_t i = 0; i < std::size(kOrder); ++i)
                         if (f.Subject == kOrder[i]) return static_cast<int>(i);
                       if (f.Subject.rfind("type of ", 0) == 0) return 5;
                       if (f.Subject == "line ends") return 6;
                       if (f.Subject == "byte-order mark") return 7;
                       return 8;
                     };
                     return rank(a) < rank(b);
                   });
  return d;
}
