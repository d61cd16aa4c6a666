// The clipboard splitter and the grid's clipboard import.
#include "grid/ClipboardImport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "grid/StrGrid.h"
#include "grid/internal/CellStore.h"
#include "host/app/Clipboard.h"

TClipboardSplitter::TClipboardSplitter(std::string_view text) noexcept : FText(text) {
  for (int c = 0; c < 32; ++c) FClass[static_cast<std::size_t>(c)] = bcControl;
  FClass['\t'] = bcTab;
  FClass['\r'] = bcCr;
}

bool TClipboardSplitter::Next(std::string_view& cell, bool& lastOfLine) {
  const std::size_t size = FText.size();
  if (FPos >= size && !FPending) return false;
  FPending = false;
  const char* const data = FText.data();
  std::size_t i = FPos;
  bool control = false;
  TByteClass stop = bcContent;
  for (; i < size; ++i) {
    const TByteClass cls = FClass[static_cast<unsigned char>(data[i])];
    if (cls == bcContent) continue;
    if (cls == bcControl) {
      control = true;
      continue;
    }
    stop = cls;
    break;
  }
  cell = FText.substr(FPos, i - FPos);
  if (control) {
    FScratch.assign(cell);
    for (char& c : FScratch)
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    cell = FScratch;
  }
  lastOfLine = stop != bcTab;
  FPos = i + 1;
  if (stop == bcTab)
    FPending = FPos >= size;
  else if (stop == bcCr && FPos < size && data[FPos] == '\n')
    ++FPos;
  return true;
}

namespace {

// The cells of the widest of the first `lines` lines of `text`; 0 for a
// text of no lines.
int WidestLine(std::string_view text, int lines) {
  TClipboardSplitter splitter(text);
  std::string_view cell;
  bool lastOfLine = false;
  int widest = 0;
  int cells = 0;
  while (lines > 0 && splitter.Next(cell, lastOfLine)) {
    ++cells;
    if (!lastOfLine) continue;
    widest = std::max(widest, cells);
    cells = 0;
    --lines;
  }
  return std::max(widest, cells);
}

}  // namespace

void TStrGrid::PasteFromClipboard() {
  // The cells go first, also when the clipboard cannot be read.
  Clear();
  FRowCount = 0;
  FColCount = 1;
  FLayout = {};
  PasteText(Clipboard().GetAsText());
}

void TStrGrid::PasteText(std::string_view text) {
  Clear();
  FRowCount = 0;
  FColCount = 1;
  FLayout = {};
  // The first line sets the column count, or with no header line the widest
  // of the first records.
  const int columns = WidestLine(text, FHeaderLine ? 1 : kWidthSampleRecords);
  if (columns == 0) return;
  FColCount = columns;
  TClipboardSplitter splitter(text);
  std::string_view cell;
  bool lastOfLine = false;
  // A line's cells, gathered before it goes in as a row (a cell's view
  // lasts only until the next): their texts one after another, and where
  // each ends. Cells after the column count are dropped; missing ones are
  // empty.
  std::string cells;
  std::vector<std::size_t> ends;
  std::vector<std::string_view> views;
  try {
    while (splitter.Next(cell, lastOfLine)) {
      if (ends.size() < static_cast<std::size_t>(columns)) {
        cells.append(cell);
        ends.push_back(cells.size());
      }
      if (!lastOfLine) continue;
      views.clear();
      std::size_t begin = 0;
      for (const std::size_t end : ends) {
        views.emplace_back(cells.data() + begin, end - begin);
        begin = end;
      }
      FCells->AppendRow(columns, views.data(), static_cast<int>(views.size()));
      ++FRowCount;
      cells.clear();
      ends.clear();
    }
  } catch (...) {
    TrimToCounts();
    throw;
  }
}
