// The sorted view of IndexFieldNames: which order a text gives, what a bad
// one leaves, how navigation, bookmarks, Locate and the filter run through
// the view, what edits, pastes and Refresh do to it, and FindKey on the
// index fields.
#include "LineStoreTestSupport.h"
#include "host/db/DBErrors.h"

using testing::ElementsAre;

namespace {

// Rows 0..5; names with an empty one, a lower-case one and a duplicate.
const std::vector<std::string> kStaff = {
    "Name\tCity\tAge", "Di\tOslo\t40", "al\tRome\t4", "Bo\tOslo\t100",
    "Al\tRiga\t31",    "Bo\tRome\t4",  "\tOslo\t5",
};

class LineStoreIndexTest : public LineStoreTest {
 public:
  void SetUp() override {
    LineStoreTest::SetUp();
    Table().SetName("Table1");
  }
  // The records of kStaff's grid rows, in the order given.
  static TRows StaffRows(const std::vector<int>& rows) {
    TRows out;
    for (int r : rows) {
      const std::string& line = kStaff[static_cast<std::size_t>(r) + 1];
      std::vector<std::string> cells;
      std::size_t start = 0;
      for (;;) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      out.push_back(cells);
    }
    return out;
  }
  // The field's value in every record in view.
  std::vector<std::string> Column(const std::string& field) {
    std::vector<std::string> values;
    for (Table().First(); !Table().GetEof(); Table().Next())
      values.push_back(Field(field).GetAsString());
    return values;
  }
};

TEST_F(LineStoreIndexTest, OrdersTheRecordsInViewByTheIndexFields) {
  struct Case {
    const char* text;
    std::vector<int> rows;  // of kStaff, in view order
  };
  const Case cases[] = {
      // Bytes as unsigned values: empty first, capitals before small letters;
      // the two Bo keep their grid order.
      {"Name", {5, 3, 2, 4, 0, 1}},
      {"Name ASC", {5, 3, 2, 4, 0, 1}},
      {"Name DESC", {1, 0, 2, 4, 3, 5}},  // ties still in grid order
      {"City;Name DESC", {0, 2, 5, 3, 1, 4}},
      {" city ; name desc ;", {0, 2, 5, 3, 1, 4}},  // names as FieldByName finds them
      {"Age", {2, 3, 1, 4, 0, 5}},                  // text order: 100 < 31 < 4 < 40 < 5
      {"Age;Name DESC", {2, 3, 1, 4, 0, 5}},
      {"Age DESC;Name DESC", {5, 0, 1, 4, 3, 2}},
      {"", {0, 1, 2, 3, 4, 5}},
  };
  OpenLines(kStaff);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Table().SetIndexFieldNames(c.text);
    EXPECT_EQ(Table().GetIndexFieldNames(), c.text);
    EXPECT_EQ(Rows(), StaffRows(c.rows));
    EXPECT_EQ(GridRows(), StaffRows({0, 1, 2, 3, 4, 5}));  // the grid keeps its order
  }
  // A field named "X DESC" is that field when no field is X.
  Table().Close();
  OpenLines({"Rank DESC\tName", "2\tb", "1\ta"});
  Table().SetIndexFieldNames("Rank DESC");
  EXPECT_THAT(Column("Name"), ElementsAre("a", "b"));
}

