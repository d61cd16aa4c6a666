// TKeyTable: open addressing with linear probing, at most half full.
#include "analysis/internal/KeyTable.h"

#include <algorithm>

#include "host/rtl/Parallelism.h"

namespace lst_analysis_detail {

namespace {

constexpr std::uint64_t kLowHalf = 0xffffffffu;

// Entries in all parts from which the merge is worth cutting into shards,
// and the shards (a power of two) it then cuts the hashes into.
constexpr std::size_t kShardedMergeFrom = std::size_t{1} << 16;
constexpr unsigned kShardBits = 6;
// Entries a shard must have to be worth a helper thread of the merge.
constexpr std::size_t kEntriesPerMergePart = std::size_t{1} << 14;

}  // namespace

// The first slots must exist before any lookup, because probing reads FSlots without checking for
// an empty vector.
TKeyTable::TKeyTable(std::vector<TKeyKind> kinds, std::size_t payloadWords)
    : FKinds(std::move(kinds)), FPayloadWords(payloadWords) {
  Grow(16);
}

// Cells are compared by their column's kind, and the first difference ends the comparison.
bool TKeyTable::SameKey(const TKeyCell* a, const TKeyCell* b) const noexcept {
  for (std::size_t c = 0; c < FKinds.size(); ++c)
    if (!SameCell(FKinds[c], a[c], b[c])) return false;
  return true;
}

// Slots must be a power of two for the mask to work; it starts at 16 and doubles. Entries keep
// their indexes, as only the slots are rebuilt.
void TKeyTable::Grow(std::size_t slots) {
  std::vector<std::uint64_t> old = std::move(FSlots);
  FSlots.assign(slots, 0);
  FMask = slots - 1;
  for (const std::uint64_t slot : old) {
    if (slot == 0) continue;
    // The upper half of a slot is the hash's low half, which gives the new position: 59 lands at
    // 11 of 16 slots and at 27 of 32. Stored keys are already distinct, so no cells are compared.
    std::size_t at = static_cast<std::size_t>(slot >> 32) & FMask;
    while (FSlots[at] != 0) at = (at + 1) & FMask;
    FSlots[at] = slot;
  }
}

// Probes from the key's home slot until it meets the key or a free slot, which exists because the
// table is at most half full. Adding an entry may reallocate keys and payloads, so pointers from
// Key and Payload must be fetched again afterwards.
std::size_t TKeyTable::FindOrAdd(const TKeyCell* key, std::uint64_t hash, bool& added) {
  const std::uint64_t low = hash & kLowHalf;
  std::size_t at = static_cast<std::size_t>(low) & FMask;
  for (;;) {
    const std::uint64_t slot = FSlots[at];
    if (slot == 0) break;
    // Different keys can share the low half of a hash, so a match here still needs SameKey.
    if ((slot >> 32) == low) {
      const std::size_t entry = static_cast<std::size_t>(slot & kLowHalf) - 1;
      if (SameKey(Key(entry), key)) {
        added = false;
        return entry;
      }
    }
    at = (at + 1) & FMask;
  }
  const std::size_t entry = FCount++;
  // The index is stored plus 1 so that entry 0 with a zero hash half gives 1 and not the free mark
  // 0; the sum must fit in 32 bits.
  FSlots[at] = (low << 32) | (entry + 1);
  FKeys.insert(FKeys.end(), key, key + FKinds.size());
  FPayload.resize(FPayload.size() + FPayloadWords, 0);
  // Of 16 slots, the ninth key triggers growth, since 18 > 16.
  if (FCount * 2 > FSlots.size()) Grow(FSlots.size() * 2);
  added = true;
  return entry;
}

// Follows the same probe path as FindOrAdd, so a free slot proves the key absent.
std::size_t TKeyTable::Find(const TKeyCell* key, std::uint64_t hash) const noexcept {
  const std::uint64_t low = hash & kLowHalf;
  std::size_t at = static_cast<std::size_t>(low) & FMask;
  for (;;) {
    const std::uint64_t slot = FSlots[at];
    if (slot == 0) return kNone;
    if ((slot >> 32) == low) {
      const std::size_t entry = static_cast<std::size_t>(slot & kLowHalf) - 1;
      if (SameKey(Key(entry), key)) return entry;
    }
    at = (at + 1) & FMask;
  }
}

namespace {

// Folds the entries `entries` of `from` into `into`.
void FoldInto(TKeyTable& into, const TKeyTable& from, const std::vector<std::size_t>* entries,
              const std::vector<std::uint64_t>* hashes, const TCombine& combine) {
  const std::size_t words = into.PayloadWords();
  const std::size_t n = entries != nullptr ? entries->size() : from.Size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t e = entries != nullptr ? (*entries)[i] : i;
    const TKeyCell* key = from.Key(e);
    const std::uint64_t hash = hashes != nullptr ? (*hashes)[i] : from.Hash(key);
    bool added = false;
    const std::size_t at = into.FindOrAdd(key, hash, added);
    // A new key's payload is copied, not combined with the zeros, so combine need not treat zero
    // as neutral.
    if (added)
      std::copy_n(from.Payload(e), words, into.Payload(at));
    else
      combine(into.Payload(at), from.Payload(e));
  }
}

}  // namespace

