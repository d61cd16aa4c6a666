// Private helpers of TLineStore's sources: the slot read and write of a
// record buffer, and integers kept in pointer-sized list slots (row ids in
// the grid's object slots, row indices in the filter list, slot sizes beside
// the field names). Do not include outside dataset/.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace lst_dataset_detail {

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
  if (m != 0) std::memcpy(slot, value.data(), m);
  if (m < n) slot[m] = '\0';
}

// Slot read: the bytes up to the slot's first zero byte, or the whole slot
// when it holds none.
[[nodiscard]] inline std::string_view ReadSlot(const char* slot, int size) noexcept {
  const std::size_t n = static_cast<std::size_t>(size);
  // Most values are short: a plain loop finds their end sooner than a call.
  const std::size_t head = n < 16 ? n : 16;
  for (std::size_t i = 0; i < head; ++i)
    if (slot[i] == '\0') return {slot, i};
  if (head == n) return {slot, n};
  const void* zero = std::memchr(slot + head, '\0', n - head);
  return {slot,
          zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - slot) : n};
}

// Offsets inside a record buffer's info part.
inline constexpr int kInfoRowId = 0;  // int32 row id, 4 bytes
inline constexpr int kInfoFlag = 5;   // bookmark flag, 1 byte (byte 4 is reserved)
inline constexpr int kInfoSize = 6;

}  // namespace lst_dataset_detail
