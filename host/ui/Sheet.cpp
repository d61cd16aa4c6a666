// Sheets of texts over the browse screen (see Sheet.h).
#include "host/ui/Sheet.h"

#include <algorithm>

#include "host/rtl/VisibleText.h"

namespace {

// The widest a column gets, and the rows its width is measured on.
constexpr int kMaxWidth = 40;
constexpr std::size_t kMeasuredRows = 1000;

}  // namespace

TSheet::~TSheet() = default;

// The widths are measured once, here; rows the sheet gains later do not widen a column.
TSheetView::TSheetView(const TSheet& sheet) : FSheet(sheet) {
  Measure();
}

void TSheetView::Measure() {
  const std::vector<TSheetColumn>& columns = FSheet.GetColumns();
  FWidths.assign(columns.size(), 1);
  for (std::size_t c = 0; c < columns.size(); ++c)
    FWidths[c] = static_cast<int>(DisplayWidth(VisibleText(columns[c].Name)));
  FCells.resize(columns.size());
  const std::size_t rows = std::min(FSheet.GetRowCount(), kMeasuredRows);
  for (std::size_t r = 0; r < rows; ++r) {
    FSheet.GetRow(r, FCells);
    for (std::size_t c = 0; c < columns.size() && c < FCells.size(); ++c)
      FWidths[c] = std::max(FWidths[c], static_cast<int>(DisplayWidth(VisibleText(FCells[c]))));
  }
  for (int& w : FWidths) w = std::min(w, kMaxWidth);
}

void TSheetView::SetBounds(int top, int width, int height) {
  FTop = top;
  FWidth = std::max(width, 0);
  // Room for the header and at least one row, so that Draw's line count is never 0.
  FHeight = std::max(height, 2);
}

bool TSheetView::HandleKey(const TKey& key) {
  const std::size_t rows = FSheet.GetRowCount();
  // With no rows, rows - 1 below would wrap round to a huge number. Up and Down still count as
  // handled; other keys go back to the caller.
  if (rows == 0) return key.Code == kcUp || key.Code == kcDown;
  // One less than the FHeight - 1 rows on screen, so a row stays in view across a page: with a
  // height of 24, 23 rows show and a page is 22.
  const auto page = static_cast<std::size_t>(std::max(FHeight - 2, 1));
  if (key.Code == kcUp) {
    if (FRow > 0) --FRow;
  } else if (key.Code == kcDown) {
    if (FRow + 1 < rows) ++FRow;
  } else if (key.Code == kcPageUp) {
    FRow = FRow > page ? FRow - page : 0;
  } else if (key.Code == kcPageDown) {
    FRow = std::min(FRow + page, rows - 1);
  } else if (key.Code == kcHome || key.Is('g')) {
    FRow = 0;
  } else if (key.Code == kcEnd || key.Is('G')) {
    FRow = rows - 1;
  } else {
    return false;
  }
  return true;
}

void TSheetView::Draw(TTextScreen& screen) {
  const std::vector<TSheetColumn>& columns = FSheet.GetColumns();
  const auto lines = static_cast<std::size_t>(FHeight - 1);
  // HandleKey moves only FRow; the window follows here by the least it must: with 23 lines and
  // FFirst 0, going to row 30 makes FFirst 8, and rows 8 to 30 show.
  if (FRow < FFirst) FFirst = FRow;
  if (FRow >= FFirst + lines) FFirst = FRow + 1 - lines;
  const std::string blank(static_cast<std::size_t>(FWidth), ' ');
  // A row of cells, two blanks between columns, cut at the screen's edge.
  const auto put = [&](int y, const std::vector<std::string>& cells, TTextStyle style) {
    // The whole line is blanked first, so that the gaps between columns carry the style and
    // nothing old shows through.
    screen.Put(y, 0, blank, style);
    int x = 0;
    for (std::size_t c = 0; c < columns.size() && x < FWidth; ++c) {
      // The column at the edge gets what room is left: on a 40-cell screen, after a 10-cell column
      // the next starts at 12 and gets at most 28.
      const int width = std::min(FWidths[c], FWidth - x);
      const std::string_view value = c < cells.size() ? std::string_view(cells[c]) : "";
      screen.Put(y, x, CellText(value, width, columns[c].Alignment), style);
      x += FWidths[c] + 2;
    }
  };
  std::vector<std::string> names;
  for (const TSheetColumn& c : columns) names.push_back(c.Name);
  put(FTop, names, tsHeader);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t row = FFirst + i;
    const int y = FTop + 1 + static_cast<int>(i);
    if (row >= FSheet.GetRowCount()) {
      screen.Put(y, 0, blank, tsNormal);
      continue;
    }
    FSheet.GetRow(row, FCells);
    put(y, FCells, row == FRow ? tsCurrentRow : tsNormal);
  }
}
