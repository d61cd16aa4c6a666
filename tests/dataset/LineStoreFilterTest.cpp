// Filters set through the Filter and Filtered properties: which rows a filter
// text keeps, how the cursor, record numbers, bookmarks and edits run through
// the list of rows in view, when the list is built again, and what a filter
// that fails leaves behind.
#include "LineStoreTestSupport.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Format.h"
#include "host/rtl/Parallelism.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class LineStoreFilterTest : public LineStoreTest {
 public:
  void SetUp() override {
    LineStoreTest::SetUp();
    Table().SetName("Table1");  // named in the dataset's messages
  }
  // Opens the lines with `filter` in force from the start.
  void OpenFiltered(const std::vector<std::string>& lines, const std::string& filter) {
    Table().SetFilterText(filter);
    Table().SetFiltered(true);
    OpenLines(lines);
  }
  // The first field of every record in view.
  std::vector<std::string> Firsts() {
    std::vector<std::string> firsts;
    for (const auto& row : Rows()) firsts.push_back(row.front());
    return firsts;
  }
  const std::string kNoOperand = Format(SExprExpected, {SExprNothing});
};

// Any work is worth a part while it lives: a table of a few rows is
// evaluated in parts on helper threads.
class TInParts {
 public:
  TInParts() : FSaved(GetParallelism()) { SetParallelism({3, 1}); }
  ~TInParts() { SetParallelism(FSaved); }
  TInParts(const TInParts&) = delete;
  TInParts& operator=(const TInParts&) = delete;

 private:
  TParallelism FSaved;
};

// Grid rows 2, 5 and 7 have K = y.
const std::vector<std::string> kEight = {"N\tK",  "r0\tn", "r1\tn", "r2\ty", "r3\tn",
                                         "r4\tn", "r5\ty", "r6\tn", "r7\ty"};

}  // namespace

// The table's own evaluation compares texts byte by byte, case-sensitive,
// unsigned, in the written order; numbers are texts; the true and false words
// are 1 and 0; NULL is the empty text; filter options and '*' mean nothing.
TEST_F(LineStoreFilterTest, FilterTextsKeepTheRowsTheyName) {
  const std::vector<std::string> lines = {
      "Name\tAge\tA\tB\tFlag", "Jo\t4\tx\tx\t1", "jo\t100\tx\ty\t0", "Jo*\t31\t\t\t1",
      "J\t30\ty\ty\t0",        "b\t5\t\tz\t",    "bz\t29\tz\t\t1",   "\xE9t\t7\ta\tb\t0"};
  struct Case {
    const char* filter;
    TFilterOptions options;
    std::vector<std::string> names;
  };
  const TFilterOptions caseInsensitive = FilterOptionBit(foCaseInsensitive);
  const Case cases[] = {
      {"Name = 'Jo'", 0, {"Jo"}},
      {"Name = 'Jo'", caseInsensitive, {"Jo"}},
      {"Name = 'Jo*'", 0, {"Jo*"}},
      {"Name = 'J*'", 0, {}},
      {"Name <> 'Jo'", 0, {"jo", "Jo*", "J", "b", "bz", "\xE9t"}},
      {"Name < 'Jo'", 0, {"J"}},                 // a beginning of the other is the smaller
      {"'b' < Name", 0, {"jo", "bz", "\xE9t"}},  // 0xE9 is above every ASCII byte
      {"Age > 30", 0, {"Jo", "Jo*", "b", "\xE9t"}},
      {"Age >= 5", 0, {"b", "\xE9t"}},
      {"Age <= 100", 0, {"jo"}},
      {"A = B", 0, {"Jo", "Jo*", "J"}},
      {"not A = B", 0, {"jo", "b", "bz", "\xE9t"}},
      {"Flag = True", 0, {"Jo", "Jo*", "bz"}},
      {"Flag = False", 0, {"jo", "J", "\xE9t"}},
      {"A = NULL", 0, {"Jo*", "b"}},
      {"A <> NULL", 0, {"Jo", "jo", "J", "bz", "\xE9t"}},
      {"A = 'x' and Age = 100", 0, {"jo"}},
      {"A = 'x' or B = 'z'", 0, {"Jo", "jo", "b"}},
      {"[Name] = 'bz'", 0, {"bz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Table().SetFilterOptions(c.options);
    OpenFiltered(lines, c.filter);
    EXPECT_EQ(Firsts(), c.names);
    Table().Close();
  }
}

// Under a filter the cursor, record numbers and bookmarks run over the rows
// in view: record 2 is grid row 5, and a row outside the view puts the
// cursor before the first record.
TEST_F(LineStoreFilterTest, NavigationRunsOverTheRowsInView) {
  OpenLines({"N\tK", "r0\tn", "r1\tn", "r2\ty", "r3\tn", "r4\tn", "r5\ty"});
  Table().SetRecNo(4);
  const TBookmark outside = Table().GetBookmarkPtr();  // grid row 3
  Table().SetRecNo(6);
  const TBookmark inside = Table().GetBookmarkPtr();  // grid row 5

  Table().SetFilterText("K = 'y'");
  Table().SetFiltered(true);
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(2, 5));
  EXPECT_EQ(Current(), "r2");  // moved to the first record in view
  EXPECT_EQ(Table().GetRecordCount(), 2);
  EXPECT_EQ(Firsts(), (std::vector<std::string>{"r2", "r5"}));
  Table().SetRecNo(2);
  EXPECT_EQ(Current(), "r5");
  EXPECT_EQ(Table().GetRecNo(), 2);
  Table().Last();
  EXPECT_EQ(Table().GetRecNo(), 2);

  Table().First();
  Table().GotoBookmark(inside);
  EXPECT_EQ(Current(), "r5");
  EXPECT_TRUE(Table().BookmarkValid(inside));
  EXPECT_FALSE(Table().BookmarkValid(outside));
  TLineStoreProbe::GotoRowId(Table(), 4);  // the row id of grid row 3
  EXPECT_EQ(TLineStoreProbe::Cursor(Table()), -1);

  // FindKey searches all rows and lands on the match's place in the view.
  Table().First();
  EXPECT_TRUE(Table().FindKey({"r5"}));
  EXPECT_EQ(Table().GetRecNo(), 2);

  Table().SetFiltered(false);
  EXPECT_FALSE(TLineStoreProbe::HasFilterList(Table()));
  EXPECT_EQ(Table().GetRecordCount(), 6);
  EXPECT_EQ(Current(), "r0");
}

// With the list 2, 5, 7 and the cursor at position 1: a delete gives 2, 6;
// a new record is inserted in front of grid row 5 and is in view although it
// fails the filter, giving 2, 5, 6, 8. The list is a snapshot: only setting
// the filter again drops the new record and rows edited out of it.
TEST_F(LineStoreFilterTest, EditsUnderAFilterFollowTheList) {
  {
    SCOPED_TRACE("delete");
    OpenFiltered(kEight, "K = 'y'");
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(2, 5, 7));
    Table().SetRecNo(2);
    Table().Delete();
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(2, 6));
    EXPECT_EQ(TLineStoreProbe::Grid(Table()).GetRowCount(), 7);
    EXPECT_EQ(Current(), "r7");
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"r2", "r7"}));
    Table().Close();
  }
  {
    SCOPED_TRACE("insert, edit, rebuild");
    OpenFiltered(kEight, "K = 'y'");
    Table().SetRecNo(2);
    Table().Insert();
    Field("N").SetAsString("new");
    Table().Post();
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(2, 5, 6, 8));
    EXPECT_EQ(TLineStoreProbe::Cursor(Table()), 1);
    EXPECT_EQ(Current(), "new");
    EXPECT_EQ(GridRows()[5], (std::vector<std::string>{"new", ""}));

    Table().SetRecNo(1);
    Table().Edit();
    Field("K").SetAsString("n");
    Table().Post();
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"r2", "new", "r5", "r7"}));
    Table().SetFilterText("K = 'y'");
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"r5", "r7"}));
    Table().Close();
  }
}