// IndexCaseInsensitive and IndexNaturalOrder order the string fields of the
// index by their upper case and by their numbers; typed fields keep their
// values' order. Switching either on an open table sorts it again, and
// FindKey matches by the same rule.
TEST_F(LineStoreIndexTest, TextOrdersOfTheIndexIgnoreCaseAndReadNumbers) {
  OpenLines({"Name\tFile\tSize", "bo\tlog10.txt\t7", "Al\tlog2.txt\t10", "al\tLog1.txt\t9",
             "Bo\tlog02.txt\t8"});
  Table().SetIndexFieldNames("Name;File");
  EXPECT_THAT(Column("File"), ElementsAre("log2.txt", "log02.txt", "Log1.txt", "log10.txt"));
  Table().SetIndexCaseInsensitive(true);
  EXPECT_THAT(Column("File"), ElementsAre("Log1.txt", "log2.txt", "log02.txt", "log10.txt"));
  EXPECT_TRUE(Table().FindKey({"BO", "LOG10.TXT"}));
  EXPECT_EQ(Field("File").GetAsString(), "log10.txt");

  Table().SetIndexFieldNames("File DESC");
  Table().SetIndexNaturalOrder(true);
  // Log1 < log2 = log02 < log10, descending; the equal ones in grid order.
  EXPECT_THAT(Column("File"), ElementsAre("log10.txt", "log2.txt", "log02.txt", "Log1.txt"));
  EXPECT_TRUE(Table().FindKey({"LOG002.txt"}));
  EXPECT_EQ(Field("Name").GetAsString(), "Al");
  Table().SetIndexCaseInsensitive(false);
  EXPECT_THAT(Column("File"), ElementsAre("log10.txt", "log2.txt", "log02.txt", "Log1.txt"));
  EXPECT_FALSE(Table().FindKey({"LOG2.txt"}));

  // A typed field orders by value whatever they say.
  Table().Close();
  TStringList types;
  types.SetText("Size=Integer\n");
  Table().SetFieldTypes(types);
  Table().SetIndexFieldNames("Size");
  Table().Open();
  EXPECT_THAT(Column("Size"), ElementsAre("7", "8", "9", "10"));
  EXPECT_TRUE(Table().GetIndexNaturalOrder());
}

TEST_F(LineStoreIndexTest, AnIndexFieldThatIsNoFieldChangesNothing) {
  OpenLines(kStaff);
  Table().SetIndexFieldNames("City");
  Table().SetRecNo(2);
  Table().Edit();
  Field("Name").SetAsString("pending");
  struct Case {
    const char* text;
    const char* name;  // in the message
  };
  for (const Case& c : {Case{"Town", "Town"}, Case{"Name;Town DESC", "Town"}, Case{"DESC", "DESC"},
                        Case{"Name DESC DESC", "Name DESC"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RaisedMessage([&] { Table().SetIndexFieldNames(c.text); }),
              std::string("Index field '") + c.name + "' not found");
    EXPECT_EQ(Table().GetIndexFieldNames(), "City");
    EXPECT_EQ(Table().GetState(), dsEdit);
  }
  Table().Cancel();
  EXPECT_THAT(Column("City"), ElementsAre("Oslo", "Oslo", "Oslo", "Riga", "Rome", "Rome"));

  // Closed, the text is only recorded; the open looks it up.
  Table().Close();
  Table().SetIndexFieldNames("Town");
  EXPECT_EQ(RaisedMessage([&] { Table().Open(); }), "Index field 'Town' not found");
  EXPECT_FALSE(Table().GetActive());
  // A table without fields has no records to order.
  Table().SetFileName(PathOf("missing.txt"));
  Table().Open();
  EXPECT_EQ(Table().GetFieldCount(), 0);
}

TEST_F(LineStoreIndexTest, NavigationBookmarksAndLocateRunThroughTheView) {
  Table().SetIndexFieldNames("Name");  // rows 5, 3, 2, 4, 0, 1
  OpenLines(kStaff);
  EXPECT_EQ(Table().GetRecordCount(), 6);
  EXPECT_EQ(Current(), "");
  Table().SetRecNo(5);
  EXPECT_EQ(Current(), "Di");
  EXPECT_EQ(Table().GetRecNo(), 5);
  const TBookmark di = Table().GetBookmarkPtr();
  Table().Last();
  EXPECT_EQ(Current(), "al");
  Table().MoveBy(-3);
  EXPECT_EQ(Field("City").GetAsString(), "Oslo");  // the first Bo
  Table().GotoBookmark(di);
  EXPECT_EQ(Table().GetRecNo(), 5);
  // Locate finds the first record in view order: the empty name, not Di.
  ASSERT_TRUE(Table().Locate("City", Variant(std::string("Oslo")), 0));
  EXPECT_EQ(Table().GetRecNo(), 1);
  EXPECT_EQ(Current(), "");
  ASSERT_TRUE(Table().Locate("City", Variant(std::string("Rome")), 0));
  EXPECT_EQ(Current(), "Bo");
  // The bookmark of every record finds its place, by halving.
  for (int n = 1; n <= 6; ++n) {
    Table().SetRecNo(n);
    const TBookmark mark = Table().GetBookmarkPtr();
    Table().First();
    Table().GotoBookmark(mark);
    EXPECT_EQ(Table().GetRecNo(), n);
  }
}

TEST_F(LineStoreIndexTest, TheViewTakesTheRowsTheFilterKeeps) {
  OpenLines(kStaff);
  Table().SetIndexFieldNames("Name DESC");
  Table().SetFilterText("City = 'Oslo'");
  Table().SetFiltered(true);
  EXPECT_EQ(Rows(), StaffRows({0, 2, 5}));
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 2, 5));
  Table().SetFilterText("City <> 'Oslo'");
  EXPECT_EQ(Rows(), StaffRows({1, 4, 3}));
  // The bookmark of a record the filter leaves out fails to find it in view.
  Table().SetIndexFieldNames("");
  EXPECT_EQ(Rows(), StaffRows({1, 3, 4}));
  Table().SetIndexFieldNames("Age;Name");
  EXPECT_EQ(Rows(), StaffRows({3, 4, 1}));
  Table().SetFiltered(false);
  EXPECT_EQ(Rows(), StaffRows({2, 3, 4, 1, 0, 5}));
  // Filter options that take effect rebuild the list, and the view with it.
  Table().SetApplyFilterOptions(true);
  Table().SetFilterText("City = 'rome'");
  Table().SetFiltered(true);
  EXPECT_EQ(Table().GetRecordCount(), 0);
  Table().SetFilterOptions(FilterOptionBit(foCaseInsensitive));
  EXPECT_EQ(Rows(), StaffRows({4, 1}));
}

