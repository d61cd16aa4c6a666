// Frequencies: each part counts its keys (KeyCounter.h); Finish merges the
// parts' counts and orders the distinct keys.
#include "analysis/Frequencies.h"

#include <algorithm>

#include "analysis/internal/KeyCounter.h"
#include "analysis/internal/KeyRows.h"
#include "analysis/internal/KeyTable.h"
#include "analysis/internal/Parts.h"

using namespace lst_analysis_detail;

// Counts how often each combination of column values occurs and serves the ranked result.
// TFrequencyJob hands out parts that count rows separately; once they have had their rows, Finish
// merges their counters into tables, then sorts references to the entries and cuts them to the
// limit. The accessors of TFrequencies read through one shared TImpl, where a row is a reference
// into Tables and the keys may view texts that Kept holds alive.
struct TFrequencies::TImpl {
  std::vector<TSourceColumn> Columns;
  std::vector<TKeyKind> Kinds;
  std::int64_t Records = 0;
  std::vector<TKeyTable> Tables;  // merged: the keys, the count of each
  std::vector<TEntryRef> Rows;    // the rows kept, in order
  std::shared_ptr<TKeptTexts> Kept;
};

namespace {

std::vector<TKeyKind> KindsOf(const std::vector<TSourceColumn>& columns) {
  std::vector<TKeyKind> kinds;
  for (const TSourceColumn& column : columns) kinds.push_back(KeyKindOf(column.Type));
  return kinds;
}

class TFrequencyPart final : public TJobPart {
 public:
  TFrequencyPart(const std::vector<TSourceColumn>& columns, bool textsKept)
      : Arena(textsKept ? nullptr : std::make_unique<TTextArena>()),
        Kinds(KindsOf(columns)),
        Counter(Kinds, Arena.get()),
        FAt(columns.size()),
        FKey(columns.size()) {
    // The key takes the columns in source order: for three columns FAt is 0, 1, 2.
    for (std::size_t i = 0; i < FAt.size(); ++i) FAt[i] = i;
  }

  void Add(const TRowBatch& rows) override {
    if (rows.Width < FAt.size()) return;  // not rows of these columns
    for (std::size_t r = 0; r < rows.Rows; ++r) {
      ++Records;
      // The stride is rows.Width, not the key's width, so a wider batch still steps from row to
      // row correctly. FKey is overwritten for each row.
      MakeKey(Kinds, FAt, rows.Cells + r * rows.Width, FKey.data());
      Counter.Add(FKey.data(), Counter.Hash(FKey.data()));
    }
    // The rows' texts go with the batch: count what the counter buffered.
    if (Arena != nullptr) Counter.Flush();
  }

  // Arena and Kinds must stay declared before Counter: members are built in declaration order, and
  // Counter's constructor takes both.
  std::unique_ptr<TTextArena> Arena;  // copies of the texts, when the rows do not keep theirs
  std::vector<TKeyKind> Kinds;
  TKeyCounter Counter;
  std::int64_t Records = 0;

 private:
  std::vector<std::size_t> FAt;
  std::vector<TKeyCell> FKey;  // the row's key
};

}  // namespace

const std::vector<TSourceColumn>& TFrequencies::GetColumns() const noexcept {
  return FImpl->Columns;
}
std::int64_t TFrequencies::GetRecords() const noexcept {
  return FImpl->Records;
}
std::int64_t TFrequencies::GetDistinct() const noexcept {
  std::int64_t n = 0;
  for (const TKeyTable& t : FImpl->Tables) n += static_cast<std::int64_t>(t.Size());
  return n;
}
std::size_t TFrequencies::GetRowCount() const noexcept {
  return FImpl->Rows.size();
}
TCellValue TFrequencies::GetValue(std::size_t row, std::size_t column) const noexcept {
  const TEntryRef ref = FImpl->Rows[row];
  return ValueOfCell(FImpl->Kinds[column], FImpl->Tables[ref.Table].Key(ref.Entry)[column]);
}
std::int64_t TFrequencies::GetCount(std::size_t row) const noexcept {
  const TEntryRef ref = FImpl->Rows[row];
  return static_cast<std::int64_t>(FImpl->Tables[ref.Table].Payload(ref.Entry)[0]);
}
// The share is of all records counted, not of the rows kept: counts 6, 3 and 1 under a limit of 2
// give 0.6 and 0.3.
double TFrequencies::GetShare(std::size_t row) const noexcept {
  return FImpl->Records == 0
             ? 0.0
             : static_cast<double>(GetCount(row)) / static_cast<double>(FImpl->Records);
}

