// Sorting and merging the words of typed columns.
#include "analysis/internal/SortedWords.h"

#include <algorithm>
#include <array>
#include <queue>

#include "host/rtl/Parallelism.h"

namespace lst_analysis_detail {

namespace {

// Words a thread of the merge must have to be worth it, and the most
// threads the merge is cut into.
constexpr std::size_t kWordsPerMergePart = std::size_t{1} << 16;
constexpr unsigned kMaxMergeParts = 16;

// Merges the slices [from[r], to[r]) of the runs into `out`.
void MergeSlices(const std::vector<std::vector<TWordCount>>& runs,
                 const std::vector<std::size_t>& from, const std::vector<std::size_t>& to,
                 std::vector<TWordCount>& out) {
  struct THead {
    std::uint64_t Word;
    std::size_t Run;
  };
  const auto later = [](const THead& a, const THead& b) {
    return a.Word != b.Word ? a.Word > b.Word : a.Run > b.Run;
  };
  std::priority_queue<THead, std::vector<THead>, decltype(later)> heads(later);
  std::vector<std::size_t> at = from;
  for (std::size_t r = 0; r < runs.size(); ++r)
    if (at[r] < to[r]) heads.push({runs[r][at[r]].Word, r});
  while (!heads.empty()) {
    const THead head = heads.top();
    heads.pop();
    const TWordCount& v = runs[head.Run][at[head.Run]];
    if (!out.empty() && out.back().Word == v.Word)
      out.back().Count += v.Count;
    else
      out.push_back(v);
    if (++at[head.Run] < to[head.Run]) heads.push({runs[head.Run][at[head.Run]].Word, head.Run});
  }
}

}  // namespace

void SortWords(std::vector<std::uint64_t>& words) {
  const std::size_t n = words.size();
  if (n < 1024) {
    std::sort(words.begin(), words.end());
    return;
  }
  const unsigned parts = PartsFor(n, kWordsPerMergePart, kMaxMergeParts);
  const auto first = [&](std::size_t p) { return n * p / parts; };
  // The bytes in which the words differ: those a pass must sort by.
  std::vector<std::uint64_t> ors(parts, 0), ands(parts, ~std::uint64_t{0});
  RunParts(parts, [&](std::size_t p) {
    for (std::size_t i = first(p); i < first(p + 1); ++i) {
      ors[p] |= words[i];
      ands[p] &= words[i];
    }
  });
  std::uint64_t differ = 0;
  std::uint64_t all = ~std::uint64_t{0};
  for (unsigned p = 0; p < parts; ++p) differ |= ors[p];
  for (unsigned p = 0; p < parts; ++p) all &= ands[p];
  differ &= ~all;
  std::vector<std::uint64_t> other(n);
  std::vector<std::array<std::size_t, 256>> at(parts);
  for (unsigned b = 0; b < 8; ++b) {
    const unsigned shift = 8 * b;
    if (((differ >> shift) & 0xff) == 0) continue;
    RunParts(parts, [&](std::size_t p) {
      at[p].fill(0);
      for (std::size_t i = first(p); i < first(p + 1); ++i) ++at[p][(words[i] >> shift) & 0xff];
    });
    // Where each part's words of each byte value go: after the smaller
    // values of all parts, and after this value's words of earlier parts.
    std::size_t start = 0;
    for (std::size_t v = 0; v < 256; ++v) {
      for (unsigned p = 0; p < parts; ++p) {
        const std::size_t count = at[p][v];
        at[p][v] = start;
        start += count;
      }
    }
    RunParts(parts, [&](std::size_t p) {
      for (std::size_t i = first(p); i < first(p + 1); ++i)
        other[at[p][(words[i] >> shift) & 0xff]++] = words[i];
    });
    words.swap(other);
  }
}

std::vector<TWordCount> CountSortedWords(const std::vector<std::uint64_t>& words) {
  std::vector<TWordCount> run;
  for (std::size_t i = 0; i < words.size();) {
    std::size_t j = i + 1;
    while (j < words.size() && words[j] == words[i]) ++j;
    run.push_back({words[i], static_cast<std::int64_t>(j - i)});
    i = j;
  }
  return run;
}

std::vector<TWordCount> MergeRuns(const std::vector<std::vector<TWordCount>>& runs) {
  std::size_t total = 0;
  std::size_t largest = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    total += runs[r].size();
    if (runs[r].size() > runs[largest].size()) largest = r;
  }
  if (runs.empty()) return {};
  if (runs.size() == 1) return runs.front();
  const unsigned parts = PartsFor(total, kWordsPerMergePart, kMaxMergeParts);
  // The ranges of words the parts merge: cut at evenly spaced words of the
  // largest run, so that a word falls into one range in every run.
  std::vector<std::vector<std::size_t>> bounds(parts + 1, std::vector<std::size_t>(runs.size()));
  for (std::size_t r = 0; r < runs.size(); ++r) bounds[parts][r] = runs[r].size();
  for (unsigned p = 1; p < parts; ++p) {
    const std::uint64_t cut = runs[largest][runs[largest].size() * p / parts].Word;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const auto at =
          std::lower_bound(runs[r].begin(), runs[r].end(), cut,
                           [](const TWordCount& v, std::uint64_t w) { return v.Word < w; });
      bounds[p][r] = static_cast<std::size_t>(at - runs[r].begin());
    }
  }
  std::vector<std::vector<TWordCount>> merged(parts);
  RunParts(parts, [&](std::size_t p) { MergeSlices(runs, bounds[p], bounds[p + 1], merged[p]); });
  std::vector<TWordCount> out;
  out.reserve(total);
  for (const auto& m : merged) out.insert(out.end(), m.begin(), m.end());
  return out;
}

}  // namespace lst_analysis_detail
