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
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/SortedView.h"
#include "dataset/internal/TypedValues.h"
#include "filter/FkDBComm.h"
#include "grid/StrGrid.h"
#include "host/db/Fields.h"
#include "host/rtl/SysStrings.h"

using lst_dataset_detail::ToItem;

namespace {

using lst_dataset_detail::CompareValues;
using lst_dataset_detail::ReadCompareValue;
using lst_dataset_detail::TCompareValue;

// Evaluates one filter tree against the rows of a grid.
//
// Texts compare byte by byte as unsigned values: the locale does not count,
// and a text that begins the other is the smaller. Case counts unless the
// settings say otherwise; a trailing '*' means nothing unless they let it
// (see TLineStore). A typed field (FieldTypes) compares by value: its cell
// read in the plain form of its type, a constant converted to that type as
// the compiled blob has it (FilterConst.h), and a null value (an empty cell,
// or one not of the form) passes no comparison. Every evaluation of a field
// node looks the field up by name again, so a field that is gone fails at
// the first row that reaches it (and a branch that AND or OR skips looks up
// nothing).
//
// Owns:    the scratch texts and the constants converted so far.
// Borrows: the dataset (names to fields) and the grid (the cells), for the
//          evaluator's life; neither may change meanwhile, nor may the tree.
class TRowEvaluator {
 public:
  // `options` count only when `apply` is set.
  TRowEvaluator(const TDataSet& dataSet, const TStrGrid& grid, TFilterOptions options,
                bool apply) noexcept
      : FDataSet(dataSet),
        FGrid(grid),
        FCaseInsensitive(apply && HasFilterOption(options, foCaseInsensitive)),
        FPartial(apply && !HasFilterOption(options, foNoPartialCompare)) {}

