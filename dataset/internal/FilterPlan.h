// Private to dataset/: do not include outside it.
//
// A filter tree prepared for one pass over a table's rows. Building the row
// list evaluates the same tree against every row, and nothing the tree
// refers to can change during the pass: so each field node is looked up
// once, mapped to its grid column through the field's binding (its field
// number, not its place in the field list, which differs when persistent
// fields are declared in another order), each constant's text and, for a
// typed comparison, its value are worked out once, and a row is then
// evaluated on views of its cells alone, building no string.
//
// The evaluation is the one TLineStore documents: texts byte by byte as
// unsigned values (a text that begins the other is the smaller), case
// counting unless the settings say otherwise, a trailing '*' of a text
// constant compared by = or <> with a string field as a prefix when they let
// it (in the extended language a '*' anywhere, as a run); a typed field by
// value, a null value passing no comparison; "= NULL" and "<> NULL" an
// empty text whatever the type. The extended language's LIKE matches the
// field's text (of any type) against its pattern, made once; IN asks a set
// made once of its constants (texts, or values of a typed field), so that
// its cost hardly grows with their number, and means what the comparisons
// "=" of its constants joined by OR mean, stars and NULL included.
//
// Errors keep their place: what a field lookup or a constant's conversion
// raises is kept and raised when a row first reaches that node, so that a
// branch AND or OR skips raises nothing, and the rows before the first one
// that reaches it still pass or fail as before.
//
//   const TFilterPlan plan(table, parser.GetNodes(), options, apply, parser.GetLanguage());
//   TFilterPlan::TEvaluator evaluator(plan);
//   if (evaluator.Passes({cells, stored})) ...;
//
// Owns:    the prepared steps (texts and values of the constants).
// Borrows: the fields of the dataset, for the plan's life; the dataset may
//          not change its fields meanwhile. The tree only while the plan is
//          made.
// Threads: a plan is read-only once made; one evaluator per thread.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <memory>
#include <optional>

#include "dataset/internal/TextSet.h"
#include "dataset/internal/TypedValues.h"
#include "filter/FilterLanguage.h"
#include "filter/TextPattern.h"
#include "host/db/DBEnums.h"
#include "host/db/Dbcommon.h"

class TDataSet;
class TField;

// The cells of one grid row: cells[0, stored) are its first cells, the rest
// of its columns are empty.
struct TRowCells {
  const std::string_view* Cells;
  std::size_t Stored;
};

class TFilterPlan {
 public:
  // Prepares the tree under `root` (null: every row passes), read in
  // `language`. `options` count only when `apply` is set. `patterns`: the
  // pattern of each grid column's Date or DateTime field that is written in
  // one (host/rtl/DatePattern.h; none: the plain forms), borrowed while the
  // plan lives. Raises nothing of the tree's: errors wait for the row that
  // reaches them (see above).
  TFilterPlan(const TDataSet& dataSet, const TExprNode* root, TFilterOptions options, bool apply,
              TFilterLanguage language = flClassic,
              const std::vector<std::optional<TDatePattern>>* patterns = nullptr);

  // The evaluation state of one thread: the upper-case scratch texts.
  class TEvaluator {
   public:
    explicit TEvaluator(const TFilterPlan& plan) noexcept : FPlan(plan) {}
    // True when the row passes. Raises what the field lookup or the
    // constant's conversion of a node it reaches raised when the plan was
    // made (the dataset's EDatabaseError for an unknown name, the errors of
    // FilterConst.h).
    [[nodiscard]] bool Passes(const TRowCells& row) { return Eval(0, row); }

   private:
    bool Eval(std::size_t step, const TRowCells& row);
    bool Compare(std::size_t step, const TRowCells& row);
    bool Like(std::size_t step, const TRowCells& row);
    bool In(std::size_t step, const TRowCells& row);
    // `text`, or its upper case (in FFoldLeft) when the case does not count.
    std::string_view Folded(std::string_view text);
    bool CompareTexts(std::size_t step, std::string_view a, std::string_view b);

    const TFilterPlan& FPlan;
    std::string FFoldLeft, FFoldRight;  // texts in upper case, reused row after row
  };

 private:
  friend class TEvaluator;

