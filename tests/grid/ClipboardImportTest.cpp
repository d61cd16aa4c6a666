// Filling a grid from clipboard text.
#include <gtest/gtest.h>

#include "GridTestSupport.h"

namespace {

// Puts text on the clipboard, pastes it into a grid and compares the column count, row count and
// cells with what is expected. The tests go from small tables through a long text to an empty
// clipboard and a backend that throws. The clipboard outlives each test, so the fixture resets the
// backend afterwards; otherwise one test's text or failing backend would reach the next.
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
  // The first line sets the width: under "a, b, c" the record "1" is padded with two empty cells
  // and the five-field record loses its 4 and 5.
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
      {"short and long lines",
       "a\tb\tc\r\n1\r\n1\t2\t3\t4\t5\r\n",
       3,
       {{"a", "b", "c"}, {"1", "", ""}, {"1", "2", "3"}}},
      {"empty lines are rows", "a\r\n\r\nb\r\n", 1, {{"a"}, {""}, {"b"}}},
      {"lone CR ends a line", "a\rb\r", 1, {{"a"}, {"b"}}},
      {"LF after LF is its own line end", "a\r\n\nb", 1, {{"a"}, {""}, {"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clipboard().SetAsText(c.text);
    TStrGrid grid;
    grid.SetDivChar(';');  // the grid's format settings play no part
    // Many of the texts contain 'a', so a paste that gave it a special meaning would change the
    // expected cells.
    grid.SetSepChar('a');
    grid.PasteFromClipboard();
    EXPECT_EQ(grid.GetColCount(), c.colCount);
    EXPECT_EQ(RowsOf(grid), c.rows);
  }
}

TEST_F(ClipboardImportTest, UsesTheWholeText) {
  // Row 0 is "h", so record i lands in row i + 1 and the last one, row19999, in row 20000.
  std::string text = "h\r\n";
  for (int i = 0; i < 20000; ++i) text += "row" + std::to_string(i) + "\r\n";
  ASSERT_GT(text.size(), 64000u);
  Clipboard().SetAsText(text);
  TStrGrid grid;
  grid.PasteFromClipboard();
  ASSERT_EQ(grid.GetRowCount(), 20001);
  EXPECT_EQ(grid.GetCells(0, 20000), "row19999");
}

TEST_F(ClipboardImportTest, NoTextOnTheClipboardEmptiesTheGrid) {
  Clipboard().SetBackend(nullptr);  // a fresh store holds no text
  TStrGrid grid;
  FillGrid(grid, {{"a", "b"}});
  // Reset again after the fill, so that the paste finds no text whatever FillGrid did with the
  // clipboard.
  Clipboard().SetBackend(nullptr);
  grid.PasteFromClipboard();
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
  // An emptied grid still reports one column, not zero.
  EXPECT_EQ(grid.GetColCount(), 1);
}

class TBrokenClipboard : public TClipboardBackend {
 public:
  bool GetText(std::string&) override { throw EClipboardError("Clipboard tool 'xclip' failed"); }
  void SetText(std::string_view) override {}
};

TEST_F(ClipboardImportTest, UnreadableClipboardRaisesWithTheCellsGone) {
  TStrGrid grid;
  FillGrid(grid, {{"a", "b"}});
  // Installed only once the grid is filled, so that the failure can come from the paste alone.
  Clipboard().SetBackend(std::make_unique<TBrokenClipboard>());
  // The exception reaches the caller, and the old cells do not survive the failed read.
  EXPECT_THROW(grid.PasteFromClipboard(), EClipboardError);
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
}

}  // namespace
