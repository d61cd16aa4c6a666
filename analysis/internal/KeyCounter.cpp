// TKeyCounter: one table, then 64 buffered ones.
#include "analysis/internal/KeyCounter.h"

#include "analysis/internal/KeyRows.h"
#include "analysis/internal/Tuning.h"
#include "host/rtl/Parallelism.h"

namespace lst_analysis_detail {

namespace {

// Keys a merge must have in all to be worth cutting among helper threads.
constexpr std::size_t kKeysPerMergePart = std::size_t{1} << 14;

}  // namespace

// FTable is built from FKinds because kinds has been moved from by then; its single payload word
// is the key's count.
TKeyCounter::TKeyCounter(std::vector<TKeyKind> kinds, TTextArena* arena)
    : FKinds(std::move(kinds)),
      FArena(arena),
      FSpreadFrom(Tuning().SpreadFrom),
      FTable(FKinds, 1) {}

// A new entry starts with a zero payload, so adding the count serves new and known keys alike.
// Only a new key has its texts copied to the arena; the copy holds the same bytes, so the stored
// hash stays valid.
void TKeyCounter::CountInto(TKeyTable& table, const TKeyCell* key, std::uint64_t hash,
                            std::uint64_t count) {
  bool added = false;
  const std::size_t entry = table.FindOrAdd(key, hash, added);
  table.Payload(entry)[0] += count;
  if (!added) return;
  ++FDistinct;
  if (FArena != nullptr) KeepKeyTexts(table, entry, *FArena);
}

void TKeyCounter::Spread() {
  FRanges.reserve(kRanges);
  for (std::size_t r = 0; r < kRanges; ++r) FRanges.push_back({TKeyTable(FKinds, 1), {}, {}});
  // The table's keys move as they are (their texts already kept, and
  // counted).
  TTextArena* const arena = FArena;
  // With no arena set, CountInto moves the keys without copying their texts a second time.
  FArena = nullptr;
  // CountInto counts every moved key as new again: with 1000 keys, FDistinct drops by 1000 here
  // and regains 1000 in the loop.
  FDistinct -= FTable.Size();
  for (std::size_t e = 0; e < FTable.Size(); ++e) {
    const TKeyCell* key = FTable.Key(e);
    const std::uint64_t hash = FTable.Hash(key);
    CountInto(FRanges[MergedTableOf(kRanges, hash)].Table, key, hash, FTable.Payload(e)[0]);
  }
  FArena = arena;
  // ForEachKey visits FTable as well as the ranges, so keys left here would be reported twice.
  FTable = TKeyTable(FKinds, 1);
}

// Key i starts at cell i * width, so Keys and Hashes must be filled and cleared together.
void TKeyCounter::Fold(TRange& range) {
  const std::size_t width = FKinds.size();
  for (std::size_t i = 0; i < range.Hashes.size(); ++i)
    CountInto(range.Table, range.Keys.data() + i * width, range.Hashes[i], 1);
  range.Keys.clear();
  range.Hashes.clear();
}

void TKeyCounter::Flush() {
  for (TRange& range : FRanges) Fold(range);
}

std::vector<TKeyTable> TKeyCounter::Merge(std::vector<TKeyCounter*>& parts) {
  const auto add = [](std::uint64_t* into, const std::uint64_t* from) { into[0] += from[0]; };
  bool spread = false;
  for (TKeyCounter* part : parts) {
    // Buffered keys are in no table yet and would be lost from the result.
    part->Flush();
    spread = spread || !part->FRanges.empty();
  }
  if (!spread) {
    std::vector<TKeyTable> tables;
    for (TKeyCounter* part : parts) tables.push_back(std::move(part->FTable));
    return MergeTables(std::move(tables), add);
  }
  std::size_t keys = 0;
  for (TKeyCounter* part : parts) {
    // Once one part has spread, the others must too, so that range r covers the same hashes in
    // every part.
    if (part->FRanges.empty()) part->Spread();
    for (const TRange& range : part->FRanges) keys += range.Table.Size();
  }
  std::vector<TKeyTable> tables(kRanges, TKeyTable(parts.front()->FKinds, 1));
  const unsigned threads = PartsFor(keys, kKeysPerMergePart, static_cast<unsigned>(kRanges));
  RunParts(threads, [&](std::size_t t) {
    // With 4 threads, t = 1 takes ranges 1, 5, 9 and so on; each range belongs to one t, so no two
    // write the same tables[r].
    for (std::size_t r = t; r < kRanges; r += threads) {
      std::vector<TKeyTable> range;
      for (TKeyCounter* part : parts) range.push_back(std::move(part->FRanges[r].Table));
      tables[r] = FoldTables(std::move(range), add);
    }
  });
  return tables;
}

}  // namespace lst_analysis_detail
