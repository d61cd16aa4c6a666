// Test vocabulary for the grid: its cells as rows, grids made from rows,
// files written and read in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/StrGrid.h"
#include "host/app/Clipboard.h"
#include "tests/FolderTest.h"

using TRows = std::vector<std::vector<std::string>>;

// The cells, row by row; checks the grid's invariant on the way.
inline TRows RowsOf(const TStrGrid& grid) {
  EXPECT_EQ(grid.GetCount(), grid.GetRowCount() * grid.GetColCount());
  TRows rows;
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < grid.GetColCount(); ++c) rows.back().push_back(grid.GetCells(c, r));
  }
  return rows;
}

// Fills `grid` with `rows` (all of one length, none containing TAB or CR)
// through the clipboard import.
inline void FillGrid(TStrGrid& grid, const TRows& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) text.append(c ? "\t" : "").append(row[c]);
    text.append("\r\n");
  }
  Clipboard().SetAsText(text);
  grid.PasteFromClipboard();
  ASSERT_EQ(grid.GetRowCount(), static_cast<int>(rows.size()));
}

// A fixture with a private folder for files.
class GridFileTest : public TFolderTest {
 protected:
  // Loads `bytes` as a file into `grid`.
  void Load(TStrGrid& grid, const std::string& bytes) const { grid.LoadFromFile(WriteFile(bytes)); }
  // Saves `grid` and answers the file's bytes.
  std::string Save(const TStrGrid& grid) const {
    const std::string path = PathOf("saved.txt");
    grid.SaveToFile(path);
    return ReadFile(path);
  }
};
