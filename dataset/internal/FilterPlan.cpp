// A filter tree prepared for one pass over a table's rows (see
// internal/FilterPlan.h).
#include "dataset/internal/FilterPlan.h"

#include <algorithm>

#include "host/db/DataSet.h"
#include "host/db/Fields.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/WordScan.h"

using lst_dataset_detail::CompareValues;
using lst_dataset_detail::ReadCompareValue;
using lst_dataset_detail::TCompareValue;

namespace {

bool Holds(CANOp op, int c) noexcept {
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

// a == b, inline for short texts: the call a comparison of bytes makes
// costs more than the rest of a row's evaluation.
bool EqualBytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n <= 8) return LoadShortWord(a.data(), n) == LoadShortWord(b.data(), n);
  if (n <= 16)
    return LoadWord(a.data()) == LoadWord(b.data()) &&
           LoadWord(a.data() + n - 8) == LoadWord(b.data() + n - 8);
  return a == b;
}

bool IsComparison(CANOp op) noexcept {
  switch (op) {
    case opEqual:
    case opNotEqual:
    case opGreater:
    case opLess:
    case opGreaterEqual:
    case opLessEqual:
      return true;
    default:
      return false;
  }
}

// The operand `node` as a value of `type`, for a typed comparison; false for
// a type without one. What stands in a constant's place (a comparison, when
// the parser let one through) has the value of an empty variant, as the
// compiler takes it.
bool ConvertConst(const TExprNode* node, TFieldType type, TCompareValue& value) {
  static const Variant kNone;
  return lst_dataset_detail::ReadConstValue(type, node != nullptr ? node->Value : kNone, value);
}

// The text a constant node stands for, as MakeOperand takes it.
std::string ConstText(const TExprNode& node) {
  if (const std::string* text = node.Value.GetStringPtr()) return *text;
  return VarToStr(node.Value);
}

}  // namespace

TFilterPlan::TFilterPlan(const TDataSet& dataSet, const TExprNode* root, TFilterOptions options,
                         bool apply, TFilterLanguage language,
                         const std::vector<std::optional<TDatePattern>>* patterns)
    : FPatterns(patterns),
      FCaseInsensitive(apply && HasFilterOption(options, foCaseInsensitive)),
      FPartial(apply && !HasFilterOption(options, foNoPartialCompare)),
      FStars(FPartial && language == flExtended) {
  Add(dataSet, root);
}

std::size_t TFilterPlan::Add(const TDataSet& dataSet, const TExprNode* node) {
  // The depth of a tree is bounded by the parser.
  const std::size_t at = FSteps.size();
  FSteps.emplace_back();
  if (node == nullptr) return at;  // no tree the parser makes: passes like a leaf
  if (node->Kind == nkField) {
    FSteps[at].Kind = skField;
    FSteps[at].A = MakeOperand(dataSet, node);
    return at;
  }
  if (node->Kind != nkOperator) return at;
  if (IsComparison(node->Op)) {
    TStep& step = FSteps[at];
    step.Kind = skCompare;
    step.Op = node->Op;
    step.A = MakeOperand(dataSet, node->Left);
    step.B = MakeOperand(dataSet, node->Right);
    PrepareCompare(step);
    return at;
  }
  if (node->Op == opLike || node->Op == opIn) {
    TStep& step = FSteps[at];
    step.A = MakeOperand(dataSet, node->Left);
    if (node->Op == opLike) {
      PrepareLike(step, node);
    } else {
      PrepareIn(step, node);
    }
    return at;
  }
  TStepKind kind = skTrue;
  switch (node->Op) {
    case opNot:
      kind = skNot;
      break;
    case opAnd:
      kind = skAnd;
      break;
    case opOr:
      kind = skOr;
      break;
    default:
      return at;
  }
  const std::size_t left = Add(dataSet, node->Left);
  const std::size_t right = kind == skNot ? 0 : Add(dataSet, node->Right);
  FSteps[at].Kind = kind;
  FSteps[at].Left = left;
  FSteps[at].Right = right;
  return at;
}

