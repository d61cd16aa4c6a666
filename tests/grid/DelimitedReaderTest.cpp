// Splitting one line into fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/DelimitedReader.h"

namespace {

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
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    EXPECT_EQ(Split(c.line), c.fields);
  }
}

TEST(DelimitedReader, EdgesOfLinesAndQuotes) {
  struct Case {
    const char* name;
    std::string line;
    char divider, quote;
    TFields fields;
  };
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

}  // namespace
