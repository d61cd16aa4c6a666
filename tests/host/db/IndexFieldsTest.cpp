// IndexFieldNames texts: split for the component, made for its hosts.
#include <gtest/gtest.h>

#include "host/db/IndexFields.h"
#include "tests/RaisedMessage.h"

namespace {

TEST(IndexFields, SplitAndMadeAgain) {
  const std::vector<TIndexFieldName> split = SplitIndexFieldNames(" City ; name desc;;Id ASC");
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[0].Name, "City");
  EXPECT_FALSE(split[0].Descending);
  EXPECT_EQ(split[1].Name, "name");
  EXPECT_TRUE(split[1].Descending);
  EXPECT_EQ(split[1].Entry, "name desc");
  EXPECT_EQ(split[2].Name, "Id");
  EXPECT_EQ(IndexFieldNamesText(split), "City;name DESC;Id");
  EXPECT_EQ(IndexFieldNamesText({}), "");
  EXPECT_TRUE(IsIndexFieldName("Culmen Length (mm)"));
  EXPECT_FALSE(IsIndexFieldName(""));
  EXPECT_FALSE(IsIndexFieldName("a;b"));
}

// browse joined a field without a name into " DESC" (or nothing), which the
// table then read as a field named DESC; a name with a ';' cannot be named.
TEST(IndexFields, TextRefusesNamesItCannotHold) {
  struct Case {
    TIndexFieldName Entry;
    const char* Message;
  } cases[] = {
      {{"", true}, "Cannot sort by a field without a name"},
      {{"", false}, "Cannot sort by a field without a name"},
      {{"a;b", false}, "Cannot sort by 'a;b': the name holds a ';'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(RaisedMessage([&] { (void)IndexFieldNamesText({{"City"}, c.Entry}); }), c.Message);
  }
}

}  // namespace
