// Groups of records and their aggregates: SQL's GROUP BY, Miller's stats1
// and count-distinct -f, pandas' groupby. One row per distinct key (the
// values of the key columns, as Frequencies.h takes them: a String column's
// text as it stands, a typed column's value, null for a typed cell without
// one), in key order unless sorted otherwise.
//
//   TTableRecords records(table, {"Department", "Salary"});
//   const TGroups groups = GroupBy(records, {"Department"}, ParseAggregates("count,mean:Salary"));
//   for (std::size_t r = 0; r < groups.GetRowCount(); ++r)
//     std::cout << CellValueText(groups.GetKey(r, 0)) << ' ' <<
//     CellValueText(groups.GetAggregate(r, 1)) <<
//     '\n';
//
// Aggregates, by their text (ParseAggregate):
//   count        the group's records
//   count:F      its values of F (cells that are not null, as ColumnStats counts them)
//   sum:F        the sum of F's values (a number field): whole numbers exact in
//                64 bits (cvOverflow beyond), floats compensated (Neumaier)
//   mean:F       their mean (a number field)
//   stdev:F      their sample standard deviation (a number field; Welford's
//                method, merged by Chan's formula; none below two values)
//   min:F max:F  the least and greatest value of F by its type's order
//   distinct:F   the distinct values of F in the group
// An aggregate of no values (a group whose F is null throughout) has none
// (cvNull), but for count, count:F and distinct:F, which are 0.
//
// Memory: a hash table of the groups (their keys and aggregate states, 24
// bytes or less an aggregate), and for distinct:F one of the distinct pairs
// of group and value; of views of the source's texts when it keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/CellValue.h"
#include "analysis/RowSource.h"

enum TAggregateKind : std::uint8_t {
  akCount,
  akCountValues,  // count:F
  akSum,
  akMean,
  akStdDev,
  akMin,
  akMax,
  akDistinct,
};

struct TAggregate {
  TAggregateKind Kind = akCount;
  std::string Field;  // empty for akCount
};

// One aggregate from its text ("count", "sum:Qty": the kind's name in any
// case, ':', the field's name). Raises EAnalysisError for an unknown kind
// ("Unknown aggregate 'avg:Qty': the aggregates are count, count:F, sum:F,
// mean:F, stdev:F, min:F, max:F, distinct:F"), a kind without its field or
// count with one.
[[nodiscard]] TAggregate ParseAggregate(std::string_view text);
// Aggregates separated by commas ("count,sum:Qty,mean:Price").
[[nodiscard]] std::vector<TAggregate> ParseAggregates(std::string_view text);
// The aggregate's text, as ParseAggregate reads it ("sum:Qty").
[[nodiscard]] std::string AggregateName(const TAggregate& aggregate);

// A field of the groups' order: a key column or an aggregate (by index).
struct TGroupSort {
  bool Aggregate = false;
  std::size_t Index = 0;
  bool Descending = false;
};
struct TGroupOptions {
  // The order of the rows, most significant first: key columns by their
  // values as the key order has them, aggregates by value (numbers as
  // numbers, texts by their bytes, none first); rows equal in all of them
  // in key order. Empty: key order.
  std::vector<TGroupSort> Sort;
};
// An order from its text: names separated by commas, each a key column or
// an aggregate's text (ASCII case ignored), '-' before it for descending
// ("-count,City"); an empty text is key order. Raises EAnalysisError for a
// name that is neither ("Cannot sort by 'Qty': it is no group key or
// aggregate (City, count, sum:Qty)") and an empty name ("An empty sort field
// in 'count,,City'").
[[nodiscard]] std::vector<TGroupSort> ParseGroupSort(std::string_view text,
                                                     const std::vector<std::string>& keys,
                                                     const std::vector<TAggregate>& aggregates);

// The result: a value holding what it needs; its texts are views of the
// source's cells when the source keeps them.
class TGroups {
 public:
  // The key columns and the aggregates, as asked for.
  [[nodiscard]] const std::vector<TSourceColumn>& GetKeyColumns() const noexcept;
  [[nodiscard]] const std::vector<TAggregate>& GetAggregates() const noexcept;
  // The type of the field an aggregate reads (ftUnknown for count).
  [[nodiscard]] TFieldType GetAggregateType(std::size_t aggregate) const noexcept;
  // The records grouped.
  [[nodiscard]] std::int64_t GetRecords() const noexcept;
  [[nodiscard]] std::size_t GetRowCount() const noexcept;
  // REQUIRES: row < GetRowCount(), key and aggregate indices in range.
  [[nodiscard]] TCellValue GetKey(std::size_t row, std::size_t key) const noexcept;
  [[nodiscard]] TCellValue GetAggregate(std::size_t row, std::size_t aggregate) const noexcept;

  struct TImpl;
  explicit TGroups(std::shared_ptr<const TImpl> impl) : FImpl(std::move(impl)) {}

 private:
  std::shared_ptr<const TImpl> FImpl;
};

// The groups of `source` by the columns `keys` (names, ASCII case ignored;
// at least one), with `aggregates` of its columns, read on helper threads.
// Raises EAnalysisError for a name that is no column ("Field 'X' not
// found"), no key, and sum, mean or stdev of a column that is no number
// ("sum:Name needs a number field; 'Name' is a String field"); and what
// reading the source raises.
[[nodiscard]] TGroups GroupBy(const TRowSource& source, const std::vector<std::string>& keys,
                              const std::vector<TAggregate>& aggregates,
                              const TGroupOptions& options = {});

// The same in steps, as TStatsJob (ColumnStats.h); raises at construction
// what GroupBy raises for its arguments.
class TGroupJob {
 public:
  TGroupJob(std::vector<TSourceColumn> columns, const std::vector<std::string>& keys,
            std::vector<TAggregate> aggregates, TGroupOptions options, bool textsKept);
  ~TGroupJob();
  TGroupJob(TGroupJob&&) noexcept;
  [[nodiscard]] std::unique_ptr<TJobPart> NewPart() const;
  [[nodiscard]] TGroups Finish(TJobParts&& parts) const;

  struct TPlan;

 private:
  std::shared_ptr<const TPlan> FPlan;
};
