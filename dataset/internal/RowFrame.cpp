// TRowFrame (dataset/internal/RowFrame.h): the frame that names records in
// view across the grid's inserts and deletes.
#include "dataset/internal/RowFrame.h"

#include <algorithm>

namespace lst_dataset_detail {

// ---- the inserted records ----------------------------------------------------

int TRowFrame::TInserted::CountGapsAtMost(TEntry coordinate) const noexcept {
  if (FBlocks.empty()) return 0;
  // The first block whose last gap lies beyond the coordinate holds the end.
  const auto block = std::partition_point(
      FBlocks.begin(), FBlocks.end(),
      [&](const std::unique_ptr<TBlock>& b) { return b->Items.back().Gap <= coordinate; });
  if (block == FBlocks.end()) return Count();
  const std::vector<TItem>& items = (*block)->Items;
  const auto at = std::partition_point(items.begin(), items.end(),
                                       [&](const TItem& item) { return item.Gap <= coordinate; });
  return FCounts.Prefix((*block)->Index) + static_cast<int>(at - items.begin());
}

void TRowFrame::TInserted::Handles(std::vector<std::uint32_t>& out) const {
  out.clear();
  out.reserve(static_cast<std::size_t>(Count()));
  for (const auto& block : FBlocks)
    for (const TItem& item : block->Items) out.push_back(item.Handle);
}

void TRowFrame::TInserted::Renumber(TBlock& block, std::size_t from) noexcept {
  for (std::size_t s = from; s < block.Items.size(); ++s) {
    THandle& h = FHandles[block.Items[s].Handle];
    h.Block = &block;
    h.Slot = static_cast<std::uint32_t>(s);
  }
  FTouched += block.Items.size() - std::min(from, block.Items.size());
}

TRowFrame::TInserted::TBlock& TRowFrame::TInserted::RoomFor(int rank, std::size_t& slot) {
  if (FBlocks.empty()) {
    auto first = std::make_unique<TBlock>();
    first->Items.reserve(2 * kBlock);
    FCounts.Reserve(1);
    FBlocks.push_back(std::move(first));
    FCounts.InsertItem(0, 0);
  }
  // At the end: the last block; else the block that holds the record now at
  // `rank`, in front of which the new one goes.
  int offset = rank;
  int b = rank < Count() ? FCounts.Find(offset) : static_cast<int>(FBlocks.size()) - 1;
  if (rank >= Count()) offset = FCounts.Count(b);
  TBlock* block = FBlocks[static_cast<std::size_t>(b)].get();
  if (block->Items.size() >= 2 * kBlock) {
    // Full: its upper half becomes a block of its own, made before anything
    // moves, so that a failure leaves the records as they were.
    auto upper = std::make_unique<TBlock>();
    upper->Items.reserve(2 * kBlock);
    FBlocks.reserve(FBlocks.size() + 1);
    FCounts.Reserve(FBlocks.size() + 1);
    const std::size_t half = block->Items.size() / 2;
    upper->Items.assign(block->Items.begin() + static_cast<std::ptrdiff_t>(half),
                        block->Items.end());
    block->Items.resize(half);
    const auto at = static_cast<std::size_t>(b) + 1;
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(at), std::move(upper));
    FCounts.Add(b, -static_cast<int>(FBlocks[at]->Items.size()));
    FCounts.InsertItem(static_cast<int>(at), static_cast<int>(FBlocks[at]->Items.size()));
    for (std::size_t i = at; i < FBlocks.size(); ++i) FBlocks[i]->Index = static_cast<int>(i);
    FTouched += FBlocks.size() - at;
    Renumber(*FBlocks[at], 0);
    if (offset >= static_cast<int>(half)) {
      offset -= static_cast<int>(half);
      block = FBlocks[at].get();
    }
  }
  slot = static_cast<std::size_t>(offset);
  return *block;
}

std::uint32_t TRowFrame::TInserted::Insert(int rank, TEntry gap) {
  // Everything that may fail comes first: the handle's place (with room to
  // give it back), the block's room for one more.
  if (FFree.empty()) {
    FFree.reserve(FHandles.size() + 1);
    FHandles.emplace_back();
    FFree.push_back(static_cast<std::uint32_t>(FHandles.size() - 1));
  }
  std::size_t slot = 0;
  TBlock& block = RoomFor(rank, slot);
  block.Items.reserve(block.Items.size() + 1);
  const std::uint32_t handle = FFree.back();
  FFree.pop_back();
  block.Items.insert(block.Items.begin() + static_cast<std::ptrdiff_t>(slot), TItem{gap, handle});
  FCounts.Add(block.Index, 1);
  Renumber(block, slot);
  return handle;
}

void TRowFrame::TInserted::Erase(std::uint32_t handle) noexcept {
  THandle& h = FHandles[handle];
  TBlock& block = *h.Block;
  const std::size_t slot = h.Slot;
  block.Items.erase(block.Items.begin() + static_cast<std::ptrdiff_t>(slot));
  FCounts.Add(block.Index, -1);
  Renumber(block, slot);
  h = THandle{};
  FFree.push_back(handle);  // never grows: it has room for every handle
  if (!block.Items.empty()) return;
  const auto at = static_cast<std::size_t>(block.Index);
  FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(at));
  FCounts.EraseItem(static_cast<int>(at));
  for (std::size_t i = at; i < FBlocks.size(); ++i) FBlocks[i]->Index = static_cast<int>(i);
  FTouched += FBlocks.size() - at;
}