// A filter whose list fails part-way (a tree made for another table, whose
// field this one lacks, reached at the last row) leaves the table as it was:
// unfiltered, and the sorted view over every row.
TEST_F(LineStoreIndexTest, AFilterThatFailsPartWayLeavesTheViewAsItWas) {
  TLineStore other(nullptr);
  other.SetFileName(WriteLines({"N\tM\tMissing"}, "other.txt"));
  other.Open();
  Table().SetIndexFieldNames("N DESC");
  OpenLines({"N\tM", "a0\tm0", "a1\tm1", "a2\tlast"});
  TLineStoreProbe::InstallParser(
      Table(), std::make_unique<TFakeExprParser>(&other, "N <> 'a2' or Missing = 'z'", 0));
  EXPECT_EQ(RaisedMessage([&] { Table().SetFiltered(true); }), "Table1: Field 'Missing' not found");
  EXPECT_FALSE(Table().GetFiltered());
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 1));
  EXPECT_THAT(*TLineStoreProbe::IndexRows(Table()), ElementsAre(2, 1, 0));
  EXPECT_EQ(Table().GetRecordCount(), 3);
  Table().Close();
}

TEST_F(LineStoreIndexTest, EditsLeaveTheViewASnapshotUntilRefresh) {
  OpenLines(kStaff);
  Table().SetIndexFieldNames("Name");  // "", Al, Bo, Bo, Di, al
  Table().SetRecNo(3);                 // the first Bo, grid row 2
  Table().Edit();
  Field("Name").SetAsString("Zz");
  Table().Post();
  EXPECT_EQ(Table().GetRecNo(), 3);
  EXPECT_THAT(Column("Name"), ElementsAre("", "Al", "Zz", "Bo", "Di", "al"));
  EXPECT_FALSE(TLineStoreProbe::IndexInOrder(Table()));

  // A new record where the cursor was: in view at record 3, in the grid in
  // front of that record's row.
  Table().SetRecNo(3);
  Table().Insert();
  Field("Name").SetAsString("Ed");
  Table().Post();
  EXPECT_EQ(Table().GetRecNo(), 3);
  EXPECT_THAT(Column("Name"), ElementsAre("", "Al", "Ed", "Zz", "Bo", "Di", "al"));
  Table().Append();
  Field("Name").SetAsString("Fay");
  Table().Post();
  EXPECT_EQ(Table().GetRecNo(), 8);
  Table().First();
  Table().Delete();  // the empty name, grid row 6 by now
  EXPECT_EQ(Current(), "Al");
  EXPECT_THAT(Column("Name"), ElementsAre("Al", "Ed", "Zz", "Bo", "Di", "al", "Fay"));
  TRows grid = GridRows();
  std::vector<std::string> gridNames;
  for (const auto& row : grid) gridNames.push_back(row[0]);
  EXPECT_THAT(gridNames, ElementsAre("Di", "al", "Ed", "Zz", "Al", "Bo", "Fay"));
  // Each entry of the view still names its record.
  const std::vector<int> view = TLineStoreProbe::IndexRows(Table()).value();
  std::vector<std::string> viewNames;
  for (int r : view) viewNames.push_back(grid[static_cast<std::size_t>(r)][0]);
  EXPECT_THAT(viewNames, ElementsAre("Al", "Ed", "Zz", "Bo", "Di", "al", "Fay"));

  // Refresh sorts again and keeps the current record.
  Table().SetRecNo(3);  // Zz
  Table().Refresh();
  EXPECT_EQ(Current(), "Zz");
  EXPECT_EQ(Table().GetRecNo(), 6);
  EXPECT_THAT(Column("Name"), ElementsAre("Al", "Bo", "Di", "Ed", "Fay", "Zz", "al"));
  EXPECT_TRUE(TLineStoreProbe::IndexInOrder(Table()));

  // The file keeps the grid's order.
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")),
            "Name\tCity\tAge\r\nDi\tOslo\t40\r\nal\tRome\t4\r\nEd\t\t\r\nZz\tOslo\t100\r\n"
            "Al\tRiga\t31\r\nBo\tRome\t4\r\nFay\t\t\r\n");
}

