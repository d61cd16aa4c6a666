// TLineStore: record buffers, fetching records into them, field values,
// the cursor and its moves, record numbers, bookmarks and FindKey.
#include <cstdlib>
#include <cstring>
#include <new>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/RowsInView.h"
#include "grid/StrGrid.h"
#include "host/db/DBErrors.h"

using lst_dataset_detail::ClearMarks;
using lst_dataset_detail::FromItem;
using lst_dataset_detail::kInfoFlag;
using lst_dataset_detail::kInfoRowId;
using lst_dataset_detail::MarkSet;
using lst_dataset_detail::ReadSlot;
using lst_dataset_detail::ToItem;
using lst_dataset_detail::WriteSlot;

// ---- the cursor -------------------------------------------------------------

int TLineStore::RealCurRec() const {
  return FView->Row(FCurRec);
}

int TLineStore::GetRecordCount() {
  return FView->Count();
}

int TLineStore::GetRecNo() {
  UpdateCursorPos();
  const int count = GetRecordCount();
  // An empty table has no record number, wherever the cursor stands (after
  // InternalLast it is 0, not -1).
  if (count < 1) return 0;
  return FCurRec == -1 ? 1 : FCurRec + 1;
}

void TLineStore::SetRecNo(int value) {
  // A pending edit or insert is posted first, as every other move does; a
  // post that fails leaves the cursor where it was. The record count is that
  // of after the post.
  if (GetActive()) CheckBrowseMode();
  if (value < 1 || value > GetRecordCount()) return;
  FCurRec = value - 1;
  Resync(0);
}

void TLineStore::InternalFirst() {
  FCurRec = -1;
}

void TLineStore::InternalLast() {
  FCurRec = GetRecordCount();
}

// ---- record buffers ----------------------------------------------------------

TDataSet::TRecordBuffer TLineStore::AllocRecordBuffer() {
  // The one place where the dataset protocol wants a raw block; zeroed so
  // that the reserved byte is never garbage. The marks follow the buffer.
  // calloc: a large block comes zeroed from the system, so the pages of a
  // wide record are touched only when a record is written into them.
  void* block =
      std::calloc(static_cast<std::size_t>(FBufferSize) + static_cast<std::size_t>(FMarkBytes), 1);
  if (block == nullptr) throw std::bad_alloc();
  return static_cast<TRecordBuffer>(block);
}

void TLineStore::FreeRecordBuffer(TRecordBuffer& buffer) {
  std::free(buffer);
  buffer = nullptr;
}

void TLineStore::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + FInfoOffset + kInfoRowId, 4);
}

TBookmarkFlag TLineStore::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[FInfoOffset + kInfoFlag]);
}

void TLineStore::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  buffer[FInfoOffset + kInfoFlag] = static_cast<char>(value);
}

void TLineStore::SetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(buffer + FInfoOffset + kInfoRowId, data, 4);
}

std::uint16_t TLineStore::GetRecordSize() {
  return static_cast<std::uint16_t>(FRecordSize);
}

void TLineStore::InternalInitRecord(TRecordBuffer buffer) {
  // The whole data part: a record of 64 KiB or more is wider than what
  // GetRecordSize can report.
  std::memset(buffer, 0, static_cast<std::size_t>(FRecordSize));
  ClearMarks(buffer + FBufferSize);
}

TGetResult TLineStore::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) {
  const int count = GetRecordCount();
  if (count < 1) {
    if (TRecordBuffer active = ActiveBuffer(); active != nullptr) InternalInitRecord(active);
    return grEOF;
  }
  TGetResult result = grOK;
  switch (getMode) {
    case gmCurrent:
      if (FCurRec < 0 || FCurRec >= count) result = grError;
      break;
    case gmNext:
      if (FCurRec < count - 1) {
        ++FCurRec;
      } else {
        result = grEOF;
      }
      break;
    case gmPrior:
      if (FCurRec > 0) {
        --FCurRec;
      } else {
        result = grBOF;
      }
      break;
  }
  if (result == grOK) {
    const int row = RealCurRec();
    const std::vector<int>& offsets = *FFieldOffsets;
    const std::size_t fields = offsets.size();
    FRowViews.resize(fields);
    if (FGrid->GetColCount() == static_cast<int>(fields)) {
      // The shape the open leaves: the row's cells in one go.
      FGrid->GetRowViews(row, FRowViews.data());
    } else {
      for (std::size_t i = 0; i < fields; ++i)
        FRowViews[i] = FGrid->GetCellView(static_cast<int>(i), row);
    }
    for (std::size_t i = 0; i < fields; ++i) {
      const int end = i + 1 < fields ? offsets[i + 1] : FRecordSize;
      WriteSlot(buffer + offsets[i], end - offsets[i], FRowViews[i]);
    }
    buffer[FInfoOffset + kInfoFlag] = static_cast<char>(bfCurrent);
    ClearMarks(buffer + FBufferSize);
    const std::int32_t id = FromItem(FGrid->GetRObject(row));
    std::memcpy(buffer + FInfoOffset + kInfoRowId, &id, sizeof id);
  } else if (result == grError && doCheck) {
    DatabaseError("No Records");
  }
  return result;
}

