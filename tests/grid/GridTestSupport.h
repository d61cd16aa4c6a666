// Test vocabulary for the grid: its cells as rows, grids made from rows,
// files of every line shape and how the line-by-line reader cuts them,
// files written and read in a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "grid/DelimitedReader.h"
#include "grid/StrGrid.h"
#include "grid/internal/CellStore.h"
#include "host/app/Clipboard.h"
#include "tests/FolderTest.h"

using TRows = std::vector<std::vector<std::string>>;

// The grid's private state, for the tests of what its storage costs.
struct TStrGridProbe {
  // The heap bytes the grid's cells take (see TCellStore::HeapBytes).
  static std::size_t HeapBytes(const TStrGrid& grid) { return grid.FCells->HeapBytes(); }
};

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

// What the line-by-line reader gives for `file`: lines as the text file
// cuts them, empty records skipped, records padded or cut to the header.
inline TRows ReadLineByLine(const std::string& file) {
  TStringList lines;
  lines.SetText(file);
  TRows rows;
  TDelimitedReader reader('\t', '"');
  std::size_t columns = 0;
  for (int i = 0; i < std::max(lines.GetCount(), 1); ++i) {
    const std::string_view line = lines.GetCount() ? lines.GetView(i) : kEmptyCell;
    if (i > 0 && line.empty()) continue;
    reader.Reset(line);
    std::vector<std::string> row;
    while ((i == 0 || row.size() < columns) && reader.Next()) row.emplace_back(reader.GetField());
    if (i == 0) columns = row.size();
    row.resize(columns);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Lines of every shape: quotes, doubled quotes, short and long records,
// empty lines, CR LF, LF and lone CR.
inline std::string VariedFile(int lines, unsigned seed) {
  std::mt19937 random(seed);
  static const char* const kCells[] = {"plain",    "",     "\"q\ttab\"", "\"say \"\"hi\"\"\"",
                                       "\"ab\"\"", "x\"y", "\"open",     "123456789012345"};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\r\n\r\n"};
  std::string file = "a\tb\tc\td\r\n";
  for (int i = 0; i < lines; ++i) {
    const int fields = 1 + static_cast<int>(random() % 6);
    for (int f = 0; f < fields; ++f) file += (f ? "\t" : "") + std::string(kCells[random() % 8]);
    file += kEnds[random() % 6];
  }
  return file;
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
