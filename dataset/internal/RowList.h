// TRowList: the grid rows of the records in view, in an order of the
// caller's (the index's, or grid order under a filter), that keeps naming
// the same records while the grid inserts and deletes rows. Do not include
// outside dataset/.
//
//   TRowList list;
//   list.Reset({4, 1, 7}, 8);       // three records of a grid of 8 rows
//   grid.InsertRow(list.RowForNew(1), ...);   // in front of row 1
//   list.Insert(1);                 // the new record, at position 1
//   list.Row(0), list.Row(1), list.Row(2), list.Row(3);   // 5, 1, 2, 8
//
// An entry is 32 bits and names its record in a frame the grid's edits do
// not move (RowFrame.h), so an insert or a delete changes the entries of its
// own block and the frame's few counts, never those of the other records:
// the rows behind an inserted or deleted one keep their entries although
// their numbers move. The entries lie in blocks of up to 2 * kBlock, found
// through a count tree; until the first insert or delete since the Reset
// they are the array the Reset was given, read directly.
//
// REQUIRES of the caller: while the list is in use, every row inserted into,
// deleted from or appended to the grid goes through Insert, Remove and
// Append (the list and the frame count on it).
//
// Costs (n entries): Row O(1) until the first insert or delete, then
// O(log n) plus the frame's decoding; Insert and Remove O(kBlock + log n)
// plus the frame's part (RowFrame.h), a block split or removal O(n /
// kBlock) once in kBlock edits of that block; Find O(n) at memory speed;
// Rows and RowsInGridOrder O(n + the grid's rows).
// Memory: 4 bytes an entry; a block an insert reaches is copied out of the
// array, up to 2 * kBlock entries; and the frame's part.
// Owns:    the entries and the frame. Borrows: nothing (no grid).
// Threads: const members from several threads at once while none changes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dataset/internal/CountTree.h"
#include "dataset/internal/RowFrame.h"

namespace lst_dataset_detail {

class TRowList {
 public:
  using TEntry = TRowFrame::TEntry;
  // Blocks of entries are cut at this many and split at twice as many.
  static constexpr int kBlock = 4096;

  // The list `rows` (grid rows, each at most once, in list order) of a grid
  // of `gridRows` rows; the vector becomes the list's. On failure
  // (std::bad_alloc) the list is as it was.
  void Reset(std::vector<std::int32_t> rows, int gridRows);
  void Clear() noexcept;

  [[nodiscard]] int Count() const noexcept { return FCounts.Total(); }
  // The grid row at `position`. REQUIRES: 0 <= position < Count().
  [[nodiscard]] int Row(int position) const noexcept { return FFrame.Decode(EntryAt(position)); }
  // The grid row a new record at `position` takes: that of the record there,
  // or the grid's end for position == Count(). REQUIRES: 0 <= position <=
  // Count().
  [[nodiscard]] int RowForNew(int position) const noexcept {
    return position < Count() ? Row(position) : FFrame.GridRows();
  }

  // The grid got a new row at RowForNew(position), and the new record stands
  // at `position` (the record there, and those after it, one further). On
  // failure (std::bad_alloc) nothing changed.
  void Insert(int position);
  // The record at `position` was deleted from the grid; its entry goes.
  // REQUIRES: 0 <= position < Count().
  void Remove(int position) noexcept;
  // `count` rows were appended at the grid's end; `inView`: they join the end
  // of the list, in grid order. On failure nothing changed.
  void Append(int count, bool inView);

  // The position of grid row `row` in the list; -1 when it is not in it.
  // REQUIRES: 0 <= row < the grid's row count.
  [[nodiscard]] int Find(int row) const;
  // The first position, in list order, whose grid row `test` accepts; -1
  // when none does.
  template <class Test>
  [[nodiscard]] int FindFirst(Test test) const {
    int position = 0;
    for (const TBlock& block : FBlocks) {
      const TEntry* data = Data(block);
      for (int i = 0; i < block.Size; ++i, ++position)
        if (test(FFrame.Decode(data[i]))) return position;
    }
    return -1;
  }
  // The grid rows of the entries, in list order, and ascending.
  [[nodiscard]] std::vector<std::int32_t> Rows() const;
  [[nodiscard]] std::vector<std::int32_t> RowsInGridOrder() const;

  // The entries and counts that edits have moved or rewritten since the
  // Reset, the frame's with them: what their cost is made of (tests bound
  // it, so that an edit never walks the list).
  [[nodiscard]] std::size_t Touched() const noexcept { return FTouched + FFrame.Touched(); }

 private:
  // A run of entries: in FArray from Base, or in Own (Base < 0).
  struct TBlock {
    int Base = -1;
    int Size = 0;
    std::vector<TEntry> Own;
  };
  [[nodiscard]] const TEntry* Data(const TBlock& block) const noexcept {
    return block.Base >= 0 ? FArray.data() + block.Base : block.Own.data();
  }
  [[nodiscard]] TEntry EntryAt(int position) const noexcept {
    if (FArrayOnly) return FArray[static_cast<std::size_t>(position)];
    const int block = FCounts.Find(position);
    return Data(FBlocks[static_cast<std::size_t>(block)])[position];
  }
  // The block that holds `position` (the last one for position == Count()),
  // and `position` made the offset in it.
  [[nodiscard]] int Locate(int& position) const noexcept;
  // Makes block `b` one of its own with room for one more entry, splitting
  // it first when it is full; the block a new entry at `offset` goes into,
  // and `offset` made its offset there. On failure nothing changed.
  int MakeRoom(int b, int& offset);
  void EntriesOf(std::vector<TEntry>& out) const;

  std::vector<TEntry> FArray;   // the entries as the Reset gave them
  bool FArrayOnly = true;       // no insert or delete since: the blocks are FArray in order
  std::vector<TBlock> FBlocks;  // the list, in order; only a first block may be empty
  TCountTree FCounts;           // entries a block
  TRowFrame FFrame;             // what the entries name
  std::size_t FTouched = 0;     // see Touched
};

}  // namespace lst_dataset_detail
