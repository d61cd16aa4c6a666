// The listing of how a TLineStore evaluates a filter tree (ExplainPlan, see
// FilterExplain.h). It says in words what the table's plan decides for each
// step: the same rules, the same patterns (TextPattern.h).
#include <string>
#include <utility>
#include <vector>

#include "filter/FilterExplain.h"
#include "filter/FilterHint.h"
#include "filter/TextPattern.h"
#include "host/db/DataSet.h"
#include "host/db/Fields.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/Variant.h"

namespace {

// Doubles each inner quote, so that O'Hara is listed as 'O''Hara' and the end of the text stays
// unambiguous.
std::string Quoted(const std::string& text) {
  std::string s = "'";
  for (const char c : text) {
    if (c == '\'') s += '\'';
    s += c;
  }
  return s + "'";
}

// The default stands for opLessEqual: Line sends only operators from opEqual to opLessEqual to
// Comparison, the one caller.
const char* Sign(CANOp op) {
  switch (op) {
    case opEqual:
      return "=";
    case opNotEqual:
      return "<>";
    case opGreater:
      return ">";
    case opLess:
      return "<";
    case opGreaterEqual:
      return ">=";
    default:
      return "<=";
  }
}

// The shapes named here are told by their literal part alone; any other shape is written out as a
// LIKE pattern, with the backslash as its escape whatever escape the filter itself used.
std::string PatternWords(const TTextPattern& p) {
  switch (p.GetShape()) {
    case TTextPattern::psExact:
      return "equals " + Quoted(p.Literal());
    case TTextPattern::psPrefix:
      return "begins with " + Quoted(p.Literal());
    case TTextPattern::psSuffix:
      return "ends with " + Quoted(p.Literal());
    case TTextPattern::psContains:
      return "contains " + Quoted(p.Literal());
    case TTextPattern::psAny:
      return "any text";
    default:
      return "matches LIKE " + Quoted(p.LikeWithEscape('\\')) + " (escape '\\')";
  }
}

// Words one node at a time and never descends into nested conditions: Line hands the operands of
// AND, OR and NOT back to the caller, which does the walking. The writer holds no state that
// changes between lines.
class TPlanWriter {
 public:
  // With `apply` false the options have no effect: case is not ignored and stars are plain
  // characters.
  TPlanWriter(const TDataSet& dataSet, TFilterOptions options, bool apply, TFilterLanguage language)
      : FDataSet(dataSet),
        FCaseIgnored(apply && HasFilterOption(options, foCaseInsensitive)),
        FPartial(apply && !HasFilterOption(options, foNoPartialCompare)),
        FStars(FPartial && language == flExtended) {}

  // One line of `node`; its operands (of AND, OR and NOT) go on `next`.
  std::string Line(const TExprNode& node, std::vector<const TExprNode*>& next) const {
    // A field standing alone as a condition, with no operator above it in the same condition.
    if (node.Kind == nkField) return Operand(&node) + ": the Boolean field is true";
    if (node.Kind != nkOperator) return Operand(&node) + ": passes every record";
    switch (node.Op) {
      case opAnd:
      case opOr:
        next = {node.Left, node.Right};
        return node.Op == opAnd ? "and" : "or";
      case opNot:
        next = {node.Left};
        return "not";
      case opLike:
        return Like(node);
      case opIn:
        return In(node);
      default:
        // Relies on the six comparison operators being contiguous in CANOp, from opEqual to
        // opLessEqual.
        if (node.Op >= opEqual && node.Op <= opLessEqual) return Comparison(node);
        return OperatorName(node.Op) + ": passes every record";
    }
  }

