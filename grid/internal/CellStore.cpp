// The cell store: locating a cell's block, texts in the blocks' arenas,
// sparse objects, inserting and erasing with block splits, and object
// lookups through the lazily built index.
#include "grid/internal/CellStore.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>
#include <new>
#include <string>

#include "grid/internal/HelperThreads.h"
#include "host/rtl/Exceptions.h"

namespace {

// Below this many cells an ordered scan is as quick as building the index.
constexpr int kIndexThreshold = TCellStore::kMaxCells;
// Own arenas are compacted once this many bytes are dead and they are more
// than half of the arena.
constexpr std::size_t kCompactMinDead = 64 * 1024;

[[noreturn]] void TooLong(std::size_t size) {
  throw EStringListError("String too long for a string list (" + std::to_string(size) + " bytes)");
}

// Position of the first entry >= k in a block's sorted object positions.
std::size_t LowerBound(const std::vector<std::uint32_t>& at, std::size_t k) noexcept {
  return static_cast<std::size_t>(
      std::lower_bound(at.begin(), at.end(), static_cast<std::uint32_t>(k)) - at.begin());
}

}  // namespace

const TCellBlock& TCellStore::Locate(int index) const noexcept {
  const std::size_t count = FBlocks.size();
  std::size_t h = FHint;
  if (h < count) {
    // Sequential access stays in the block found last or moves to the next.
    const int start = FStarts[h];
    if (index >= start && index < start + static_cast<int>(FBlocks[h]->Size())) return *FBlocks[h];
    if (h + 1 < count && index >= FStarts[h + 1] &&
        index < FStarts[h + 1] + static_cast<int>(FBlocks[h + 1]->Size())) {
      FHint = h + 1;
      return *FBlocks[h + 1];
    }
  }
  h = BlockOf(index);
  FHint = h;
  return *FBlocks[h];
}

std::size_t TCellStore::BlockOf(int index) const noexcept {
  return static_cast<std::size_t>(std::upper_bound(FStarts.begin(), FStarts.end(), index) -
                                  FStarts.begin()) -
         1;
}

void TCellStore::DropText(TCellBlock& block, std::size_t k) noexcept {
  const std::uint64_t ref = block.Cells[k];
  if ((ref & TCellBlock::kOwnBit) != 0) block.OwnDead += TCellBlock::LengthOf(ref);
  block.Cells[k] = 0;
}

void TCellStore::CompactOwn(TCellBlock& block) {
  std::string own;
  own.reserve(block.Own.size() - block.OwnDead);
  for (std::uint64_t& ref : block.Cells) {
    if ((ref & TCellBlock::kOwnBit) == 0) continue;
    const std::size_t length = TCellBlock::LengthOf(ref);
    const std::size_t offset = own.size();
    own.append(block.Own.data() + static_cast<std::uint32_t>(ref), length);
    ref = TCellBlock::Ref(offset, length, true);
  }
  block.Own = std::move(own);
  block.OwnDead = 0;
}

void TCellStore::SetText(TCellBlock& block, std::size_t k, std::string_view text) {
  if (text.empty()) {
    DropText(block, k);
    return;
  }
  if (text.size() > TCellBlock::kMaxLength) TooLong(text.size());
  // The text may view into this arena, which the append below may move.
  std::string copy;
  const std::less<const char*> before;
  if (!before(text.data(), block.Own.data()) &&
      before(text.data(), block.Own.data() + block.Own.size())) {
    copy.assign(text);
    text = copy;
  }
  if (block.OwnDead >= kCompactMinDead && block.OwnDead * 2 > block.Own.size()) CompactOwn(block);
  if (block.Own.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) {
    CompactOwn(block);
    if (block.Own.size() + text.size() > std::numeric_limits<std::uint32_t>::max())
      TooLong(text.size());
  }
  const std::size_t offset = block.Own.size();
  block.Own.append(text);
  DropText(block, k);
  block.Cells[k] = TCellBlock::Ref(offset, text.size(), true);
}

void TCellStore::Put(int index, std::string_view text) {
  TCellBlock& block = Locate(index);
  SetText(block, static_cast<std::size_t>(index - StartOf(block)), text);
}

