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

EClipboardLineError::~EClipboardLineError() = default;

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
  // The text's own line end (the clipboard gives it with CR LF), which a
  // write-back with leAsRead keeps.
  std::string_view lineEnd;
  (void)FillFromText(Clipboard().GetAsText(lineEnd), 0);
  FLayout.FirstLineEnd = lineEnd;
}

int TStrGrid::PasteFromClipboard(int colCount) {
  Clear();
  FRowCount = 0;
  FColCount = 1;
  FLayout = {};
  std::string_view lineEnd;
  const int cells = FillFromText(Clipboard().GetAsText(lineEnd), std::max(colCount, 1));
  FLayout.FirstLineEnd = lineEnd;
  return cells;
}

void TStrGrid::PasteText(std::string_view text) {
  (void)FillFromText(text, 0);
}

int TStrGrid::FillFromText(std::string_view text, int colCount) {
  Clear();
  FRowCount = 0;
  FColCount = 1;
  FLayout = {};
  FSurplus = {};
  const int firstLine = WidestLine(text, 1);
  // The caller's columns; else the first line's, or with no header line the
  // widest of the first records.
  const int columns = colCount > 0  ? colCount
                      : FHeaderLine ? firstLine
                                    : WidestLine(text, kWidthSampleRecords);
  if (firstLine == 0) {
    if (colCount > 0) FColCount = colCount;
    return 0;
  }
  FColCount = columns;
  TClipboardSplitter splitter(text);
  std::string_view cell;
  bool lastOfLine = false;
  // A line's cells, gathered before it goes in as a row (a cell's view
  // lasts only until the next): their texts one after another, and where
  // each ends. Missing ones are empty.
  std::string cells;
  std::vector<std::size_t> ends;
  std::vector<std::string_view> views;
  int fields = 0;  // of the line being read
  try {
    while (splitter.Next(cell, lastOfLine)) {
      ++fields;
      if (fields <= columns) {
        cells.append(cell);
        ends.push_back(cells.size());
      }
      if (!lastOfLine) continue;
      if (fields > columns) {
        // Its last fields would be cut off: the text is refused, not cut.
        const std::string basis =
            colCount > 0  ? "the grid's " + std::to_string(columns) + " columns"
            : FHeaderLine ? "the " + std::to_string(columns) + " of its first line"
                          : "the " + std::to_string(columns) + " of the widest of its first " +
                                std::to_string(kWidthSampleRecords) + " lines";
        throw EClipboardLineError(FRowCount + 1, fields, columns,
                                  "Clipboard line " + std::to_string(FRowCount + 1) + " has " +
                                      std::to_string(fields) + " fields, more than " + basis);
      }
      views.clear();
      std::size_t begin = 0;
      for (const std::size_t end : ends) {
        views.emplace_back(cells.data() + begin, end - begin);
        begin = end;
      }
      // A short line stays short, as a short record of a file does; an
      // empty one is padded, since a file cannot hold an empty record line.
      const bool isShort = fields < columns && !(fields == 1 && cells.empty());
      FCells->AppendRow(columns, views.data(), static_cast<int>(views.size()),
                        isShort ? static_cast<std::size_t>(fields) : 0);
      ++FRowCount;
      cells.clear();
      ends.clear();
      fields = 0;
    }
  } catch (const EClipboardLineError&) {
    Clear();
    FRowCount = 0;
    FColCount = 1;
    throw;
  } catch (...) {
    TrimToCounts();
    throw;
  }
  return firstLine;
}