TFrequencyJob::TFrequencyJob(std::vector<TSourceColumn> columns, TFrequencyOptions options,
                             bool textsKept)
    : FColumns(std::move(columns)), FOptions(options), FTextsKept(textsKept) {}

std::unique_ptr<TJobPart> TFrequencyJob::NewPart() const {
  return std::make_unique<TFrequencyPart>(FColumns, FTextsKept);
}

TFrequencies TFrequencyJob::Finish(TJobParts&& parts) const {
  auto impl = std::make_shared<TFrequencies::TImpl>();
  impl->Columns = FColumns;
  impl->Kinds = KindsOf(FColumns);
  impl->Kept = std::make_shared<TKeptTexts>();
  std::vector<TKeyCounter*> counters;
  for (const auto& part : parts) {
    // A part of another job's type makes this reference cast throw std::bad_cast.
    auto& own = dynamic_cast<TFrequencyPart&>(*part);
    impl->Records += own.Records;
    counters.push_back(&own.Counter);
  }
  // Without parts there is no counter to merge, so one table with no keys added takes their place
  // and GetDistinct gives 0.
  if (counters.empty()) {
    impl->Tables.emplace_back(impl->Kinds, 1);
  } else {
    impl->Tables = TKeyCounter::Merge(counters);
  }
  // The kept texts go with the result, once the counters are done with them.
  for (const auto& part : parts) {
    auto& own = dynamic_cast<TFrequencyPart&>(*part);
    // Only the owning pointer moves; the arena object keeps its address, so the tables' views into
    // it stay valid after the parts go.
    if (own.Arena != nullptr) impl->Kept->push_back(std::move(own.Arena));
  }
  impl->Rows = AllEntries(impl->Tables);
  const auto& t = impl->Tables;
  const auto& kinds = impl->Kinds;
  // Neither sort below is stable, so ties are settled by comparing keys; the order then does not
  // hang on which table holds an entry.
  const auto before = [&](const TEntryRef& a, const TEntryRef& b) {
    const std::uint64_t ca = t[a.Table].Payload(a.Entry)[0];
    const std::uint64_t cb = t[b.Table].Payload(b.Entry)[0];
    if (ca != cb) return ca > cb;
    return CompareKeys(kinds, t[a.Table].Key(a.Entry), t[b.Table].Key(b.Entry)) < 0;
  };
  auto& rows = impl->Rows;
  // With 1000 keys and a limit of 10, only the first ten are put in order and the rest dropped. A
  // limit of 0 leaves no rows; a negative one, or one not below the row count, sorts everything.
  // Tables keeps all keys either way.
  if (FOptions.Limit >= 0 && static_cast<std::size_t>(FOptions.Limit) < rows.size()) {
    const auto end = rows.begin() + static_cast<std::ptrdiff_t>(FOptions.Limit);
    std::partial_sort(rows.begin(), end, rows.end(), before);
    rows.erase(end, rows.end());
  } else {
    std::sort(rows.begin(), rows.end(), before);
  }
  return TFrequencies(impl);
}

TFrequencies CountFrequencies(const TRowSource& source, const TFrequencyOptions& options) {
  const TFrequencyJob job(source.GetColumns(), options, source.KeepsTexts());
  return RunJob(source, job);
}