void* TCellStore::GetObject(int index) const {
  const TCellBlock& block = Locate(index);
  if (block.ObjAt.empty()) return nullptr;
  const auto k = static_cast<std::size_t>(index - StartOf(block));
  // A scan asks for the object after the one found last: positions are
  // unique in a block, so a match there is the answer.
  const std::size_t next = FObjHint + 1;
  if (next < block.ObjAt.size() && block.ObjAt[next] == k) {
    FObjHint = next;
    return block.Objs[next];
  }
  const std::size_t j = LowerBound(block.ObjAt, k);
  if (j < block.ObjAt.size() && block.ObjAt[j] == k) {
    FObjHint = j;
    return block.Objs[j];
  }
  return nullptr;
}

void TCellStore::PutObject(int index, void* object) {
  TCellBlock& block = Locate(index);
  const auto k = static_cast<std::size_t>(index - StartOf(block));
  // Row ids are put in row order: try the end first.
  const std::size_t j = !block.ObjAt.empty() && block.ObjAt.back() < k ? block.ObjAt.size()
                                                                       : LowerBound(block.ObjAt, k);
  const auto jt = static_cast<std::ptrdiff_t>(j);
  if (j < block.ObjAt.size() && block.ObjAt[j] == k) {
    void* const old = block.Objs[j];
    if (old == object) return;
    if (FIndex) FIndex->Remove(old, &block);
    if (object != nullptr) {
      block.Objs[j] = object;
    } else {
      block.ObjAt.erase(block.ObjAt.begin() + jt);
      block.Objs.erase(block.Objs.begin() + jt);
    }
  } else {
    if (object == nullptr) return;
    if (j == 1 && block.ObjAt.size() == 1 && block.ObjAt.capacity() < 2) {
      // A second object after the first, as the row ids of a table go in:
      // room for the same stride to the block's end, so that filling a
      // block grows its lists once rather than many times.
      const std::size_t stride = k - block.ObjAt[0];
      const std::size_t expect = 1 + (block.Cells.size() - 1 - block.ObjAt[0]) / stride;
      block.ObjAt.reserve(expect);
      block.Objs.reserve(expect);
    }
    block.ObjAt.insert(block.ObjAt.begin() + jt, static_cast<std::uint32_t>(k));
    block.Objs.insert(block.Objs.begin() + jt, object);
  }
  if (FIndex && object != nullptr) FIndex->Add(object, &block);
}

void TCellStore::PutObjectRun(int first, int step, int count, std::intptr_t firstValue) {
  const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
  const auto object = [firstValue](std::size_t m) {
    return reinterpret_cast<void*>(firstValue + static_cast<std::intptr_t>(m));
  };
  // The cells named, cut at block ends: objects [From, To) go to cells
  // K, K + step, ... of Block.
  struct TSegment {
    TCellBlock* Block;
    std::size_t K, From, To;
  };
  std::vector<TSegment> appends;  // blocks with no object at or after the cells
  std::vector<TSegment> others;
  for (std::size_t i = 0; i < n;) {
    const long long index = first + static_cast<long long>(i) * step;
    TCellBlock& block = Locate(static_cast<int>(index));
    const auto k = static_cast<std::size_t>(index - StartOf(block));
    const long long lastK = static_cast<long long>(block.Size()) - 1;
    const std::size_t j =
        std::min(n, i + static_cast<std::size_t>((lastK - static_cast<long long>(k)) / step) + 1);
    const bool append = !FIndex && (block.ObjAt.empty() || block.ObjAt.back() < k);
    (append ? appends : others).push_back({&block, k, i, j});
    i = j;
  }
  // Appending touches nothing but the segment's own block, so many blocks
  // (a freshly loaded table) are shared out among helper threads.
  const auto appendAll = [&](std::size_t from, std::size_t to) {
    for (std::size_t s = from; s < to; ++s) {
      const TSegment& segment = appends[s];
      TCellBlock& block = *segment.Block;
      block.ObjAt.reserve(block.ObjAt.size() + (segment.To - segment.From));
      block.Objs.reserve(block.Objs.size() + (segment.To - segment.From));
      for (std::size_t m = segment.From; m < segment.To; ++m) {
        void* const value = object(m);
        if (value == nullptr) continue;  // no object to put and none to drop
        block.ObjAt.push_back(static_cast<std::uint32_t>(
            segment.K + (m - segment.From) * static_cast<std::size_t>(step)));
        block.Objs.push_back(value);
      }
    }
  };
  const std::size_t parts = PartsOf(kRowIdJob, appends.size());
  const auto bound = [&](std::size_t p) { return appends.size() * p / parts; };
  RunParts(parts, [&](std::size_t p) { appendAll(bound(p), bound(p + 1)); });
  for (const TSegment& segment : others)
    for (std::size_t m = segment.From; m < segment.To; ++m)
      PutObject(static_cast<int>(first + static_cast<long long>(m) * step), object(m));
}

