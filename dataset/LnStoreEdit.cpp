// TLineStore: posting, adding and deleting records. Every change goes into
// the grid at once and marks the table changed; an active filter's list is
// kept naming the same grid rows as before.
#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "grid/StrGrid.h"

using lst_dataset_detail::AnyMarked;
using lst_dataset_detail::FromItem;
using lst_dataset_detail::IsMarked;
using lst_dataset_detail::ReadSlot;
using lst_dataset_detail::ToItem;

void TLineStore::InsertRowAtCursor() {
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
  for (int i = 0; i < FieldCount(); ++i) {
    if (!IsMarked(marks, i)) continue;
    FGrid->SetCells(i, row, ReadSlot(buffer + offsets[static_cast<std::size_t>(i)], SlotSize(i)));
  }
}

void TLineStore::InternalPost() {
  FModified = true;
  if (GetState() != dsEdit) {
    ++FLastRowId;
    if (FCurRec == -1) FCurRec = 0;  // the new record becomes the first one
    InsertRowAtCursor();
  }
  StoreRecord(ActiveBuffer(), RealCurRec());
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
}

void TLineStore::InternalDelete() {
  FModified = true;
  const int row = RealCurRec();
  FGrid->DeleteRow(row);
  if (FilterActive()) {
    TList& list = *FFilterRows;
    list.Delete(FCurRec);
    for (int p = 0; p < list.GetCount(); ++p) {
      const int r = FromItem(list.Get(p));
      if (r > row) list.Put(p, ToItem(r - 1));
    }
  }
  if (FCurRec >= GetRecordCount()) --FCurRec;
}
