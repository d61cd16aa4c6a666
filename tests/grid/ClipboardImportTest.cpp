// Filling a grid from clipboard text.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "grid/ClipboardImport.h"

namespace {

// Puts a text on the shared clipboard object, pastes it into a grid and compares the cells, the
// row and column counts or the exception with what is expected. The clipboard outlives each test,
// so TearDown replaces its backend; without that, a text or a failing backend set by one test
// would reach the next. Accepted texts come first, then lines refused for their width, short and
// empty lines, a large text, and a clipboard that holds no text or cannot be read.
class ClipboardImportTest : public testing::Test {
 protected:
  void TearDown() override { Clipboard().SetBackend(nullptr); }
};

TEST_F(ClipboardImportTest, TextsAsTheyRead) {
  struct Case {
    const char* name;
    std::string text;
    int colCount;
    TRows rows;
  };
  // In the last case CR LF ends the first line as one line end and the LF after it ends an empty
  // line, so the rows are a, an empty cell and b. A grid left without rows still reports one
  // column, hence the 1 beside the empty text.
  const Case cases[] = {
      {"no text", "", 1, {}},
      {"CR LF lines", "a\tb\r\nc\td\r\n", 2, {{"a", "b"}, {"c", "d"}}},
      {"header and records",
       "Name\tQty\r\nx\t1\r\ny\t2\r\n",
       2,
       {{"Name", "Qty"}, {"x", "1"}, {"y", "2"}}},
      {"LF only, after normalisation", "a\tb\nc\td\n", 2, {{"a", "b"}, {"c", "d"}}},
      {"empty middle cell", "a\t\tb\r\n", 3, {{"a", "", "b"}}},
      {"control characters become spaces", "a\x07z\t\x1B\r\n", 2, {{"a z", " "}}},
      {"last line without line end", "a\tb\r\nc", 2, {{"a", "b"}, {"c", ""}}},
      {"last line ending in TAB", "a\tb\r\n\t", 2, {{"a", "b"}, {"", ""}}},
      {"one line without line end", "a\tb", 2, {{"a", "b"}}},
      {"short lines read padded",
       "a\tb\tc\r\n1\r\n1\t2\r\n",
       3,
       {{"a", "b", "c"}, {"1", "", ""}, {"1", "2", ""}}},
      {"empty lines are rows", "a\r\n\r\nb\r\n", 1, {{"a"}, {""}, {"b"}}},
      {"lone CR ends a line", "a\rb\r", 1, {{"a"}, {"b"}}},
      {"LF after LF is its own line end", "a\r\n\nb", 1, {{"a"}, {""}, {"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clipboard().SetAsText(c.text);
    TStrGrid grid;
    grid.SetDivChar(';');  // the grid's format settings play no part
    // Each text above but the empty one contains this letter, so a paste that heeded the setting
    // could not go unnoticed.
    grid.SetSepChar('a');
    grid.PasteFromClipboard();
    EXPECT_EQ(grid.GetColCount(), c.colCount);
    EXPECT_EQ(RowsOf(grid), c.rows);
  }
}

// `7<TAB>8<TAB>9` under a first line of two fields once arrived as `7<TAB>8`.
// A line that does not fit the columns is refused, naming it, and the grid
// keeps nothing of the text.
TEST_F(ClipboardImportTest, LineLongerThanTheColumnsIsRefusedNotCut) {
  // Fills the whole width sample with two-field lines, so that the three-field line comes just
  // after it. The case below spells out 1000 and 1001, so changing the constant means changing its
  // numbers too.
  std::string beyondTheSample;
  for (int i = 0; i < TStrGrid::kWidthSampleRecords; ++i) beyondTheSample += "a\tb\r\n";
  beyondTheSample += "a\tb\tc\r\n";
  struct Case {
    const char* name;
    bool headerLine;
    int colCount;  // 0: the import's own
    std::string text;
    // Lines count from 1 and empty ones are counted: in the second case the empty line is 2 and
    // the refused one 3.
    int line, fields, columns;
    std::string message;
  };
  const Case cases[] = {
      {"longer than the first line", true, 0, "a\tb\r\n7\t8\t9\r\nx\ty\r\n", 2, 3, 2,
       "Clipboard line 2 has 3 fields, more than the 2 of its first line"},
      {"last line without line end", true, 0, "a\r\n\r\nb\tc", 3, 2, 1,
       "Clipboard line 3 has 2 fields, more than the 1 of its first line"},
      {"beyond the lines that set the columns", false, 0, beyondTheSample, 1001, 3, 2,
       "Clipboard line 1001 has 3 fields, more than the 2 of the widest of its first 1000 lines"},
      {"wider than the columns asked for", true, 2, "a\r\nb\tc\r\nd\te\tf\r\n", 3, 3, 2,
       "Clipboard line 3 has 3 fields, more than the grid's 2 columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    // With a header line the first line alone sets the width; without one the widest line of the
    // sample does.
    grid.SetHeaderLine(c.headerLine);
    // Cells from before the paste let the checks at the end show that a refusal drops them as well
    // as the lines already read.
    FillGrid(grid, {{"old", "row"}});
    Clipboard().SetAsText(c.text);
    try {
      if (c.colCount > 0)
        (void)grid.PasteFromClipboard(c.colCount);
      else
        grid.PasteFromClipboard();
      ADD_FAILURE() << "no exception";
    } catch (const EClipboardLineError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
      EXPECT_EQ(e.GetLine(), c.line);
      EXPECT_EQ(e.GetFields(), c.fields);
      EXPECT_EQ(e.GetColumns(), c.columns);
    }
    EXPECT_EQ(grid.GetCount(), 0);
    EXPECT_EQ(grid.GetRowCount(), 0);
    EXPECT_EQ(grid.GetColCount(), 1);
  }
}

// A shorter line is kept as short as it came, as the loader keeps a short
// record of a file; an empty line, which a file could not hold as a record,
// is padded so that it reads back as one.
TEST_F(ClipboardImportTest, ShortLinesStayShort) {
  Clipboard().SetAsText("a\tb\tc\r\n1\r\n\r\n1\t2\r\n");
  TStrGrid grid;
  // The return value is the width of the first line, 3, while the grid gets the 4 columns asked
  // for.
  EXPECT_EQ(grid.PasteFromClipboard(4), 3);  // the first line's fields
  ASSERT_EQ(grid.GetColCount(), 4);
  EXPECT_EQ(RowsOf(grid),
            (TRows{{"a", "b", "c", ""}, {"1", "", "", ""}, {"", "", "", ""}, {"1", "2", "", ""}}));
  // RowsOf shows four cells for every row, so only these counts tell a short row from a padded
  // one.
  const std::size_t fields[] = {3, 1, 0, 2};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(grid.GetRowText(r).Fields, fields[r]) << r;
}

TEST_F(ClipboardImportTest, UsesTheWholeText) {
  std::string text = "h\r\n";
  for (int i = 0; i < 20000; ++i) text += "row" + std::to_string(i) + "\r\n";
  // Keeps the text large: 20000 records of at least 6 bytes each, line end included, come to
  // 120000 or more.
  ASSERT_GT(text.size(), 64000u);
  Clipboard().SetAsText(text);
  TStrGrid grid;
  grid.PasteFromClipboard();
  ASSERT_EQ(grid.GetRowCount(), 20001);
  EXPECT_EQ(grid.GetCells(0, 20000), "row19999");
}

// A clipboard without text is no error: the paste returns normally and clears the cells that were
// there.
TEST_F(ClipboardImportTest, NoTextOnTheClipboardEmptiesTheGrid) {
  Clipboard().SetBackend(nullptr);  // a fresh store holds no text
  TStrGrid grid;
  FillGrid(grid, {{"a", "b"}});
  Clipboard().SetBackend(nullptr);
  grid.PasteFromClipboard();
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetColCount(), 1);
}

class TBrokenClipboard : public TClipboardBackend {
 public:
  bool GetText(std::string&) override { throw EClipboardError("Clipboard tool 'xclip' failed"); }
  void SetText(std::string_view) override {}
};

// The cells are gone although the read threw, so a caller cannot count on the old contents after a
// failed paste.
TEST_F(ClipboardImportTest, UnreadableClipboardRaisesWithTheCellsGone) {
  TStrGrid grid;
  FillGrid(grid, {{"a", "b"}});
  Clipboard().SetBackend(std::make_unique<TBrokenClipboard>());
  EXPECT_THROW(grid.PasteFromClipboard(), EClipboardError);
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
}

}  // namespace
