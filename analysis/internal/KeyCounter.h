// Internal to analysis/: do not include from other layers.
//
// TKeyCounter counts keys (Keys.h): how often each distinct key occurs. While
// it has few distinct keys it is one hash table (TKeyTable), which stays in
// the caches. From Tuning().SpreadFrom distinct keys on it spreads: the keys
// go by the top bits of their hashes into 64 buffers, and a full buffer is
// counted into the range's own table, so that a table is worked on in runs
// while it is in the caches instead of at random across one table of a
// million keys, which costs a cache miss a key. Memory grows with the
// distinct keys either way (plus 64 buffers of a few thousand keys).
//
// Merge folds the counters of a job's parts into tables, range by range on
// helper threads once any part spread; the result depends on the parts'
// keys and counts, never on the threads.
//
// Threads: a counter by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/internal/KeyTable.h"
#include "analysis/internal/Keys.h"
#include "analysis/internal/Parts.h"

namespace lst_analysis_detail {

class TKeyCounter {
 public:
  // `arena`: where the texts of new keys are copied (the rows do not keep
  // theirs), or null; borrowed for the counter's life.
  TKeyCounter(std::vector<TKeyKind> kinds, TTextArena* arena);

  // The hash of a key of this counter's kinds.
  [[nodiscard]] std::uint64_t Hash(const TKeyCell* key) const noexcept { return FTable.Hash(key); }
  // Counts the key (of hash `hash`) once.
  void Add(const TKeyCell* key, std::uint64_t hash) {
    if (FRanges.empty()) {
      CountInto(FTable, key, hash, 1);
      if (FTable.Size() >= FSpreadFrom) Spread();
    } else {
      TRange& range = FRanges[MergedTableOf(FRanges.size(), hash)];
      range.Keys.insert(range.Keys.end(), key, key + FKinds.size());
      range.Hashes.push_back(hash);
      if (range.Hashes.size() >= kBufferKeys) Fold(range);
    }
  }
  // Counts the buffered keys: before the texts of the rows go, when the
  // rows do not keep them.
  void Flush();
  // The distinct keys counted so far (not those in the buffers).
  [[nodiscard]] std::size_t Distinct() const noexcept { return FDistinct; }
  // Calls each(key, count) for every key counted, buffered ones first
  // counted. REQUIRES: the kinds of one cell.
  template <class Each>
  void ForEachKey(const Each& each) {
    Flush();
    const auto visit = [&](const TKeyTable& table) {
      for (std::size_t e = 0; e < table.Size(); ++e) each(*table.Key(e), table.Payload(e)[0]);
    };
    visit(FTable);
    for (const TRange& range : FRanges) visit(range.Table);
  }

  [[nodiscard]] const std::vector<TKeyKind>& Kinds() const noexcept { return FKinds; }

  // The parts' counters as tables (one, or one a range of hashes), each key
  // once with its counts added. The counters are left empty.
  [[nodiscard]] static std::vector<TKeyTable> Merge(std::vector<TKeyCounter*>& parts);

 private:
  static constexpr std::size_t kRanges = 64;
  static constexpr std::size_t kBufferKeys = 256;
  struct TRange {
    TKeyTable Table;
    std::vector<TKeyCell> Keys;  // buffered, Kinds().size() a key
    std::vector<std::uint64_t> Hashes;
  };

  void CountInto(TKeyTable& table, const TKeyCell* key, std::uint64_t hash, std::uint64_t count);
  void Spread();
  void Fold(TRange& range);

  std::vector<TKeyKind> FKinds;
  TTextArena* FArena;
  std::size_t FSpreadFrom;
  std::size_t FDistinct = 0;    // the keys counted
  TKeyTable FTable;             // while not spread
  std::vector<TRange> FRanges;  // once spread
};

}  // namespace lst_analysis_detail
