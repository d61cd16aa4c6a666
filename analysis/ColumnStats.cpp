// The statistics of columns: each part counts the distinct values of each
// column (TKeyCounter); Finish merges the parts column by column and works
// every figure out of the distinct values and their counts, so that the
// parts and their number leave no trace in the result.
#include "analysis/ColumnStats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <queue>
#include <utility>

#include "analysis/internal/ExactSum.h"
#include "analysis/internal/KeyCounter.h"
#include "analysis/internal/KeyTable.h"
#include "analysis/internal/Keys.h"
#include "analysis/internal/Parts.h"
#include "analysis/internal/SortedWords.h"
#include "analysis/internal/Tuning.h"
#include "host/rtl/Parallelism.h"

using namespace lst_analysis_detail;

namespace {

// Values (records times columns) from which the columns are finished on
// helper threads.
constexpr std::size_t kValuesPerFinishPart = std::size_t{1} << 16;
// A typed column whose counter has this many distinct values, and as many
// as three quarters of its values (a column of ids, of measurements), keeps
// its values' words from then on, 8 bytes a value, to be sorted at the end
// (SortedWords.h): a counter's tables of so many keys cost five times that,
// and the order statistics need the values sorted anyway. A column of a few
// hundred thousand values looks all distinct in its first ten thousand
// rows too, so the counter grows this large before it says.
constexpr std::size_t kWordsFrom = std::size_t{1} << 16;

// One column of one part: its values counted (KeyCounter.h), and its
// nulls; a typed column's values once many are distinct as words.
struct TColumnPart {
  TColumnPart(TKeyKind kind, TTextArena* arena) : Kind(kind), Counter({kind}, arena) {}

  TKeyKind Kind;
  TKeyCounter Counter;
  std::int64_t Nulls = 0;
  std::int64_t Values = 0;  // the cells with a value
  bool InWords = false;     // the values from now on go into Words
  std::vector<std::uint64_t> Words;
};

class TStatsPart final : public TJobPart {
 public:
  TStatsPart(const std::vector<TSourceColumn>& columns, bool textsKept) {
    if (!textsKept) Arena = std::make_unique<TTextArena>();
    for (const TSourceColumn& column : columns)
      Columns.emplace_back(KeyKindOf(column.Type), Arena.get());
  }

  void Add(const TRowBatch& rows) override {
    const std::size_t width = std::min(rows.Width, Columns.size());
    for (std::size_t r = 0; r < rows.Rows; ++r) {
      ++Records;
      const std::string_view* cells = rows.Cells + r * rows.Width;
      for (std::size_t c = 0; c < width; ++c) AddCell(Columns[c], cells[c]);
    }
    // The rows' texts go with the batch: count what the counters buffered.
    if (Arena != nullptr)
      for (TColumnPart& column : Columns) column.Counter.Flush();
  }

  std::int64_t Records = 0;
  std::vector<TColumnPart> Columns;
  std::unique_ptr<TTextArena> Arena;  // copies of the texts, when the rows do not keep theirs

 private:
  static void AddCell(TColumnPart& column, std::string_view text) {
    TKeyCell cell;
    if (column.Kind == kkText) {
      if (IsNullText(text)) {
        ++column.Nulls;
        return;
      }
      cell = {text.data(), text.size()};
      column.Counter.Add(&cell, HashCell(kkText, cell));
      return;
    }
    if (!ReadKeyWord(column.Kind, text, cell.Word)) {
      ++column.Nulls;
      return;
    }
    ++column.Values;
    if (column.InWords) {
      column.Words.push_back(cell.Word);
      return;
    }
    const std::size_t before = column.Counter.Distinct();
    column.Counter.Add(&cell, HashCell(column.Kind, cell));
    const std::size_t distinct = column.Counter.Distinct();
    if (distinct != before && distinct >= WordsFrom() && (distinct & (distinct - 1)) == 0 &&
        static_cast<std::int64_t>(distinct) * 4 >= column.Values * 3)
      column.InWords = true;
  }
  // kWordsFrom, or less where tests lower the counters' spread.
  static std::size_t WordsFrom() noexcept { return std::min(kWordsFrom, Tuning().SpreadFrom * 4); }
};

// A typed column's values in their order: its distinct values with their
// counts, or the word of every value (each value as often as it occurs).
class TOrderedValues {
 public:
  explicit TOrderedValues(std::vector<TWordCount> distinct) : FDistinct(std::move(distinct)) {
    FEnds.reserve(FDistinct.size());
    std::int64_t end = 0;
    for (const TWordCount& v : FDistinct) FEnds.push_back(end += v.Count);
  }
  explicit TOrderedValues(std::vector<std::uint64_t> words) : FWords(std::move(words)) {}