TFilterPlan::TOperand TFilterPlan::MakeOperand(const TDataSet& dataSet,
                                               const TExprNode* node) const {
  TOperand operand;
  operand.Node = node;
  if (node == nullptr) return operand;
  try {
    switch (node->Kind) {
      case nkField: {
        operand.Kind = TOperand::okField;
        const std::string* name = node->Value.GetStringPtr();
        const TField* field = dataSet.FieldByName(name != nullptr ? *name : VarToStr(node->Value));
        operand.Field = field;
        operand.Type = field->GetDataType();
        // The field's column is the field definition it is bound to; a
        // field bound to none (FieldNo 0) has no cell and reads as empty.
        const int no = FieldNoOf(*field);
        operand.Column = no >= 1 ? no - 1 : -1;
        const auto column = static_cast<std::size_t>(operand.Column);
        if (FPatterns != nullptr && operand.Column >= 0 && column < FPatterns->size() &&
            (*FPatterns)[column])
          operand.Pattern = &*(*FPatterns)[column];
        break;
      }
      case nkConst:
        // Quoted texts and number literals are strings as the parser kept
        // them; the true and false words are the integers 1 and 0; NULL is
        // Null, whose text is empty: "A = NULL" keeps the rows where A is
        // empty, as an empty field reads as having no value.
        operand.Kind = TOperand::okConst;
        operand.IsNull = VarIsNull(node->Value);
        if (const std::string* text = node->Value.GetStringPtr()) {
          operand.IsString = true;
          operand.Text = *text;
        } else {
          operand.Text = VarToStr(node->Value);
        }
        break;
      default:
        // A comparison used as an operand of a comparison contributes nothing.
        break;
    }
  } catch (...) {
    operand.Error = std::current_exception();
  }
  return operand;
}

void TFilterPlan::PrepareCompare(TStep& step) {
  const TOperand& a = step.A;
  const TOperand& b = step.B;
  if (FCaseInsensitive) {
    if (a.Kind == TOperand::okConst) AnsiUpperCaseTo(a.Text, step.FoldedA);
    if (b.Kind == TOperand::okConst) AnsiUpperCaseTo(b.Text, step.FoldedB);
  }
  // A typed field against anything but a field: the other side's value,
  // once. (It is needed only once a row's cell holds a value; a conversion
  // error waits for that row.)
  if (a.IsTyped() != b.IsTyped()) {
    const TOperand& typed = a.IsTyped() ? a : b;
    const TOperand& other = a.IsTyped() ? b : a;
    if (other.Kind != TOperand::okField) {
      try {
        step.HasConst = ConvertConst(other.Node, typed.Type, step.Const);
      } catch (...) {
        step.ConstError = std::current_exception();
      }
    }
  }
  // A string field and a text constant ending in a star (more than the
  // star): the field's text begins with what stands before it.
  if (FPartial && (step.Op == opEqual || step.Op == opNotEqual)) {
    const TOperand* constant = nullptr;
    const std::string* text = nullptr;
    if (a.IsStringField() && b.Kind != TOperand::okField) {
      constant = &b;
      text = FCaseInsensitive ? &step.FoldedB : &b.Text;
    } else if (b.IsStringField() && a.Kind != TOperand::okField) {
      constant = &a;
      text = FCaseInsensitive ? &step.FoldedA : &a.Text;
    }
    if (constant != nullptr && constant->Kind == TOperand::okConst && constant->IsString &&
        text->size() > 1) {
      if (FStars && text->find('*') != std::string::npos) {
        // A star anywhere is a run; stars only at the end ask for a prefix.
        TTextPattern pattern = TTextPattern::Stars(*text);
        if (pattern.GetShape() == TTextPattern::psPrefix) {
          step.Prefix = true;
          step.PrefixText = pattern.Literal();
        } else {
          step.Pattern = std::move(pattern);
        }
      } else if (text->back() == '*') {
        step.Prefix = true;
        step.PrefixText = text->substr(0, text->size() - 1);
      }
    }
  }
}