// The state table of the filter properties, open and closed.
TEST_F(LineStoreFilterTest, SettersActWhenTheTableIsOpen) {
  {
    SCOPED_TRACE("closed: values are only recorded, and applied at the open");
    Table().SetFiltered(true);
    Table().SetFilterText("no such = syntax (");
    Table().SetFilterText("K = 'y'");
    Table().SetFilterOptions(FilterOptionBit(foCaseInsensitive));
    OpenLines(kEight);
    EXPECT_EQ(Firsts(), (std::vector<std::string>{"r2", "r5", "r7"}));
    Table().Close();
    EXPECT_FALSE(TLineStoreProbe::HasFilterList(Table()));
    EXPECT_FALSE(TLineStoreProbe::HasParser(Table()));
    Table().SetFiltered(false);
  }
  {
    SCOPED_TRACE("open, unfiltered: the text is only recorded");
    OpenLines(kEight);
    Table().SetFilterText("K = 'n'");
    EXPECT_EQ(Table().GetFilterText(), "K = 'n'");
    EXPECT_FALSE(TLineStoreProbe::HasParser(Table()));
    EXPECT_EQ(Table().GetRecordCount(), 8);
    Table().SetFiltered(true);
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 1, 3, 4, 6));
  }
  {
    SCOPED_TRACE("Filtered again: no rebuild, but back to the first record");
    Table().SetRecNo(1);
    Table().Edit();
    Field("K").SetAsString("y");
    Table().Post();
    Table().SetRecNo(3);
    Table().SetFiltered(true);
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 1, 3, 4, 6));
    EXPECT_EQ(Table().GetRecNo(), 1);
  }
  {
    SCOPED_TRACE("options while open: no rebuild");
    Table().SetFilterOptions(0);
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 1, 3, 4, 6));
    EXPECT_EQ(Table().GetFilterOptions(), 0);
  }
  {
    SCOPED_TRACE("a pending edit is posted first; switching on rebuilds");
    Table().SetRecNo(2);  // r1
    Table().Edit();
    Field("K").SetAsString("y");
    Table().SetFiltered(false);
    EXPECT_EQ(Table().GetState(), dsBrowse);
    EXPECT_EQ(GridRows()[1][1], "y");
    Table().SetFiltered(true);
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(3, 4, 6));
    Table().Close();
  }
}

