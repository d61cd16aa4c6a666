// Delimited files of every shape a dialect can read, made at random, and
// where their header, records and side lines stand, as the reference reader
// (grid/DelimitedReader.h) finds them: the fixtures of the tests that a
// file written back differs from the one read only where it was edited.
// The grid and dataset tests share them.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "grid/DelimitedReader.h"
#include "grid/TextLayout.h"
#include "host/rtl/CodePage.h"

// A dialect of the format.
struct TTableDialect {
  const char* Name;
  char Divider = '\t';
  char Quote = '"';  // NUL: no quoting
  char Comment = '\0';
  bool Oem = false;
  bool HeaderLine = true;
  bool LineBreaks = false;  // quoted fields may hold line breaks
  char Escape = '\0';       // NUL: none
  TBlankRules Blanks{};     // runs of blanks divide; blanks around values dropped
};

inline const TTableDialect kTableDialects[] = {
    {"tab"},
    {"tab without quoting", '\t', '\0'},
    {"comma", ','},
    {"comma with quoted line breaks", ',', '"', '\0', false, true, true},
    {"semicolon with comments", ';', '"', '#'},
    {"tab, OEM text", '\t', '"', '\0', true},
    {"tab without a header line", '\t', '"', '\0', false, false},
    {"comma, comments, OEM text and quoted line breaks", ',', '"', '#', true, true, true},
    {"pipe without quoting, comments", '|', '\0', ';'},
    {"tab with escapes", '\t', '"', '\0', false, true, false, '\\'},
    {"comma with escapes and comments", ',', '"', '#', false, true, false, '\\'},
    {"runs of blanks", '\t', '"', '\0', false, true, false, '\0', {true, false}},
    {"runs of blanks written as spaces, comments, without quoting",
     ' ',
     '\0',
     '#',
     false,
     true,
     false,
     '\0',
     {true, false}},
    {"runs of blanks without a header line, escapes",
     '\t',
     '"',
     '\0',
     false,
     false,
     false,
     '\\',
     {true, false}},
    {"comma, trimmed", ',', '"', '\0', false, true, false, '\0', {false, true}},
    {"semicolon, trimmed, comments, OEM text",
     ';',
     '"',
     '#',
     true,
     true,
     false,
     '\0',
     {false, true}},
};

// A random file of a header line and `records` records in `dialect`: plain,
// empty and quoted fields (dividers, doubled quotes and stray quotes inside,
// a closing quote followed by text, an unclosed quote on its line), bytes
// above 0x7F, short records and surplus fields, empty lines and comment
// lines among them, CR LF, LF and lone CR line ends, sometimes a byte-order
// mark, sometimes no line end after the last line; with quoted line breaks,
// quoted fields that span lines (and never a quote the file does not
// close); with an escape character, escapes (a lone one too) and, without
// a comment character, empty lines, which are records then; with a blank
// rule, blanks at the lines' ends and around the dividers (runs of spaces
// and TABs as the divider).
inline std::string GenerateTable(const TTableDialect& d, int records, std::mt19937& random) {
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  const std::string q(1, d.Quote);
  const std::string div(1, d.Divider);
  std::vector<std::string> fields = {"alpha", "Beta 2", "x", "", "", "42", "\x80\xA0\xE9 \xFF",
                                     "#tag",  "a b  c"};
  if (d.Quote != '\0') {
    const std::vector<std::string> quoted = {
        q + "Quoted summary" + q,               // quotes the writer would drop
        q + "a" + div + "b" + q,                // a divider inside
        q + "say " + q + q + "hi" + q + q + q,  // doubled quotes
        "ab" + q + "cd",                        // a stray quote is content
        q + q,                                  // an empty quoted field
        q + "#" + q,                            // the comment character, quoted
    };
    fields.insert(fields.end(), quoted.begin(), quoted.end());
    if (d.LineBreaks) {
      fields.push_back(q + "line one\nline two" + q);
      fields.push_back(q + "cr lf\r\nand" + div + "more" + q);
      fields.push_back(q + "lone\rcr" + q);
    } else {
      fields.push_back(q + "AGENT" + q + " K is here");  // text after the closing quote
      fields.push_back(q + "ab" + q + q);                // a pair that closes the field
      fields.push_back(q + "open");                      // no closing quote: runs to the line end
    }
  } else {
    fields.push_back("\"x\"");  // quotes are content without quoting
  }
  if (d.Escape != '\0') {
    const std::string e(1, d.Escape);
    fields.push_back("a" + e + "tb" + e + "n");  // a TAB and a line break
    fields.push_back("c" + e + e + "d");         // the escape character itself
    fields.push_back(e + "x lone " + e);         // escapes that stand for themselves
    if (d.Quote != '\0') fields.push_back(q + e + "r" + div + q);  // escaped inside quotes
  }
  const std::string base = chance(50) ? "\r\n" : "\n";
  const auto lineEnd = [&]() -> std::string {
    const std::size_t roll = pick(20);
    if (roll == 0) return "\r";
    if (roll == 1) return base == "\n" ? "\r\n" : "\n";
    return base;
  };
  const auto sideLines = [&](std::string& out) {
    while (chance(15)) {
      if (d.Comment != '\0' && chance(60))
        out += std::string(1, d.Comment) + " note, \"quoted\"" + div + "x" + lineEnd();
      else if (d.Comment != '\0' || chance(50))
        out += lineEnd();  // an empty line
    }
  };
  // The divider between two fields, and blanks to begin or end a line with.
  const auto divider = [&]() -> std::string {
    if (d.Blanks.Runs) {
      std::string run(1 + pick(3), ' ');
      for (char& c : run)
        if (chance(50)) c = '\t';
      return chance(60) ? div : run;
    }
    if (d.Blanks.Trim && chance(30))
      return std::string(pick(3), ' ') + div + std::string(pick(3), ' ');
    return div;
  };
  const auto blanks = [&]() -> std::string {
    if (!d.Blanks.Any() || !chance(20)) return {};
    return chance(50) ? " " : " \t ";
  };
  const int columns = 3 + static_cast<int>(pick(3));
  std::string file = !d.Oem && chance(20) ? std::string(kByteOrderMark) : std::string();
  if (d.Comment != '\0' && chance(50)) file += std::string(1, d.Comment) + " heading" + lineEnd();
  if (d.HeaderLine) {
    for (int c = 0; c < columns; ++c) file += (c ? div : "") + "f" + std::to_string(c);
    file += lineEnd();
  }
  for (int r = 0; r < records; ++r) {
    sideLines(file);
    int n = columns;
    if (chance(15)) n = 1 + static_cast<int>(pick(static_cast<std::size_t>(columns - 1)));
    if (chance(10)) n = columns + 1 + static_cast<int>(pick(2));
    std::string line = blanks();
    for (int c = 0; c < n; ++c) {
      std::string field = fields[pick(fields.size())];
      // A record's line never reads as a comment or an empty line.
      if (c == 0 && (field.empty() || (d.Comment != '\0' && field[0] == d.Comment)))
        field = "r" + std::to_string(r);
      line += (c ? divider() : "") + field;
    }
    file += line + blanks() + lineEnd();
  }
  sideLines(file);
  if (chance(25)) {  // no line end after the last line
    while (!file.empty() && (file.back() == '\n' || file.back() == '\r')) file.pop_back();
  }
  return file;
}

