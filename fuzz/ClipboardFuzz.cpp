// Fuzz target of the clipboard import: puts the input on the in-process
// clipboard, pastes it into a grid and compares the grid with a plain model
// of the import's rules.
//
// The rules (grid/ClipboardImport.h, with the clipboard's own rule that a
// lone LF arrives as CR LF): TAB ends a cell; CR, or LF not after a CR, ends
// a cell and a line, an LF directly after a CR belongs to that line end;
// other bytes below 32 become spaces; a last line without line end counts
// unless empty; the first line sets the column count, other lines read
// padded with empty cells; a longer line refuses the whole text, naming the
// first such line, and leaves no cells.
// Allowed to escape: nothing (the in-process clipboard cannot fail).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "grid/ClipboardImport.h"
#include "grid/StrGrid.h"
#include "host/app/Clipboard.h"

namespace {

using TLines = std::vector<std::vector<std::string>>;

TLines ModelLines(const std::string& text) {
  TLines lines;
  std::vector<std::string> line;
  std::string cell;
  bool open = false;  // the current line has begun
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' && i > 0 && text[i - 1] == '\r') continue;  // belongs to CR LF
    if (c == '\r' || c == '\n') {
      line.push_back(cell);
      lines.push_back(line);
      line.clear();
      cell.clear();
      open = false;
      continue;
    }
    open = true;
    if (c == '\t') {
      line.push_back(cell);
      cell.clear();
    } else {
      cell += c < 32 ? ' ' : static_cast<char>(c);
    }
  }
  if (open) {
    line.push_back(cell);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Clipboard().SetAsText(text);

  TStrGrid grid;
  grid.SetDivChar(';');  // the grid's own format settings play no part
  grid.SetSepChar('\'');
  grid.SetWinText(false);
  const TLines lines = ModelLines(text);
  std::size_t tooLong = 0;  // the first line longer than the first, from 1
  for (std::size_t r = 0; r < lines.size() && tooLong == 0; ++r)
    if (lines[r].size() > lines.front().size()) tooLong = r + 1;
  try {
    grid.PasteFromClipboard();
    LST_FUZZ_CHECK(tooLong == 0, "a line longer than the first is refused");
  } catch (const EClipboardLineError& e) {
    LST_FUZZ_CHECK(tooLong != 0 && e.GetLine() == static_cast<int>(tooLong) &&
                       e.GetFields() == static_cast<int>(lines[tooLong - 1].size()),
                   "the refusal names the first line longer than the first");
    LST_FUZZ_CHECK(grid.GetCount() == 0 && grid.GetRowCount() == 0 && grid.GetColCount() == 1,
                   "a refused text leaves no cells");
    return 0;
  }

  LST_FUZZ_CHECK(static_cast<long long>(grid.GetCount()) ==
                     static_cast<long long>(grid.GetRowCount()) * grid.GetColCount(),
                 "Count == RowCount * ColCount");
  if (lines.empty()) {
    LST_FUZZ_CHECK(grid.GetCount() == 0 && grid.GetRowCount() == 0 && grid.GetColCount() == 1,
                   "no text gives no cells, one column, no rows");
    return 0;
  }
  const auto columns = lines.front().size();
  LST_FUZZ_CHECK(grid.GetColCount() == static_cast<int>(columns), "columns of the first line");
  LST_FUZZ_CHECK(grid.GetRowCount() == static_cast<int>(lines.size()), "one row per line");
  for (std::size_t r = 0; r < lines.size(); ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const std::string expected = c < lines[r].size() ? lines[r][c] : std::string();
      LST_FUZZ_CHECK(grid.GetCellView(static_cast<int>(c), static_cast<int>(r)) == expected,
                     "every cell as the rules give it");
      LST_FUZZ_CHECK(grid.GetRObject(static_cast<int>(r)) == nullptr, "no object values");
    }
  }
  return 0;
}