// A text that does not compile changes nothing; an empty grid gives an
// empty list, not none.
TEST_F(LineStoreFilterTest, AFilterThatFailsLeavesTheStateAsItWas) {
  OpenFiltered(kEight, "K = 'y'");
  Table().SetRecNo(2);
  EXPECT_EQ(RaisedMessage([&] { Table().SetFilterText("K = "); }), kNoOperand);
  EXPECT_EQ(Table().GetFilterText(), "K = 'y'");
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(2, 5, 7));
  EXPECT_EQ(Current(), "r5");  // not moved
  EXPECT_EQ(RaisedMessage([&] { Table().SetFilterText("Missing = 'y'"); }),
            "Table1: Field 'Missing' not found");

  Table().SetFiltered(false);
  Table().SetFilterText("");
  EXPECT_EQ(RaisedMessage([&] { Table().SetFiltered(true); }), kNoOperand);
  EXPECT_FALSE(Table().GetFiltered());
  EXPECT_EQ(Table().GetRecordCount(), 8);
  Table().Close();

  // The open fails, and the table stays closed.
  EXPECT_EQ(RaisedMessage([&] { OpenFiltered(kEight, "K = ("); }), kNoOperand);
  EXPECT_FALSE(Table().GetActive());

  Table().SetFilterText("K = 'y'");
  OpenLines({"N\tK"});
  EXPECT_TRUE(TLineStoreProbe::HasFilterList(Table()));
  EXPECT_EQ(Table().GetRecordCount(), 0);
  EXPECT_TRUE(Table().GetEof());
}

// A filter reads each field's own column, the one its field definition binds
// it to, wherever the field stands in the field list: here persistent fields
// declared in another order than the columns, behind a calculated field (the
// evaluator once took a field's place in the list for its column, so that M
// read column N, N the next row's M, and the last row no cell at all). The
// rows are evaluated in parts, listed in order.
TEST_F(LineStoreFilterTest, AFieldReadsItsOwnColumnWhereverItStandsInTheFieldList) {
  const TInParts inParts;
  TStringField calc(nullptr);
  calc.SetFieldName("Calc");
  calc.SetFieldKind(fkCalculated);
  calc.SetSize(5);
  calc.SetDataSet(&Table());
  TStringField m(nullptr);
  m.SetFieldName("M");
  m.SetSize(5);
  m.SetDataSet(&Table());
  TStringField n(nullptr);
  n.SetFieldName("N");
  n.SetSize(5);
  n.SetDataSet(&Table());
  OpenLines({"N\tM", "a0\tm0", "a1\tm1", "a2\tlast", "a3\tm3"});
  ASSERT_EQ(n.GetIndex(), 2);
  struct Case {
    const char* filter;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"M = 'm1'", {1}},
      {"N = 'a2'", {2}},
      {"M = 'last'", {2}},
      {"N >= 'a1' and M <> 'last'", {1, 3}},
      {"N = 'last' or M = 'm0'", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    Table().SetFiltered(false);
    Table().SetFilterText(c.filter);
    Table().SetFiltered(true);
    EXPECT_EQ(TLineStoreProbe::FilterRows(Table()), c.rows);
  }
  Table().Close();
}

// A field the table lacks (in a tree made for another table) raises when the
// first row reaches it, not before: a branch that AND or OR skips raises
// nothing, the rows before it that pass stay listed (also those of earlier
// parts), the new parser stays, and the flag is not recorded.
TEST_F(LineStoreFilterTest, AnErrorWhileTheListIsBuiltKeepsTheRowsBeforeIt) {
  const TInParts inParts;
  TLineStore other(nullptr);
  other.SetFileName(WriteLines({"N\tK\tMissing"}, "other.txt"));
  other.Open();
  OpenLines(kEight);  // K = y at rows 2, 5 and 7
  TLineStoreProbe::InstallParser(
      Table(), std::make_unique<TFakeExprParser>(&other, "K = 'n' or Missing = 'z'", 0));
  EXPECT_EQ(RaisedMessage([&] { Table().SetFiltered(true); }), "Table1: Field 'Missing' not found");
  EXPECT_FALSE(Table().GetFiltered());
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 1));
  EXPECT_TRUE(TLineStoreProbe::HasParser(Table()));
  EXPECT_EQ(Table().GetRecordCount(), 8);

  Table().SetFiltered(false);
  TLineStoreProbe::InstallParser(Table(), std::make_unique<TFakeExprParser>(
                                              &other, "K = 'y' or Missing = 'z' and K = 'q'", 0));
  EXPECT_EQ(RaisedMessage([&] { Table().SetFiltered(true); }), "Table1: Field 'Missing' not found");
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), IsEmpty());
  Table().Close();
}
