// The statistics of each column of a table (or of any TRowSource): what
// is in it, the way Miller's summary and DuckDB's SUMMARIZE show it.
//
//   TTableRecords records(table, {});            // every field of an open table
//   const TStatsResult stats = ColumnStats(records);
//   for (const TColumnStats& c : stats.Columns)
//     std::cout << c.Name << ' ' << c.Distinct << ' ' << CellValueText(c.Mean) << '\n';
//
// Per column, from its type (the field's declared or inferred type):
//   Count     the records
//   Nulls     cells without a value: empty; of a typed column, a text not of
//             the type's form (NA, 12abc); of a String column, spaces alone
//             or a mark of a missing value (NA, N/A, #N/A, NaN, null, None,
//             <NA>, any case)
//   Distinct  the distinct values, exactly (a typed column's by value: 1.50
//             and 1.5 are one)
//   Min, Max  by the type's order: numbers as numbers, dates as dates, texts
//             by their bytes (unsigned)
//   MinLength, MaxLength   of a String column's values, in bytes
//   Sum, Mean, StdDev, Q1, Median, Q3   of a number column (Integer,
//             Largeint, Float): the sum exact (whole numbers in 64 bits,
//             cvOverflow beyond; floats rounded once from the exact sum),
//             the mean the exact sum over the count rounded once, the sample
//             standard deviation (n - 1; none below two values); the median
//             as Python's statistics.median, the quartiles as
//             statistics.quantiles(method='inclusive') (linear interpolation
//             between the values around the position (n - 1) p, as numpy,
//             pandas and DuckDB's quantile_cont do); a quartile that falls
//             on a value is that value
//   Top       the most frequent values, most frequent first, equal counts in
//             value order
// Every figure is worked out from the column's distinct values and their
// counts, after the parts read on helper threads are merged: the same bits
// on one thread and on many.
//
// Memory: a hash table of the distinct values of each column (about 40
// bytes a value), of views into the table's own text when the source keeps
// it (TRowSource::KeepsTexts); the cells are never copied otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/CellValue.h"
#include "analysis/RowSource.h"

struct TValueCount {
  TCellValue Value;
  std::int64_t Count = 0;
};

struct TColumnStats {
  std::string Name;
  TFieldType Type = ftString;
  std::int64_t Count = 0;
  std::int64_t Nulls = 0;
  std::int64_t Distinct = 0;
  TCellValue Min, Max;
  std::optional<std::int64_t> MinLength, MaxLength;
  TCellValue Sum, Mean, StdDev, Q1, Median, Q3;
  std::vector<TValueCount> Top;
};

struct TStatsOptions {
  // How many of the most frequent values Top lists (0: none).
  int TopValues = 3;
};

// The statistics of every column. The text values (Min, Max, Top) are views
// of the source's cells when it keeps them (valid while it does not
// change), else of copies this result holds.
struct TStatsResult {
  std::int64_t Records = 0;
  std::vector<TColumnStats> Columns;
  std::shared_ptr<const void> KeptTexts;  // the copies, when there are any
};

// The statistics of every column of `source`, read on helper threads.
// Raises what reading the source raises.
[[nodiscard]] TStatsResult ColumnStats(const TRowSource& source, const TStatsOptions& options = {});

// The same in steps, for a feed of rows of its own (rows streamed from a
// file): a part per thread or run of rows, each given rows of `columns`
// (TRowBatch), then Finish merges them in their order. `textsKept`: the
// texts of the rows stay valid, where they are, until the result goes (see
// TRowSource::KeepsTexts); else each distinct text is copied.
class TStatsJob {
 public:
  TStatsJob(std::vector<TSourceColumn> columns, TStatsOptions options, bool textsKept);
  [[nodiscard]] std::unique_ptr<TJobPart> NewPart() const;
  // REQUIRES: parts made by this job's NewPart. Records is the rows the
  // parts were given.
  [[nodiscard]] TStatsResult Finish(TJobParts&& parts) const;

 private:
  std::vector<TSourceColumn> FColumns;
  TStatsOptions FOptions;
  bool FTextsKept;
};
