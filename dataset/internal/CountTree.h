// TCountTree: the counts of a row of items (the entries of each block of a
// list, the deleted rows of each 64 of them) with their running sums, each
// changed and summed in O(log n): a Fenwick tree beside the plain counts.
// The dataset's lists find the block of a position, and count what lies in
// front of an item, through it. Do not include outside dataset/.
//
//   TCountTree tree;
//   tree.Assign({3, 0, 5});   // three items, holding 3, 0 and 5
//   tree.Prefix(2);           // 3: items 0 and 1
//   int p = 4;
//   tree.Find(p);             // 2, and p is now 1: position 4 lies in item 2
//
// Invariants: every count >= 0, and Total() (their sum) fits an int.
// Owns:    the counts and the tree. Borrows: nothing.
// Threads: const members from several threads at once while none changes it.
#pragma once

#include <bit>
#include <cstddef>
#include <vector>

namespace lst_dataset_detail {

class TCountTree {
 public:
  // The tree of `counts`. O(n). On failure (std::bad_alloc) it is as it was.
  void Assign(std::vector<int> counts) {
    std::vector<int> tree(counts.size() + 1);
    FItems.swap(counts);
    FTree.swap(tree);
    Rebuild();
  }
  void Clear() noexcept {
    FItems.clear();
    FTree.assign(1, 0);
    FTotal = 0;
  }
  // Room for `items` items, so that InsertItem up to that many cannot fail.
  void Reserve(std::size_t items) {
    FItems.reserve(items);
    FTree.reserve(items + 1);
  }

  [[nodiscard]] int Size() const noexcept { return static_cast<int>(FItems.size()); }
  [[nodiscard]] int Total() const noexcept { return FTotal; }
  // The count of `item`. REQUIRES: 0 <= item < Size().
  [[nodiscard]] int Count(int item) const noexcept { return FItems[Index(item)]; }

  // The sum of items [0, item). REQUIRES: 0 <= item <= Size().
  [[nodiscard]] int Prefix(int item) const noexcept {
    int sum = 0;
    for (auto i = Index(item); i > 0; i &= i - 1) sum += FTree[i];
    return sum;
  }

  // Adds `delta` to the count of `item` (which stays >= 0). REQUIRES: 0 <=
  // item < Size().
  void Add(int item, int delta) noexcept {
    FItems[Index(item)] += delta;
    FTotal += delta;
    for (auto i = Index(item) + 1; i < FTree.size(); i += i & (~i + 1)) FTree[i] += delta;
  }

  // The item that holds `position` (Prefix(item) <= position < Prefix(item +
  // 1)); `position` becomes its offset in that item. Items of count 0 hold
  // no position. REQUIRES: 0 <= position < Total().
  [[nodiscard]] int Find(int& position) const noexcept {
    std::size_t at = 0;  // items [0, at) hold fewer than position + 1
    for (std::size_t step = std::bit_floor(FItems.size()); step > 0; step >>= 1) {
      if (at + step < FTree.size() && FTree[at + step] <= position) {
        at += step;
        position -= FTree[at];
      }
    }
    return static_cast<int>(at);
  }

  // A new item of `count` in front of `item` (REQUIRES: 0 <= item <=
  // Size()), and the removal of one; O(n). InsertItem fails (std::bad_alloc,
  // the tree as it was) only beyond the room Reserve made; EraseItem never.
  void InsertItem(int item, int count) {
    FTree.reserve(FItems.size() + 2);
    FItems.insert(FItems.begin() + item, count);
    FTree.resize(FItems.size() + 1);
    Rebuild();
  }
  void EraseItem(int item) noexcept {
    FItems.erase(FItems.begin() + item);
    FTree.resize(FItems.size() + 1);
    Rebuild();
  }
  // `items` new items of count 0 at the end; as InsertItem.
  void AppendItems(std::size_t items) {
    FTree.reserve(FItems.size() + items + 1);
    FItems.resize(FItems.size() + items, 0);
    FTree.resize(FItems.size() + 1);
    Rebuild();
  }

 private:
  [[nodiscard]] static std::size_t Index(int item) noexcept {
    return static_cast<std::size_t>(item);
  }
  void Rebuild() noexcept {
    FTotal = 0;
    for (std::size_t i = 1; i < FTree.size(); ++i) {
      FTree[i] = FItems[i - 1];
      FTotal += FItems[i - 1];
    }
    for (std::size_t i = 1; i < FTree.size(); ++i) {
      const std::size_t parent = i + (i & (~i + 1));
      if (parent < FTree.size()) FTree[parent] += FTree[i];
    }
  }

  std::vector<int> FItems;    // the counts
  std::vector<int> FTree{0};  // [i] sums the counts (i - lowbit(i), i], 1-based
  int FTotal = 0;             // sum of the counts
};

}  // namespace lst_dataset_detail