 private:
  // Null both for a node that is no field and for a name the dataset lacks; Unknown tells the two
  // apart, so callers ask it before they read a null as "not a field".
  const TField* FieldOf(const TExprNode* node) const {
    if (node == nullptr || node->Kind != nkField) return nullptr;
    return FDataSet.FindField(VarToStr(node->Value));
  }
  // False for constants and unknown fields too, since FieldOf gives null for them.
  static bool IsTyped(const TField* f) { return f != nullptr && f->GetDataType() != ftString; }
  // Text constants are quoted and others are not, which keeps the text '5' apart from the number
  // 5.
  std::string Operand(const TExprNode* node) const {
    if (node == nullptr || node->Kind == nkOperator) return "(a condition)";
    if (node->Kind == nkField) return FilterFieldName(VarToStr(node->Value));
    if (VarIsNull(node->Value)) return "NULL";
    if (node->Value.GetStringPtr() != nullptr) return Quoted(VarToStr(node->Value));
    return VarToStr(node->Value);
  }
  std::string Case() const { return FCaseIgnored ? ", case ignored" : ""; }
  // Empty when there is nothing to report, so the results for two operands can be joined and
  // tested at once.
  std::string Unknown(const TExprNode* node) const {
    return node != nullptr && node->Kind == nkField && FieldOf(node) == nullptr
               ? " (no field " + Quoted(VarToStr(node->Value)) + ")"
               : "";
  }

  std::string Comparison(const TExprNode& node) const {
    const TExprNode* a = node.Left;
    const TExprNode* b = node.Right;
    std::string line = Operand(a) + " " + Sign(node.Op) + " " + Operand(b) + ": ";
    const std::string missing = Unknown(a) + Unknown(b);
    if (!missing.empty()) return line + "fails" + missing;
    const TField* fa = FieldOf(a);
    const TField* fb = FieldOf(b);
    const bool nullA = a != nullptr && a->Kind == nkConst && VarIsNull(a->Value);
    const bool nullB = b != nullptr && b->Kind == nkConst && VarIsNull(b->Value);
    if (nullA || nullB) {
      // NULL is the empty text, whatever the field's type.
      return line + (node.Op == opEqual ? "the cell is empty" : "the cell is not empty");
    }
    if (IsTyped(fa) && IsTyped(fb)) {
      return line + "values of types " + FieldTypeName(fa->GetDataType()) + " and " +
             FieldTypeName(fb->GetDataType()) + " (texts when of different kinds)";
    }
    if (IsTyped(fa) || IsTyped(fb)) {
      const TField* typed = IsTyped(fa) ? fa : fb;
      // The other side is known not to be typed and not to be an unknown field, so a non-null
      // pointer means a string field: the two cells then compare as texts. Null means a constant,
      // which takes the typed field's type.
      if ((typed == fa ? fb : fa) != nullptr) return line + "texts, byte by byte" + Case();
      return line + FieldTypeName(typed->GetDataType()) +
             " values (a cell that holds none passes nothing)";
    }
    // Texts; a string field and a text constant by = or <> may be a pattern.
    const bool stringA = fa != nullptr;
    const bool stringB = fb != nullptr;
    // Set only when exactly one side is a string field; two fields, or two constants, are never
    // read as a pattern.
    const TExprNode* constant = stringA && !stringB ? b : (stringB && !stringA ? a : nullptr);
    if (FPartial && (node.Op == opEqual || node.Op == opNotEqual) && constant != nullptr &&
        constant->Kind == nkConst && constant->Value.GetStringPtr() != nullptr) {
      const std::string& text = *constant->Value.GetStringPtr();
      const std::string no = node.Op == opNotEqual ? "not: " : "";
      // The size test keeps a lone "*" an ordinary text. With FStars set, a star at any place
      // makes a pattern, so 'O*o' is handled here.
      if (text.size() > 1 && FStars && text.find('*') != std::string::npos) {
        return line + no + PatternWords(TTextPattern::Stars(text)) + Case();
      }
      // Reached with a star only when FStars is off: then just the last character counts. 'Os*'
      // gives begins with 'Os', while 'O*o' falls through to the plain text comparison.
      if (text.size() > 1 && text.back() == '*') {
        return line + no + "begins with " + Quoted(text.substr(0, text.size() - 1)) + Case();
      }
    }
    return line + "texts, byte by byte" + Case();
  }