void TCellStore::Insert(int index, std::string_view text, void* object, int emptyAfter) {
  if (text.size() > TCellBlock::kMaxLength) TooLong(text.size());  // before anything changes
  const std::size_t n = 1 + static_cast<std::size_t>(std::max(emptyAfter, 0));
  // Appending to a full last block starts a new one instead of splitting it.
  if (FBlocks.empty() ||
      (index == FCount && FBlocks.back()->Size() >= static_cast<std::size_t>(kTargetCells))) {
    auto block = std::make_unique<TCellBlock>();
    block->Index = static_cast<int>(FBlocks.size());
    FStarts.push_back(FCount);
    FBlocks.push_back(std::move(block));
  }
  TCellBlock& block = index == FCount ? *FBlocks.back() : Locate(index);
  const auto b = static_cast<std::size_t>(block.Index);
  const auto k = static_cast<std::size_t>(index - FStarts[b]);
  block.Cells.insert(block.Cells.begin() + static_cast<std::ptrdiff_t>(k), n, 0);
  const std::size_t j = LowerBound(block.ObjAt, k);
  for (std::size_t i = j; i < block.ObjAt.size(); ++i)
    block.ObjAt[i] += static_cast<std::uint32_t>(n);
  FCount += static_cast<int>(n);
  Shift(b, static_cast<int>(n));
  SetText(block, k, text);
  if (object != nullptr) {
    block.ObjAt.insert(block.ObjAt.begin() + static_cast<std::ptrdiff_t>(j),
                       static_cast<std::uint32_t>(k));
    block.Objs.insert(block.Objs.begin() + static_cast<std::ptrdiff_t>(j), object);
    if (FIndex) FIndex->Add(object, &block);
  }
  if (block.Size() > static_cast<std::size_t>(kMaxCells)) Split(b);
}

void TCellStore::Split(std::size_t b) {
  // Cut blocks of kTargetCells off the end: each cut copies only what it
  // moves, so even a row of many thousand columns splits in linear time.
  while (FBlocks[b]->Size() > static_cast<std::size_t>(kMaxCells)) {
    TCellBlock& block = *FBlocks[b];
    const std::size_t at = block.Size() - static_cast<std::size_t>(kTargetCells);
    auto tail = std::make_unique<TCellBlock>();
    tail->Piece = block.Piece;
    tail->Base = block.Base;
    tail->Cells.assign(block.Cells.begin() + static_cast<std::ptrdiff_t>(at), block.Cells.end());
    for (std::uint64_t& ref : tail->Cells) {
      if ((ref & TCellBlock::kOwnBit) == 0) continue;
      const std::size_t length = TCellBlock::LengthOf(ref);
      const std::size_t offset = tail->Own.size();
      tail->Own.append(block.Own.data() + static_cast<std::uint32_t>(ref), length);
      block.OwnDead += length;
      ref = TCellBlock::Ref(offset, length, true);
    }
    block.Cells.resize(at);
    const std::size_t j = LowerBound(block.ObjAt, at);
    for (std::size_t i = j; i < block.ObjAt.size(); ++i) {
      tail->ObjAt.push_back(block.ObjAt[i] - static_cast<std::uint32_t>(at));
      tail->Objs.push_back(block.Objs[i]);
      if (FIndex) FIndex->Move(block.Objs[i], &block, tail.get());
    }
    block.ObjAt.resize(j);
    block.Objs.resize(j);
    if (block.OwnDead * 2 > block.Own.size()) CompactOwn(block);
    FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(b + 1),
                   FStarts[b] + static_cast<int>(at));
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(tail));
    Renumber(b + 1);
  }
}

