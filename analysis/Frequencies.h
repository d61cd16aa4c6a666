// How often each value (or combination of values) occurs among the records
// of a table or of any TRowSource: VisiData's frequency sheet, Miller's
// count-distinct, pandas' value_counts.
//
//   TTableRecords records(table, {"City"});
//   const TFrequencies freq = CountFrequencies(records);
//   for (std::size_t r = 0; r < freq.GetRowCount(); ++r)
//     std::cout << CellValueText(freq.GetValue(r, 0)) << ' ' << freq.GetCount(r) << '\n';
//
// Every column of the source is part of the key. A String column's value is
// its text as it stands (the empty text, NA and the like are values of their
// own); a typed column's is its value (1.50 and 1.5 are one; an empty cell or
// one not of the type's form is the null value). The rows are the distinct
// keys, the most frequent first, equal counts in the order of the keys
// (column by column: texts by their bytes, typed values by value, null
// first).
//
// Memory: a hash table of the distinct keys (about 24 bytes and 16 a column
// each), of views of the source's texts when it keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/CellValue.h"
#include "analysis/RowSource.h"

struct TFrequencyOptions {
  // The most rows the result keeps (the most frequent); negative: all.
  std::int64_t Limit = -1;
};

// The result: a value holding what it needs (it may be copied and kept); its
// texts are views of the source's cells when the source keeps them.
class TFrequencies {
 public:
  [[nodiscard]] const std::vector<TSourceColumn>& GetColumns() const noexcept;
  // The records counted (the source's records in view).
  [[nodiscard]] std::int64_t GetRecords() const noexcept;
  // The distinct keys, also those beyond the limit.
  [[nodiscard]] std::int64_t GetDistinct() const noexcept;
  // The rows kept: the distinct keys, at most the limit.
  [[nodiscard]] std::size_t GetRowCount() const noexcept;
  // REQUIRES: row < GetRowCount(), column < GetColumns().size().
  [[nodiscard]] TCellValue GetValue(std::size_t row, std::size_t column) const noexcept;
  [[nodiscard]] std::int64_t GetCount(std::size_t row) const noexcept;
  // The row's count over the records counted (0 for none).
  [[nodiscard]] double GetShare(std::size_t row) const noexcept;

  struct TImpl;
  explicit TFrequencies(std::shared_ptr<const TImpl> impl) : FImpl(std::move(impl)) {}

 private:
  std::shared_ptr<const TImpl> FImpl;
};

// The frequencies of the keys of `source`, read on helper threads. Raises
// what reading the source raises.
[[nodiscard]] TFrequencies CountFrequencies(const TRowSource& source,
                                            const TFrequencyOptions& options = {});

// The same in steps, as TStatsJob (ColumnStats.h).
class TFrequencyJob {
 public:
  TFrequencyJob(std::vector<TSourceColumn> columns, TFrequencyOptions options, bool textsKept);
  [[nodiscard]] std::unique_ptr<TJobPart> NewPart() const;
  [[nodiscard]] TFrequencies Finish(TJobParts&& parts) const;

 private:
  std::vector<TSourceColumn> FColumns;
  TFrequencyOptions FOptions;
  bool FTextsKept;
};