  // An operand of a comparison, or the field of a field node.
  struct TOperand {
    enum TKind : unsigned char {
      okNothing,  // an operator or a missing node: the empty text
      okField,
      okConst,
    };
    TKind Kind = okNothing;
    const TExprNode* Node = nullptr;
    const TField* Field = nullptr;          // okField
    TFieldType Type = ftUnknown;            // okField: the field's data type
    int Column = -1;                        // okField: its grid column; -1: none (reads empty)
    const TDatePattern* Pattern = nullptr;  // okField: the pattern its cells are written in
    std::string Text;                       // okConst: its text (VarToStr)
    bool IsNull = false;                    // okConst: NULL
    bool IsString = false;                  // okConst: a string variant (a quoted text or a number)
    std::exception_ptr Error;               // what making it raised; raised when it is reached

    [[nodiscard]] bool IsTyped() const noexcept { return Kind == okField && Type != ftString; }
    [[nodiscard]] bool IsStringField() const noexcept {
      return Kind == okField && Type == ftString;
    }
    // The operand's text in the row (an okField's cell, an okConst's text).
    [[nodiscard]] std::string_view In(const TRowCells& row) const noexcept {
      if (Kind == okConst) return Text;
      if (Kind == okField && Column >= 0 && static_cast<std::size_t>(Column) < row.Stored)
        return row.Cells[Column];
      return {};
    }
  };

  enum TStepKind : unsigned char {
    skTrue,     // a node that passes every row (no operator, an unknown one)
    skField,    // a field alone: a Boolean field's truth, else true
    skCompare,  // one of the six comparisons
    skNot,
    skAnd,
    skOr,
    skLike,  // a field's text against a pattern
    skIn,    // a field against a list of constants
  };
  // The constants of an IN, made into what a row's cell is looked up in.
  struct TInList {
    lst_dataset_detail::TTextSet
        Texts;  // a string field: the texts (upper case when the case does not count)
    std::vector<TTextPattern> Patterns;  // a string field: the texts with stars, when they count
    lst_dataset_detail::TIntSet Ints;    // a typed field of whole values (numbers, times, Booleans)
    std::vector<double> Floats;          // a Float field: the values, ascending
    bool MatchesEmpty = false;           // a typed field: NULL is among them
    std::exception_ptr Error;            // a constant that did not convert
  };
  struct TStep {
    TStepKind Kind = skTrue;
    CANOp Op = opNone;
    std::size_t Left = 0, Right = 0;  // skNot (Left), skAnd, skOr: steps
    TOperand A, B;                    // skCompare: left and right; skField: A
    // skCompare of a typed field and a non-field: the other operand as a
    // value of the field's type, converted once (none: no typed comparison;
    // ConstError: the conversion failed).
    bool HasConst = false;
    lst_dataset_detail::TCompareValue Const;
    std::exception_ptr ConstError;
    // skCompare of a string field and a text constant ending in '*' (more
    // than the star) by = or <>, with the partial compare allowed: the text
    // before the star, in upper case when the case does not count.
    bool Prefix = false;
    std::string PrefixText;
    // skCompare in the extended language of the same, with stars elsewhere
    // than only at its end; skLike: its pattern.
    std::optional<TTextPattern> Pattern;
    std::unique_ptr<const TInList> List;  // skIn
    // skCompare with the case not counting: each constant's text in upper case.
    std::string FoldedA, FoldedB;
  };

  // Appends the step of `node` and its subtree; answers its position.
  std::size_t Add(const TDataSet& dataSet, const TExprNode* node);
  TOperand MakeOperand(const TDataSet& dataSet, const TExprNode* node) const;
  void PrepareCompare(TStep& step);
  void PrepareLike(TStep& step, const TExprNode* node);
  void PrepareIn(TStep& step, const TExprNode* node);

  std::vector<TStep> FSteps;                                  // FSteps[0] is the root
  const std::vector<std::optional<TDatePattern>>* FPatterns;  // by grid column; null: none
  bool FCaseInsensitive;                                      // texts compare in AnsiUpperCase
  bool FPartial;  // a text constant's trailing '*' may ask for a prefix
  bool FStars;    // and, in the extended language, a '*' anywhere is a run
};
