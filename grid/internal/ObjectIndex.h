// Internal to grid/: do not include from other layers.
//
// The cell store's index from an object value to the block that carries it,
// so that finding a row id looks at one block instead of every cell. Small
// values (the row ids a table numbers 1..N at its open) sit in a direct
// array, one entry each, filled in order; every other value goes to an
// open-addressing hash table with linear probing and backward-shift
// deletion (no tombstones), 16 bytes a slot.
//
// A value carried by one cell maps to that cell's block. A value seen more
// than once maps to kMany, which sends the lookup to an ordered scan of all
// blocks (that scan recounts and repairs the entry); this keeps "the first
// cell that carries the value" exact without counting every occurrence.
//
// Owns:    the direct array and the slot array. Borrows: the blocks it points at (owned by the
//          store, which keeps the entries current as blocks change).
// Threads: one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

struct TCellBlock;

class TObjectIndex {
 public:
  // The entry of a value carried by more than one cell.
  static inline TCellBlock* const kMany = reinterpret_cast<TCellBlock*>(std::uintptr_t{1});

  // A cell of `block` now carries `object` (never null).
  void Add(const void* object, TCellBlock* block);
  // A cell of `block` no longer carries `object`.
  void Remove(const void* object, const TCellBlock* block);
  // The cells carrying `object` that were in `from` are now in `to`.
  void Move(const void* object, const TCellBlock* from, TCellBlock* to);
  // The entry of `object`: its block, kMany, or null when no cell carries it.
  [[nodiscard]] TCellBlock* Find(const void* object) const noexcept;
  // Sets the entry of `object` exactly (null removes it).
  void Set(const void* object, TCellBlock* block);
  // The heap bytes of the direct array and the slots.
  [[nodiscard]] std::size_t HeapBytes() const noexcept {
    return FDirectSize * sizeof(TCellBlock*) + (FMask == 0 ? 0 : (FMask + 1) * sizeof(TSlot));
  }
  // Room for `count` values; the values below `count` + 1 get direct
  // entries when the index is still empty.
  void Reserve(std::size_t count);

 private:
  struct TSlot {
    const void* Key = nullptr;  // null: the slot is free
    TCellBlock* Block = nullptr;
  };

  [[nodiscard]] std::size_t SlotOf(const void* object) const noexcept;  // REQUIRES: FMask != 0
  // The direct entry of `object`, or null when it has none.
  [[nodiscard]] TCellBlock** DirectOf(const void* object) const noexcept;
  void ReserveSlots(std::size_t count);
  void Grow();
  void EraseAt(std::size_t slot) noexcept;

  std::unique_ptr<TCellBlock*[]> FDirect;  // the entry of value v at [v], or none
  std::size_t FDirectSize = 0;             // values below it have direct entries
  std::unique_ptr<TSlot[]> FSlots;         // capacity a power of two, or none
  std::size_t FMask = 0;                   // capacity - 1, or 0 when there are no slots
  std::size_t FUsed = 0;                   // slots holding a key
};
