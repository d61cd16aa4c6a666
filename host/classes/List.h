// A growable list of pointer-sized items.
//
// TList keeps opaque `void*` values in order. It never dereferences, owns or
// frees them: the items are whatever the user stores (row indices cast to
// pointers, borrowed objects, ...).
//
// Owns:    the item array only.
// Borrows: nothing (the items are opaque values).
// Threads: one thread at a time.
//
// Errors: every index outside 0..Count-1 (Insert: 0..Count) raises EListError
// naming the index: "List index out of bounds (7)".
#pragma once

#include <vector>

class TList {
 public:
  TList() = default;

  [[nodiscard]] int GetCount() const noexcept { return static_cast<int>(FItems.size()); }

  // The item at `index`. Raises EListError for an index outside 0..Count-1.
  [[nodiscard]] void* Get(int index) const;
  // Replaces the item at `index`. Same check as Get.
  void Put(int index, void* item);

  // Appends `item` and returns its index.
  int Add(void* item);
  // Inserts `item` in front of `index`; index == Count appends. Later items move up.
  void Insert(int index, void* item);
  // Removes the item at `index`; later items move down.
  void Delete(int index);
  // Removes the first item equal to `item`; returns its former index or -1.
  int Remove(const void* item);
  // Swaps two items. Both indices are checked.
  void Exchange(int index1, int index2);

  // Index of the first item equal to `item`, from index 0 upward; -1 if none.
  [[nodiscard]] int IndexOf(const void* item) const noexcept;

  // Removes all items and releases the storage.
  void Clear() noexcept;

  // Room for at least `capacity` items without reallocation (never shrinks
  // below Count).
  [[nodiscard]] int GetCapacity() const noexcept { return static_cast<int>(FItems.capacity()); }
  void SetCapacity(int capacity);

  // The items as a contiguous array, valid until the list changes.
  [[nodiscard]] void* const* GetList() const noexcept { return FItems.data(); }

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<void*> FItems;  // the items in order
};