// Starting from the first table keeps its entries at their indexes; keys new in later parts are
// appended.
TKeyTable FoldTables(std::vector<TKeyTable>&& parts, const TCombine& combine) {
  TKeyTable result = std::move(parts.front());
  for (std::size_t p = 1; p < parts.size(); ++p)
    FoldInto(result, parts[p], nullptr, nullptr, combine);
  return result;
}

std::vector<TKeyTable> MergeTables(std::vector<TKeyTable>&& parts, const TCombine& combine) {
  std::size_t total = 0;
  for (const TKeyTable& t : parts) total += t.Size();
  std::vector<TKeyTable> result;
  if (parts.size() == 1 || total < kShardedMergeFrom) {
    result.push_back(FoldTables(std::move(parts), combine));
    return result;
  }
  // Each part's entries by shard, with their hashes, worked out on the
  // part's own thread.
  constexpr std::size_t kShards = std::size_t{1} << kShardBits;
  struct TShardList {
    std::vector<std::size_t> Entries;
    std::vector<std::uint64_t> Hashes;
  };
  // Indexed by part, then shard; a thread fills only the lists of its own parts, so no locking is
  // needed.
  std::vector<std::vector<TShardList>> lists(parts.size(), std::vector<TShardList>(kShards));
  const unsigned sorting = PartsFor(parts.size(), 1, static_cast<unsigned>(parts.size()));
  RunParts(sorting, [&](std::size_t t) {
    for (std::size_t p = t; p < parts.size(); p += sorting) {
      const TKeyTable& table = parts[p];
      for (std::size_t e = 0; e < table.Size(); ++e) {
        const std::uint64_t hash = table.Hash(table.Key(e));
        // Shards use the top 6 bits of the hash and slots the low half, so the keys of one shard
        // still scatter over its slots.
        TShardList& list = lists[p][MergedTableOf(kShards, hash)];
        list.Entries.push_back(e);
        list.Hashes.push_back(hash);
      }
    }
  });
  // All 64 tables are made, even if some stay empty, because MergedTableOf derives a key's table
  // from their number.
  for (std::size_t s = 0; s < kShards; ++s)
    result.emplace_back(parts.front().Kinds(), parts.front().PayloadWords());
  const unsigned threads = PartsFor(total, kEntriesPerMergePart,
                                    static_cast<unsigned>(std::min<std::size_t>(kShards, 64)));
  // Each shard is written by one thread while the parts are only read. Combine may run on several
  // threads at once, so it must not change shared state.
  RunParts(threads, [&](std::size_t t) {
    for (std::size_t s = t; s < kShards; s += threads) {
      // Parts are folded in order within a shard, which keeps entry order and combined payloads
      // independent of the number of threads.
      for (std::size_t p = 0; p < parts.size(); ++p)
        FoldInto(result[s], parts[p], &lists[p][s].Entries, &lists[p][s].Hashes, combine);
    }
  });
  return result;
}

}  // namespace lst_analysis_detail
