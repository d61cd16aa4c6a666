// TLineStore: the record layout (where each field's slot lies in a record
// buffer) and its growth while the table is open. The open lays the slots out
// for the longest value of each column; a value set later that is longer than
// its slot, or a pasted cell that is, widens the slot: the layout is made
// again and every record buffer of the framework is replaced by one of the
// new layout holding the same record, so bookmarks, the cursor, the filter
// list and a pending edit stay as they were. Only such a value pays for it.
#include <algorithm>
#include <cstring>
#include <string>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "host/db/DBErrors.h"

using lst_dataset_detail::kInfoSize;
using lst_dataset_detail::kMaxFieldDefSize;
using lst_dataset_detail::kMaxRecordSize;
using lst_dataset_detail::kSlotReserve;
using lst_dataset_detail::MarkBytes;
using lst_dataset_detail::ToItem;

int TLineStore::FieldCount() const noexcept {
  return static_cast<int>(FFieldOffsets->size());
}

int TLineStore::SlotSize(int field) const noexcept {
  const std::vector<int>& offsets = *FFieldOffsets;
  const auto i = static_cast<std::size_t>(field);
  const int end = i + 1 < offsets.size() ? offsets[i + 1] : FRecordSize;
  return end - offsets[i];
}

std::vector<int> TLineStore::LayOut(const std::vector<long long>& slots, int& recordSize) const {
  std::vector<int> offsets(slots.size());
  long long size = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (size + slots[i] > kMaxRecordSize) {
      DatabaseError("Record too large in " + SourceText() + ": field '" +
                    FFieldNames->Get(static_cast<int>(i)) + "' needs " + std::to_string(slots[i]) +
                    " bytes after " + std::to_string(size));
    }
    offsets[i] = static_cast<int>(size);
    size += slots[i];
  }
  recordSize = static_cast<int>(size);
  return offsets;
}

void TLineStore::InstallLayout(std::vector<int> offsets, int recordSize) noexcept {
  const int fields = static_cast<int>(offsets.size());
  FFieldOffsets = std::move(offsets);
  FRecordSize = recordSize;
  FInfoOffset = recordSize;
  FBufferSize = recordSize + kInfoSize;
  FMarkBytes = MarkBytes(fields);
}

void TLineStore::GrowSlots(const std::vector<std::size_t>& needed) {
  const int fields = FieldCount();
  std::vector<long long> slots(static_cast<std::size_t>(fields));
  std::vector<int> oldSizes(static_cast<std::size_t>(fields));
  bool grows = false;
  for (int i = 0; i < fields; ++i) {
    const auto k = static_cast<std::size_t>(i);
    oldSizes[k] = SlotSize(i);
    slots[k] = oldSizes[k];
    const auto need = static_cast<long long>(needed[k]);
    if (need > oldSizes[k]) {
      // Room to spare, as the open leaves, and at least half as much again:
      // a value that keeps growing re-lays the records a few times, not at
      // every character.
      slots[k] = std::max(need + kSlotReserve, oldSizes[k] + oldSizes[k] / 2LL);
      grows = true;
    }
  }
  if (!grows) return;
  int recordSize = 0;
  std::vector<int> offsets = LayOut(slots, recordSize);

  const std::vector<int> oldOffsets = *FFieldOffsets;
  const int oldRecordSize = FRecordSize;
  const int oldInfo = FInfoOffset;
  InstallLayout(offsets, recordSize);
  const int info = FInfoOffset;
  const auto tail = static_cast<std::size_t>(kInfoSize + FMarkBytes);  // info part and marks
  try {
    ReplaceRecordBuffers([&](TRecordBuffer from, TRecordBuffer to) {
      // Runs of slots that keep their size move in one copy; a grown slot
      // takes its old bytes and a zero byte after them (a full slot had
      // none).
      int i = 0;
      while (i < fields) {
        int j = i;
        while (j < fields &&
               slots[static_cast<std::size_t>(j)] == oldSizes[static_cast<std::size_t>(j)])
          ++j;
        if (j > i) {
          const int end = j < fields ? oldOffsets[static_cast<std::size_t>(j)] : oldRecordSize;
          const int start = oldOffsets[static_cast<std::size_t>(i)];
          std::memcpy(to + offsets[static_cast<std::size_t>(i)], from + start,
                      static_cast<std::size_t>(end - start));
        }
        if (j < fields) {
          const auto k = static_cast<std::size_t>(j);
          std::memcpy(to + offsets[k], from + oldOffsets[k], static_cast<std::size_t>(oldSizes[k]));
          to[offsets[k] + oldSizes[k]] = '\0';
          ++j;
        }
        i = j;
      }
      std::memcpy(to + info, from + oldInfo, tail);
    });
  } catch (...) {
    InstallLayout(oldOffsets, oldRecordSize);
    throw;
  }

  // The sizes everyone else reads: beside the names, in the definitions, and
  // of the string fields that spanned their column's slot.
  TFieldDefs& defs = GetFieldDefs();
  for (int i = 0; i < fields; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (slots[k] == oldSizes[k]) continue;
    FFieldNames->PutObject(i, ToItem(static_cast<int>(slots[k])));
    // A typed field's definition has no size: its value is binary.
    if (i < defs.GetCount() && defs.GetItem(i).GetDataType() == ftString) {
      defs.GetItem(i).SetSize(
          static_cast<std::uint16_t>(std::min<long long>(slots[k], kMaxFieldDefSize)));
    }
  }
  TFields& list = GetFields();
  for (int f = 0; f < list.GetCount(); ++f) {
    TField& field = *list.GetField(f);
    const int no = FieldNoOf(field);
    if (no < 1 || no > fields || field.GetDataType() != ftString) continue;
    const auto k = static_cast<std::size_t>(no - 1);
    if (slots[k] != oldSizes[k] && FieldSizeOf(field) >= oldSizes[k])
      SetFieldSize(field, static_cast<int>(slots[k]));
  }
}

void TLineStore::GrowSlot(int field, std::size_t length) {
  if (length <= static_cast<std::size_t>(SlotSize(field))) return;
  std::vector<std::size_t> needed(static_cast<std::size_t>(FieldCount()), 0);
  needed[static_cast<std::size_t>(field)] = length;
  GrowSlots(needed);
}

void TLineStore::WidenField(TField& field, int size) {
  const int no = FieldNoOf(field);
  if (no < 1 || !FFieldOffsets || no > FieldCount() || size < 0) return;
  GrowSlot(no - 1, static_cast<std::size_t>(size));
  // A field narrower than its column (a persistent field declared so, or one
  // wider than a definition can describe) now spans it.
  SetFieldSize(field, std::max(FieldSizeOf(field), SlotSize(no - 1)));
}