  // The values (with repeats).
  [[nodiscard]] std::int64_t Count() const noexcept {
    return FEnds.empty() ? static_cast<std::int64_t>(FWords.size()) : FEnds.back();
  }
  // The value at `rank` (from 0). REQUIRES: rank < Count().
  [[nodiscard]] std::uint64_t At(std::int64_t rank) const noexcept {
    if (FEnds.empty()) return FWords[static_cast<std::size_t>(rank)];
    const auto at = std::upper_bound(FEnds.begin(), FEnds.end(), rank) - FEnds.begin();
    return FDistinct[static_cast<std::size_t>(at)].Word;
  }
  // Calls each(word, count) for the distinct values in order.
  template <class Each>
  void ForEach(const Each& each) const {
    for (const TWordCount& v : FDistinct) each(v.Word, v.Count);
    for (std::size_t i = 0; i < FWords.size();) {
      std::size_t j = i + 1;
      while (j < FWords.size() && FWords[j] == FWords[i]) ++j;
      each(FWords[i], static_cast<std::int64_t>(j - i));
      i = j;
    }
  }

 private:
  std::vector<TWordCount> FDistinct;
  std::vector<std::int64_t> FEnds;  // the rank after each distinct value's last
  std::vector<std::uint64_t> FWords;
};

// A value between two neighbours of the sorted values: (a * (w - d) + b * d) / w,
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

// Sum, mean, standard deviation, median and quartiles of a number column
// from its distinct values in order.
void NumberStats(TKeyKind kind, const TOrderedValues& values, TColumnStats& stats) {
  const std::int64_t n = values.Count();
  TInt128 whole = 0;
  TExactSum exact;
  values.ForEach([&](std::uint64_t word, std::int64_t count) {
    if (kind == kkInteger)
      whole += static_cast<TInt128>(WordInteger(word)) * count;
    else
      exact.Add(WordFloat(word), static_cast<std::uint64_t>(count));
  });
  if (n == 0) return;
  if (kind == kkInteger) {
    exact.AddInteger(whole);
    const bool fits = whole >= std::numeric_limits<std::int64_t>::min() &&
                      whole <= std::numeric_limits<std::int64_t>::max();
    stats.Sum = fits ? TCellValue::OfInteger(static_cast<std::int64_t>(whole))
                     : TCellValue{cvOverflow, 0, 0, {}};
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
    values.ForEach([&](std::uint64_t word, std::int64_t count) {
      const double x = kind == kkInteger ? static_cast<double>(WordInteger(word)) : WordFloat(word);
      const double d = x - mean;
      squares.Add(d * d, static_cast<std::uint64_t>(count));
    });
    stats.StdDev =
        TCellValue::OfFloat(std::sqrt(squares.Quotient(static_cast<std::uint32_t>(n - 1))));
  }
  const auto at = [&](std::int64_t rank) { return values.At(rank); };
  if (n == 1) {
    stats.Q1 = stats.Median = stats.Q3 = ValueOfCell(kind, TKeyCell{nullptr, at(0)});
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

// The most frequent values, most frequent first, equal counts in value
// order: a bounded heap over every distinct value.
class TTopValues {
 public:
  TTopValues(TKeyKind kind, int wanted)
      : FKind(kind),
        FWanted(wanted > 0 ? static_cast<std::size_t>(wanted) : 0),
        FTop(TBefore{kind}) {}

  void Offer(const TKeyCell& cell, std::int64_t count) {
    if (FWanted == 0) return;
    const TRanked ranked{cell, count};
    if (FTop.size() < FWanted) {
      FTop.push(ranked);
    } else if (TBefore{FKind}(ranked, FTop.top())) {
      FTop.pop();
      FTop.push(ranked);
    }
  }
  [[nodiscard]] std::vector<TValueCount> Take() {
    std::vector<TValueCount> top(FTop.size());
    for (std::size_t i = FTop.size(); i-- > 0; FTop.pop())
      top[i] = {ValueOfCell(FKind, FTop.top().Cell), FTop.top().Count};
    return top;
  }

 private:
  struct TRanked {
    TKeyCell Cell;
    std::int64_t Count;
  };
  struct TBefore {
    TKeyKind Kind;
    bool operator()(const TRanked& a, const TRanked& b) const noexcept {
      if (a.Count != b.Count) return a.Count > b.Count;
      return CompareCells(Kind, a.Cell, b.Cell) < 0;
    }
  };
  TKeyKind FKind;
  std::size_t FWanted;
  // The top values so far, the last of them on top.
  std::priority_queue<TRanked, std::vector<TRanked>, TBefore> FTop;
};

// A text column from the merged tables of its values.
void FinishText(const std::vector<TKeyTable>& tables, int topValues, TColumnStats& stats) {
  TTopValues top(kkText, topValues);
  const TKeyCell* least = nullptr;
  const TKeyCell* most = nullptr;
  for (const TKeyTable& table : tables) {
    stats.Distinct += static_cast<std::int64_t>(table.Size());
    for (std::size_t e = 0; e < table.Size(); ++e) {
      const TKeyCell& cell = *table.Key(e);
      if (least == nullptr || CompareCells(kkText, cell, *least) < 0) least = &cell;
      if (most == nullptr || CompareCells(kkText, cell, *most) > 0) most = &cell;
      const auto length = static_cast<std::int64_t>(cell.Word);
      if (!stats.MinLength || length < *stats.MinLength) stats.MinLength = length;
      if (!stats.MaxLength || length > *stats.MaxLength) stats.MaxLength = length;
      top.Offer(cell, static_cast<std::int64_t>(table.Payload(e)[0]));
    }
  }
  if (least != nullptr) stats.Min = ValueOfCell(kkText, *least);
  if (most != nullptr) stats.Max = ValueOfCell(kkText, *most);
  stats.Top = top.Take();
}

// A typed column from its distinct values in order.
void FinishTyped(TKeyKind kind, const TOrderedValues& values, int topValues, TColumnStats& stats) {
  if (values.Count() > 0) {
    stats.Min = ValueOfCell(kind, TKeyCell{nullptr, values.At(0)});
    stats.Max = ValueOfCell(kind, TKeyCell{nullptr, values.At(values.Count() - 1)});
  }
  TTopValues top(kind, topValues);
  values.ForEach([&](std::uint64_t word, std::int64_t count) {
    ++stats.Distinct;
    top.Offer(TKeyCell{nullptr, word}, count);
  });
  stats.Top = top.Take();
  if (IsNumberKind(kind)) NumberStats(kind, values, stats);
}

// The distinct values of a typed column's counters in order: each merged
// table's sorted on a helper thread, then merged.
std::vector<TWordCount> SortedDistinct(const std::vector<TKeyTable>& tables) {
  std::vector<std::vector<TWordCount>> runs(tables.size());
  const unsigned threads = PartsFor(tables.size(), 1, static_cast<unsigned>(tables.size()));
  RunParts(threads, [&](std::size_t p) {
    for (std::size_t t = p; t < tables.size(); t += threads) {
      const TKeyTable& table = tables[t];
      std::vector<TWordCount>& run = runs[t];
      run.reserve(table.Size());
      for (std::size_t e = 0; e < table.Size(); ++e)
        run.push_back({table.Key(e)->Word, static_cast<std::int64_t>(table.Payload(e)[0])});
      std::sort(run.begin(), run.end(),
                [](const TWordCount& x, const TWordCount& y) { return x.Word < y.Word; });
    }
  });
  return MergeRuns(runs);
}

// A typed column's values in order, from its parts: the merged counters'
// distinct values when no part went over to words; else every value's word
// (the counted ones repeated as often as they were counted), sorted.
TOrderedValues OrderedValues(std::vector<TColumnPart*>& parts) {
  bool words = false;
  for (const TColumnPart* part : parts) words = words || part->InWords;
  if (!words) {
    std::vector<TKeyCounter*> counters;
    for (TColumnPart* part : parts) counters.push_back(&part->Counter);
    return TOrderedValues(SortedDistinct(TKeyCounter::Merge(counters)));
  }
  std::vector<std::size_t> at(parts.size() + 1, 0);
  for (std::size_t p = 0; p < parts.size(); ++p)
    at[p + 1] = at[p] + static_cast<std::size_t>(parts[p]->Values);
  std::vector<std::uint64_t> all(at.back());
  const unsigned threads = PartsFor(parts.size(), 1, static_cast<unsigned>(parts.size()));
  RunParts(threads, [&](std::size_t t) {
    for (std::size_t p = t; p < parts.size(); p += threads) {
      TColumnPart& part = *parts[p];
      auto out = all.begin() + static_cast<std::ptrdiff_t>(at[p]);
      out = std::copy(part.Words.begin(), part.Words.end(), out);
      part.Words = {};
      part.Counter.ForEachKey([&](const TKeyCell& cell, std::uint64_t count) {
        out = std::fill_n(out, count, cell.Word);
      });
    }
  });
  SortWords(all);
  return TOrderedValues(std::move(all));
}

}  // namespace

TStatsJob::TStatsJob(std::vector<TSourceColumn> columns, TStatsOptions options, bool textsKept)
    : FColumns(std::move(columns)), FOptions(options), FTextsKept(textsKept) {}

std::unique_ptr<TJobPart> TStatsJob::NewPart() const {
  return std::make_unique<TStatsPart>(FColumns, FTextsKept);
}

TStatsResult TStatsJob::Finish(TJobParts&& parts) const {
  std::vector<TStatsPart*> own;
  for (const auto& part : parts) own.push_back(&dynamic_cast<TStatsPart&>(*part));
  TStatsResult result;
  auto kept = std::make_shared<TKeptTexts>();
  for (TStatsPart* part : own) {
    result.Records += part->Records;
    if (part->Arena != nullptr) kept->push_back(std::move(part->Arena));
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
          : PartsFor(static_cast<std::size_t>(result.Records) * FColumns.size(),
                     kValuesPerFinishPart,
                     static_cast<unsigned>(std::min<std::size_t>(FColumns.size(), 64)));
  RunParts(threads, [&](std::size_t) {
    for (std::size_t c; (c = next.fetch_add(1)) < FColumns.size();) {
      TColumnStats& stats = result.Columns[c];
      stats.Name = FColumns[c].Name;
      stats.Type = FColumns[c].Type;
      stats.Count = result.Records;
      if (own.empty()) continue;
      std::vector<TColumnPart*> columns;
      std::vector<TKeyCounter*> counters;
      for (TStatsPart* part : own) {
        stats.Nulls += part->Columns[c].Nulls;
        columns.push_back(&part->Columns[c]);
        counters.push_back(&part->Columns[c].Counter);
      }
      const TKeyKind kind = KeyKindOf(FColumns[c].Type);
      if (kind == kkText)
        FinishText(TKeyCounter::Merge(counters), FOptions.TopValues, stats);
      else
        FinishTyped(kind, OrderedValues(columns), FOptions.TopValues, stats);
    }
  });
  return result;
}

TStatsResult ColumnStats(const TRowSource& source, const TStatsOptions& options) {
  const TStatsJob job(source.GetColumns(), options, source.KeepsTexts());
  return RunJob(source, job);
}