void TFilterPlan::PrepareLike(TStep& step, const TExprNode* node) {
  step.Kind = skLike;
  // The parser gives every LIKE a constant pattern; its escape character
  // is the operator's value.
  const std::string pattern = node->Right != nullptr ? ConstText(*node->Right) : std::string();
  const std::string* escape = node->Value.GetStringPtr();
  const int escapeChar = escape != nullptr && !escape->empty()
                             ? static_cast<unsigned char>((*escape)[0])
                             : TTextPattern::kNoEscape;
  if (FCaseInsensitive) {
    // Folded together, so that a letter as the escape character stays one.
    std::string folded = AnsiUpperCase(pattern);
    const int foldedEscape =
        escapeChar == TTextPattern::kNoEscape
            ? escapeChar
            : static_cast<unsigned char>(AnsiUpperCase(std::string(1, *escape->data()))[0]);
    step.Pattern = TTextPattern::Like(folded, foldedEscape);
  } else {
    step.Pattern = TTextPattern::Like(pattern, escapeChar);
  }
}

void TFilterPlan::PrepareIn(TStep& step, const TExprNode* node) {
  step.Kind = skIn;
  auto list = std::make_unique<TInList>();
  const bool typed = step.A.IsTyped();
  std::vector<std::string> texts;
  std::vector<std::int64_t> ints;
  try {
    for (const TExprNode* e = node->Right; e != nullptr; e = e->Right) {
      const TExprNode* constant = e->Left;
      if (constant == nullptr) continue;
      const bool isNull = VarIsNull(constant->Value);
      if (typed) {
        // As "field = c": NULL an empty cell, any other constant its value.
        if (isNull) {
          list->MatchesEmpty = true;
          continue;
        }
        TCompareValue value;
        // A field's values are all floats (a Float field) or all whole.
        if (!ConvertConst(constant, step.A.Type, value)) {
          texts.push_back(ConstText(*constant));  // a type without values: its text
        } else if (value.IsFloat) {
          list->Floats.push_back(value.F);
        } else {
          ints.push_back(value.I);
        }
        continue;
      }
      std::string text = ConstText(*constant);
      if (FCaseInsensitive) text = AnsiUpperCase(text);
      // IN is of the extended language, where a star anywhere is a run.
      if (FPartial && constant->Value.GetStringPtr() != nullptr && text.size() > 1 &&
          text.find('*') != std::string::npos) {
        list->Patterns.push_back(TTextPattern::Stars(text));
        continue;
      }
      texts.push_back(std::move(text));
    }
  } catch (...) {
    list->Error = std::current_exception();
  }
  std::sort(list->Floats.begin(), list->Floats.end());
  list->Ints = lst_dataset_detail::TIntSet(ints);
  list->Texts = lst_dataset_detail::TTextSet(texts);
  step.List = std::move(list);
}

bool TFilterPlan::TEvaluator::Eval(std::size_t at, const TRowCells& row) {
  const TStep& step = FPlan.FSteps[at];
  switch (step.Kind) {
    case skTrue:
      return true;
    case skField: {
      // The compiler lets a field stand alone only when it is a Boolean
      // field: the condition that it is true. An untyped table has none.
      if (step.A.Error) std::rethrow_exception(step.A.Error);
      if (step.A.Type != ftBoolean) return true;
      TCompareValue v;
      return ReadCompareValue(ftBoolean, step.A.In(row), v) && v.I != 0;
    }
    case skCompare:
      return Compare(at, row);
    case skNot:
      return !Eval(step.Left, row);
    case skAnd:
      return Eval(step.Left, row) && Eval(step.Right, row);
    case skOr:
      return Eval(step.Left, row) || Eval(step.Right, row);
    case skLike:
      return Like(at, row);
    case skIn:
      return In(at, row);
  }
  return true;
}

std::string_view TFilterPlan::TEvaluator::Folded(std::string_view text) {
  if (!FPlan.FCaseInsensitive) return text;
  AnsiUpperCaseTo(text, FFoldLeft);
  return FFoldLeft;
}

bool TFilterPlan::TEvaluator::Like(std::size_t at, const TRowCells& row) {
  const TStep& step = FPlan.FSteps[at];
  if (step.A.Error) std::rethrow_exception(step.A.Error);
  // The cell's text, whatever the field's type.
  return step.Pattern->Matches(Folded(step.A.In(row)));
}

