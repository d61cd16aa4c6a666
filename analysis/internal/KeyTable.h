// Internal to analysis/: do not include from other layers.
//
// TKeyTable: a hash table from keys of a fixed number of cells (Keys.h) to a
// payload of a fixed number of 64-bit words, zero when an entry is made. The
// cells of a text column are views, so the table holds no copy of a text:
// the texts must outlive it (the table's cells, or an arena of the caller's).
// Entries stay in the order they were made, at their index, until the table
// goes; the slots hold the low half of each hash beside the entry's index, so
// growing never hashes a key again.
//
// MergeTables folds the tables of the parts of a job into one result (the
// entries of one key combined, part after part, by the caller's function):
// one after the other for small tables, and for large ones split by the top
// bits of the hashes into shards that are merged on helper threads. The
// result's entries, and so whatever is worked out from them, depend on the
// parts' order and contents only, never on the threads.
//
// Threads: a table by one thread at a time; MergeTables from the thread
// that owns the tables.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "analysis/internal/Keys.h"

namespace lst_analysis_detail {

class TKeyTable {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  TKeyTable(std::vector<TKeyKind> kinds, std::size_t payloadWords);

  // The hash of a key of this table's cells.
  [[nodiscard]] std::uint64_t Hash(const TKeyCell* key) const noexcept {
    std::uint64_t hash = 0;
    for (std::size_t c = 0; c < FKinds.size(); ++c) hash = HashCell(FKinds[c], key[c], hash);
    return hash;
  }
  // The index of the entry of `key` (whose hash is `hash`), made with a zero
  // payload when there is none; `added` says which.
  std::size_t FindOrAdd(const TKeyCell* key, std::uint64_t hash, bool& added);
  // The index of the entry of `key`, or kNone.
  [[nodiscard]] std::size_t Find(const TKeyCell* key, std::uint64_t hash) const noexcept;

  [[nodiscard]] std::size_t Size() const noexcept { return FCount; }
  [[nodiscard]] const std::vector<TKeyKind>& Kinds() const noexcept { return FKinds; }
  [[nodiscard]] std::size_t PayloadWords() const noexcept { return FPayloadWords; }
  [[nodiscard]] const TKeyCell* Key(std::size_t entry) const noexcept {
    return FKeys.data() + entry * FKinds.size();
  }
  // For a caller that keeps a copy of a key's text: the new place must
  // hold the same bytes.
  [[nodiscard]] TKeyCell* Key(std::size_t entry) noexcept {
    return FKeys.data() + entry * FKinds.size();
  }
  [[nodiscard]] std::uint64_t* Payload(std::size_t entry) noexcept {
    return FPayload.data() + entry * FPayloadWords;
  }
  [[nodiscard]] const std::uint64_t* Payload(std::size_t entry) const noexcept {
    return FPayload.data() + entry * FPayloadWords;
  }

 private:
  [[nodiscard]] bool SameKey(const TKeyCell* a, const TKeyCell* b) const noexcept;
  void Grow(std::size_t slots);

  std::vector<TKeyKind> FKinds;  // one per key cell
  std::size_t FPayloadWords;
  std::size_t FCount = 0;
  std::vector<TKeyCell> FKeys;          // FKinds.size() per entry
  std::vector<std::uint64_t> FPayload;  // FPayloadWords per entry
  // 0: free; else the hash's low 32 bits above the entry's index + 1.
  std::vector<std::uint64_t> FSlots;
  std::size_t FMask = 0;  // FSlots.size() - 1 (a power of two)
};

// Which of MergeTables' tables holds the key whose hash is `hash`: the
// shards are ranges of the hashes' top bits, their number a power of two.
[[nodiscard]] inline std::size_t MergedTableOf(std::size_t tables, std::uint64_t hash) noexcept {
  return tables <= 1 ? 0 : static_cast<std::size_t>(hash >> (64 - std::countr_zero(tables)));
}

// Adds the payload of an entry of a later part into that of the same key.
using TCombine = std::function<void(std::uint64_t* into, const std::uint64_t* from)>;

// The parts' tables folded into the first, one after the other: each key
// once, its payload the first part's combined with each later one's.
// REQUIRES: at least one table, all of the same kinds and payload.
[[nodiscard]] TKeyTable FoldTables(std::vector<TKeyTable>&& parts, const TCombine& combine);

// The parts' tables as one: each key once, its payload the first part's
// combined with each later one's, in part order. One table, or for large
// inputs several, each holding the keys of a range of hashes. The parts'
// tables are left empty or unchanged (do not use them again). REQUIRES: at
// least one table, all of the same kinds and payload.
[[nodiscard]] std::vector<TKeyTable> MergeTables(std::vector<TKeyTable>&& parts,
                                                 const TCombine& combine);

}  // namespace lst_analysis_detail
