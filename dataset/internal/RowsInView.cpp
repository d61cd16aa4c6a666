// TRowsInView (dataset/internal/RowsInView.h): which records a table shows,
// and in which order.
#include "dataset/internal/RowsInView.h"

#include "grid/StrGrid.h"
#include "host/classes/Consts.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"

namespace lst_dataset_detail {

namespace {

// A count of zero or less gives an empty list; AllRows(3) gives 0, 1, 2.
std::vector<std::int32_t> AllRows(int count) {
  std::vector<std::int32_t> rows(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<std::int32_t>(r);
  return rows;
}

}  // namespace

TRowsInView::TRowsInView(const TStrGrid& grid) : FGrid(grid) {}

TRowsInView::~TRowsInView() = default;

void TRowsInView::Clear() noexcept {
  // The index goes before the list, because it holds a reference to FList and its fences describe
  // that list's entries.
  FIndex.reset();
  FList.Clear();
  FFilter = kNoFilter;
  FKept.clear();
  FKept.shrink_to_fit();
}

// ---- the filter ------------------------------------------------------------------

void TRowsInView::SetFilterRows(std::vector<std::int32_t> rows, bool inForce) {
  if (!inForce) {
    // A list in force has to leave the view first, or FList would go on holding its rows while the
    // state says kKept. DropFilter also empties FKept, so the new rows are stored only after it.
    if (FFilter == kInForce) DropFilter();
    FKept = std::move(rows);
    FFilter = kKept;
    return;
  }
  Show(std::move(rows));
}

void TRowsInView::PutFilterInForce() {
  // Meant for the kKept state: in the other states FKept holds no rows, and an empty list would
  // come into view.
  Show(std::move(FKept));
}

void TRowsInView::DropFilter() {
  FKept.clear();
  FKept.shrink_to_fit();
  // Read before the state changes, because Sort takes its rows from RowsInGridOrder, which returns
  // every grid row only once FFilter is no longer kInForce. A list that was merely kept aside
  // never shaped the view, so dropping it needs no sort.
  const bool wasInForce = FFilter == kInForce;
  FFilter = kNoFilter;
  if (!wasInForce) return;
  if (FIndex != nullptr) {
    Sort();
  } else {
    FList.Clear();
  }
}

std::vector<std::int32_t> TRowsInView::FilterRows() const {
  if (FFilter == kInForce) return RowsInGridOrder();
  return FFilter == kKept ? FKept : std::vector<std::int32_t>{};
}

void TRowsInView::Show(std::vector<std::int32_t> rows) {
  const int gridRows = FGrid.GetRowCount();
  if (FIndex == nullptr) {
    FList.Reset(std::move(rows), gridRows);
  } else {
    try {
      // Build takes the rows by const reference, so they are still whole for the fallback below if
      // the sort throws.
      FIndex->Build(rows, gridRows);
    } catch (...) {
      // The filter's rows come into view all the same, in grid order.
      FIndex.reset();
      try {
        FList.Reset(std::move(rows), gridRows);
      } catch (...) {
        // With neither sorted nor plain list to be had, the view falls back to the one state that
        // needs no memory: no list, position equal to grid row.
        FList.Clear();
        FFilter = kNoFilter;
        throw;
      }
      FFilter = kInForce;
      FKept.clear();
      throw;
    }
  }
  FFilter = kInForce;
  FKept.clear();
}

// ---- the index ---------------------------------------------------------------------

void TRowsInView::SetIndex(std::vector<TIndexField> fields) {
  const int gridRows = FGrid.GetRowCount();
  if (fields.empty()) {
    if (FIndex == nullptr) return;
    if (FFilter == kInForce) {
      // The list is reset while the index still exists, so a failed allocation here leaves the
      // index in place.
      FList.Reset(FList.RowsInGridOrder(), gridRows);
    } else {
      FList.Clear();
    }
    FIndex.reset();
    return;
  }
  // The new index sorts the list only once it has sorted the rows: a
  // failure leaves the view as it was.
  auto index = std::make_unique<TSortedView>(FGrid, FList, std::move(fields));
  index->Build(RowsInGridOrder(), gridRows);
  FIndex = std::move(index);
}

void TRowsInView::Sort() {
  if (FIndex == nullptr) return;
  const int gridRows = FGrid.GetRowCount();
  std::vector<std::int32_t> rows = RowsInGridOrder();
  try {
    FIndex->Build(rows, gridRows);
  } catch (...) {
    // The order no longer matches the rows: without it, they are shown in
    // grid order.
    FIndex.reset();
    // Without a filter and with the index gone, Listed() is false and grid order needs no list, so
    // nothing has to be allocated.
    if (FFilter != kInForce) {
      FList.Clear();
      throw;
    }
    try {
      FList.Reset(std::move(rows), gridRows);
    } catch (...) {
      FList.Clear();
      FFilter = kNoFilter;
    }
    // The inner handler has ended by now, so this rethrows the sort's exception, even when the
    // fallback failed too.
    throw;
  }
}

std::vector<std::int32_t> TRowsInView::RowsInGridOrder() const {
  // Without a filter the rows come from the grid, not from FList, even when an index keeps a list.
  return FFilter == kInForce ? FList.RowsInGridOrder() : AllRows(FGrid.GetRowCount());
}

// ---- reading -------------------------------------------------------------------------

int TRowsInView::Count() const noexcept {
  return Listed() ? FList.Count() : FGrid.GetRowCount();
}

int TRowsInView::Row(int position) const {
  if (!Listed()) return position;
  if (position < 0 || position >= FList.Count())
    throw EListError(Format(SListIndexError, {IntToStr(position)}));
  return FList.Row(position);
}

int TRowsInView::PositionOf(int row, int hint) const {
  if (!Listed()) return row;
  const int count = FList.Count();
  // The hint is range-checked, so a caller without a cursor may pass -1.
  if (hint >= 0 && hint < count && FList.Row(hint) == row) return hint;
  if (FIndex != nullptr) return FIndex->PositionOf(row);
  // A filter's list ascends.
  int lo = 0;
  int hi = count;
  while (lo < hi) {
    // In {2, 5, 7}, row 5 narrows [0, 3) to [0, 1), then lo becomes 1, its position. Row 6 ends at
    // lo = 2, where 7 stands, so the answer is -1; a row beyond the last entry ends at lo = count,
    // hence the bounds test before the read.
    const int mid = lo + (hi - lo) / 2;
    if (FList.Row(mid) < row) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < count && FList.Row(lo) == row ? lo : -1;
}

int TRowsInView::FindInColumn(int column, std::string_view key) const {
  if (Listed())
    return FList.FindFirst([&](int row) { return FGrid.GetCellView(column, row) == key; });
  // Multiplied as long long, since rows times columns can exceed an int.
  if (FGrid.GetCount() == static_cast<long long>(FGrid.GetRowCount()) * FGrid.GetColCount()) {
    // The shape the open leaves: one pass down the column.
    return FGrid.FindInColumn(column, key);
  }
  for (int r = 0; r < FGrid.GetRowCount(); ++r)
    if (FGrid.GetCellView(column, r) == key) return r;
  return -1;
}

std::vector<std::int32_t> TRowsInView::Rows() const {
  return Listed() ? FList.Rows() : AllRows(FGrid.GetRowCount());
}

// ---- edits -----------------------------------------------------------------------------

int TRowsInView::RowForNew(int position) const {
  return Listed() ? FList.RowForNew(position) : position;
}

void TRowsInView::Inserted(int position) {
  if (!Listed()) return;
  FList.Insert(position);
  // Told only after the insert succeeded: if Insert throws, the list is unchanged and the fences
  // still describe it.
  if (FIndex != nullptr) FIndex->Edited();
}

void TRowsInView::Removed(int position) noexcept {
  if (!Listed()) return;
  FList.Remove(position);
  if (FIndex != nullptr) FIndex->Edited();
}

void TRowsInView::Appended(int count) {
  if (!Listed() || count <= 0) return;
  const bool inView = FFilter != kInForce;
  // Taken before the append, so it is the position of the first new entry. With 10 entries and 3
  // appended, the index compares from the pair 9 and 10 onwards, which includes the seam with the
  // old rows.
  const int from = FList.Count();
  FList.Append(count, inView);
  if (inView && FIndex != nullptr) FIndex->Appended(from);
}

void TRowsInView::Changed(int position) {
  // Without an index there is nothing to check: an edited record keeps its place even if it no
  // longer passes the filter.
  if (FIndex != nullptr) FIndex->Changed(position);
}

}  // namespace lst_dataset_detail
