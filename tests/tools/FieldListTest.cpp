// The field lists of lstore's options: names, quoted names holding commas,
// positions and ranges, an order's '-', the texts refused, and positions
// resolved against a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/RaisedMessage.h"
#include "tools/lstore/commands/FieldListDataSet.h"
#include "tools/lstore/session/FieldList.h"
#include "tools/lstore/session/Options.h"

namespace {

using TItems = std::vector<TFieldItem>;

TEST(FieldList, ReadsNamesQuotedNamesAndPositions) {
  struct Case {
    const char* Text;
    // The use decides how the same characters read: under fuSelect "-1" is a name, while under
    // fuOrder "-4-5" is the range 4 to 5, descending. Bare digits are a position for both, but a
    // name under fuNames.
    TFieldListUse Use;
    // An item holds either a name or, with the name empty, a first and last position; a lone 2
    // gives {"", 2, 2}. The fourth value marks a descending item.
    TItems Items;
  } cases[] = {
      {"", fuSelect, {}},
      {"City,First Name", fuSelect, {{"City"}, {"First Name"}}},
      {"\"Sales, net\",Id", fuSelect, {{"Sales, net"}, {"Id"}}},
      {"\"say \"\"hi\"\"\"", fuSelect, {{"say \"hi\""}}},
      {"1,4-6,3-3", fuSelect, {{"", 1, 1}, {"", 4, 6}, {"", 3, 3}}},
      {"\"2024\",-1", fuSelect, {{"2024"}, {"-1"}}},  // quoted digits, and no order here
      {"-City,2,-\"a,b\",-4-5",
       fuOrder,
       {{"City", 0, 0, true}, {"", 2, 2}, {"a,b", 0, 0, true}, {"", 4, 5, true}}},
      {"2024,-x,\"a,b\"", fuNames, {{"2024"}, {"-x"}, {"a,b"}}},  // no table: names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseFieldList(c.Text, "--fields", c.Use), c.Items);
  }
}

TEST(FieldList, RefusesWhatIsNoList) {
  // The message ends with the whole list as given, not just the faulty item.
  const std::string select =
      "--fields wants field names, \"quoted names\" or positions (3, 4-6) separated by commas: ";
  const std::string order =
      "--sort wants field names, \"quoted names\" or positions (3, 4-6) separated by commas, "
      "'-' before a descending one: ";
  // Positions start at 1 and a range may not run backwards, so "0" and "5-3" are refused although
  // "3-3" is taken.
  struct Case {
    const char* Text;
    TFieldListUse Use;
    // A tab in the refused text appears in the message as a backslash and a t.
    std::string Message;
  } cases[] = {
      {"A,,B", fuSelect, select + "'A,,B'"},
      {"A,", fuSelect, select + "'A,'"},
      {"\"A", fuSelect, select + "'\"A'"},
      {"\"A\"B", fuSelect, select + "'\"A\"B'"},
      {"\"\"", fuSelect, select + "'\"\"'"},
      {"A\"B", fuSelect, select + "'A\"B'"},
      {"0", fuSelect, select + "'0'"},
      {"5-3", fuSelect, select + "'5-3'"},
      {"9999999999", fuSelect, select + "'9999999999'"},
      {"-", fuOrder, order + "'-'"},
      {"a;b", fuOrder, order + "'a;b'"},
      {"A\tB,,", fuNames,
       "--fields wants field names or \"quoted names\" separated by commas: 'A\\tB,,'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // The message opens with the option's name, so the name passed has to match the use.
    EXPECT_EQ(RaisedMessage<EUsageError>([&] {
                (void)ParseFieldList(c.Text, c.Use == fuOrder ? "--sort" : "--fields", c.Use);
              }),
              c.Message);
  }
}

TEST(FieldList, PositionsAreTheTablesFields) {
  // Counted from 1, "a;b" is field 3 and City field 4.
  TFieldListDataSet table(nullptr, {"Id", "Name", "a;b", "City"});
  table.Open();
  // The range 2-3 becomes two single positions, and City stays a name in its place.
  EXPECT_EQ(ExpandPositions(ParseFieldList("City,2-3", "--fields", fuSelect), table),
            (TItems{{"City"}, {"", 2, 2}, {"", 3, 3}}));
  EXPECT_EQ(IndexFieldNamesOf(ParseFieldList("-4,Name", "--sort", fuOrder), table),
            "City DESC;Name");
  // Parsing accepts 2-7 because it sees no table; expanding it stops at 5, the first position past
  // the four fields.
  EXPECT_EQ(RaisedMessage(
                [&] { (void)ExpandPositions(ParseFieldList("2-7", "--fields", fuSelect), table); }),
            "There is no field 5: the table has 4 fields");
  // A semicolon separates the names in the resulting order, so this name would read as two fields.
  EXPECT_EQ(RaisedMessage(
                [&] { (void)IndexFieldNamesOf(ParseFieldList("3", "--sort", fuOrder), table); }),
            "Cannot sort by 'a;b': the name holds a ';'");
}

}  // namespace
