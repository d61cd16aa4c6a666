// The statistics of columns: each part counts the distinct values of each
// column in a hash table of its own; Finish merges the tables column by
// column and works every figure out of the merged distinct values and their
// counts, so that the parts and their number leave no trace in the result.
#include "analysis/ColumnStats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <queue>
#include <utility>

#include "analysis/internal/ExactSum.h"
#include "analysis/internal/KeyTable.h"
#include "analysis/internal/Keys.h"
#include "analysis/internal/Parts.h"
#include "host/rtl/Parallelism.h"

using namespace lst_analysis_detail;

namespace {

// Entries of the merged tables from which the columns are finished on
// helper threads.
constexpr std::size_t kEntriesPerFinishPart = std::size_t{1} << 14;

class TStatsPart final : public TJobPart {
 public:
  TStatsPart(const std::vector<TColumn>& columns, bool textsKept) {
    for (const TColumn& column : columns) {
      Kinds.push_back(KeyKindOf(column.Type));
      Tables.emplace_back(std::vector<TKeyKind>{Kinds.back()}, 1);
    }
    Nulls.assign(columns.size(), 0);
    if (!textsKept) Arena = std::make_unique<TTextArena>();
  }

  void Add(const TRowBatch& rows) override {
    const std::size_t width = std::min(rows.Width, Kinds.size());
    for (std::size_t r = 0; r < rows.Rows; ++r) {
      ++Records;
      const std::string_view* cells = rows.Cells + r * rows.Width;
      for (std::size_t c = 0; c < width; ++c) AddCell(c, cells[c]);
    }
  }

  std::int64_t Records = 0;
  std::vector<TKeyKind> Kinds;    // per column
  std::vector<TKeyTable> Tables;  // per column: the distinct values, the count of each
  std::vector<std::int64_t> Nulls;
  std::unique_ptr<TTextArena> Arena;  // copies of the texts, when the rows do not keep theirs

