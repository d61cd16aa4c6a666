// The grid's cells and row operations.
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "grid/StrGrid.h"
#include "host/rtl/Exceptions.h"
#include "tests/RaisedMessage.h"

namespace {

void* Id(std::intptr_t value) {
  return reinterpret_cast<void*>(value);
}

TEST(StrGrid, NewGridIsEmptyWithDefaultFormat) {
  TStrGrid grid;
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetColCount(), 0);
  EXPECT_EQ(grid.GetDivChar(), '\t');
  EXPECT_EQ(grid.GetSepChar(), '"');
  EXPECT_TRUE(grid.GetWinText());
}

TEST(StrGrid, CellsAreRowMajorAndOnlyTheFlatIndexIsChecked) {
  TStrGrid grid;
  FillGrid(grid, {{"a", "b", "c"}, {"d", "e", "f"}});
  EXPECT_EQ(grid.GetCells(2, 1), "f");
  EXPECT_EQ(grid.GetCells(3, 0), "d");  // column ColCount is the next row's first cell
  grid.PutRObject(1, Id(7));
  grid.SetCells(0, 1, "D");
  EXPECT_EQ(grid.GetRObject(1), Id(7));  // SetCells keeps the object
  EXPECT_EQ(grid.GetCObject(3), Id(7));
  grid.PutCObject(4, Id(8));
  EXPECT_EQ(grid.GetObject(4), Id(8));
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b", "c"}, {"D", "e", "f"}}));

  EXPECT_EQ(RaisedMessage<EStringListError>([&] { (void)grid.GetCells(0, 2); }),
            "List index out of bounds (6)");
  EXPECT_EQ(RaisedMessage<EStringListError>([&] { grid.SetCells(-1, 0, "x"); }),
            "List index out of bounds (-1)");
  EXPECT_EQ(RaisedMessage<EStringListError>([&] { (void)grid.GetRObject(1 << 30); }),
            "List index out of bounds (2147483647)");
}

TEST(StrGrid, InsertRowAndDeleteRow) {
  TStrGrid grid;
  FillGrid(grid, {{"a", "b"}, {"c", "d"}});
  grid.PutRObject(0, Id(1));
  grid.PutRObject(1, Id(2));

  grid.InsertRow(2, "end", Id(3));  // RowCount appends
  grid.InsertRow(1, "mid", Id(4));
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b"}, {"mid", ""}, {"c", "d"}, {"end", ""}}));
  EXPECT_EQ(grid.GetRObject(1), Id(4));
  EXPECT_EQ(grid.GetObject(3), nullptr);  // the padding cells carry no object
  EXPECT_EQ(grid.GetRObject(3), Id(3));

  grid.DeleteRow(1);
  grid.DeleteRow(2);
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(grid.GetRObject(1), Id(2));

  // Rows beyond the grid fail on the list's first operation and change nothing.
  EXPECT_EQ(RaisedMessage<EStringListError>([&] { grid.InsertRow(3, "x", nullptr); }),
            "List index out of bounds (6)");
  EXPECT_EQ(RaisedMessage<EStringListError>([&] { grid.DeleteRow(2); }),
            "List index out of bounds (4)");
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b"}, {"c", "d"}}));

  TStrGrid single;
  FillGrid(single, {{"x"}});
  single.InsertRow(0, "s", Id(9));
  EXPECT_EQ(RowsOf(single), (TRows{{"s"}, {"x"}}));
}

TEST(StrGrid, IndexOfObjectAnswersARowForEveryCaller) {
  TStrGrid grid;
  FillGrid(grid, {{"h", "h"}, {"a", "b"}, {"c", "d"}, {"e", "f"}});
  for (int r = 0; r < 4; ++r) grid.PutRObject(r, Id(100 + r));
  grid.PutCObject(7, Id(55));  // a non-first cell of row 3

  EXPECT_EQ(grid.IndexOfObject(Id(103)), 3);
  EXPECT_EQ(grid.IndexOfObject(Id(55)), 3);
  EXPECT_EQ(grid.IndexOfObject(Id(999)), -1);
  const TStrings& list = grid;
  EXPECT_EQ(list.IndexOfObject(Id(102)), 2);
}

TEST(StrGrid, AddGridAppendsOnlyWhenColumnCountsAgree) {
  TStrGrid grid, same, other;
  FillGrid(grid, {{"a", "b"}});
  FillGrid(same, {{"c", "d"}, {"e", "f"}});
  FillGrid(other, {{"x", "y", "z"}});
  same.PutRObject(1, Id(5));

  grid.AddGrid(other);
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b"}}));
  EXPECT_EQ(RowsOf(other), (TRows{{"x", "y", "z"}}));

  grid.AddGrid(same);
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
  EXPECT_EQ(grid.GetRObject(2), Id(5));
  EXPECT_EQ(same.GetRowCount(), 2);

  grid.AddGrid(grid);
  EXPECT_EQ(grid.GetRowCount(), 6);
  EXPECT_EQ(grid.GetCells(0, 5), "e");
}

// The grid must be read as it was before it grows: appending itself doubles
// the rows, texts and row objects, and keeps the counts in step with the
// cells; for a grid of one block (which then grows into itself) and of
// several.
TEST(StrGrid, AddGridOfItselfDoublesTheRows) {
  for (const int rows : {2, 3000}) {
    SCOPED_TRACE(rows);
    TRows cells;
    for (int r = 0; r < rows; ++r) cells.push_back({"a" + std::to_string(r), "b", "c"});
    TStrGrid grid;
    FillGrid(grid, cells);
    for (int r = 0; r < rows; ++r) {
      grid.PutRObject(r, Id(r + 1));
      if (r % 2 == 1) {
        cells[static_cast<std::size_t>(r)][1] = "edited";  // a text of the block's own arena
        grid.SetCells(1, r, "edited");
      }
    }
    grid.AddGrid(grid);
    EXPECT_EQ(grid.GetCount(), 6 * rows);
    TRows twice = cells;
    twice.insert(twice.end(), cells.begin(), cells.end());
    EXPECT_EQ(RowsOf(grid), twice);
    for (int r = 0; r < rows; ++r) ASSERT_EQ(grid.GetRObject(rows + r), Id(r + 1));
  }

  TStrGrid empty;
  empty.AddGrid(empty);
  EXPECT_EQ(empty.GetCount(), 0);
  EXPECT_EQ(empty.GetRowCount(), 0);
  TStrGrid noRows;  // columns but no rows, as a header-only table leaves it
  FillGrid(noRows, {{"x", "y"}});
  noRows.DeleteRow(0);
  noRows.AddGrid(noRows);
  EXPECT_EQ(noRows.GetCount(), 0);
  EXPECT_EQ(noRows.GetRowCount(), 0);
  EXPECT_EQ(noRows.GetColCount(), 2);
}

TEST(StrGrid, ClearKeepsCountsAndClearAllEmptiesThem) {
  TStrGrid grid;
  FillGrid(grid, {{"a", "b"}, {"c", "d"}});
  grid.Clear();
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 2);
  EXPECT_EQ(grid.GetColCount(), 2);
  grid.ClearAll();
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetColCount(), 0);
}

}  // namespace