void TCellStore::Erase(int index, int count) {
  while (count > 0) {
    TCellBlock& block = Locate(index);
    const auto b = static_cast<std::size_t>(block.Index);
    const auto k = static_cast<std::size_t>(index - FStarts[b]);
    const std::size_t m = std::min(static_cast<std::size_t>(count), block.Size() - k);
    for (std::size_t i = k; i < k + m; ++i) DropText(block, i);
    const std::size_t j0 = LowerBound(block.ObjAt, k);
    const std::size_t j1 = LowerBound(block.ObjAt, k + m);
    if (FIndex)
      for (std::size_t j = j0; j < j1; ++j) FIndex->Remove(block.Objs[j], &block);
    block.ObjAt.erase(block.ObjAt.begin() + static_cast<std::ptrdiff_t>(j0),
                      block.ObjAt.begin() + static_cast<std::ptrdiff_t>(j1));
    block.Objs.erase(block.Objs.begin() + static_cast<std::ptrdiff_t>(j0),
                     block.Objs.begin() + static_cast<std::ptrdiff_t>(j1));
    for (std::size_t j = j0; j < block.ObjAt.size(); ++j)
      block.ObjAt[j] -= static_cast<std::uint32_t>(m);
    block.Cells.erase(block.Cells.begin() + static_cast<std::ptrdiff_t>(k),
                      block.Cells.begin() + static_cast<std::ptrdiff_t>(k + m));
    FCount -= static_cast<int>(m);
    Shift(b, -static_cast<int>(m));
    if (block.Cells.empty()) {
      RemoveBlock(b);
    } else if (block.OwnDead >= kCompactMinDead && block.OwnDead * 2 > block.Own.size()) {
      try {
        CompactOwn(block);
      } catch (const std::bad_alloc&) {
        // Compaction only saves memory; the arena stays as it is.
      }
    }
    count -= static_cast<int>(m);
  }
}

void TCellStore::RemoveBlock(std::size_t b) {
  FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
  FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(b));
  Renumber(b);
  FHint = 0;
}

void TCellStore::Shift(std::size_t b, int delta) noexcept {
  for (std::size_t i = b + 1; i < FStarts.size(); ++i) FStarts[i] += delta;
}

void TCellStore::Renumber(std::size_t from) noexcept {
  for (std::size_t i = from; i < FBlocks.size(); ++i) FBlocks[i]->Index = static_cast<int>(i);
}

void TCellStore::Clear() noexcept {
  FBlocks.clear();
  FBlocks.shrink_to_fit();
  FStarts.clear();
  FStarts.shrink_to_fit();
  FCount = 0;
  FHint = 0;
  FIndex.reset();
}

int TCellStore::FindObject(const void* object) const {
  if (object == nullptr) {
    // The first cell without an object: positions are sorted and unique, so
    // it is where position j no longer equals j.
    for (const auto& block : FBlocks) {
      if (block->ObjAt.size() == block->Size()) continue;
      std::size_t j = 0;
      while (j < block->ObjAt.size() && block->ObjAt[j] == j) ++j;
      return StartOf(*block) + static_cast<int>(j);
    }
    return -1;
  }
  if (!FIndex) {
    if (FCount < kIndexThreshold) return ScanForObject(object);
    BuildIndex();
  }
  const TCellBlock* const block = FIndex->Find(object);
  if (block == nullptr) return -1;
  if (block != TObjectIndex::kMany)
    for (std::size_t j = 0; j < block->Objs.size(); ++j)
      if (block->Objs[j] == object) return StartOf(*block) + static_cast<int>(block->ObjAt[j]);
  return ScanForObject(object);
}

int TCellStore::ScanForObject(const void* object) const {
  int first = -1;
  TCellBlock* firstBlock = nullptr;
  int seen = 0;
  for (const auto& block : FBlocks) {
    for (std::size_t j = 0; j < block->Objs.size(); ++j) {
      if (block->Objs[j] != object) continue;
      if (first < 0) {
        first = StartOf(*block) + static_cast<int>(block->ObjAt[j]);
        firstBlock = block.get();
        if (!FIndex) return first;  // nothing to repair: the first is enough
      }
      if (++seen > 1) return first;  // carried more than once: the entry stays kMany
    }
  }
  // Carried once or not at all: the entry becomes exact again.
  if (FIndex) FIndex->Set(object, firstBlock);
  return first;
}

void TCellStore::BuildIndex() const {
  auto index = std::make_unique<TObjectIndex>();
  std::size_t objects = 0;
  for (const auto& block : FBlocks) objects += block->Objs.size();
  index->Reserve(objects);
  for (const auto& block : FBlocks)
    for (void* object : block->Objs) index->Add(object, block.get());
  FIndex = std::move(index);
}

