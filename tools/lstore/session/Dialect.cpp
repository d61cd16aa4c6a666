// A sniffed dialect in lstore's terms (see Dialect.h).
#include "tools/lstore/session/Dialect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/rtl/Exceptions.h"
#include "host/rtl/UniqueFd.h"

TSniffedDialect SniffFile(const std::string& file) {
  const TUniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.IsOpen()) throw EInOutError("Cannot open '" + file + "': " + std::strerror(errno), errno);
  std::string sample(kSniffSampleBytes + 1, '\0');
  std::size_t got = 0;
  // One byte more than the sample: whether the file goes on.
  while (got < sample.size()) {
    const ssize_t n = ::read(fd.Get(), sample.data() + got, sample.size() - got);
    // A signal before any byte arrived only repeats the read. A short read is no end either: the
    // loop goes on until the sample is full or read answers 0.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EInOutError("Cannot read '" + file + "': " + std::strerror(errno), errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The extra byte decides: a file of exactly 4 MiB leaves `got` at kSniffSampleBytes and is
  // whole, one byte more makes it a part. The resize below then drops that byte.
  const bool whole = got <= kSniffSampleBytes;
  sample.resize(std::min(got, kSniffSampleBytes));
  return SniffDialect(sample, {1000, whole});
}

namespace {

// A divider as --divider takes it.
std::string DividerWord(char divider) {
  switch (divider) {
    case ',':
      return "comma";
    case ';':
      return "semicolon";
    default:
      return std::string(1, divider);
  }
}

// Whether --types can name the field: its list is divided by commas, and a
// name ends at the '=' before the type.
bool TypesCanName(const std::string& name) {
  // Line ends are refused as well, since DialectOptionsOf ends each entry of FieldTypes with LF.
  return !name.empty() && name.find_first_of(",=\n\r") == std::string::npos;
}

}  // namespace

// Settings and Words are filled side by side, so that the words say what the settings do. What
// matches the defaults (TAB, the double quote, no comment character, a header line) adds to
// neither; a file with all of these and only String columns gives no words.
TDialectOptions DialectOptionsOf(const TSniffedDialect& d) {
  TDialectOptions o;
  if (d.BlankDivider) {
    o.Settings.BlankDivider = true;
    o.Words.insert(o.Words.end(), {"--divider", "blanks"});
  } else if (d.Divider != '\t') {
    o.Settings.Divider = d.Divider;
    o.Words.insert(o.Words.end(), {"--divider", DividerWord(d.Divider)});
  }
  if (d.Quote != '"') {
    o.Settings.Quote = d.Quote;
    // A zero byte stands for no quoting at all, which the option spells "none".
    o.Words.insert(o.Words.end(), {"--quote", d.Quote == '\0' ? "none" : std::string(1, d.Quote)});
  }
  // lstore lets a quoted field run across lines with --divider comma only.
  if (d.SpanningFields && (d.BlankDivider || d.Divider != ','))
    o.Notes.push_back(
        "fields span lines, which lstore reads as one record only with --divider comma");
  if (d.CommentChar != '\0') {
    o.Settings.Comment = d.CommentChar;
    o.Words.insert(o.Words.end(), {"--comment", std::string(1, d.CommentChar)});
  }
  if (!d.HeaderLine) {
    o.Settings.NoHeader = true;
    o.Words.emplace_back("--no-header");
  }
  if (d.Encoding == seOem) {
    o.Settings.Oem = true;
    o.Words.emplace_back("--oem");
  }
  // The plain types by every value of the table (--infer-types, the same
  // rule as the sample's), the dates written another way by their pattern.
  std::string patterned;
  std::string listed;
  for (std::size_t c = 0; c < d.Names.size() && c < d.Types.size(); ++c) {
    const std::string& type = d.Types[c];
    if (type == "String") continue;
    // A type with a parenthesis carries a pattern and needs an entry of its own; a plain one only
    // turns on InferTypes, which covers all columns. With the types String, Float and
    // Date(%d-%b-%y), the first adds nothing, the second gives --infer-types and the third an
    // entry in --types.
    if (type.find('(') == std::string::npos) {
      o.Settings.InferTypes = true;
      continue;
    }
    const std::string& name = d.Names[c];
    if (!TypesCanName(name)) {
      o.Notes.push_back("--types cannot name the field '" + name + "' (" + type + ")");
      continue;
    }
    // The same entries in two forms: ended by LF for the setting, joined by commas for the option.
    patterned += name + "=" + type + "\n";
    listed += (listed.empty() ? "" : ",") + name + "=" + type;
  }
  // Added after the loop so that the word appears once, however many columns ask for it.
  if (o.Settings.InferTypes) o.Words.emplace_back("--infer-types");
  if (!patterned.empty()) {
    o.Settings.FieldTypes = patterned;
    o.Words.insert(o.Words.end(), {"--types", listed});
  }
  return o;
}

