// Internal to grid/: do not include from other layers.
//
// TBlockStarts: where each of the cell store's blocks begins, kept as a
// Fenwick (binary indexed) tree over the blocks' sizes in cells. A row
// inserted or erased in one block changes that block's size, and with it
// the start of every later block: the tree takes that in O(log B) (B
// blocks) where a list of starts would rewrite B of them, and finds the
// block that holds a cell, and its start, in O(log B) as a binary search
// did. A block inserted or removed (a split, an emptied block, a row cut
// into pieces) rebuilds the nodes after it, in O(B) (once in hundreds of
// row operations, as the list of blocks itself moves its pointers then;
// at the end, where appends and loads add blocks, in O(log B)).
//
//   TBlockStarts starts;
//   starts.PushBack(6);               // blocks of 6, 4 and 9 cells
//   starts.PushBack(4);
//   starts.PushBack(9);
//   starts.Start(2);                  // 10
//   int start;
//   starts.Find(12, start);           // 2, start 10
//   starts.Add(0, 3);                 // block 0 grows: block 2 starts at 13
//
// Every change gives the layout a new number (Layout), never 0, so that a
// reader that remembers a block and its start (TStrGrid::TCellHint) can
// tell whether they still hold without asking the tree.
//
// Owns:    the sizes and the tree.
// Threads: const calls from any number of threads while none changes it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class TBlockStarts {
 public:
  [[nodiscard]] std::size_t Size() const noexcept { return FSizes.size(); }
  [[nodiscard]] bool Empty() const noexcept { return FSizes.empty(); }
  // Block b's cells. REQUIRES: b < Size().
  [[nodiscard]] int SizeOf(std::size_t b) const noexcept { return FSizes[b]; }
  // The layout's number: it changes with every change of a size or a block.
  [[nodiscard]] std::uint64_t Layout() const noexcept { return FLayout; }

  // The first cell of block b: the cells of the blocks before it.
  // REQUIRES: b <= Size().
  [[nodiscard]] int Start(std::size_t b) const noexcept {
    int sum = 0;
    for (std::size_t i = b; i > 0; i &= i - 1) sum += FTree[i - 1];
    return sum;
  }
  // The block that holds cell `index`, its first cell in `start`.
  // REQUIRES: 0 <= index < the cells of all blocks.
  [[nodiscard]] std::size_t Find(int index, int& start) const noexcept {
    std::size_t pos = 0;  // blocks known to lie wholly before `index`
    int left = index;
    for (std::size_t step = std::bit_floor(FTree.size()); step > 0; step >>= 1) {
      if (pos + step <= FTree.size() && FTree[pos + step - 1] <= left) {
        pos += step;
        left -= FTree[pos - 1];
      }
    }
    start = index - left;
    return pos;
  }

  // Block b grew by `delta` cells (shrank when negative).
  void Add(std::size_t b, int delta) noexcept {
    FSizes[b] += delta;
    for (std::size_t i = b + 1; i <= FTree.size(); i += i & (~i + 1)) FTree[i - 1] += delta;
    Changed();
  }
  // A block of `size` cells after the last.
  void PushBack(int size) {
    FSizes.push_back(size);
    FTree.reserve(FSizes.capacity());
    // The new node covers itself and the nodes below it that end at it.
    const std::size_t n = FSizes.size();
    int sum = size;
    for (std::size_t k = 1; k < (n & (~n + 1)); k <<= 1) sum += FTree[n - k - 1];
    FTree.push_back(sum);
    Changed();
  }
  // Room for `blocks` blocks in all, so that Replace cannot fail. The room
  // doubles: a split asks for one more each time.
  void Reserve(std::size_t blocks) {
    if (blocks <= FSizes.capacity() && blocks <= FTree.capacity()) return;
    const std::size_t room = std::max(blocks, 2 * FSizes.capacity());
    FSizes.reserve(room);
    FTree.reserve(room);
  }
  // Replaces the `remove` blocks from b on with blocks of `sizes`: O(B - b
  // + log B), so that a block added at the end costs little.
  // REQUIRES: b + remove <= Size(); room reserved for the blocks after it.
  void Replace(std::size_t b, std::size_t remove, std::span<const int> sizes) noexcept {
    const auto at = FSizes.begin() + static_cast<std::ptrdiff_t>(b);
    FSizes.erase(at, at + static_cast<std::ptrdiff_t>(remove));
    FSizes.insert(FSizes.begin() + static_cast<std::ptrdiff_t>(b), sizes.begin(), sizes.end());
    RebuildFrom(b);
  }
  void Clear() noexcept {
    FSizes.clear();
    FSizes.shrink_to_fit();
    FTree.clear();
    FTree.shrink_to_fit();
    Changed();
  }
  // Takes the blocks of `other`, which gets these; both layouts change.
  void Swap(TBlockStarts& other) noexcept {
    FSizes.swap(other.FSizes);
    FTree.swap(other.FTree);
    Changed();
    other.Changed();
  }
  [[nodiscard]] std::size_t HeapBytes() const noexcept {
    return (FSizes.capacity() + FTree.capacity()) * sizeof(int);
  }

 private:
  // The nodes of the tree after block b from the sizes, in O(B - b + log
  // B): those at or before it cover only blocks before it, which stay.
  void RebuildFrom(std::size_t b) noexcept {
    const std::size_t n = FSizes.size();
    FTree.resize(n);  // within the room reserved
    for (std::size_t i = b + 1; i <= n; ++i) FTree[i - 1] = FSizes[i - 1];
    // Each node adds itself to its parent, children first: the nodes at or
    // before b whose parents lie after it are b's prefix decomposition.
    const auto parentOf = [](std::size_t i) { return i + (i & (~i + 1)); };
    for (std::size_t i = b; i > 0; i &= i - 1)
      if (const std::size_t parent = parentOf(i); parent > b && parent <= n)
        FTree[parent - 1] += FTree[i - 1];
    for (std::size_t i = b + 1; i <= n; ++i)
      if (const std::size_t parent = parentOf(i); parent <= n) FTree[parent - 1] += FTree[i - 1];
    Changed();
  }
  void Changed() noexcept { ++FLayout; }

  std::vector<int> FSizes;  // each block's cells, in order
  // FTree[i - 1] holds the sizes of blocks [i - lowbit(i), i).
  std::vector<int> FTree;
  std::uint64_t FLayout = 1;  // 0 is no layout: a reader that has none yet
};
