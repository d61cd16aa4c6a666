// A wrong filter on lstore's command line: the message, the filter with a
// caret under its mistake, and the hint that fits, for the mistakes people
// make most (other languages' signs, double quotes, names that need
// brackets, a mistyped field); a wide filter shown around its caret; and
// the extended filters lstore reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/ProcessRunner.h"

namespace {

class LstoreFilterErrors : public TTempDirTest {
 protected:
  void SetUp() override {
    TTempDirTest::SetUp();
    FFile = Write("t.txt",
                  "Id\tName\tCity\teol-lts\tFirst Name\tCulmen Length (mm)\r\n"
                  "1\tGrace O'Neill\tOslo\t2020-04\tGrace\t39.1\r\n"
                  "2\tAl\tRome\t2026-04\tAl\t41\r\n");
  }
  std::string FFile;
};

TEST_F(LstoreFilterErrors, ShowTheCaretAndTheHint) {
  struct Case {
    std::string Filter;
    std::string Err;
  };
  const std::vector<Case> cases = {
      {"City != 'Oslo'",
       "lstore: Invalid character in filter expression: '!'\n"
       "  City != 'Oslo'\n"
       "       ^\n"
       "hint: 'not equal' is written <> in a filter\n"},
      {"City == 'Oslo'",
       "lstore: Field name, constant or '(' expected in filter expression but '=' found\n"
       "  City == 'Oslo'\n"
       "        ^\n"
       "hint: 'equal' is written with one = in a filter\n"},
      {"City = 'Oslo' && Id = '1'",
       "lstore: Invalid character in filter expression: '&'\n"
       "  City = 'Oslo' && Id = '1'\n"
       "                ^\n"
       "hint: 'and' is written AND in a filter\n"},
      {"City = 'Oslo' || Id = '1'",
       "lstore: Invalid character in filter expression: '|'\n"
       "  City = 'Oslo' || Id = '1'\n"
       "                ^\n"
       "hint: 'or' is written OR in a filter\n"},
      {"City = \"Oslo\"",
       "lstore: Invalid character in filter expression: '\"'\n"
       "  City = \"Oslo\"\n"
       "         ^\n"
       "hint: a text stands in single quotes in a filter: 'Oslo'\n"},
      {"Name = 'Grace O'Neill'",
       "lstore: Unexpected text after the end of the filter expression\n"
       "  Name = 'Grace O'Neill'\n"
       "                  ^\n"
       "hint: a quote inside a text is doubled: 'Grace O''Neill'\n"},
      {"eol-lts < '2025'",
       "lstore: Unexpected text after the end of the filter expression\n"
       "  eol-lts < '2025'\n"
       "     ^\n"
       "hint: a field name like this one is written in brackets: [eol-lts]\n"},
      {"First Name = 'Al'",
       "lstore: Unexpected text after the end of the filter expression\n"
       "  First Name = 'Al'\n"
       "        ^\n"
       "hint: a field name like this one is written in brackets: [First Name]\n"},
      {"Culmen Length (mm) > '40'",
       "lstore: Unexpected text after the end of the filter expression\n"
       "  Culmen Length (mm) > '40'\n"
       "         ^\n"
       "hint: a field name like this one is written in brackets: [Culmen Length (mm)]\n"},
      {"Ctiy = 'Oslo'",
       "lstore: TLineStore: Field 'Ctiy' not found\n"
       "  Ctiy = 'Oslo'\n"
       "  ^\n"
       "hint: did you mean City?\n"},
      {"City = Oslo",
       "lstore: TLineStore: Field 'Oslo' not found\n"
       "  City = Oslo\n"
       "         ^\n"
       "hint: a text stands in single quotes in a filter: 'Oslo'\n"},
      // No hint fits: the caret alone, at the end of the text.
      {"City = 'Oslo' AND",
       "lstore: Field name, constant or '(' expected in filter expression but end of text "
       "found\n"
       "  City = 'Oslo' AND\n"
       "                   ^\n"},
      // Control characters are shown visibly, the caret under the place.
      {"Name = 'a\tb' # 1",
       "lstore: Invalid character in filter expression: '#'\n"
       "  Name = 'a\\tb' # 1\n"
       "                ^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    const TLstoreRun r = RunLstore({"count", FFile, "--filter", c.Filter});
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Status, 1);
  }
}

// A wide filter is shown around its caret, so that the caret line stays
// readable.
TEST_F(LstoreFilterErrors, AWideFilterIsShownAroundItsCaret) {
  std::string filter;
  for (int i = 0; i < 20; ++i) filter += "City = 'c" + std::to_string(i) + "' OR ";
  filter += "City ! 'x'";
  const TLstoreRun r = RunLstore({"count", FFile, "--filter", filter});
  const std::size_t bang = filter.find('!');
  EXPECT_EQ(r.Err, "lstore: Invalid character in filter expression: '!'\n  ..." +
                       filter.substr(bang - 60) + "\n  " + std::string(63, ' ') + "^\n" +
                       "hint: 'not' is written NOT in a filter\n");
}

// lstore reads every filter in the extended language, and explain shows
// how the table evaluates it and why the blob cannot hold it.
TEST_F(LstoreFilterErrors, ExtendedFiltersAndWhatExplainSaysOfThem) {
  const TLstoreRun r =
      RunLstore({"show", FFile, "--filter", "Name LIKE '%O''N%' OR City IN ('Rome', 'Lima')",
                 "--fields", "Id"});
  EXPECT_EQ(r.Out, "Id\n1\n2\n");
  EXPECT_EQ(r.Status, 0);
  const TLstoreRun e =
      RunLstore({"explain", "Name LIKE '5!%%' ESCAPE '!' AND City = '*sl*'", "--file", FFile});
  EXPECT_EQ(e.Out,
            "nkOperator opAnd\n"
            "  nkOperator opLike ESCAPE '!'\n"
            "    nkField opNone Name\n"
            "    nkConst opNone '5!%%'\n"
            "  nkOperator opEqual\n"
            "    nkField opNone City\n"
            "    nkConst opNone '*sl*'\n"
            "\n"
            "plan:\n"
            "  and\n"
            "    Name LIKE '5!%%' ESCAPE '!': begins with '5%'\n"
            "    City = '*sl*': contains 'sl'\n"
            "\n"
            "no blob: The filter blob cannot hold Name LIKE '5!%%' ESCAPE '!': its LIKE has no "
            "escape for a literal '%' or '_'\n");
  EXPECT_EQ(e.Status, 0);
}

}  // namespace