int TCellStore::FindTextEvery(int first, int step, std::string_view text) const {
  if (first >= FCount) return -1;
  const std::uint64_t length = text.size();
  // The first of the cells looked at in blocks [from, to), or -1. `stop`
  // says when a match before block b is known, which ends the search.
  const auto search = [&](std::size_t from, std::size_t to, const auto& stop) {
    for (std::size_t b = from; b < to; ++b) {
      const int start = FStarts[b];
      if (stop(start)) return -1;
      // The first index looked at in this block: first, first + step, ...
      const int index = start <= first ? first : first + (start - first + step - 1) / step * step;
      const TCellBlock& block = *FBlocks[b];
      const int size = static_cast<int>(block.Size());
      for (int k = index - start; k < size; k += step) {
        // The length sits in the reference: most cells differ there already.
        const std::uint64_t ref = block.Cells[static_cast<std::size_t>(k)];
        if (TCellBlock::LengthOf(ref) == length && block.View(static_cast<std::size_t>(k)) == text)
          return start + k;
      }
    }
    return -1;
  };
  const std::size_t firstBlock = BlockOf(first);
  const std::size_t blocks = FBlocks.size() - firstBlock;
  // A long search is shared out among helper threads, each taking a run of
  // blocks; a match in a run ends the search of the runs after it.
  const std::size_t parts = PartsOf(kSearchJob, blocks);
  if (parts < 2) return search(firstBlock, FBlocks.size(), [](int) { return false; });
  std::atomic<int> best{INT_MAX};
  const auto bound = [&](std::size_t p) { return firstBlock + blocks * p / parts; };
  RunParts(parts, [&](std::size_t p) {
    const int found = search(bound(p), bound(p + 1), [&](int start) {
      return best.load(std::memory_order_relaxed) < start;
    });
    if (found < 0) return;
    int seen = best.load(std::memory_order_relaxed);
    while (found < seen && !best.compare_exchange_weak(seen, found, std::memory_order_relaxed)) {
    }
  });
  const int found = best.load();
  return found == INT_MAX ? -1 : found;
}

int TCellStore::FindText(std::string_view text) const {
  for (const auto& block : FBlocks)
    for (std::size_t k = 0; k < block->Size(); ++k)
      if (block->View(k) == text) return StartOf(*block) + static_cast<int>(k);
  return -1;
}

void TCellStore::AppendStore(const TCellStore& other) {
  const std::size_t blocks = other.FBlocks.size();  // fixed first: `other` may be this store
  for (std::size_t i = 0; i < blocks; ++i) {
    const TCellBlock& from = *other.FBlocks[i];
    const std::size_t size = from.Size();
    if (!FBlocks.empty() &&
        FBlocks.back()->Size() + size <= static_cast<std::size_t>(kTargetCells)) {
      // Small pieces (a few pasted rows) join the last block instead of
      // leaving a trail of tiny blocks.
      // `from` may be that last block: count its objects first and read
      // every entry before the call that may move the arrays.
      const std::size_t objects = from.Objs.size();
      for (std::size_t k = 0; k < size; ++k) Insert(FCount, from.View(k), nullptr);
      const int start = FCount - static_cast<int>(size);
      for (std::size_t j = 0; j < objects; ++j) {
        const auto at = static_cast<int>(from.ObjAt[j]);
        void* const object = from.Objs[j];
        PutObject(start + at, object);
      }
      continue;
    }
    auto copy = std::make_unique<TCellBlock>(from);
    copy->Index = static_cast<int>(FBlocks.size());
    FStarts.push_back(FCount);
    FCount += static_cast<int>(size);
    if (FIndex)
      for (void* object : copy->Objs) FIndex->Add(object, copy.get());
    FBlocks.push_back(std::move(copy));
  }
}

void TCellStore::AdoptBlocks(std::vector<std::unique_ptr<TCellBlock>>&& blocks) {
  for (auto& block : blocks) {
    if (!block || block->Cells.empty()) continue;
    block->Index = static_cast<int>(FBlocks.size());
    FStarts.push_back(FCount);
    FCount += static_cast<int>(block->Size());
    FBlocks.push_back(std::move(block));
  }
  blocks.clear();
}
