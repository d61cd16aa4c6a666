// Frequencies: each part counts its keys in a hash table of its own; Finish
// merges them and orders the distinct keys.
#include "analysis/Frequencies.h"

#include <algorithm>

#include "analysis/internal/KeyRows.h"
#include "analysis/internal/KeyTable.h"
#include "analysis/internal/Parts.h"

using namespace lst_analysis_detail;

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
      : Kinds(KindsOf(columns)), Table(Kinds, 1), FAt(columns.size()), FKey(columns.size()) {
    for (std::size_t i = 0; i < FAt.size(); ++i) FAt[i] = i;
    if (!textsKept) Arena = std::make_unique<TTextArena>();
  }

  void Add(const TRowBatch& rows) override {
    if (rows.Width < FAt.size()) return;  // not rows of these columns
    for (std::size_t r = 0; r < rows.Rows; ++r) {
      ++Records;
      MakeKey(Kinds, FAt, rows.Cells + r * rows.Width, FKey.data());
      bool added = false;
      const std::size_t entry = Table.FindOrAdd(FKey.data(), Table.Hash(FKey.data()), added);
      if (added && Arena != nullptr) KeepKeyTexts(Table, entry, *Arena);
      ++Table.Payload(entry)[0];
    }
  }

  std::vector<TKeyKind> Kinds;
  TKeyTable Table;
  std::int64_t Records = 0;
  std::unique_ptr<TTextArena> Arena;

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
  std::vector<TKeyTable> tables;
  for (const auto& part : parts) {
    auto& own = dynamic_cast<TFrequencyPart&>(*part);
    impl->Records += own.Records;
    tables.push_back(std::move(own.Table));
    if (own.Arena != nullptr) impl->Kept->push_back(std::move(own.Arena));
  }
  if (tables.empty()) tables.emplace_back(impl->Kinds, 1);
  impl->Tables = MergeTables(std::move(tables), [](std::uint64_t* into, const std::uint64_t* from) {
    into[0] += from[0];
  });
  impl->Rows = AllEntries(impl->Tables);
  const auto& t = impl->Tables;
  const auto& kinds = impl->Kinds;
  const auto before = [&](const TEntryRef& a, const TEntryRef& b) {
    const std::uint64_t ca = t[a.Table].Payload(a.Entry)[0];
    const std::uint64_t cb = t[b.Table].Payload(b.Entry)[0];
    if (ca != cb) return ca > cb;
    return CompareKeys(kinds, t[a.Table].Key(a.Entry), t[b.Table].Key(b.Entry)) < 0;
  };
  auto& rows = impl->Rows;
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
