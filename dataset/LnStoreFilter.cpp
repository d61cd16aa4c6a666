// TLineStore: filtering. The Filter text is compiled by the filter compiler
// (filter/FkDBComm.h); its tree is evaluated here against every grid row and
// the rows that pass are listed in FFilterRows, through which the cursor,
// the record count, bookmarks and edits then run. The compiled blob is not
// used: the evaluation is the table's own. It compares texts, and the
// values of typed fields (FieldTypes) as values; with ApplyFilterOptions the
// filter options take part.
//
// The list is a snapshot. It is built when the table opens filtered, when
// Filtered is switched on and when the Filter text changes while it is on;
// an edit that makes a row fail the filter leaves the row in view.
#include <cstddef>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/LnStore.h"
#include "dataset/internal/FilterPlan.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/SortedView.h"
#include "filter/FkDBComm.h"
#include "grid/StrGrid.h"

using lst_dataset_detail::ToItem;

namespace {

// The rows of one part of a build that pass, found on a helper thread. The
// parts cover the rows in order, so that the part's rows are numbered from
// the rows the parts before it saw; a part stops at its first error.
//
// Owns:    each part's results and evaluator.
// Borrows: the plan, for the visitor's life.
class TFilterVisitor final : public TStrGrid::TRowVisitor {
 public:
  // A cache line each: a part's count changes at every row, on its own
  // thread.
  struct alignas(64) TPart {
    std::vector<int> Passed;  // rows of the part that pass, counted from its first
    int Rows = 0;             // rows the part saw
    std::exception_ptr Error;
  };

  TFilterVisitor(const TFilterPlan& plan, std::size_t parts) : FParts(parts) {
    FEvaluators.reserve(parts);
    for (std::size_t p = 0; p < parts; ++p) FEvaluators.emplace_back(plan);
  }

  void Visit(std::size_t p, std::span<const std::string_view> cells) noexcept override {
    TPart& part = FParts[p];
    if (part.Error) return;
    try {
      if (FEvaluators[p].Passes(TRowCells{cells.data(), cells.size()}))
        part.Passed.push_back(part.Rows);
      ++part.Rows;
    } catch (...) {
      part.Error = std::current_exception();
    }
  }

  [[nodiscard]] const std::vector<TPart>& Parts() const noexcept { return FParts; }

 private:
  std::vector<TPart> FParts;
  std::vector<TFilterPlan::TEvaluator> FEvaluators;
};

}  // namespace

bool TLineStore::FilterActive() const noexcept {
  return GetFiltered() && FFilterRows != nullptr;
}

void TLineStore::SetFiltered(bool value) {
  if (!GetActive()) {
    TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  if (value != GetFiltered()) {
    // The list is built (or dropped) while the flag still has its old value;
    // the flag is recorded only when that succeeded.
    if (value) {
      ActivateFilters();
    } else {
      DeactivateFilters();
    }
    TDataSet::SetFiltered(value);
    RebuildIndex();  // the rows in view changed
  }
  First();
}

void TLineStore::SetFilterOptions(TFilterOptions value) {
  // Without ApplyFilterOptions the options reach the next parser's blob
  // only; they never change which rows pass, so nothing is rebuilt.
  if (FApplyFilterOptions && value != GetFilterOptions()) {
    if (GetActive() && GetFiltered()) {
      RebuildFilter(value, true);
    } else {
      // A parser left by a failed switch-on was compiled with the old ones.
      DeactivateFilters();
    }
  }
  TDataSet::SetFilterOptions(value);
  if (FApplyFilterOptions && GetActive() && GetFiltered()) First();
}

void TLineStore::SetApplyFilterOptions(bool value) {
  if (value == FApplyFilterOptions) return;
  const bool rebuild = GetActive() && GetFiltered();
  if (rebuild) RebuildFilter(GetFilterOptions(), value);
  FApplyFilterOptions = value;
  if (rebuild) First();
}

void TLineStore::RebuildFilter(TFilterOptions options, bool apply) {
  // As a new Filter text: compiled and listed before the settings are
  // recorded, so that a failure leaves them as they were.
  CheckBrowseMode();
  if (options != GetFilterOptions() || FParser == nullptr) ParseFilter(GetFilterText(), options);
  BuildFilterListInView(options, apply);
}

void TLineStore::BuildFilterListInView(TFilterOptions options, bool apply) {
  try {
    BuildFilterList(options, apply);
  } catch (...) {
    // The list holds the rows that passed before the error: those are in
    // view now, so the sorted view takes them (as far as it can).
    try {
      RebuildIndex();
    } catch (...) {
    }
    throw;
  }
  RebuildIndex();
}

void TLineStore::SetFilterText(const std::string& value) {
  if (GetActive() && GetFiltered()) {
    ParseFilter(value);
    BuildFilterListInView(GetFilterOptions(), FApplyFilterOptions);
    First();
  } else {
    // Unfiltered, a parser is left only by a switch-on whose list failed to
    // build. It belongs to the old text: drop it, so that the next switch-on
    // parses this one instead of reusing it.
    DeactivateFilters();
  }
  TDataSet::SetFilterText(value);
}

void TLineStore::ParseFilter(const std::string& text, TFilterOptions options) {
  // Parsed first: a text that does not compile leaves the filter in force.
  auto parser = std::make_unique<TFakeExprParser>(this, text, options);
  DeactivateFilters();
  FParser = std::move(parser);
}

void TLineStore::ActivateFilters() {
  if (FParser == nullptr) ParseFilter(GetFilterText());
  BuildFilterList();
}

void TLineStore::DeactivateFilters() noexcept {
  if (FFilterRows == nullptr) return;
  FFilterRows.reset();
  FParser.reset();
}

void TLineStore::BuildFilterList(TFilterOptions options, bool apply) {
  // Installed before the first row is examined: an error part-way leaves
  // the rows that passed before the row that raised it.
  FFilterRows = std::make_unique<TList>();
  const TFilterPlan plan(*this, FParser->GetNodes(), options, apply);
  // Rows are evaluated in parts on helper threads, then listed in order.
  const int rows = FGrid->GetRowCount();
  TFilterVisitor visitor(plan, FGrid->ScanParts(rows));
  FGrid->ScanRows(rows, visitor);
  std::size_t passed = 0;
  for (const TFilterVisitor::TPart& part : visitor.Parts()) passed += part.Passed.size();
  FFilterRows->SetCapacity(static_cast<int>(passed));
  int first = 0;
  for (const TFilterVisitor::TPart& part : visitor.Parts()) {
    for (const int r : part.Passed) FFilterRows->Add(ToItem(first + r));
    if (part.Error) std::rethrow_exception(part.Error);
    first += part.Rows;
  }
}