  // True when grid row `row` passes the tree under `node`. Raises the
  // dataset's EDatabaseError for a field name it does not know, the grid's
  // index error for a field whose position is not a grid column, and the
  // conversion errors of FilterConst.h. The depth of a tree is bounded by
  // the parser.
  [[nodiscard]] bool EvalNode(const TExprNode* node, int row) {
    // A null node is no tree the parser makes; it passes like a leaf.
    if (node == nullptr) return true;
    if (node->Kind == nkField) return FieldCondition(*node, row);
    if (node->Kind != nkOperator) return true;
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
  // An operand in a row: its text, and its field when it is one.
  struct TOperand {
    std::string_view Text;
    const TField* Field = nullptr;
    [[nodiscard]] bool IsTyped() const noexcept {
      return Field != nullptr && Field->GetDataType() != ftString;
    }
  };

  // A typed constant, converted once for the type it was compared with.
  struct TConverted {
    const TExprNode* Node;
    TFieldType Type;
    TCompareValue Value;
  };

  static bool Holds(CANOp op, int c) noexcept {
    switch (op) {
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

  // The compiler lets a field stand alone only when it is a Boolean field:
  // the condition that it is true. An untyped table has none.
  bool FieldCondition(const TExprNode& node, int row) {
    std::string scratch;
    const TOperand field = Operand(&node, row, scratch);
    if (field.Field == nullptr || field.Field->GetDataType() != ftBoolean) return true;
    TCompareValue v;
    return ReadCompareValue(ftBoolean, field.Text, v) && v.I != 0;
  }

  // The written order is kept: the Left operand is always the left one.
  bool Compare(const TExprNode& node, int row) {
    std::string leftScratch;  // no allocation unless a constant is not a string
    std::string rightScratch;
    const TOperand a = Operand(node.Left, row, leftScratch);
    const TOperand b = Operand(node.Right, row, rightScratch);
    if (!a.IsTyped() && !b.IsTyped()) return CompareTexts(node, a, b);
    // "= NULL" and "<> NULL" test for an empty text, whatever the type.
    if (IsNull(node.Left) || IsNull(node.Right)) return CompareTexts(node, a, b);
    if (a.IsTyped() && b.IsTyped()) {
      TCompareValue x, y;
      if (!ReadCompareValue(a.Field->GetDataType(), a.Text, x) ||
          !ReadCompareValue(b.Field->GetDataType(), b.Text, y)) {
        return false;
      }
      // Values of different kinds (a number and a date) compare as texts.
      if (x.Domain != y.Domain) return CompareTexts(node, a, b);
      return Holds(node.Op, CompareValues(x, y));
    }
    const bool leftTyped = a.IsTyped();
    const TOperand& typed = leftTyped ? a : b;
    const TExprNode* other = leftTyped ? node.Right : node.Left;
    const TFieldType type = typed.Field->GetDataType();
    TCompareValue cell;
    if (!ReadCompareValue(type, typed.Text, cell)) return false;
    // A string field on the other side: the texts, as the compiler has it.
    if ((leftTyped ? b : a).Field != nullptr) return CompareTexts(node, a, b);
    const TCompareValue* constant = Converted(other, type);
    if (constant == nullptr) return CompareTexts(node, a, b);
    const int c = CompareValues(cell, *constant);
    return Holds(node.Op, leftTyped ? c : -c);
  }

  // Text comparison, with the settings' case rule and partial compare.
  bool CompareTexts(const TExprNode& node, const TOperand& a, const TOperand& b) {
    std::string_view x = a.Text;
    std::string_view y = b.Text;
    if (FCaseInsensitive) {
      AnsiUpperCaseTo(x, FFoldLeft);
      AnsiUpperCaseTo(y, FFoldRight);
      x = FFoldLeft;
      y = FFoldRight;
    }
    if (FPartial && (node.Op == opEqual || node.Op == opNotEqual)) {
      // A string field and a text constant ending in a star (more than the
      // star): the field's text begins with what stands before it.
      const TExprNode* constant = nullptr;
      std::string_view cell;
      if (IsStringField(a) && b.Field == nullptr) {
        constant = node.Right;
        cell = x;
      } else if (IsStringField(b) && a.Field == nullptr) {
        constant = node.Left;
        cell = y;
      }
      if (constant != nullptr && constant->Kind == nkConst) {
        const std::string_view text = constant == node.Right ? y : x;
        if (constant->Value.GetStringPtr() != nullptr && text.size() > 1 && text.back() == '*') {
          const std::string_view prefix = text.substr(0, text.size() - 1);
          const bool begins = cell.substr(0, prefix.size()) == prefix;
          return node.Op == opEqual ? begins : !begins;
        }
      }
    }
    // char_traits<char> compares as unsigned char, as the run time's
    // CompareStr does.
    return Holds(node.Op, x.compare(y));
  }

  static bool IsStringField(const TOperand& o) noexcept {
    return o.Field != nullptr && o.Field->GetDataType() == ftString;
  }
  static bool IsNull(const TExprNode* node) noexcept {
    return node != nullptr && node->Kind == nkConst && VarIsNull(node->Value);
  }

  // The operand `node` as a value of `type`, converted once; null for a type
  // without a typed comparison.
  const TCompareValue* Converted(const TExprNode* node, TFieldType type) {
    for (const TConverted& c : FConverted)
      if (c.Node == node && c.Type == type) return &c.Value;
    // What stands in a constant's place (a comparison, when the parser let
    // one through) has the value of an empty variant, as the compiler takes it.
    static const Variant kNone;
    const Variant& v = node != nullptr ? node->Value : kNone;
    TCompareValue value;
    if (!lst_dataset_detail::ReadConstValue(type, v, value)) return nullptr;
    FConverted.push_back(TConverted{node, type, value});
    return &FConverted.back().Value;
  }

  // The operand in row `row`. The text points into the grid, into the
  // node's value or into `scratch`, and is valid while all three are.
  TOperand Operand(const TExprNode* node, int row, std::string& scratch) const {
    if (node == nullptr) return {};
    switch (node->Kind) {
      case nkField: {
        const std::string* name = node->Value.GetStringPtr();
        if (name == nullptr) {
          scratch = VarToStr(node->Value);
          name = &scratch;
        }
        const TField* field = FDataSet.FieldByName(*name);
        return TOperand{FGrid.GetCellView(field->GetIndex(), row), field};
      }
      case nkConst: {
        // Quoted texts and number literals are strings as the parser kept
        // them; the true and false words are the integers 1 and 0; NULL is
        // Null, whose text is empty: "A = NULL" keeps the rows where A is
        // empty, as an empty field reads as having no value.
        if (const std::string* text = node->Value.GetStringPtr()) return TOperand{*text};
        scratch = VarToStr(node->Value);
        return TOperand{scratch};
      }
      default:
        // A comparison used as an operand of a comparison contributes nothing.
        return {};
    }
  }

  const TDataSet& FDataSet;
  const TStrGrid& FGrid;
  const bool FCaseInsensitive;         // texts compare in AnsiUpperCase
  const bool FPartial;                 // a text constant's trailing '*' asks for a prefix
  std::vector<TConverted> FConverted;  // typed constants met so far (a handful)
  std::string FFoldLeft, FFoldRight;   // the texts in upper case, reused row after row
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
  // the rows that passed so far.
  FFilterRows = std::make_unique<TList>();
  TRowEvaluator evaluator(*this, *FGrid, options, apply);
  const int rows = FGrid->GetRowCount();
  for (int r = 0; r < rows; ++r) {
    if (evaluator.EvalNode(FParser->GetNodes(), r)) FFilterRows->Add(ToItem(r));
  }
}
