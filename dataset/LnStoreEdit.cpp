// TLineStore: posting, adding and deleting records. Every change goes into
// the grid at once and marks the table changed; an active filter's list and
// the sorted view are kept naming the same grid rows as before.
#include <algorithm>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/SortedView.h"
#include "grid/StrGrid.h"

using lst_dataset_detail::AnyMarked;
using lst_dataset_detail::FromItem;
using lst_dataset_detail::IsMarked;
using lst_dataset_detail::ReadSlot;
using lst_dataset_detail::ToItem;

namespace {

// The position in an ascending filter list of the first entry at or after
// grid row `row`.
int LowerBound(const TList& list, int row) {
  void* const* items = list.GetList();
  const auto* at = std::lower_bound(items, items + list.GetCount(), row,
                                    [](void* item, int r) { return FromItem(item) < r; });
  return static_cast<int>(at - items);
}

// Adds `delta` to the entries of the list from position `from` on.
void ShiftFrom(TList& list, int from, int delta) {
  for (int p = from; p < list.GetCount(); ++p) list.Put(p, ToItem(FromItem(list.Get(p)) + delta));
}

}  // namespace

void TLineStore::InsertRowAtCursor() {
  if (FIndex != nullptr) {
    // In front of the record at the cursor in the index order, and in the
    // grid in front of its row; after the last record in view (or in an
    // empty view) at the end of both. The filter list stays ascending.
    const bool atRecord = FCurRec >= 0 && FCurRec < FIndex->Count();
    const int g = atRecord ? FIndex->Row(FCurRec) : FGrid->GetRowCount();
    if (!atRecord) FCurRec = FIndex->Count();
    FGrid->InsertRow(g, {}, ToItem(FLastRowId));
    FIndex->Insert(FCurRec, g);
    if (FilterActive()) {
      const int p = LowerBound(*FFilterRows, g);
      ShiftFrom(*FFilterRows, p, 1);
      FFilterRows->Insert(p, ToItem(g));
    }
    return;
  }
  if (!FilterActive()) {
    FGrid->InsertRow(FCurRec, {}, ToItem(FLastRowId));
    return;
  }
  TList& list = *FFilterRows;
  if (FCurRec >= 0 && FCurRec < list.GetCount()) {
    // In front of the record in view at the cursor; the rows from there on
    // move down one place in the grid.
    const int g = FromItem(list.Get(FCurRec));
    FGrid->InsertRow(g, {}, ToItem(FLastRowId));
    for (int p = 0; p < list.GetCount(); ++p) {
      const int row = FromItem(list.Get(p));
      if (row >= g) list.Put(p, ToItem(row + 1));
    }
    list.Insert(FCurRec, ToItem(g));
  } else {
    // After the last record in view, or in an empty view: no grid row to
    // stand in front of, so the record goes to the end of the grid and of
    // the view, and the cursor onto it.
    const int g = FGrid->GetRowCount();
    FGrid->InsertRow(g, {}, ToItem(FLastRowId));
    FCurRec = list.Add(ToItem(g));
  }
}

void TLineStore::StoreRecord(const char* buffer, int row) {
  // Only what was set: an edited record's other cells keep their bytes as
  // they are (a slot holds them only up to a zero byte), and a new row's
  // other cells are empty already, as its unset slots are.
  const char* marks = buffer + FBufferSize;
  if (!AnyMarked(marks)) return;
  const std::vector<int>& offsets = *FFieldOffsets;
  const int fields = FieldCount();
  const auto slot = [&](int i) {
    return ReadSlot(buffer + offsets[static_cast<std::size_t>(i)], SlotSize(i));
  };
  int set = 0;
  for (int i = 0; i < fields; ++i) set += IsMarked(marks, i) ? 1 : 0;
  if (set == 1) {
    for (int i = 0; i < fields; ++i)
      if (IsMarked(marks, i)) FGrid->SetCells(i, row, slot(i));
    return;
  }
  // Several: the row goes in at once (the grid packs it once instead of
  // once a cell), the cells not set passed on as they stand.
  FRowViews.resize(static_cast<std::size_t>(fields));
  for (int i = 0; i < fields; ++i)
    FRowViews[static_cast<std::size_t>(i)] =
        IsMarked(marks, i) ? slot(i) : FGrid->GetCellView(i, row);
  FGrid->SetRowCells(row, FRowViews.data(), fields);
}

void TLineStore::InternalPost() {
  FModified = true;
  if (GetState() != dsEdit) {
    ++FLastRowId;
    if (FCurRec == -1) FCurRec = 0;  // the new record becomes the first one
    InsertRowAtCursor();
  }
  StoreRecord(ActiveBuffer(), RealCurRec());
  if (FIndex != nullptr) FIndex->Changed(FCurRec);
}

void TLineStore::InternalAddRecord(void* buffer, bool append) {
  FModified = true;
  ++FLastRowId;
  if (append) {
    InternalLast();
  } else if (FCurRec == -1) {
    FCurRec = 0;  // as a post: in front of the first record
  }
  InsertRowAtCursor();
  StoreRecord(static_cast<const char*>(buffer), RealCurRec());
  if (FIndex != nullptr) FIndex->Changed(FCurRec);
}

void TLineStore::InternalDelete() {
  FModified = true;
  const int row = RealCurRec();
  FGrid->DeleteRow(row);
  if (FIndex != nullptr) {
    FIndex->Remove(FCurRec);
    if (FilterActive()) {
      const int p = LowerBound(*FFilterRows, row);
      FFilterRows->Delete(p);
      ShiftFrom(*FFilterRows, p, -1);
    }
  } else if (FilterActive()) {
    TList& list = *FFilterRows;
    list.Delete(FCurRec);
    for (int p = 0; p < list.GetCount(); ++p) {
      const int r = FromItem(list.Get(p));
      if (r > row) list.Put(p, ToItem(r - 1));
    }
  }
  if (FCurRec >= GetRecordCount()) --FCurRec;
}
