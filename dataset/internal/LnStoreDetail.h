// Private helpers of TLineStore's sources: the slot read and write of a
// record buffer, and integers kept in pointer-sized list slots (row ids in
// the grid's object slots, slot sizes beside the field names, and the
// numbering of rows). Do not include outside dataset/.
#pragma once

#include <cstdint>
#include <string_view>

#include "grid/StrGrid.h"
#include "host/rtl/SmallCopy.h"
#include "host/rtl/WordScan.h"

namespace lst_dataset_detail {

// Every slot is this much wider than the longest value of its column when it
// is laid out, so that an edit can lengthen a value a little without a new
// layout.
inline constexpr int kSlotReserve = 5;
// The widest field a field definition can describe (its size is 16-bit).
inline constexpr int kMaxFieldDefSize = 65535;

// An integer as a list item or object value, and back. Every value stored
// this way fits 32 bits.
[[nodiscard]] inline void* ToItem(int value) noexcept {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(value));
}
[[nodiscard]] inline int FromItem(const void* item) noexcept {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(item));
}

// Slot write: at most `size` bytes of `value`; a zero byte follows when the
// value is shorter than the slot. Never touches a byte outside the slot.
inline void WriteSlot(char* slot, int size, std::string_view value) noexcept {
  const std::size_t n = static_cast<std::size_t>(size);
  const std::size_t m = value.size() < n ? value.size() : n;
  CopySmall(slot, value.data(), m);
  if (m < n) slot[m] = '\0';
}

// Slot read: the bytes up to the slot's first zero byte, or the whole slot
// when it holds none.
[[nodiscard]] inline std::string_view ReadSlot(const char* slot, int size) noexcept {
  const std::size_t n = static_cast<std::size_t>(size);
  std::size_t i = 0;
  // Most values are short: a word at a time inline finds their end sooner
  // than a call.
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t zeros = ZeroByteFlags(LoadWord(slot + i));
    if (zeros != 0) return {slot, i + FirstFlaggedByte(zeros)};
  }
  while (i < n && slot[i] != '\0') ++i;
  return {slot, i};
}

// Gives rows [first, first + count) of the grid the row ids firstId, firstId
// + 1, ... (as ToItem keeps them).
inline void NumberRows(TStrGrid& grid, int first, int count, int firstId) {
  grid.PutRObjectRun(first, count, static_cast<std::intptr_t>(firstId));
}

// Offsets inside a record buffer's info part.
inline constexpr int kInfoRowId = 0;  // int32 row id, 4 bytes
inline constexpr int kInfoFlag = 5;   // bookmark flag, 1 byte (byte 4 is reserved)
inline constexpr int kInfoSize = 6;

// The largest data part whose record buffer (without the marks) still has
// an int size.
inline constexpr long long kMaxRecordSize = 2147483647LL - kInfoSize;

// The set-field marks, after a record buffer's info part: byte 0 is zero
// until a field of the record is set after the fetch; from then on bit i of
// the bytes after it says whether field i was set. A post of an edit writes
// only the fields marked, so that a cell the edit did not set keeps its
// bytes exactly (a zero byte inside it, a text longer than the slot shows).
[[nodiscard]] inline int MarkBytes(int fields) noexcept {
  return 1 + (fields + 7) / 8;
}
inline void ClearMarks(char* marks) noexcept {
  marks[0] = 0;
}
// The bits are cleared at the first mark after a fetch, not at every fetch:
// a scan fetches far more records than an edit sets.
inline void MarkSet(char* marks, int field, int fields) noexcept {
  if (marks[0] == 0) {
    std::memset(marks + 1, 0, static_cast<std::size_t>(fields + 7) / 8);
    marks[0] = 1;
  }
  marks[1 + field / 8] = static_cast<char>(marks[1 + field / 8] | (1 << (field % 8)));
}
[[nodiscard]] inline bool AnyMarked(const char* marks) noexcept {
  return marks[0] != 0;
}
[[nodiscard]] inline bool IsMarked(const char* marks, int field) noexcept {
  return marks[0] != 0 && ((marks[1 + field / 8] >> (field % 8)) & 1) != 0;
}

}  // namespace lst_dataset_detail