 private:
  void AddCell(std::size_t c, std::string_view text) {
    const TKeyKind kind = Kinds[c];
    TKeyCell cell;
    if (kind == kkText) {
      if (IsNullText(text)) {
        ++Nulls[c];
        return;
      }
      cell = {text.data(), text.size()};
    } else if (!ReadKeyWord(kind, text, cell.Word)) {
      ++Nulls[c];
      return;
    }
    TKeyTable& table = Tables[c];
    bool added = false;
    const std::size_t entry = table.FindOrAdd(&cell, HashCell(kind, cell), added);
    if (added && Arena != nullptr && kind == kkText)
      table.Key(entry)->Text = Arena->Keep(text).data();
    ++table.Payload(entry)[0];
  }
};

// A distinct value and its count, for the order of the numbers.
struct TWordCount {
  std::uint64_t Word;
  std::int64_t Count;
};

// The value at `rank` (from 0) of the sorted values, each repeated its count
// times; `ends[i]` is the rank after value i's last.
std::uint64_t WordAt(const std::vector<TWordCount>& values, const std::vector<std::int64_t>& ends,
                     std::int64_t rank) {
  const auto at = std::upper_bound(ends.begin(), ends.end(), rank) - ends.begin();
  return values[static_cast<std::size_t>(at)].Word;
}

// A value between two neighbours of the sorted values: a (a * (w - d) + b * d) / w,
// computed as Python's statistics module computes it (exactly for whole
// numbers, then rounded; in doubles for floats); a itself when it falls on
// it.
TCellValue Between(TKeyKind kind, std::uint64_t a, std::uint64_t b, std::int64_t d,
                   std::int64_t w) {
  if (d == 0 || a == b) return ValueOfCell(kind, TKeyCell{nullptr, a});
  if (kind == kkInteger) {
    const TInt128 sum =
        static_cast<TInt128>(WordInteger(a)) * (w - d) + static_cast<TInt128>(WordInteger(b)) * d;
    return TCellValue::OfFloat(static_cast<double>(sum) / static_cast<double>(w));
  }
  return TCellValue::OfFloat(
      (WordFloat(a) * static_cast<double>(w - d) + WordFloat(b) * static_cast<double>(d)) /
      static_cast<double>(w));
}

// Sum, mean, standard deviation, median and quartiles of a number column.
void NumberStats(TKeyKind kind, std::vector<TWordCount>& values, TColumnStats& stats) {
  std::int64_t n = 0;
  TInt128 whole = 0;
  TExactSum exact;
  for (const TWordCount& v : values) {
    n += v.Count;
    if (kind == kkInteger)
      whole += static_cast<TInt128>(WordInteger(v.Word)) * v.Count;
    else
      exact.Add(WordFloat(v.Word), static_cast<std::uint64_t>(v.Count));
  }
  if (n == 0) return;
  if (kind == kkInteger) {
    exact.AddInteger(whole);
    const bool fits = whole >= std::numeric_limits<std::int64_t>::min() &&
                      whole <= std::numeric_limits<std::int64_t>::max();
    stats.Sum = fits ? TCellValue::OfInteger(static_cast<std::int64_t>(whole))
                     : TCellValue{ckOverflow, 0, 0, {}};
  } else {
    stats.Sum = TCellValue::OfFloat(exact.ToDouble());
  }
  const double mean = exact.Quotient(static_cast<std::uint32_t>(n));
  stats.Mean = TCellValue::OfFloat(mean);
  if (n >= 2) {
    // The squared deviations from the mean, each rounded once, summed
    // exactly: the second pass over the values that keeps the variance
    // accurate where the sum of squares would cancel.
    TExactSum squares;
    for (const TWordCount& v : values) {
      const double x =
          kind == kkInteger ? static_cast<double>(WordInteger(v.Word)) : WordFloat(v.Word);
      const double d = x - mean;
      squares.Add(d * d, static_cast<std::uint64_t>(v.Count));
    }
    stats.StdDev =
        TCellValue::OfFloat(std::sqrt(squares.Quotient(static_cast<std::uint32_t>(n - 1))));
  }
  std::sort(values.begin(), values.end(),
            [](const TWordCount& a, const TWordCount& b) { return a.Word < b.Word; });
  std::vector<std::int64_t> ends(values.size());
  std::int64_t end = 0;
  for (std::size_t i = 0; i < values.size(); ++i) ends[i] = end += values[i].Count;
  const auto at = [&](std::int64_t rank) { return WordAt(values, ends, rank); };
  if (n == 1) {
    stats.Q1 = stats.Median = stats.Q3 = ValueOfCell(kind, TKeyCell{nullptr, values[0].Word});
    return;
  }
  // statistics.median: the middle value, or the mean of the two middle ones.
  stats.Median = n % 2 == 1 ? ValueOfCell(kind, TKeyCell{nullptr, at(n / 2)})
                            : Between(kind, at(n / 2 - 1), at(n / 2), 1, 2);
  // statistics.quantiles(n=4, method='inclusive'): for the i-th quartile,
  // j, delta = divmod(i * (n - 1), 4).
  for (std::int64_t i : {1, 3}) {
    const std::int64_t j = i * (n - 1) / 4;
    const std::int64_t delta = i * (n - 1) % 4;
    (i == 1 ? stats.Q1 : stats.Q3) = Between(kind, at(j), at(j + 1), delta, 4);
  }
}

// Everything about column `c` from the merged tables of its values.
void FinishColumn(TKeyKind kind, const std::vector<TKeyTable>& tables, int topValues,
                  TColumnStats& stats) {
  struct TRanked {
    TKeyCell Cell;
    std::int64_t Count;
  };
  // Whether `a` goes before `b` among the most frequent values.
  const auto before = [kind](const TRanked& a, const TRanked& b) {
    if (a.Count != b.Count) return a.Count > b.Count;
    return CompareCells(kind, a.Cell, b.Cell) < 0;
  };
  // The top values so far, the last of them on top.
  std::priority_queue<TRanked, std::vector<TRanked>, decltype(before)> top(before);
  const TKeyCell* least = nullptr;
  const TKeyCell* most = nullptr;
  std::vector<TWordCount> numbers;
  for (const TKeyTable& table : tables) {
    stats.Distinct += static_cast<std::int64_t>(table.Size());
    for (std::size_t e = 0; e < table.Size(); ++e) {
      const TKeyCell& cell = *table.Key(e);
      const auto count = static_cast<std::int64_t>(table.Payload(e)[0]);
      if (least == nullptr || CompareCells(kind, cell, *least) < 0) least = &cell;
      if (most == nullptr || CompareCells(kind, cell, *most) > 0) most = &cell;
      if (kind == kkText) {
        const auto length = static_cast<std::int64_t>(cell.Word);
        if (!stats.MinLength || length < *stats.MinLength) stats.MinLength = length;
        if (!stats.MaxLength || length > *stats.MaxLength) stats.MaxLength = length;
      }
      if (IsNumberKind(kind)) numbers.push_back({cell.Word, count});
      if (topValues <= 0) continue;
      const TRanked ranked{cell, count};
      if (top.size() < static_cast<std::size_t>(topValues)) {
        top.push(ranked);
      } else if (before(ranked, top.top())) {
        top.pop();
        top.push(ranked);
      }
    }
  }
  if (least != nullptr) stats.Min = ValueOfCell(kind, *least);
  if (most != nullptr) stats.Max = ValueOfCell(kind, *most);
  stats.Top.resize(top.size());
  for (std::size_t i = top.size(); i-- > 0; top.pop())
    stats.Top[i] = {ValueOfCell(kind, top.top().Cell), top.top().Count};
  if (IsNumberKind(kind)) NumberStats(kind, numbers, stats);
}

}  // namespace