void TRowFrame::TInserted::Clear() noexcept {
  FBlocks.clear();
  FCounts.Clear();
  FHandles.clear();
  FFree.clear();
  FTouched = 0;
}

// ---- the frame -----------------------------------------------------------------

void TRowFrame::Reset(int rows) {
  const std::size_t words = (static_cast<std::size_t>(std::max(rows, 0)) + 63) / 64;
  std::vector<std::uint64_t> dead(words, 0);
  TCountTree counts;
  counts.Assign(std::vector<int>(words, 0));
  FDead.swap(dead);
  FDeadCounts = std::move(counts);
  FDeleted = 0;
  FCoordinates = std::max(rows, 0);
  FInserted.Clear();
}

void TRowFrame::Clear() noexcept {
  FDead.clear();
  FDead.shrink_to_fit();
  FDeadCounts.Clear();
  FDeleted = 0;
  FCoordinates = 0;
  FInserted.Clear();
}

TRowFrame::TEntry TRowFrame::Insert(TEntry next) {
  TEntry gap = FCoordinates;
  int rank = FInserted.Count();
  if (next >= 0) {
    // Directly in front of the coordinate: after the records inserted in
    // front of it before.
    gap = next;
    rank = FInserted.CountGapsAtMost(next);
  } else if (next != kNone) {
    const auto handle = static_cast<std::uint32_t>(~next);
    gap = FInserted.Gap(handle);
    rank = FInserted.Rank(handle);
  }
  return ~static_cast<TEntry>(FInserted.Insert(rank, gap));
}

void TRowFrame::Remove(TEntry entry) noexcept {
  if (entry < 0) {
    FInserted.Erase(static_cast<std::uint32_t>(~entry));
    return;
  }
  const auto c = static_cast<std::size_t>(entry);
  FDead[c / 64] |= std::uint64_t{1} << (c % 64);
  FDeadCounts.Add(static_cast<int>(c / 64), 1);
  ++FDeleted;
}

TRowFrame::TEntry TRowFrame::Extend(int count) {
  const TEntry first = FCoordinates;
  const std::size_t words =
      (static_cast<std::size_t>(FCoordinates) + static_cast<std::size_t>(count) + 63) / 64;
  // Each grows on its own: what one of them gained before the other failed
  // stays unused (no coordinate reaches it) and counts for the next time.
  const auto counted = static_cast<std::size_t>(FDeadCounts.Size());
  if (counted < words) FDeadCounts.AppendItems(words - counted);
  if (FDead.size() < words) FDead.resize(words, 0);
  FCoordinates += count;
  return first;
}

TRowFrame::TEntry TRowFrame::Encode(int row) const {
  // An inserted record? Their rows ascend with their rank.
  int lo = 0;
  int hi = FInserted.Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (RowOfRank(mid) < row) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < FInserted.Count() && RowOfRank(lo) == row)
    return ~static_cast<TEntry>(FInserted.HandleAt(lo));
  // Else the alive coordinate with row - lo alive coordinates in front of
  // it: the first whose alive coordinates up to it number more.
  const int alive = row - lo;
  int c = 0;
  int end = FCoordinates;
  while (c < end) {
    const int mid = c + (end - c) / 2;
    if (mid + 1 - DeletedBefore(mid + 1) <= alive) {
      c = mid + 1;
    } else {
      end = mid;
    }
  }
  return c;
}

void TRowFrame::DecodeAll(std::span<TEntry> entries) const {
  if (Plain()) return;
  // Few entries in a large frame (a filter keeping a few records of a large
  // table): each on its own is cheaper than a pass over every coordinate.
  const std::size_t frame = static_cast<std::size_t>(FCoordinates) + FInserted.HandleCount();
  if (entries.size() * 32 < frame) {
    for (TEntry& e : entries) e = Decode(e);
    return;
  }
  // One pass down the grid: in front of each coordinate the records
  // inserted in its gap, then the coordinate itself unless deleted.
  std::vector<std::int32_t> ofCoordinate(static_cast<std::size_t>(FCoordinates));
  std::vector<std::int32_t> ofHandle(FInserted.HandleCount());
  std::vector<std::uint32_t> handles;
  FInserted.Handles(handles);
  std::size_t rank = 0;
  int row = 0;
  for (TEntry c = 0; c <= FCoordinates; ++c) {
    for (; rank < handles.size() && FInserted.Gap(handles[rank]) == c; ++rank)
      ofHandle[handles[rank]] = row++;
    if (c < FCoordinates && !IsDeleted(c)) ofCoordinate[static_cast<std::size_t>(c)] = row++;
  }
  for (TEntry& e : entries) {
    e = e >= 0 ? ofCoordinate[static_cast<std::size_t>(e)]
               : ofHandle[static_cast<std::uint32_t>(~e)];
  }
}

}  // namespace lst_dataset_detail