// One header, record or side line (comment or empty) of a file: its bytes
// [Begin, End), line end included, which begins at LineEnd (End when the
// unit ends the file without one).
struct TFileUnit {
  enum TKind { ukHeader, ukRecord, ukSide } Kind;
  std::size_t Begin;
  std::size_t LineEnd;
  std::size_t End;
};

// The units of `file` as a load with PreserveText reads them: comment lines
// (and with a comment character the empty lines among them) before the
// header, the header, then records and side lines (comments and empty
// lines; with an escape character and no comment character an empty line
// is a record). The byte-order mark is no unit.
inline std::vector<TFileUnit> UnitsOf(std::string_view file, const TTableDialect& d) {
  std::vector<TFileUnit> units;
  const TDelimitedReader reader(d.Divider, d.Quote, '\0', d.LineBreaks);
  const bool emptyRecords = d.Escape != '\0' && d.Comment == '\0';
  std::size_t p = file.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  const auto lineEnd = [&](std::size_t at) { return file[at] == '\r' || file[at] == '\n'; };
  const auto sideLine = [&](std::size_t at, bool header) {
    if (at < file.size() && d.Comment != '\0' && (file[at] == d.Comment || lineEnd(at)))
      return true;
    return !header && !emptyRecords && at < file.size() && lineEnd(at);
  };
  const auto lineEndOf = [&](std::size_t at) {
    while (at < file.size() && !lineEnd(at)) ++at;
    return at;
  };
  const auto past = [&](std::size_t at) {
    if (at < file.size())
      at += file[at] == '\r' && at + 1 < file.size() && file[at + 1] == '\n' ? 2u : 1u;
    return at;
  };
  bool header = d.HeaderLine;
  while (p < file.size()) {
    if (sideLine(p, header)) {
      const std::size_t at = lineEndOf(p);
      units.push_back({TFileUnit::ukSide, p, at, past(at)});
      p = units.back().End;
      continue;
    }
    const TRecordSpan span = reader.FindRecord(file, p, true);
    units.push_back({header ? TFileUnit::ukHeader : TFileUnit::ukRecord, p, span.End, span.Next});
    header = false;
    p = span.Next;
  }
  return units;
}

// The fields of the unit (OEM text converted), as the reference reader cuts them.
inline std::vector<std::string> FieldsOf(std::string_view file, const TFileUnit& unit,
                                         const TTableDialect& d) {
  std::string text(file.substr(unit.Begin, unit.LineEnd - unit.Begin));
  if (d.Oem) OemToAnsi(text.data(), text.size());
  TDelimitedReader reader(d.Divider, d.Quote, d.Escape, d.LineBreaks, d.Blanks);
  reader.Reset(text);
  std::vector<std::string> fields;
  while (reader.Next()) fields.emplace_back(reader.GetField());
  return fields;
}