  std::string Like(const TExprNode& node) const {
    const std::string pattern = node.Right != nullptr ? VarToStr(node.Right->Value) : "";
    const std::string escape = VarToStr(node.Value);
    std::string line = Operand(node.Left) + " LIKE " + Quoted(pattern);
    if (!escape.empty()) line += " ESCAPE " + Quoted(escape);
    line += ": ";
    if (!Unknown(node.Left).empty()) return line + "fails" + Unknown(node.Left);
    // Only the first byte of the escape text is used; the cast keeps a byte above 127 from
    // becoming a negative number where char is signed.
    const int c = escape.empty() ? TTextPattern::kNoEscape : static_cast<unsigned char>(escape[0]);
    line += PatternWords(TTextPattern::Like(pattern, c)) + Case();
    // LIKE on a typed field matches the text as written in the cell, not the value read from it.
    if (IsTyped(FieldOf(node.Left))) line += "; the cell's text";
    return line;
  }

  std::string In(const TExprNode& node) const {
    int count = 0, patterns = 0;
    bool hasNull = false;
    // The list is chained through Right, and each element carries its constant in Left; an element
    // without one is not counted.
    for (const TExprNode* e = node.Right; e != nullptr; e = e->Right) {
      if (e->Left == nullptr) continue;
      ++count;
      const std::string* text = e->Left->Value.GetStringPtr();
      if (VarIsNull(e->Left->Value)) hasNull = true;
      if (FPartial && text != nullptr && text->size() > 1 && text->find('*') != std::string::npos)
        ++patterns;
    }
    std::string line = Operand(node.Left) + " IN (" + std::to_string(count) + " constant" +
                       (count == 1 ? "" : "s") + "): ";
    if (!Unknown(node.Left).empty()) return line + "fails" + Unknown(node.Left);
    const TField* field = FieldOf(node.Left);
    // A typed field's constants are values, so the pattern count is left out here, and NULL is
    // named apart because it matches the empty cell.
    if (IsTyped(field)) {
      return line + "one of a set of " + FieldTypeName(field->GetDataType()) + " values" +
             (hasNull ? ", or an empty cell" : "");
    }
    // NULL counts among the texts, being the empty text: for 'Oslo', 'B*' and NULL with partial
    // comparison on, count is 3 and patterns 1, which gives "one of a set of 2 texts, or 1
    // pattern".
    const int texts = count - patterns;
    line += "one of a set of " + std::to_string(texts) + (texts == 1 ? " text" : " texts");
    if (patterns > 0)
      line += ", or " + std::to_string(patterns) + (patterns == 1 ? " pattern" : " patterns");
    return line + Case();
  }

  const TDataSet& FDataSet;
  // The order matters: members are initialized as declared, and FStars is computed from FPartial.
  bool FCaseIgnored, FPartial, FStars;
};

}  // namespace

// A null root gives an empty listing.
std::string ExplainPlan(const TExprNode* root, const TDataSet& dataSet, TFilterOptions options,
                        bool apply, TFilterLanguage language) {
  const TPlanWriter writer(dataSet, options, apply, language);
  std::string out;
  // Depth-first with an explicit stack, as ExplainTree walks.
  std::vector<std::pair<const TExprNode*, int>> stack;
  if (root != nullptr) stack.emplace_back(root, 0);
  while (!stack.empty()) {
    // Copied rather than bound by reference, since pop_back destroys the entry.
    const auto [node, depth] = stack.back();
    stack.pop_back();
    // Made anew for each node, because Line leaves it untouched for a node without operands to
    // list.
    std::vector<const TExprNode*> operands;
    out.append(static_cast<std::size_t>(2 * depth), ' ');
    out += writer.Line(*node, operands);
    out += '\n';
    // Pushed in reverse, so the left operand is popped first and its whole subtree is listed
    // before the right one.
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
      if (*it != nullptr) stack.emplace_back(*it, depth + 1);
    }
  }
  return out;
}
