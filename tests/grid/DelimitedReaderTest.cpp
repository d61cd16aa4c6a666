// Splitting one line into fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/DelimitedReader.h"

namespace {

// Cuts single lines into fields and compares the whole list, so a field too many or too few fails
// just as a wrong text does. Split gives a reader its divider, quote and escape, hands it the line
// with Reset, and copies a field after each Next that returns true. The tests go from plain
// quoting through edge cases and escapes to blanks; the last one builds its own reader, because
// Split passes no blank rules.
std::vector<std::string> Split(std::string_view line, char divider = '\t', char quote = '"',
                               char escape = '\0') {
  TDelimitedReader reader(divider, quote, escape);
  reader.Reset(line);
  std::vector<std::string> fields;
  while (reader.Next()) fields.emplace_back(reader.GetField());
  return fields;
}

using TFields = std::vector<std::string>;

TEST(DelimitedReader, SplitsTheFormatExamples) {
  struct Case {
    const char* line;
    TFields fields;
  };
  // A divider at the end of a line leaves one more empty field. A quote opens a field only as its
  // first character, and closes it only before a divider or the line's end, so the middle quote of
  // the fifth line stays. A doubled quote stands for one quote, but a pair right before the
  // divider closes the field, which gives ab in the sixth.
  const Case cases[] = {
      {"a\tb\t", {"a", "b", ""}},
      {"\"a\tb\"\tc", {"a\tb", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"ab\"cd\tx", {"ab\"cd", "x"}},
      {"\"ab\"cd\"\tx", {"ab\"cd", "x"}},
      {"\"ab\"\"\tx", {"ab", "x"}},
      {"\"\"\tx", {"", "x"}},
  };
  for (const Case& c : cases) {
    // Prints the line with its TABs and quotes escaped, so that a failure shows them.
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    EXPECT_EQ(Split(c.line), c.fields);
  }
}

TEST(DelimitedReader, EdgesOfLinesAndQuotes) {
  struct Case {
    const char* name;
    // A string rather than a char pointer, because one line holds a NUL byte and needs its length
    // of 5 given.
    std::string line;
    char divider, quote;
    TFields fields;
  };
  // Of six quotes the first opens, the last closes and the two pairs between give two quotes. A
  // quoted field that is never closed takes in the dividers up to the line's end. Doubled quotes
  // are halved only in a quoted field: c""d" keeps all of its quotes.
  const Case cases[] = {
      {"empty line is one empty field", "", '\t', '"', {""}},
      {"only dividers", "\t\t", '\t', '"', {"", "", ""}},
      {"unclosed quote runs to the end", "\"ab\tc", '\t', '"', {"ab\tc"}},
      {"unclosed after a doubled quote", "\"a\"\"b\tc", '\t', '"', {"a\"b\tc"}},
      {"lone opening quote", "\"", '\t', '"', {""}},
      {"lone quote then field", "x\t\"", '\t', '"', {"x", ""}},
      {"doubled quotes only", "\"\"\"\"\"\"", '\t', '"', {"\"\""}},
      {"quote closes before divider only", "\"a\"b\"\tc\"\"d\"", '\t', '"', {"a\"b", "c\"\"d\""}},
      {"no quoting keeps quotes", "\"a\"\t\"b", '\t', '\0', {"\"a\"", "\"b"}},
      {"other divider and quote", "'x;y';z;", ';', '\'', {"x;y", "z", ""}},
      {"NUL bytes are content",
       std::string("a\0b\tc", 5),
       '\t',
       '"',
       {std::string("a\0b", 3), "c"}},
      {"high-byte divider", "a\xA6\xE9", '\xA6', '"', {"a", "\xE9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.line, c.divider, c.quote), c.fields);
  }
}

// The escapes are taken from a field's content once its end and quotes are
// found: they never move where a field ends.
TEST(DelimitedReader, EscapesInTheContentOfFields) {
  struct Case {
    const char* name;
    std::string line;
    char quote;
    TFields fields;
  };
  // Escapes are read from left to right: in two backslashes and a t the pair becomes one backslash
  // first, so the t stays a letter and no TAB appears. Doubled quotes are halved before that, so
  // the quoted case gives a, a TAB, a quote and b.
  const Case cases[] = {
      {"the four escapes", "a\\tb\tc\\\\d\t\\n\\r", '\0', {"a\tb", "c\\d", "\n\r"}},
      {"any other byte keeps the backslash", "C:\\Users\t\\x", '\0', {"C:\\Users", "\\x"}},
      {"a zero byte", "a\\0b\t\\\\0", '\0', {std::string("a\0b", 3), "\\0"}},
      {"a backslash at the end is itself", "x\\\ty\\", '\0', {"x\\", "y\\"}},
      {"an escaped backslash before t", "\\\\t", '\0', {"\\t"}},
      {"a backslash before the divider ends nothing", "a\\\tb", '\0', {"a\\", "b"}},
      {"quotes first, then escapes", "\"a\\t\"\"b\"\tc", '"', {"a\t\"b", "c"}},
      {"a quote without quoting", "\"lead\t\"", '\0', {"\"lead", "\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.line, '\t', c.quote, '\\'), c.fields);
  }
}

// Runs of blanks as the divider (a file aligned in columns) and blanks
// trimmed around values: where fields begin and end, what a quote does
// after blanks, and what a line of blanks is.
TEST(DelimitedReader, BlanksDivideOrAreTrimmed) {
  struct Case {
    const char* name;
    std::string line;
    char divider, quote;
    TBlankRules blanks;
    TFields fields;
  };
  // The first flag makes runs of blanks divide, the second trims blanks around values; no case
  // sets both.
  constexpr TBlankRules runs{true, false};
  constexpr TBlankRules trim{false, true};
  // With runs the divider passed in has no effect, so a,b stays one field. With trim a closing
  // quote may have blanks between it and the divider, but other text there makes the quotes
  // content, as in the case that keeps "a" b whole.
  const Case cases[] = {
      {"a run is one divider", "a  \t b\tc", '\t', '"', runs, {"a", "b", "c"}},
      {"blanks at the line's ends divide nothing", " \ta b \t", '\t', '"', runs, {"a", "b"}},
      {"the divider given is content", "a,b c", ',', '"', runs, {"a,b", "c"}},
      {"a quoted field keeps its blanks", "\"a  b\" c", '\t', '"', runs, {"a  b", "c"}},
      {"a quote then a blank closes", "\"x\" \"\" y", '\t', '"', runs, {"x", "", "y"}},
      {"a line of blanks is one empty field", " \t ", '\t', '"', runs, {""}},
      {"the empty line too", "", '\t', '"', runs, {""}},
      {"blanks around values go", " a ,\tb\t, c", ',', '"', trim, {"a", "b", "c"}},
      {"blanks inside stay", " a  b ,c", ',', '"', trim, {"a  b", "c"}},
      {"a quote after blanks opens", "x, \"a, b \" ,y", ',', '"', trim, {"x", "a, b ", "y"}},
      {"a pair before blanks and the divider closes", "\"a\"\" ,b", ',', '"', trim, {"a", "b"}},
      {"a quote before other text is content", "\"a\" b,c", ',', '"', trim, {"a\" b,c"}},
      {"empty fields stay", " , ,", ',', '"', trim, {"", "", ""}},
      {"a TAB divider is no blank to trim", " a \t b ", '\t', '"', trim, {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDelimitedReader reader(c.divider, c.quote, '\0', false, c.blanks);
    reader.Reset(c.line);
    TFields fields;
    while (reader.Next()) fields.emplace_back(reader.GetField());
    EXPECT_EQ(fields, c.fields);
  }
  // A row's surplus text, as the loader keeps it (the run that ended the last field first).
  EXPECT_EQ(SplitSurplusFields("  d \te ", '\t', '"', '\0', runs), (TFields{"d", "e"}));
  // The leading comma is the divider that ended the row's last field, so it adds no empty field in
  // front, as it would in a line given to the reader.
  EXPECT_EQ(SplitSurplusFields(", d , e", ',', '"', '\0', trim), (TFields{"d", "e"}));
}

}  // namespace
