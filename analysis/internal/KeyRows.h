// Internal to analysis/: do not include from other layers.
//
// Keys of several cells, for the frequencies and the groups: made from a
// row's key columns, kept (their texts copied into an arena when the rows
// do not keep theirs), found again in merged tables, and ordered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/internal/KeyTable.h"
#include "analysis/internal/Keys.h"
#include "analysis/internal/Parts.h"

namespace lst_analysis_detail {

// The key cells of `cells` at the columns `at` (kinds[i] the kind of
// column at[i]) into key[0 .. at.size()).
inline void MakeKey(const std::vector<TKeyKind>& kinds, const std::vector<std::size_t>& at,
                    const std::string_view* cells, TKeyCell* key) noexcept {
  for (std::size_t i = 0; i < at.size(); ++i) key[i] = KeyCellOf(kinds[i], cells[at[i]]);
}

// Copies the texts of the key of `entry` into `arena`.
inline void KeepKeyTexts(TKeyTable& table, std::size_t entry, TTextArena& arena) {
  TKeyCell* key = table.Key(entry);
  for (std::size_t i = 0; i < table.Kinds().size(); ++i)
    if (table.Kinds()[i] == kkText) key[i].Text = arena.Keep(TextOf(key[i])).data();
}

// An entry of merged tables (MergeTables' result).
struct TEntryRef {
  std::uint32_t Table;
  std::uint32_t Entry;
};
[[nodiscard]] inline std::vector<TEntryRef> AllEntries(const std::vector<TKeyTable>& tables) {
  std::vector<TEntryRef> refs;
  std::size_t n = 0;
  for (const TKeyTable& t : tables) n += t.Size();
  refs.reserve(n);
  for (std::size_t t = 0; t < tables.size(); ++t)
    for (std::size_t e = 0; e < tables[t].Size(); ++e)
      refs.push_back({static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(e)});
  return refs;
}

// The entry of `key` in merged tables, or none (Table = UINT32_MAX).
[[nodiscard]] inline TEntryRef FindEntry(const std::vector<TKeyTable>& tables,
                                         const TKeyCell* key) noexcept {
  const std::uint64_t hash = tables.front().Hash(key);
  const std::size_t t = MergedTableOf(tables.size(), hash);
  const std::size_t e = tables[t].Find(key, hash);
  if (e == TKeyTable::kNone) return {UINT32_MAX, 0};
  return {static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(e)};
}

// The order of two keys of one table's kinds, column by column.
[[nodiscard]] inline int CompareKeys(const std::vector<TKeyKind>& kinds, const TKeyCell* a,
                                     const TKeyCell* b) noexcept {
  for (std::size_t i = 0; i < kinds.size(); ++i)
    if (const int c = CompareCells(kinds[i], a[i], b[i]); c != 0) return c;
  return 0;
}

}  // namespace lst_analysis_detail
