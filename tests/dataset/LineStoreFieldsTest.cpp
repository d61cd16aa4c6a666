// The fields of a table: one per column whatever the header's names are
// (repeated, differing only in case, empty), and wide tables open and close
// in time linear in their columns.
#include "LineStoreTestSupport.h"

// Fields were bound to the first definition of their name: a later column
// of a repeated (or empty) name showed the first column's value, and an edit
// of it went into the first column. Each field reads and writes its own.
TEST_F(LineStoreTest, RepeatedOrEmptyFieldNamesEachKeepTheirColumn) {
  struct Case {
    const char* name;
    std::string header;
    std::string first;  // the field FieldByName answers for this name
  };
  const Case cases[] = {
      {"a name twice", "A\tB\tA", "A"},       {"names differing in case", "Name\tNAME\tx", "name"},
      {"two empty names", "\t\tx", ""},       {"three empty names", "\t\t\tx", ""},
      {"a name three times", "A\tA\tA", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int columns = static_cast<int>(std::count(c.header.begin(), c.header.end(), '\t')) + 1;
    std::string values;
    for (int i = 0; i < columns; ++i) values += (i ? "\t" : "") + std::to_string(i + 1);
    OpenLines({c.header, values});
    ASSERT_EQ(Table().GetFieldCount(), columns);
    for (int i = 0; i < columns; ++i) {
      const TField& field = *Table().GetFields().GetField(i);
      EXPECT_EQ(FieldNoOf(field), i + 1) << i;
      EXPECT_EQ(field.GetAsString(), std::to_string(i + 1)) << i;
    }
    EXPECT_EQ(Table().FieldByName(c.first), Table().GetFields().GetField(0));
    Table().Close();
  }

  // An edit of a later duplicate goes to its own column and nowhere else.
  OpenLines({"A\tA", "1\t2"});
  Table().Edit();
  Table().GetFields().GetField(1)->SetAsString("9");
  Table().Post();
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "A\tA\r\n1\t9\r\n");
}

// Opening a wide table was quadratic in its columns: every field was bound
// by a linear search of the definitions, and the close took the fields out
// of the list one at a time from the front. 50,000 columns took the old code
// over 5 s in a release build and minutes under the sanitizers; now the open
// and close take some 15 ms, and well under a second under the sanitizers. How fast is measured by
// bench/wide_tables.cpp, not here.
TEST_F(LineStoreTest, WideTableOpensAndClosesInLinearTime) {
  constexpr int kColumns = 50000;
  for (const bool distinct : {true, false}) {
    SCOPED_TRACE(distinct ? "distinct names" : "one name");
    std::string header, values;
    for (int i = 0; i < kColumns; ++i) {
      header += (i ? "\t" : "") + (distinct ? "c" + std::to_string(i) : std::string("c"));
      values += (i ? "\t" : "") + std::to_string(i);
    }
    OpenLines({header, values});
    ASSERT_EQ(Table().GetFieldCount(), kColumns);
    const TField& last = *Table().GetFields().GetField(kColumns - 1);
    EXPECT_EQ(FieldNoOf(last), kColumns);
    EXPECT_EQ(last.GetAsString(), std::to_string(kColumns - 1));
    Table().Close();
    EXPECT_EQ(Table().GetFieldCount(), 0);
  }
}
