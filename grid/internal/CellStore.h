// TCellStore: the grid's cells as one flat sequence of (text, object) items,
// kept in blocks of a few thousand cells so that inserting or deleting in the
// middle touches one block and a small array of block starts instead of
// moving every later cell. Loaded text stays in big shared pieces that the
// cells reference (8 bytes a cell); texts put later live in the block's own
// arena. A value-to-block index, built on the first object lookup of a large
// store, makes finding a row id cost one block scan.
//
//   TCellStore cells;
//   cells.Insert(0, "a", nullptr, 2);   // "a", "", ""
//   cells.Put(1, "b");
//   std::string_view t = cells.View(1); // "b"
//
// Costs (n cells, B = n / kTargetCells blocks): View, GetObject O(log B)
// (O(1) for sequential access); Insert, Erase, Put, PutObject O(kMaxCells +
// B); FindObject O(kMaxCells) for a value carried once, O(n) otherwise and for
// the first lookup (which builds the index).
//
// Indices are not checked here: the grid checks them and raises the list's
// error. Views stay valid until the store changes next.
//
// Owns:    the blocks and, through them, shares of the loaded pieces.
// Borrows: nothing; objects are opaque values.
// Threads: one thread at a time, also for const calls (lookups update a
//          position cache).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "grid/internal/CellBlock.h"
#include "grid/internal/ObjectIndex.h"

class TCellStore {
 public:
  // A block splits when it grows beyond kMaxCells; loaders aim at kTargetCells.
  static constexpr int kTargetCells = 4096;
  static constexpr int kMaxCells = 2 * kTargetCells;

  TCellStore() = default;
  TCellStore(const TCellStore&) = delete;
  TCellStore& operator=(const TCellStore&) = delete;

  [[nodiscard]] int GetCount() const noexcept { return FCount; }

  // REQUIRES for all index arguments: 0 <= index < GetCount() (Insert: <=).
  [[nodiscard]] std::string_view View(int index) const {
    const TCellBlock& block = Locate(index);
    return block.View(
        static_cast<std::size_t>(index - FStarts[static_cast<std::size_t>(block.Index)]));
  }
  // Raises EStringListError for a text longer than 2 GiB - 1 bytes.
  void Put(int index, std::string_view text);
  [[nodiscard]] void* GetObject(int index) const;
  void PutObject(int index, void* object);
  // As PutObject(first + i * step, firstValue + i) for i in [0, count) in
  // order (integers kept in the pointer-sized object slots: numbering the
  // rows of a table), without a search per cell where a block has no objects
  // at or after them yet. REQUIRES: step >= 1 and every cell named is in the
  // store.
  void PutObjectRun(int first, int step, int count, std::intptr_t firstValue);
  // Inserts `text` with `object` in front of `index`, then `emptyAfter` empty
  // cells without objects.
  void Insert(int index, std::string_view text, void* object, int emptyAfter = 0);
  // Removes `count` cells from `index` on. REQUIRES: index + count <= GetCount().
  void Erase(int index, int count);
  // Removes the cells from `count` on. REQUIRES: 0 <= count <= GetCount().
  void Truncate(int count) { Erase(count, FCount - count); }
  void Clear() noexcept;

  // Index of the first cell (in order) whose object equals `object`; -1 if none.
  [[nodiscard]] int FindObject(const void* object) const;
  // Index of the first cell whose text equals `text`; -1 if none.
  [[nodiscard]] int FindText(std::string_view text) const;
  // As FindText, looking only at the cells first, first + step, ... below
  // GetCount() (one column of a grid). REQUIRES: first >= 0, step >= 1.
  [[nodiscard]] int FindTextEvery(int first, int step, std::string_view text) const;

  // Appends every cell of `other`, texts and objects; `other` may be this store.
  void AppendStore(const TCellStore& other);
  // Appends blocks built elsewhere (a loader), in order. Their Index fields
  // are set here; their objects must be none.
  void AdoptBlocks(std::vector<std::unique_ptr<TCellBlock>>&& blocks);

  // The views of the cells [first, first + count) into out[0, count), found
  // from the block found last (a row of a scan costs no search).
  // REQUIRES: first + count <= GetCount().
  void Views(int first, int count, std::string_view* out) const {
    if (count <= 0) return;
    const TCellBlock* block = &Locate(first);
    std::size_t b = static_cast<std::size_t>(block->Index);
    std::size_t k = static_cast<std::size_t>(first - FStarts[b]);
    for (;;) {
      const std::size_t size = block->Size();
      for (; k < size; ++k) {
        *out++ = block->View(k);
        if (--count == 0) return;
      }
      block = FBlocks[++b].get();
      k = 0;
    }
  }

  // Calls visit(view) for the cells [first, first + count) in order.
  // REQUIRES: first + count <= GetCount(). Unlike the other calls it writes
  // nothing, so threads may scan one store at the same time.
  template <class F>
  void Scan(int first, int count, F&& visit) const {
    if (count <= 0) return;
    const TCellBlock* block = FBlocks[BlockOf(first)].get();
    std::size_t b = static_cast<std::size_t>(block->Index);
    std::size_t k = static_cast<std::size_t>(first - FStarts[b]);
    for (;;) {
      const std::size_t size = block->Size();
      for (; k < size; ++k) {
        visit(block->View(k));
        if (--count == 0) return;
      }
      block = FBlocks[++b].get();
      k = 0;
    }
  }

 private:
  // The block holding `index` (REQUIRES: 0 <= index < FCount); remembers it.
  [[nodiscard]] const TCellBlock& Locate(int index) const noexcept;
  // The position of the block holding `index`, by binary search only.
  [[nodiscard]] std::size_t BlockOf(int index) const noexcept;
  [[nodiscard]] TCellBlock& Locate(int index) noexcept {
    return const_cast<TCellBlock&>(static_cast<const TCellStore&>(*this).Locate(index));
  }
  [[nodiscard]] int StartOf(const TCellBlock& block) const noexcept {
    return FStarts[static_cast<std::size_t>(block.Index)];
  }
  // Sets the text of cell k of `block`, which must not refer to Own yet.
  void SetText(TCellBlock& block, std::size_t k, std::string_view text);
  // Marks the text of cell k as no longer referenced.
  static void DropText(TCellBlock& block, std::size_t k) noexcept;
  // Rewrites Own with only the referenced texts.
  static void CompactOwn(TCellBlock& block);
  // Splits a block that has grown beyond kMaxCells.
  void Split(std::size_t b);
  void RemoveBlock(std::size_t b);
  // Adds `delta` to the starts of the blocks after b; renumbers from b on.
  void Shift(std::size_t b, int delta) noexcept;
  void Renumber(std::size_t from) noexcept;
  // The ordered scan behind FindObject; repairs the index entry when built.
  [[nodiscard]] int ScanForObject(const void* object) const;
  void BuildIndex() const;

  std::vector<std::unique_ptr<TCellBlock>> FBlocks;  // in order; none is empty
  std::vector<int> FStarts;                          // index of each block's first cell
  int FCount = 0;                                    // cells in all
  mutable std::size_t FHint = 0;                     // the block found last
  mutable std::size_t FObjHint = 0;  // the object position GetObject found last, in some block
  mutable std::unique_ptr<TObjectIndex> FIndex;  // built by the first large lookup
};
