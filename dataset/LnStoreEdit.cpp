// TLineStore: posting, adding and deleting records. Every change goes into
// the grid at once and marks the table changed; the rows in view keep
// naming the same records, with the new one at the cursor.
#include <string>
#include <string_view>
#include <vector>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/RowsInView.h"
#include "grid/StrGrid.h"

using lst_dataset_detail::AnyMarked;
using lst_dataset_detail::IsMarked;
using lst_dataset_detail::ReadSlot;
using lst_dataset_detail::ToItem;

void TLineStore::InsertRowAtCursor() {
  // After the last record in view, or in an empty view, there is no record
  // to stand in front of: the new one goes to the end of the view and of
  // the grid, and the cursor onto it.
  if (FCurRec < 0 || FCurRec > FView->Count()) FCurRec = FView->Count();
  const int row = FView->RowForNew(FCurRec);
  FGrid->InsertRow(row, {}, ToItem(FLastRowId));
  try {
    FView->Inserted(FCurRec);
  } catch (...) {
    FGrid->DeleteRow(row);
    throw;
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

void TLineStore::CheckRecordWritable(const char* buffer, int row) const {
  const char* marks = buffer + FBufferSize;
  const std::vector<int>& offsets = *FFieldOffsets;
  const int fields = FieldCount();
  const auto slot = [&](int i) {
    return ReadSlot(buffer + offsets[static_cast<std::size_t>(i)], SlotSize(i));
  };
  // Every field of a new record is written (the ones not set empty); of a
  // record read, the ones set.
  const auto written = [&](int i) { return row < 0 || IsMarked(marks, i); };
  const auto value = [&](int i) {
    if (IsMarked(marks, i)) return slot(i);
    return row < 0 ? std::string_view() : FGrid->GetCellView(i, row);
  };
  // The fields the record's line will have: all of them, or for a short
  // record its own and those after them that get a value.
  int line = fields;
  if (row >= 0) {
    if (const std::size_t own = FGrid->GetRowText(row).Fields; own != 0) {
      line = static_cast<int>(own);
      for (int i = line; i < fields; ++i)
        if (!value(i).empty()) line = i + 1;
    }
  }
  // The surplus text a record read kept is written after its fields: its
  // last field is then no line's last.
  const bool surplus = row >= 0 && !FGrid->GetRowText(row).After.empty();
  const int checked = surplus ? line + 1 : line;
  // An empty field nobody set counts too where a value follows it on the
  // line (a short record given a value beyond its end, the surplus text):
  // runs of blanks as the divider cannot write it without quotes.
  int valued = surplus ? checked : 0;
  for (int i = 0; i < line && !surplus; ++i)
    if (!value(i).empty()) valued = i + 1;
  for (int i = 0; i < fields; ++i) {
    if (!written(i) && !(i + 1 < valued && value(i).empty())) continue;
    if (const char* why = FGrid->CheckCell(value(i), i, checked))
      DatabaseError("Cannot post field '" + FFieldNames->Get(i) + "' of " + SourceText() +
                    ": its value " + why);
  }
}

void TLineStore::InternalPost() {
  const bool inserting = GetState() != dsEdit;
  CheckRecordWritable(ActiveBuffer(), inserting ? -1 : RealCurRec());
  // With PreserveText a post that set no field leaves the record, and so
  // the file, as they were.
  if (inserting || !FGrid->GetPreserveText() || AnyMarked(ActiveBuffer() + FBufferSize))
    FModified = true;
  if (inserting) {
    ++FLastRowId;
    if (FCurRec == -1) FCurRec = 0;  // the new record becomes the first one
    InsertRowAtCursor();
  }
  StoreRecord(ActiveBuffer(), RealCurRec());
  FView->Changed(FCurRec);
}

void TLineStore::InternalAddRecord(void* buffer, bool append) {
  CheckRecordWritable(static_cast<const char*>(buffer), -1);
  FModified = true;
  ++FLastRowId;
  if (append) {
    InternalLast();
  } else if (FCurRec == -1) {
    FCurRec = 0;  // as a post: in front of the first record
  }
  InsertRowAtCursor();
  StoreRecord(static_cast<const char*>(buffer), RealCurRec());
  FView->Changed(FCurRec);
}

void TLineStore::InternalDelete() {
  FModified = true;
  FGrid->DeleteRow(RealCurRec());
  FView->Removed(FCurRec);
  if (FCurRec >= GetRecordCount()) --FCurRec;
}