bool TFilterPlan::TEvaluator::In(std::size_t at, const TRowCells& row) {
  const TStep& step = FPlan.FSteps[at];
  if (step.A.Error) std::rethrow_exception(step.A.Error);
  const TInList& list = *step.List;
  const std::string_view cell = step.A.In(row);
  if (step.A.IsTyped()) {
    if (list.MatchesEmpty && cell.empty()) return true;
    if (list.Texts.Contains(cell)) return true;
    TCompareValue value;
    if (!ReadCompareValue(step.A.Type, cell, value, step.A.Pattern)) return false;
    if (list.Error) std::rethrow_exception(list.Error);
    if (!value.IsFloat) return list.Ints.Contains(value.I);
    return std::binary_search(list.Floats.begin(), list.Floats.end(), value.F);
  }
  if (list.Error) std::rethrow_exception(list.Error);
  const std::string_view text = Folded(cell);
  if (list.Texts.Contains(text)) return true;
  return std::any_of(list.Patterns.begin(), list.Patterns.end(),
                     [text](const TTextPattern& p) { return p.Matches(text); });
}

bool TFilterPlan::TEvaluator::Compare(std::size_t at, const TRowCells& row) {
  const TStep& step = FPlan.FSteps[at];
  // The written order is kept: A is always the left operand.
  if (step.A.Error) std::rethrow_exception(step.A.Error);
  if (step.B.Error) std::rethrow_exception(step.B.Error);
  const std::string_view a = step.A.In(row);
  const std::string_view b = step.B.In(row);
  const bool leftTyped = step.A.IsTyped();
  const bool rightTyped = step.B.IsTyped();
  if (!leftTyped && !rightTyped) return CompareTexts(at, a, b);
  // "= NULL" and "<> NULL" test for an empty text, whatever the type.
  if (step.A.IsNull || step.B.IsNull) return CompareTexts(at, a, b);
  if (leftTyped && rightTyped) {
    TCompareValue x, y;
    if (!ReadCompareValue(step.A.Type, a, x, step.A.Pattern) ||
        !ReadCompareValue(step.B.Type, b, y, step.B.Pattern))
      return false;
    // Values of different kinds (a number and a date) compare as texts.
    if (x.Domain != y.Domain) return CompareTexts(at, a, b);
    return Holds(step.Op, CompareValues(x, y));
  }
  const TOperand& typed = leftTyped ? step.A : step.B;
  TCompareValue cell;
  if (!ReadCompareValue(typed.Type, leftTyped ? a : b, cell, typed.Pattern)) return false;
  // A string field on the other side: the texts, as the compiler has it.
  if ((leftTyped ? step.B : step.A).Kind == TOperand::okField) return CompareTexts(at, a, b);
  if (step.ConstError) std::rethrow_exception(step.ConstError);
  if (!step.HasConst) return CompareTexts(at, a, b);
  const int c = CompareValues(cell, step.Const);
  return Holds(step.Op, leftTyped ? c : -c);
}

bool TFilterPlan::TEvaluator::CompareTexts(std::size_t at, std::string_view x, std::string_view y) {
  const TStep& step = FPlan.FSteps[at];
  if (FPlan.FCaseInsensitive) {
    if (step.A.Kind == TOperand::okConst) {
      x = step.FoldedA;
    } else {
      AnsiUpperCaseTo(x, FFoldLeft);
      x = FFoldLeft;
    }
    if (step.B.Kind == TOperand::okConst) {
      y = step.FoldedB;
    } else {
      AnsiUpperCaseTo(y, FFoldRight);
      y = FFoldRight;
    }
  }
  if (step.Prefix) {
    const std::string_view cell = step.A.IsStringField() ? x : y;
    const bool begins = cell.substr(0, step.PrefixText.size()) == step.PrefixText;
    return step.Op == opEqual ? begins : !begins;
  }
  if (step.Pattern) {
    const bool matches = step.Pattern->Matches(step.A.IsStringField() ? x : y);
    return step.Op == opEqual ? matches : !matches;
  }
  // Equality first by length: most cells a filter meets differ from the
  // constant in length, and a call to compare the bytes costs more than the
  // rest of the row.
  if (step.Op == opEqual || step.Op == opNotEqual) return EqualBytes(x, y) == (step.Op == opEqual);
  // char_traits<char> compares as unsigned char, as the run time's
  // CompareStr does.
  return Holds(step.Op, x.compare(y));
}