TEST_F(LineStoreIndexTest, NewRecordsUnderAFilterKeepTheFilterListAscending) {
  OpenLines(kStaff);
  Table().SetFilterText("City = 'Oslo'");
  Table().SetFiltered(true);
  Table().SetIndexFieldNames("Name DESC");  // Di (0), Bo (2), "" (5)
  Table().Last();
  Table().Insert();  // in front of "" (grid row 5)
  Field("Name").SetAsString("x");
  Table().Post();
  EXPECT_THAT(Column("Name"), ElementsAre("Di", "Bo", "x", ""));
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 2, 5, 6));
  EXPECT_THAT(*TLineStoreProbe::IndexRows(Table()), ElementsAre(0, 2, 5, 6));
  Table().First();
  Table().Delete();  // Di, grid row 0
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(1, 4, 5));
  EXPECT_THAT(Column("Name"), ElementsAre("Bo", "x", ""));
  // Pasted rows are out of view under a filter, and at the end of it without.
  Clip("Ann\tOslo\t1\r");
  Table().PasteFromClipboard();
  EXPECT_EQ(Table().GetRecordCount(), 3);
  Table().SetFiltered(false);
  Clip("Cy\tLima\t2\rAb\tLima\t3\r");
  Table().PasteFromClipboard();
  EXPECT_EQ(Current(), "Ab");  // the last record: pasted ones come last
  EXPECT_THAT(Column("Name"), ElementsAre("x", "al", "Bo", "Bo", "Ann", "Al", "", "Cy", "Ab"));
}