std::string ShellWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    // An empty word is not plain: it is written as '' below, as a shell would otherwise drop it.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-+=,./:@") == std::string::npos;
    if (plain) {
      line += word;
      continue;
    }
    line += '\'';
    // Nothing can be escaped inside single quotes, so a quote closes the string, stands escaped on
    // its own and opens the string again: it's becomes 'it'\''s'.
    for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

std::vector<std::string> TakeUnsetSettings(TTableSettings& given, const TDialectOptions& sniffed,
                                           std::vector<std::string>& notes) {
  std::vector<std::string> taken;
  const TTableSettings& s = sniffed.Settings;
  // The sample's fields are those of its dialect: a command line that reads
  // the file otherwise has other fields, which the sample's types do not fit.
  const bool dividerGiven = given.Divider || given.BlankDivider;
  // With no divider given the sniffed one will be taken, so the two agree. Otherwise blanks match
  // only blanks, and a character is compared with the sniffed one, where unset means TAB: a given
  // TAB agrees with an unset one, a given semicolon does not agree with a comma.
  const bool sameDivider =
      !dividerGiven ||
      (given.BlankDivider ? s.BlankDivider
                          : !s.BlankDivider && given.Divider == s.Divider.value_or('\t'));
  // Settings that the sniffer left unset are compared as their defaults. Column names given on the
  // command line always count as other fields, because the sniffed types are tied to the sample's
  // names.
  const bool sameFields = sameDivider && (!given.Quote || given.Quote == s.Quote.value_or('"')) &&
                          (!given.Comment || given.Comment == s.Comment.value_or('\0')) &&
                          (!given.NoHeader || s.NoHeader) && !given.ColumnNames;
  const auto say = [&](std::initializer_list<std::string> words) {
    taken.insert(taken.end(), words);
  };
  // A divider character and blanks are one choice: either of them on the command line keeps out
  // both sniffed forms.
  if (!dividerGiven && s.BlankDivider) {
    given.BlankDivider = true;
    say({"--divider", "blanks"});
  }
  if (!dividerGiven && s.Divider) {
    given.Divider = s.Divider;
    say({"--divider", DividerWord(*s.Divider)});
  }
  if (!given.Quote && s.Quote) {
    given.Quote = s.Quote;
    say({"--quote", *s.Quote == '\0' ? "none" : std::string(1, *s.Quote)});
  }
  if (!given.Comment && s.Comment) {
    given.Comment = s.Comment;
    say({"--comment", std::string(1, *s.Comment)});
  }
  // A flag can only be turned on here; a header line found in the sample does not undo a given
  // NoHeader.
  if (!given.NoHeader && s.NoHeader) {
    given.NoHeader = true;
    say({"--no-header"});
  }
  if (!given.Oem && s.Oem) {
    given.Oem = true;
    say({"--oem"});
  }
  if (!given.InferTypes && s.InferTypes) {
    given.InferTypes = true;
    say({"--infer-types"});
  }
  if (!given.FieldTypes && s.FieldTypes && !sameFields)
    notes.emplace_back(
        "the dates of the sample's fields are not typed: the command line reads "
        "the file into other fields");
  if (!given.FieldTypes && s.FieldTypes && sameFields) {
    given.FieldTypes = s.FieldTypes;
    // The list as --types gives it.
    std::string listed;
    // Turns "A=T" LF "B=U" LF into "A=T,B=U". The step past `end` relies on the LF that
    // DialectOptionsOf puts after every entry, the last one included.
    for (std::size_t at = 0; at < s.FieldTypes->size();) {
      const std::size_t end = s.FieldTypes->find('\n', at);
      listed += (listed.empty() ? "" : ",") + s.FieldTypes->substr(at, end - at);
      at = end + 1;
    }
    say({"--types", listed});
  }
  return taken;
}
