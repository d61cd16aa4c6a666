// The clipboard splitter and the grid's clipboard import.
#include "grid/ClipboardImport.h"

#include "grid/StrGrid.h"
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

void TStrGrid::PasteFromClipboard() {
  Clear();
  FRowCount = 0;
  FColCount = 1;
  const std::string text = Clipboard().GetAsText();
  TClipboardSplitter splitter(text);
  std::string_view cell;
  bool lastOfLine = false;
  try {
    int columns = 0;
    while (splitter.Next(cell, lastOfLine)) {  // the first line sets the column count
      Add(cell);
      ++columns;
      if (lastOfLine) break;
    }
    if (columns == 0) return;
    FColCount = columns;
    FRowCount = 1;
    int taken = 0;
    while (splitter.Next(cell, lastOfLine)) {
      if (taken < columns) {
        Add(cell);
        ++taken;
      }
      if (!lastOfLine) continue;
      for (; taken < columns; ++taken) Add(kEmptyCell);
      ++FRowCount;
      taken = 0;
    }
  } catch (...) {
    TrimToCounts();
    throw;
  }
}
