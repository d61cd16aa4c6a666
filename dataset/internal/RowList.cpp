// TRowList (dataset/internal/RowList.h): the rows in view in blocks of
// entries that name their records in a frame the grid's edits do not move.
#include "dataset/internal/RowList.h"

#include <algorithm>
#include <bit>

namespace lst_dataset_detail {

namespace {

// kBlock-long pieces of `count` entries from the start of an array, in
// order.
std::vector<int> PieceSizes(int count) {
  std::vector<int> sizes;
  sizes.reserve(static_cast<std::size_t>((count + TRowList::kBlock - 1) / TRowList::kBlock));
  for (int at = 0; at < count; at += TRowList::kBlock)
    sizes.push_back(std::min(TRowList::kBlock, count - at));
  return sizes;
}

}  // namespace

void TRowList::Reset(std::vector<std::int32_t> rows, int gridRows) {
  const int count = static_cast<int>(rows.size());
  std::vector<int> sizes = PieceSizes(count);
  std::vector<TBlock> blocks(sizes.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    blocks[b].Base = static_cast<int>(b) * kBlock;
    blocks[b].Size = sizes[b];
  }
  TCountTree counts;
  counts.Assign(std::move(sizes));
  TRowFrame frame;
  frame.Reset(gridRows);
  // Nothing fails from here on.
  FArray.swap(rows);
  FBlocks.swap(blocks);
  FCounts = std::move(counts);
  FFrame = std::move(frame);
  FArrayOnly = true;
  FTouched = 0;
}

void TRowList::Clear() noexcept {
  FArray.clear();
  FArray.shrink_to_fit();
  FBlocks.clear();
  FBlocks.shrink_to_fit();
  FCounts.Clear();
  FFrame.Clear();
  FArrayOnly = true;
  FTouched = 0;
}

int TRowList::Locate(int& position) const noexcept {
  if (position >= Count()) {
    const int last = static_cast<int>(FBlocks.size()) - 1;
    position = last >= 0 ? FBlocks[static_cast<std::size_t>(last)].Size : 0;
    return last;
  }
  return FCounts.Find(position);
}

int TRowList::MakeRoom(int b, int& offset) {
  if (b < 0) {
    // An empty list: a first block.
    std::vector<TBlock> blocks(1);
    blocks[0].Own.reserve(kBlock);
    TCountTree counts;
    counts.Assign({0});
    FBlocks.swap(blocks);
    FCounts = std::move(counts);
    return 0;
  }
  auto at = static_cast<std::size_t>(b);
  if (FBlocks[at].Size >= 2 * kBlock) {
    // Full: its upper half becomes a block of its own, made before anything
    // changes.
    const TBlock& full = FBlocks[at];
    const int half = full.Size / 2;
    TBlock upper;
    upper.Own.reserve(static_cast<std::size_t>(2 * kBlock));
    upper.Own.assign(Data(full) + half, Data(full) + full.Size);
    upper.Size = full.Size - half;
    FBlocks.reserve(FBlocks.size() + 1);
    FCounts.Reserve(FBlocks.size() + 1);
    FBlocks[at].Size = half;
    if (FBlocks[at].Base < 0) FBlocks[at].Own.resize(static_cast<std::size_t>(half));
    FCounts.Add(b, -upper.Size);
    FCounts.InsertItem(b + 1, upper.Size);
    FBlocks.insert(FBlocks.begin() + b + 1, std::move(upper));
    FTouched += static_cast<std::size_t>(FBlocks[at + 1].Size) + FBlocks.size();
    if (offset > half) {
      offset -= half;
      ++at;
    }
  }
  TBlock& block = FBlocks[at];
  if (block.Base >= 0) {
    // Still in the array: copied out, with room to grow.
    std::vector<TEntry> own;
    own.reserve(static_cast<std::size_t>(std::max(block.Size + 1, kBlock + kBlock / 2)));
    own.assign(Data(block), Data(block) + block.Size);
    block.Own.swap(own);
    block.Base = -1;
    FTouched += static_cast<std::size_t>(block.Size);
  } else if (block.Own.size() == block.Own.capacity()) {
    // Room grows by halves, so that an insert seldom moves the block.
    block.Own.reserve(block.Own.size() + std::max<std::size_t>(block.Own.size() / 2, 16));
  }
  return static_cast<int>(at);
}

void TRowList::Insert(int position) {
  const TEntry next = position < Count() ? EntryAt(position) : TRowFrame::kNone;
  int offset = position;
  const int b = MakeRoom(Locate(offset), offset);
  const TEntry entry = FFrame.Insert(next);
  // Nothing fails from here on: the block has room.
  TBlock& block = FBlocks[static_cast<std::size_t>(b)];
  block.Own.insert(block.Own.begin() + offset, entry);
  ++block.Size;
  FCounts.Add(b, 1);
  FArrayOnly = false;
  FTouched += static_cast<std::size_t>(block.Size - offset);
}

void TRowList::Remove(int position) noexcept {
  int offset = position;
  const int b = Locate(offset);
  TBlock& block = FBlocks[static_cast<std::size_t>(b)];
  const TEntry entry = Data(block)[offset];
  if (block.Base >= 0) {
    // In the array: the entries after it in the block move up in place.
    TEntry* data = FArray.data() + block.Base;
    std::copy(data + offset + 1, data + block.Size, data + offset);
  } else {
    block.Own.erase(block.Own.begin() + offset);
  }
  --block.Size;
  FCounts.Add(b, -1);
  FArrayOnly = false;
  FTouched += static_cast<std::size_t>(block.Size - offset);
  if (block.Size == 0) {
    FBlocks.erase(FBlocks.begin() + b);
    FCounts.EraseItem(b);
    FTouched += FBlocks.size();
  }
  FFrame.Remove(entry);
}

void TRowList::Append(int count, bool inView) {
  if (count <= 0) return;
  std::vector<TBlock> added;
  if (inView) {
    // New blocks of their own after the last: made first, so that a failure
    // changes nothing.
    std::vector<int> sizes = PieceSizes(count);
    added.resize(sizes.size());
    for (std::size_t b = 0; b < added.size(); ++b) {
      added[b].Own.resize(static_cast<std::size_t>(sizes[b]));
      added[b].Size = sizes[b];
    }
    FBlocks.reserve(FBlocks.size() + added.size());
    FCounts.Reserve(FBlocks.size() + added.size());
  }
  TEntry coordinate = FFrame.Extend(count);
  if (!inView) return;
  // Nothing fails from here on: the room is made.
  int b = FCounts.Size();
  FCounts.AppendItems(added.size());
  for (TBlock& block : added) {
    for (TEntry& e : block.Own) e = coordinate++;
    FCounts.Add(b++, block.Size);
    FBlocks.push_back(std::move(block));
  }
  FArrayOnly = false;
}

int TRowList::Find(int row) const {
  const TEntry wanted = FFrame.Encode(row);
  int position = 0;
  for (const TBlock& block : FBlocks) {
    const TEntry* data = Data(block);
    const TEntry* at = std::find(data, data + block.Size, wanted);
    if (at != data + block.Size) return position + static_cast<int>(at - data);
    position += block.Size;
  }
  return -1;
}

void TRowList::EntriesOf(std::vector<TEntry>& out) const {
  out.resize(static_cast<std::size_t>(Count()));
  auto at = out.begin();
  for (const TBlock& block : FBlocks) at = std::copy(Data(block), Data(block) + block.Size, at);
}

std::vector<std::int32_t> TRowList::Rows() const {
  std::vector<std::int32_t> rows;
  EntriesOf(rows);
  FFrame.DecodeAll(rows);
  return rows;
}

std::vector<std::int32_t> TRowList::RowsInGridOrder() const {
  std::vector<std::int32_t> rows = Rows();
  if (std::is_sorted(rows.begin(), rows.end())) return rows;
  // Each row once: a bit a grid row, read back in order.
  std::vector<std::uint64_t> marks((static_cast<std::size_t>(FFrame.GridRows()) + 63) / 64, 0);
  for (const std::int32_t r : rows) {
    const auto u = static_cast<std::size_t>(r);
    marks[u / 64] |= std::uint64_t{1} << (u % 64);
  }
  auto out = rows.begin();
  for (std::size_t w = 0; w < marks.size(); ++w) {
    for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1)
      *out++ = static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  return rows;
}

}  // namespace lst_dataset_detail