// ---- field values ------------------------------------------------------------

bool TLineStore::GetFieldData(TField* field, void* buffer) {
  // Called once for every value a scan reads: the slot's bounds are worked
  // out here rather than through the helpers, which a shared library may
  // not inline.
  const int no = FieldNoOf(*field);
  if (no < 1 || buffer == nullptr || !FFieldOffsets || IsEmpty()) return false;
  const std::vector<int>& offsets = *FFieldOffsets;
  const auto i = static_cast<std::size_t>(no - 1);
  if (i >= offsets.size()) return false;
  TRecordBuffer active = ActiveBuffer();
  if (active == nullptr) return false;
  const int end = i + 1 < offsets.size() ? offsets[i + 1] : FRecordSize;
  if (field->GetDataType() != ftString)
    return GetTypedFieldData(*field, active + offsets[i], end - offsets[i], buffer);
  std::string_view value = ReadSlot(active + offsets[i], end - offsets[i]);
  const auto size = static_cast<std::size_t>(std::max(FieldSizeOf(*field), 0));
  if (value.size() > size) value = value.substr(0, size);
  char* out = static_cast<char*>(buffer);
  CopySmall(out, value.data(), value.size());
  out[value.size()] = '\0';
  return !value.empty();
}

void TLineStore::SetFieldData(TField* field, void* buffer) {
  const int no = FieldNoOf(*field);
  if (no < 1 || ActiveBuffer() == nullptr || !FFieldOffsets || no > FieldCount()) return;
  const int i = no - 1;
  if (field->GetDataType() != ftString) {
    // A canonical text always fits the slot, which the open made wide enough.
    TRecordBuffer active = ActiveBuffer();
    SetTypedFieldData(*field, active + (*FFieldOffsets)[static_cast<std::size_t>(i)], SlotSize(i),
                      buffer);
    MarkSet(active + FBufferSize, i, FieldCount());
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
    return;
  }
  // The value is zero-terminated within its field's Size (a field declared
  // wider than the slot may bring more than the slot holds).
  const char* text = static_cast<const char*>(buffer);
  const auto limit = static_cast<std::size_t>(std::max(SlotSize(i), FieldSizeOf(*field)));
  const std::string_view value =
      text != nullptr ? std::string_view(text, strnlen(text, limit)) : std::string_view();
  if (value.size() > static_cast<std::size_t>(SlotSize(i))) GrowSlot(i, value.size());
  // After a new layout the buffers are new ones.
  TRecordBuffer active = ActiveBuffer();
  WriteSlot(active + (*FFieldOffsets)[static_cast<std::size_t>(i)], SlotSize(i), value);
  MarkSet(active + FBufferSize, i, FieldCount());
  DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// ---- bookmarks and searching -------------------------------------------------

void TLineStore::InternalGotoBookmark(void* bookmark) {
  std::int32_t id = 0;
  std::memcpy(&id, bookmark, sizeof id);
  const int row = FGrid->IndexOfObject(ToItem(id));
  if (row == -1) DatabaseError("Bookmark not found");
  FCurRec = FView->PositionOf(row, FCurRec);
}

int TLineStore::PositionOfRowId(std::int32_t id) const {
  if (!FFieldOffsets) return -1;
  const int row = FGrid->IndexOfObject(ToItem(id));
  return row < 0 ? -1 : FView->PositionOf(row, FCurRec);
}

int TLineStore::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Not a row id (an empty bookmark, one of another size): the framework's
  // order of bookmarks.
  const std::string& x = a.GetData();
  const std::string& y = b.GetData();
  if (x.size() != sizeof(std::int32_t) || y.size() != sizeof(std::int32_t))
    return TDataSet::CompareBookmarks(a, b);
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::memcpy(&first, x.data(), sizeof first);
  std::memcpy(&second, y.data(), sizeof second);
  if (first == second) return 0;
  // Where the records stand in view; one that is not in view after one that
  // is, two that are not by row id.
  const int p = PositionOfRowId(first);
  const int q = PositionOfRowId(second);
  if (p >= 0 && q >= 0) return p < q ? -1 : 1;
  if (p >= 0 || q >= 0) return p >= 0 ? -1 : 1;
  return first < second ? -1 : 1;
}

void TLineStore::InternalSetToRecord(TRecordBuffer buffer) {
  InternalGotoBookmark(buffer + FInfoOffset + kInfoRowId);
}

bool TLineStore::FindKey(const std::vector<Variant>& keyValues) {
  // As SetRecNo: the pending record is posted first, so that the search sees
  // it and the move cannot leave it behind.
  if (GetActive()) CheckBrowseMode();
  if (FView->GetIndex() != nullptr) return FindIndexKey(keyValues);
  if (keyValues.empty() || FGrid->GetColCount() < 1) return false;
  const Variant& first = keyValues.front();
  const std::string* held = first.GetStringPtr();
  const std::string key = held != nullptr ? *held : VarToStr(first);
  // Only a record in view can become current: under a filter the first of
  // them whose key matches.
  const int found = FView->FindInColumn(0, key);
  if (found < 0) return false;
  FCurRec = found;
  Resync(0);
  return true;
}
