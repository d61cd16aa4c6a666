// TLineStore: filtering. The Filter text is compiled by the filter compiler
// (filter/FkDBComm.h); its tree is evaluated here against every grid row and
// the rows that pass are listed in FFilterRows, through which the cursor,
// the record count, bookmarks and edits then run. The compiled blob is not
// used: the evaluation is the table's own and compares text only.
//
// The list is a snapshot. It is built when the table opens filtered, when
// Filtered is switched on and when the Filter text changes while it is on;
// an edit that makes a row fail the filter leaves the row in view.
#include <string>
#include <string_view>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "filter/FkDBComm.h"
#include "grid/StrGrid.h"

using lst_dataset_detail::ToItem;

namespace {

// Evaluates one filter tree against the rows of a grid.
//
// Texts compare byte by byte as unsigned values: case counts, the locale
// does not, and a text that begins the other is the smaller. The filter
// options and a trailing '*' mean nothing here; they reach only the blob.
// Every evaluation of a field node looks the field up by name again, so a
// field that is gone fails at the first row that reaches it (and a branch
// that AND or OR skips looks up nothing).
//
// Borrows: the dataset (names to fields) and the grid (the cells), for the
//          evaluator's life; neither may change meanwhile.
class TRowEvaluator {
 public:
  TRowEvaluator(const TDataSet& dataSet, const TStrGrid& grid) noexcept
      : FDataSet(dataSet), FGrid(grid) {}

  // True when grid row `row` passes the tree under `node`. Raises the
  // dataset's EDatabaseError for a field name it does not know, and the
  // grid's index error for a field whose position is not a grid column.
  // The depth of a tree is bounded by the parser.
  [[nodiscard]] bool EvalNode(const TExprNode* node, int row) const {
    // A null node is no tree the parser makes; it passes like a leaf.
    if (node == nullptr || node->Kind != nkOperator) return true;
    switch (node->Op) {
      case opEqual:
      case opNotEqual:
      case opGreater:
      case opLess:
      case opGreaterEqual:
      case opLessEqual:
        return Compare(*node, row);
      case opNot:
        return !EvalNode(node->Left, row);
      case opAnd:
        return EvalNode(node->Left, row) && EvalNode(node->Right, row);
      case opOr:
        return EvalNode(node->Left, row) || EvalNode(node->Right, row);
      default:
        return true;
    }
  }

 private:
  // The written order is kept: the Left text is always the left operand.
  [[nodiscard]] bool Compare(const TExprNode& node, int row) const {
    std::string leftScratch;  // no allocation unless a constant is not a string
    std::string rightScratch;
    const std::string_view a = NodeText(node.Left, row, leftScratch);
    const std::string_view b = NodeText(node.Right, row, rightScratch);
    // char_traits<char> compares as unsigned char, as the run time's
    // CompareStr does.
    const int c = a.compare(b);
    switch (node.Op) {
      case opEqual:
        return c == 0;
      case opNotEqual:
        return c != 0;
      case opGreater:
        return c > 0;
      case opLess:
        return c < 0;
      case opGreaterEqual:
        return c >= 0;
      default:  // opLessEqual
        return c <= 0;
    }
  }

  // The text of an operand in row `row`. The view points into the grid, into
  // the node's value or into `scratch`, and is valid while all three are.
  [[nodiscard]] std::string_view NodeText(const TExprNode* node, int row,
                                          std::string& scratch) const {
    if (node == nullptr) return {};
    switch (node->Kind) {
      case nkField: {
        const std::string* name = node->Value.GetStringPtr();
        if (name == nullptr) {
          scratch = VarToStr(node->Value);
          name = &scratch;
        }
        const TField* field = FDataSet.FieldByName(*name);
        return FGrid.GetCellView(field->GetIndex(), row);
      }
      case nkConst: {
        // Quoted texts and number literals are strings as the parser kept
        // them; the true and false words are the integers 1 and 0; NULL is
        // Null, whose text is empty: "A = NULL" keeps the rows where A is
        // empty, as an empty field reads as having no value.
        if (const std::string* text = node->Value.GetStringPtr()) return *text;
        scratch = VarToStr(node->Value);
        return scratch;
      }
      default:
        // A comparison used as an operand of a comparison contributes nothing.
        return {};
    }
  }

  const TDataSet& FDataSet;
  const TStrGrid& FGrid;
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
  }
  First();
}

void TLineStore::SetFilterOptions(TFilterOptions value) {
  // The options reach the next parser's blob only; they never change which
  // rows pass, so nothing is rebuilt.
  TDataSet::SetFilterOptions(value);
}

void TLineStore::SetFilterText(const std::string& value) {
  if (GetActive() && GetFiltered()) {
    ParseFilter(value);
    ActivateFilters();
    First();
  } else {
    // Unfiltered, a parser is left only by a switch-on whose list failed to
    // build. It belongs to the old text: drop it, so that the next switch-on
    // parses this one instead of reusing it.
    DeactivateFilters();
  }
  TDataSet::SetFilterText(value);
}

void TLineStore::ParseFilter(const std::string& text) {
  // Parsed first: a text that does not compile leaves the filter in force.
  auto parser = std::make_unique<TFakeExprParser>(this, text, GetFilterOptions());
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

void TLineStore::BuildFilterList() {
  // Installed before the first row is examined: an error part-way leaves
  // the rows that passed so far.
  FFilterRows = std::make_unique<TList>();
  const TRowEvaluator evaluator(*this, *FGrid);
  const int rows = FGrid->GetRowCount();
  for (int r = 0; r < rows; ++r) {
    if (evaluator.EvalNode(FParser->GetNodes(), r)) FFilterRows->Add(ToItem(r));
  }
}
