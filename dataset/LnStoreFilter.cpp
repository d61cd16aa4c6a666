// TLineStore: filtering. The Filter text is compiled by the filter compiler
// (filter/FkDBComm.h); its tree is evaluated here against every grid row and
// the rows that pass become the rows in view (FView), through which the
// cursor, the record count, bookmarks and edits then run. The compiled blob
// is not used: the evaluation is the table's own. It compares texts, and the
// values of typed fields (FieldTypes) as values; with ApplyFilterOptions the
// filter options take part, and with ExtendedFilters the text is read in
// the extended language (LIKE, IN, stars anywhere).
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
#include "dataset/internal/RowsInView.h"
#include "filter/FkDBComm.h"
#include "grid/StrGrid.h"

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

void TLineStore::SetFiltered(bool value) {
  if (!GetActive()) {
    TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  if (value != GetFiltered()) {
    // The list is built (or dropped) while the flag still has its old value,
    // so a list built is kept aside; the flag is recorded only when that
    // succeeded, and the list then comes into view.
    if (value) {
      ActivateFilters();
      TDataSet::SetFiltered(true);
      FView->PutFilterInForce();
    } else {
      DeactivateFilters();
      TDataSet::SetFiltered(false);
    }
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

void TLineStore::SetExtendedFilters(bool value) {
  if (value == FExtendedFilters) return;
  if (GetActive() && GetFiltered()) {
    // The text is read again in the other language: a text it refuses
    // leaves filter and setting as they were.
    CheckBrowseMode();
    ParseFilter(GetFilterText(), GetFilterOptions(), value);
    FExtendedFilters = value;
    BuildFilterList(GetFilterOptions(), FApplyFilterOptions);
    First();
    return;
  }
  // A parser left by a failed switch-on was read in the old language.
  DeactivateFilters();
  FExtendedFilters = value;
}

void TLineStore::RebuildFilter(TFilterOptions options, bool apply) {
  // As a new Filter text: compiled and listed before the settings are
  // recorded, so that a failure leaves them as they were.
  CheckBrowseMode();
  if (options != GetFilterOptions() || FParser == nullptr) ParseFilter(GetFilterText(), options);
  BuildFilterList(options, apply);
}

void TLineStore::SetFilterText(const std::string& value) {
  if (GetActive() && GetFiltered()) {
    ParseFilter(value);
    BuildFilterList();
    First();
  } else {
    // Unfiltered, a parser is left only by a switch-on whose list failed to
    // build. It belongs to the old text: drop it, so that the next switch-on
    // parses this one instead of reusing it.
    DeactivateFilters();
  }
  TDataSet::SetFilterText(value);
}

void TLineStore::ParseFilter(const std::string& text, TFilterOptions options, bool extended) {
  // Parsed first: a text that does not compile leaves the filter in force.
  // The list of the old parser stays until the build that follows replaces
  // it (while in force, it is the rows in view).
  FParser =
      std::make_unique<TFakeExprParser>(this, text, options, extended ? flExtended : flClassic);
}

void TLineStore::ActivateFilters() {
  if (FParser == nullptr) ParseFilter(GetFilterText());
  BuildFilterList();
}

void TLineStore::DeactivateFilters() {
  if (!FView->HasFilterList()) return;
  FParser.reset();
  FView->DropFilter();
}

void TLineStore::BuildFilterList(TFilterOptions options, bool apply) {
  // An error part-way installs the rows that passed before the row that
  // raised it: in force, they are in view (sorted by the index) before the
  // error goes on, whatever the sort itself meets.
  std::vector<std::int32_t> rows;
  try {
    EvaluateFilter(options, apply, rows);
  } catch (...) {
    try {
      FView->SetFilterRows(std::move(rows), GetFiltered());
    } catch (...) {
    }
    throw;
  }
  FView->SetFilterRows(std::move(rows), GetFiltered());
}

void TLineStore::EvaluateFilter(TFilterOptions options, bool apply,
                                std::vector<std::int32_t>& rows) {
  const TFilterPlan plan(*this, FParser->GetNodes(), options, apply, FParser->GetLanguage(),
                         &FOpenPatterns);
  // Rows are evaluated in parts on helper threads, then listed in order.
  const int count = FGrid->GetRowCount();
  TFilterVisitor visitor(plan, FGrid->ScanParts(count));
  FGrid->ScanRows(count, visitor);
  std::size_t passed = 0;
  for (const TFilterVisitor::TPart& part : visitor.Parts()) passed += part.Passed.size();
  rows.reserve(passed);
  int first = 0;
  for (const TFilterVisitor::TPart& part : visitor.Parts()) {
    for (const int r : part.Passed) rows.push_back(first + r);
    if (part.Error) std::rethrow_exception(part.Error);
    first += part.Rows;
  }
}
