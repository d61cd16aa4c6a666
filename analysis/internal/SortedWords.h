// Internal to analysis/: do not include from other layers.
//
// The distinct values of a typed column in their order, with their counts,
// the form its order statistics need. A column of many distinct values (ids,
// measurements) is counted by sorting its values' words rather than in a
// hash table: sorting touches memory in order, a large table at random.
// Both run on helper threads; the results depend only on the values.
#pragma once

#include <cstdint>
#include <vector>

namespace lst_analysis_detail {

struct TWordCount {
  std::uint64_t Word;
  std::int64_t Count;
};

// Sorts the words: least significant byte first, a pass per byte in which
// the words differ, each pass on helper threads (a part of the words each,
// placed where the counts of all parts say; stable).
void SortWords(std::vector<std::uint64_t>& words);

// The distinct words of sorted `words`, each with its count.
[[nodiscard]] std::vector<TWordCount> CountSortedWords(const std::vector<std::uint64_t>& words);

// The runs (each in word order, each word once) as one run in word order,
// the counts of a word in several runs added.
[[nodiscard]] std::vector<TWordCount> MergeRuns(const std::vector<std::vector<TWordCount>>& runs);

}  // namespace lst_analysis_detail