TEST_F(LineStoreIndexTest, FindKeySearchesTheIndexFields) {
  const std::vector<std::string> lines = {
      "Name\tCity\tAge", "Bo\tOslo\t4",   "Al\tRome\t31",
      "Bo\tRiga\t4",     "Cy\tOslo\t100", "Al\tOslo\t5",
  };
  struct Case {
    const char* name;
    const char* index;
    const char* filter;  // "" for none
    std::vector<Variant> keys;
    int recNo;  // of the record found; 0: not found
    const char* city;
  };
  auto s = [](const char* text) { return Variant(std::string(text)); };
  const Case cases[] = {
      {"the first of equal keys", "Name", "", {s("Bo")}, 3, "Oslo"},
      {"every index field", "Name;City", "", {s("Al"), s("Oslo")}, 1, "Oslo"},
      {"a leading part of the fields", "Name;City", "", {s("Bo")}, 3, "Oslo"},
      {"missing", "Name;City", "", {s("Bo"), s("Rome")}, 0, ""},
      {"case counts", "Name", "", {s("bo")}, 0, ""},
      {"a key that only begins a value", "Name", "", {s("B")}, 0, ""},
      {"descending", "Name DESC;City DESC", "", {s("Bo")}, 2, "Riga"},
      {"text order of numbers", "City;Age", "", {s("Oslo"), s("4")}, 2, "Oslo"},
      {"a number key by its text", "Age", "", {Variant(4)}, 3, "Oslo"},
      {"no key", "Name", "", {}, 0, ""},
      {"only records in view", "Name", "City = 'Oslo'", {s("Al")}, 1, "Oslo"},
      {"a key only out of view", "Name", "City <> 'Oslo'", {s("Cy")}, 0, ""},
      {"filtered out", "City", "Name = 'Bo'", {s("Rome")}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table().SetFilterText(c.filter);
    Table().SetFiltered(*c.filter != '\0');
    Table().SetIndexFieldNames(c.index);
    OpenLines(lines);
    Table().Last();
    EXPECT_EQ(Table().FindKey(c.keys), c.recNo != 0);
    EXPECT_EQ(Table().GetRecNo(), c.recNo != 0 ? c.recNo : Table().GetRecordCount());
    if (c.recNo != 0) {
      EXPECT_EQ(Field("City").GetAsString(), c.city);
    }
    Table().Close();
  }
  Table().SetFiltered(false);
  Table().SetIndexFieldNames("Name");
  OpenLines(lines);
  EXPECT_EQ(RaisedMessage([&] {
              Table().FindKey({s("Al"), s("Oslo")});
            }),
            "2 key values given for 1 key fields");
}

// After an edit that broke the order, halving could miss a record; the
// search looks at the view as it stands instead.
TEST_F(LineStoreIndexTest, FindKeyOnAViewThatEditsPutOutOfOrder) {
  OpenLines({"Name", "Bo", "Al", "Cy", "Di"});
  Table().SetIndexFieldNames("Name");  // Al Bo Cy Di
  Table().SetRecNo(3);
  Table().Edit();
  Field("Name").SetAsString("Aa");  // Al Bo Aa Di
  Table().Post();
  Table().Last();
  Table().Insert();
  Field("Name").SetAsString("Ed");  // Al Bo Aa Ed Di
  Table().Post();
  struct Case {
    const char* key;
    int recNo;
  };
  for (const Case& c :
       {Case{"Aa", 3}, Case{"Bo", 2}, Case{"Ed", 4}, Case{"Di", 5}, Case{"Cy", 0}}) {
    SCOPED_TRACE(c.key);
    Table().First();
    EXPECT_EQ(Table().FindKey({Variant(std::string(c.key))}), c.recNo != 0);
    EXPECT_EQ(Table().GetRecNo(), c.recNo != 0 ? c.recNo : 1);
  }
  Table().Refresh();
  EXPECT_TRUE(Table().FindKey({Variant(std::string("Ed"))}));
  EXPECT_EQ(Table().GetRecNo(), 5);  // Aa Al Bo Di Ed
}

// Typed fields order by value: an Integer's "007" is 7, a Float's -0 is 0
// (equal ones in grid order), a Date or Boolean by what its text reads as;
// null values (empty, or not of the form) come first, last when descending.
// FindKey takes a typed key as a text of the cells' forms, or as a value.
TEST_F(LineStoreIndexTest, TypedFieldsOrderByValueWithNullsFirst) {
  TStringList types;
  types.SetText("Age=Integer\nBorn=Date\nPaid=Boolean\nScore=Float\n");
  Table().SetFieldTypes(types);
  OpenLines({
      "Name\tAge\tBorn\tPaid\tScore",
      "a\t10\t2001-05-01\tyes\t1.5",
      "b\t9\t1999-12-31\tno\t-0",
      "c\t\t2000-01-01\t1\t0",
      "d\t-3\tNA\t0\t1e3",
      "e\t007\t2000-01-01\ttrue\t-2.25",
      "f\tx\t\t\t",
  });
  struct Order {
    const char* index;
    std::vector<std::string> names;
  };
  for (const Order& c : {
           Order{"Age", {"c", "f", "d", "e", "b", "a"}},
           Order{"Age DESC", {"a", "b", "e", "d", "c", "f"}},
           Order{"Born;Name DESC", {"f", "d", "b", "e", "c", "a"}},
           Order{"Paid", {"f", "b", "d", "a", "c", "e"}},
           Order{"Score", {"f", "e", "b", "c", "a", "d"}},
       }) {
    SCOPED_TRACE(c.index);
    Table().SetIndexFieldNames(c.index);
    EXPECT_EQ(Column("Name"), c.names);
  }

  struct Find {
    const char* index;
    Variant key;
    const char* name;  // found; "" for none
  };
  auto s = [](const char* text) { return Variant(std::string(text)); };
  for (const Find& c : {
           Find{"Age", s("7"), "e"},
           Find{"Age", Variant(7), "e"},
           Find{"Age", Variant(9.0), "b"},
           Find{"Age", s(""), "c"},  // the first null
           Find{"Age", Variant(), "c"},
           Find{"Age", s("11"), ""},
           Find{"Born", s("2000-01-01"), "c"},
           Find{"Paid DESC", s("false"), "b"},
           Find{"Score", s("0"), "b"},  // -0 and 0 are one value
           Find{"Score", Variant(1000.0), "d"},
       }) {
    SCOPED_TRACE(std::string(c.index) + " " + VarToStr(c.key));
    Table().SetIndexFieldNames(c.index);
    Table().Last();
    EXPECT_EQ(Table().FindKey({c.key}), *c.name != '\0');
    if (*c.name != '\0') {
      EXPECT_EQ(Current(), c.name);
    }
  }
  Table().SetIndexFieldNames("Age");
  EXPECT_EQ(RaisedMessage([&] { Table().FindKey({s("x")}); }),
            "'x' is not a valid value for field 'Age'");
}

// The fault: under a filter or a sort every insert and delete walked the
// whole view to move the row numbers behind it (2,000 deletes took 5 s at
// 2,000,000 records). Now an edit moves the entries of its block of the view
// and of the inserted records' block, and now and then a block's worth when
// one splits or empties: a bound that does not grow with the records in view.
TEST_F(LineStoreIndexTest, InsertsAndDeletesUnderAFilterOrASortDoNotWalkTheView) {
  constexpr int kRecords = 200'000;
  std::vector<std::string> lines = {"Name\tCity"};
  for (int i = 0; i < kRecords; ++i)
    lines.push_back("n" + std::to_string(i * 7919 % kRecords) + (i % 2 != 0 ? "\tOslo" : "\tRome"));
  OpenLines(lines);
  struct Case {
    const char* name;
    const char* filter;  // "" for none
    const char* index;
  };
  const Case cases[] = {
      {"a filter", "City = 'Oslo'", ""},
      {"a sort", "", "Name"},
      {"a filter and a sort", "City = 'Oslo'", "Name DESC"},
  };
  constexpr int kEdits = 200;
  constexpr std::size_t kEditBound =
      2 * lst_dataset_detail::TRowList::kBlock + 2 * lst_dataset_detail::TRowFrame::kBlock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table().SetFiltered(false);
    Table().SetIndexFieldNames(c.index);
    if (*c.filter != '\0') {
      Table().SetFilterText(c.filter);
      Table().SetFiltered(true);
    }
    const int count = Table().GetRecordCount();
    for (int i = 0; i < kEdits / 2; ++i) {
      Table().SetRecNo(count / 2);
      Table().Insert();
      Field("Name").SetAsString("new");
      Table().Post();
      Table().SetRecNo(1 + i * 1031 % count);
      Table().Delete();
    }
    EXPECT_EQ(Table().GetRecordCount(), count);
    EXPECT_LE(TLineStoreProbe::ViewEditWork(Table()), kEdits * kEditBound);
  }
  Table().CancelChanges();
}

}  // namespace