TStatsJob::TStatsJob(std::vector<TColumn> columns, TStatsOptions options, bool textsKept)
    : FColumns(std::move(columns)), FOptions(options), FTextsKept(textsKept) {}

std::unique_ptr<TJobPart> TStatsJob::NewPart() const {
  return std::make_unique<TStatsPart>(FColumns, FTextsKept);
}

TStatsResult TStatsJob::Finish(TJobParts&& parts) const {
  std::vector<TStatsPart*> own;
  for (const auto& part : parts) own.push_back(&dynamic_cast<TStatsPart&>(*part));
  TStatsResult result;
  auto kept = std::make_shared<TKeptTexts>();
  std::size_t entries = 0;
  for (TStatsPart* part : own) {
    result.Records += part->Records;
    if (part->Arena != nullptr) kept->push_back(std::move(part->Arena));
    for (const TKeyTable& table : part->Tables) entries += table.Size();
  }
  if (!kept->empty()) result.KeptTexts = kept;
  result.Columns.resize(FColumns.size());
  // The columns one after the other on each thread, the next free one taken
  // as a thread is done: a column of a million values takes long, one of
  // ten no time.
  std::atomic<std::size_t> next{0};
  const unsigned threads =
      FColumns.empty()
          ? 1
          : PartsFor(entries, kEntriesPerFinishPart,
                     static_cast<unsigned>(std::min<std::size_t>(FColumns.size(), 64)));
  RunParts(threads, [&](std::size_t) {
    for (std::size_t c; (c = next.fetch_add(1)) < FColumns.size();) {
      TColumnStats& stats = result.Columns[c];
      stats.Name = FColumns[c].Name;
      stats.Type = FColumns[c].Type;
      stats.Count = result.Records;
      std::vector<TKeyTable> tables;
      for (TStatsPart* part : own) {
        stats.Nulls += part->Nulls[c];
        tables.push_back(std::move(part->Tables[c]));
      }
      if (tables.empty()) continue;
      const std::vector<TKeyTable> merged =
          MergeTables(std::move(tables),
                      [](std::uint64_t* into, const std::uint64_t* from) { into[0] += from[0]; });
      FinishColumn(KeyKindOf(FColumns[c].Type), merged, FOptions.TopValues, stats);
    }
  });
  return result;
}

TStatsResult ColumnStats(const TRecordSource& source, const TStatsOptions& options) {
  const TStatsJob job(source.GetColumns(), options, source.KeepsTexts());
  return RunJob(source, job);
}
