// The query that asks another engine what a filter asks of a table file
// (see FilterSql.h). The WHERE clause mirrors, step for step, how the
// table's filter plan evaluates a tree (dataset/internal/FilterPlan.h);
// whatever decides there which comparison a node makes decides it here.
#include "filter/FilterSql.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "filter/FilterConst.h"
#include "filter/TextPattern.h"
#include "host/db/DataSet.h"
#include "host/db/FieldDefs.h"
#include "host/db/FieldText.h"
#include "host/db/Fields.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/Locale.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/ValueText.h"
#include "host/rtl/Variant.h"

EFilterSqlError::~EFilterSqlError() = default;

namespace {

// The escape character of every LIKE the query writes.
constexpr char kLikeEscape = '\\';

// How the table's bytes reach the engine: as UTF-8 text (the table's code
// page is UTF-8), or each byte as the Latin-1 character of its value (a
// single-byte code page), which keeps the order and the length in
// characters of the bytes.
enum TCharForm : std::uint8_t { cfUtf8, cfLatin1 };

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// True when `text` is well-formed UTF-8 (no overlong form, no surrogate,
// nothing beyond U+10FFFF), as the engines require of every text.
bool IsUtf8Text(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + n >= text.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// The spelling of texts, names and the few functions that differ between
// the engines.
class TSqlText {
 public:
  TSqlText(TSqlEngine engine, TCharForm form) noexcept : FEngine(engine), FForm(form) {}

  [[nodiscard]] TSqlEngine Engine() const noexcept { return FEngine; }
  [[nodiscard]] TCharForm Form() const noexcept { return FForm; }

  // The table's bytes as the characters the engine reads for them. Raises
  // EFilterSqlError for bytes that are no UTF-8 text, which the engine
  // holds in no text (and reads in no file).
  [[nodiscard]] std::string Chars(std::string_view bytes) const {
    if (FForm == cfUtf8) {
      if (!IsUtf8Text(bytes)) {
        throw EFilterSqlError("'" + std::string(bytes) +
                              "' is no UTF-8 text, which the engine cannot compare");
      }
      return std::string(bytes);
    }
    std::string out;
    for (const char c : bytes) AppendUtf8(static_cast<unsigned char>(c), out);
    return out;
  }

  // A string literal of the table's bytes.
  [[nodiscard]] std::string Literal(std::string_view bytes) const { return Quoted(Chars(bytes)); }

  // A string literal of text that is the query's own (already UTF-8).
  [[nodiscard]] std::string Quoted(std::string_view text) const {
    // Spark reads backslash escapes in every literal.
    if (FEngine == seSpark) return Escaped("'", text, "\\u00");
    // DuckDB: a plain literal knows no escapes; one with a control
    // character is written as an escape string.
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return u < 0x20 || u == 0x7F;
    });
    if (control) return Escaped("E'", text, "\\x");
    std::string out = "'";
    for (const char c : text) {
      if (c == '\'') out += '\'';
      out += c;
    }
    return out + '\'';
  }

  // `text` after `open` with backslash escapes for the backslash, the quote,
  // TAB, LF and CR, and `hex` and two hexadecimal digits for another control
  // character; closed by a quote.
  [[nodiscard]] static std::string Escaped(std::string_view open, std::string_view text,
                                           std::string_view hex) {
    static const char* const kHex = "0123456789abcdef";
    std::string out(open);
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '\\' || c == '\'') {
        out += '\\';
        out += c;
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (u < 0x20 || u == 0x7F) {
        out += hex;
        out += kHex[u >> 4];
        out += kHex[u & 0xF];
      } else {
        out += c;
      }
    }
    return out + '\'';
  }

  // A name (of a column) as an identifier.
  [[nodiscard]] std::string Ident(std::string_view bytes) const {
    const char q = FEngine == seSpark ? '`' : '"';
    std::string out(1, q);
    for (const char c : Chars(bytes)) {
      if (c == q) out += q;
      out += c;
    }
    return out + q;
  }

  // `text` (an SQL expression) matches the regular expression `form` whole.
  [[nodiscard]] std::string FullMatch(const std::string& text, const std::string& form) const {
    if (FEngine == seSpark) return text + " RLIKE " + Quoted("^" + form + "\\z");
    return "regexp_full_match(" + text + ", " + Quoted(form) + ")";
  }
  // `text` without its spaces (0x20) at both ends.
  [[nodiscard]] std::string TrimSpaces(const std::string& text) const {
    if (FEngine == seSpark) return "trim(BOTH ' ' FROM " + text + ")";
    return "trim(" + text + ", ' ')";
  }
  [[nodiscard]] std::string TryCast(const std::string& text, const char* type) const {
    return std::string(FEngine == seSpark ? "try_cast(" : "TRY_CAST(") + text + " AS " + type + ")";
  }
  [[nodiscard]] const char* IntType() const noexcept {
    return FEngine == seSpark ? "INT" : "INTEGER";
  }
  [[nodiscard]] const char* TimestampType() const noexcept {
    // Spark's TIMESTAMP is an instant of the session's zone; the table's
    // date-times have none.
    return FEngine == seSpark ? "TIMESTAMP_NTZ" : "TIMESTAMP";
  }

 private:
  TSqlEngine FEngine;
  TCharForm FForm;
};

// The plain forms a typed field reads (host/rtl/ValueText.h), as regular
// expressions of the whole text; the engine's cast then reads the value (a
// date that does not exist, a number out of range: none).
const std::string kSpaces = " *";
const std::string kIntForm = kSpaces + "[+-]?[0-9]+" + kSpaces;
const std::string kFloatForm =
    kSpaces + "[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?" + kSpaces;
const std::string kTrueForm = kSpaces + "([Tt][Rr][Uu][Ee]|[Yy][Ee][Ss]|1)" + kSpaces;
const std::string kFalseForm = kSpaces + "([Ff][Aa][Ll][Ss][Ee]|[Nn][Oo]|0)" + kSpaces;
const std::string kDate = "(000[1-9]|00[1-9][0-9]|0[1-9][0-9]{2}|[1-9][0-9]{3})-[0-9]{2}-[0-9]{2}";
const std::string kDateForm = kSpaces + kDate + kSpaces;
const std::string kDateTimeForm =
    kSpaces + kDate + "([ T]([01][0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9](\\.[0-9]{1,3})?)?)?" +
    kSpaces;

// What a typed value compares as: numbers with numbers, dates and date-times
// with each other, Booleans among themselves (TypedValues.h's domains).
int DomainOf(TFieldType type) noexcept {
  switch (type) {
    case ftBoolean:
      return 2;
    case ftDate:
    case ftDateTime:
      return 1;
    default:
      return 0;
  }
}

// The value of the text `t` (an SQL expression) as a field of `type` reads
// it; NULL where it reads none.
std::string ValueOf(const TSqlText& sql, const std::string& t, TFieldType type) {
  const std::string trimmed = sql.TrimSpaces(t);
  switch (type) {
    case ftInteger:
      return "CASE WHEN " + sql.FullMatch(t, kIntForm) + " THEN " +
             sql.TryCast(trimmed, sql.IntType()) + " END";
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      return "CASE WHEN " + sql.FullMatch(t, kIntForm) + " THEN " + sql.TryCast(trimmed, "BIGINT") +
             " END";
#endif
    case ftFloat: {
      // The engines read a number too large for a double as an infinity
      // (DuckDB as it reads a record; a constant it folds gives none); the
      // table reads none.
      const std::string value = "nullif(nullif(" + sql.TryCast(trimmed, "DOUBLE") +
                                ", CAST('Infinity' AS DOUBLE)), CAST('-Infinity' AS DOUBLE))";
      return "CASE WHEN " + sql.FullMatch(t, kFloatForm) + " THEN " + value + " END";
    }
    case ftBoolean:
      return "CASE WHEN " + sql.FullMatch(t, kTrueForm) + " THEN TRUE WHEN " +
             sql.FullMatch(t, kFalseForm) + " THEN FALSE END";
    case ftDate:
      return "CASE WHEN " + sql.FullMatch(t, kDateForm) + " THEN " + sql.TryCast(trimmed, "DATE") +
             " END";
    default:  // ftDateTime
      return "CASE WHEN " + sql.FullMatch(t, kDateTimeForm) + " THEN " +
             sql.TryCast("replace(" + trimmed + ", 'T', ' ')", sql.TimestampType()) + " END";
  }
}

// `value` (a filter constant) as a literal of `type`, converted as the
// table converts it (FilterConst.h, which raises for one that does not).
std::string TypedLiteral(const TSqlText& sql, TFieldType type, const Variant& value) {
  char text[kValueTextMax];
  switch (type) {
    case ftInteger:
      return std::to_string(FilterConstInt(value));
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      return "CAST(" + std::to_string(FilterConstInt64(value)) + " AS BIGINT)";
#endif
    case ftFloat: {
      // The shortest text that reads back as the same double.
      const double d = FilterConstFloat(value);
      return "CAST(" + sql.Quoted(std::string_view(text, WriteFloatText(d, text))) + " AS DOUBLE)";
    }
    case ftBoolean:
      return FilterConstBool(value) ? "TRUE" : "FALSE";
    case ftDate: {
      const TTimeStamp stamp = FilterConstDate(value);
      return std::string("DATE ") +
             sql.Quoted(std::string_view(text, WriteDateText(stamp.Date, text)));
    }
    default: {  // ftDateTime
      const TTimeStamp stamp = FilterConstDateTime(value);
      return std::string(sql.TimestampType()) + " " +
             sql.Quoted(std::string_view(text, WriteDateTimeText(stamp, text)));
    }
  }
}

// translate()'s two texts that make the table's upper case: every character
// whose upper-case letter in the selected code page differs, and that
// letter (AnsiUpperCase keeps lengths: one character for one).
std::pair<std::string, std::string> FoldPairs(TCharForm form) {
  std::pair<std::string, std::string> pairs;
  if (form == cfLatin1) {
    const unsigned char* upper = AnsiUpperTable();
    for (int b = 0; b < 256; ++b) {
      if (upper[b] == b) continue;
      AppendUtf8(static_cast<char32_t>(b), pairs.first);
      AppendUtf8(upper[b], pairs.second);
    }
    return pairs;
  }
  // UTF-8: ASCII and the two-byte letters are all AnsiUpperCase maps.
  for (char32_t c = 0; c < 0x800; ++c) {
    std::string letter;
    AppendUtf8(c, letter);
    const std::string up = AnsiUpperCase(letter);
    if (up == letter) continue;
    pairs.first += letter;
    pairs.second += up;
  }
  return pairs;
}

// The names of the file's columns in the query: the definitions' names, each
// made one that no earlier column has (the engines take names without
// regard to ASCII case): the second "x" is "x#2", an empty name "Field3"
// (as the third column of a table without a header line is named).
std::vector<std::string> ColumnNames(TDataSet& table) {
  TFieldDefs& defs = table.GetFieldDefs();
  std::vector<std::string> names;
  auto taken = [&names](const std::string& name) {
    for (const std::string& n : names) {
      if (UpperCase(n) == UpperCase(name)) return true;
    }
    return false;
  };
  for (int i = 0; i < defs.GetCount(); ++i) {
    const std::string& name = defs.GetItem(i).GetName();
    std::string unique = name.empty() ? "Field" + std::to_string(i + 1) : name;
    for (int n = 2; taken(unique); ++n) unique = name + "#" + std::to_string(n);
    names.push_back(unique);
  }
  return names;
}

// Writes the WHERE condition of a tree.
class TConditionWriter {
 public:
  TConditionWriter(TDataSet& table, const TSqlFilter& filter, const TSqlText& sql,
                   const std::vector<std::string>& columns)
      : FTable(table),
        FSql(sql),
        FColumns(columns),
        FCaseInsensitive(filter.Apply && HasFilterOption(filter.Options, foCaseInsensitive)),
        FPartial(filter.Apply && !HasFilterOption(filter.Options, foNoPartialCompare)),
        FStars(FPartial && filter.Language == flExtended) {
    if (FCaseInsensitive) FFold = FoldPairs(sql.Form());
  }

  // Appends the condition of `node` (nil: every record). The depth is
  // bounded by the parser.
  void Write(const TExprNode* node, std::string& out) {
    if (node == nullptr) {
      out += "TRUE";
      return;
    }
    if (node->Kind == nkField) {
      // A field alone: a Boolean field's truth; the compiler allows no other.
      const TOperand a = OperandOf(node);
      if (a.Type != ftBoolean) {
        out += "TRUE";
        return;
      }
      out += "coalesce(" + ValueOf(FSql, a.Text, ftBoolean) + ", FALSE)";
      return;
    }
    if (node->Kind != nkOperator) {
      out += "TRUE";
      return;
    }
    switch (node->Op) {
      case opAnd:
      case opOr:
        out += '(';
        Write(node->Left, out);
        out += node->Op == opAnd ? " AND " : " OR ";
        Write(node->Right, out);
        out += ')';
        return;
      case opNot:
        out += "NOT (";
        Write(node->Left, out);
        out += ')';
        return;
      case opLike:
        WriteLike(*node, out);
        return;
      case opIn:
        WriteIn(*node, out);
        return;
      case opEqual:
      case opNotEqual:
      case opGreater:
      case opLess:
      case opGreaterEqual:
      case opLessEqual:
        WriteCompare(*node, out);
        return;
      default:
        out += "TRUE";
        return;
    }
  }

 private:
  // An operand of a comparison, as the plan has it.
  struct TOperand {
    enum TKind : std::uint8_t { okNothing, okField, okConst };
    TKind Kind = okNothing;
    const TExprNode* Node = nullptr;
    TFieldType Type = ftUnknown;  // okField
    std::string Text;             // okField: the column's text; okConst: the constant's bytes
    bool IsNull = false;          // okConst: NULL
    bool IsString = false;        // okConst: a quoted text or a number
    [[nodiscard]] bool IsTyped() const noexcept {
      return Kind == okField && HasPlainFieldText(Type);
    }
    [[nodiscard]] bool IsStringField() const noexcept {
      return Kind == okField && Type == ftString;
    }
  };

  TOperand OperandOf(const TExprNode* node) const {
    TOperand o;
    o.Node = node;
    if (node == nullptr) return o;
    if (node->Kind == nkField) {
      o.Kind = TOperand::okField;
      const std::string* name = node->Value.GetStringPtr();
      const TField* field = FTable.FieldByName(name != nullptr ? *name : VarToStr(node->Value));
      o.Type = field->GetDataType();
      const int no = FieldNoOf(*field);
      // A field bound to no column reads as empty.
      o.Text = no >= 1 && static_cast<std::size_t>(no) <= FColumns.size()
                   ? FSql.Ident(FColumns[static_cast<std::size_t>(no - 1)])
                   : FSql.Literal("");
    } else if (node->Kind == nkConst) {
      o.Kind = TOperand::okConst;
      o.IsNull = VarIsNull(node->Value);
      if (const std::string* text = node->Value.GetStringPtr()) {
        o.IsString = true;
        o.Text = *text;
      } else {
        o.Text = VarToStr(node->Value);
      }
    }
    return o;
  }

  // The operand's text as an SQL expression, in upper case when the case
  // does not count.
  std::string TextOf(const TOperand& o) const {
    switch (o.Kind) {
      case TOperand::okField:
        return FCaseInsensitive ? Folded(o.Text) : o.Text;
      case TOperand::okConst:
        return FSql.Literal(FCaseInsensitive ? AnsiUpperCase(o.Text) : o.Text);
      default:
        return FSql.Literal("");
    }
  }
  std::string Folded(const std::string& text) const {
    return "translate(" + text + ", " + FSql.Quoted(FFold.first) + ", " +
           FSql.Quoted(FFold.second) + ")";
  }

  // `text` LIKE the pattern that matches exactly what `pattern` matches.
  std::string Like(const std::string& text, const TTextPattern& pattern) const {
    return text + " LIKE " + FSql.Literal(pattern.LikeWithEscape(kLikeEscape)) + " ESCAPE " +
           FSql.Quoted(std::string(1, kLikeEscape));
  }
  // `text` begins with the bytes of `prefix`.
  std::string Begins(const std::string& text, const std::string& prefix) const {
    std::string like;
    for (const char c : prefix) {
      if (c == '%' || c == '_' || c == kLikeEscape) like += kLikeEscape;
      like += c;
    }
    return text + " LIKE " + FSql.Literal(like + "%") + " ESCAPE " +
           FSql.Quoted(std::string(1, kLikeEscape));
  }

  static const char* Sign(CANOp op) noexcept {
    switch (op) {
      case opEqual:
        return " = ";
      case opNotEqual:
        return " <> ";
      case opGreater:
        return " > ";
      case opLess:
        return " < ";
      case opGreaterEqual:
        return " >= ";
      default:
        return " <= ";
    }
  }

  // The constant on one side of `node` as the typed value of `type`: what
  // stands in a constant's place (a comparison) has the value of an empty
  // variant, as the plan converts it.
  std::string ConstLiteral(const TOperand& other, TFieldType type) const {
    static const Variant kNone;
    return TypedLiteral(FSql, type, other.Node != nullptr ? other.Node->Value : kNone);
  }

  void WriteCompare(const TExprNode& node, std::string& out) const {
    const TOperand a = OperandOf(node.Left);
    const TOperand b = OperandOf(node.Right);
    if (!a.IsTyped() && !b.IsTyped()) {
      WriteTexts(node.Op, a, b, out);
      return;
    }
    // "= NULL" and "<> NULL" (and every other comparison with NULL) test
    // the texts, whatever the type.
    if (a.IsNull || b.IsNull) {
      WriteTexts(node.Op, a, b, out);
      return;
    }
    if (a.IsTyped() && b.IsTyped()) {
      const std::string x = ValueOf(FSql, a.Text, a.Type);
      const std::string y = ValueOf(FSql, b.Text, b.Type);
      if (DomainOf(a.Type) == DomainOf(b.Type)) {
        out += "coalesce(" + x + Sign(node.Op) + y + ", FALSE)";
        return;
      }
      // Values of different kinds compare as texts, once both are values.
      out += "(" + x + " IS NOT NULL AND " + y + " IS NOT NULL AND ";
      WriteTexts(node.Op, a, b, out);
      out += ')';
      return;
    }
    const TOperand& typed = a.IsTyped() ? a : b;
    const TOperand& other = a.IsTyped() ? b : a;
    const std::string value = ValueOf(FSql, typed.Text, typed.Type);
    if (other.Kind == TOperand::okField) {
      // A string field on the other side: the texts, once the typed cell
      // is a value.
      out += "(" + value + " IS NOT NULL AND ";
      WriteTexts(node.Op, a, b, out);
      out += ')';
      return;
    }
    const std::string constant = ConstLiteral(other, typed.Type);
    // The written order is kept.
    if (a.IsTyped()) {
      out += "coalesce(" + value + Sign(node.Op) + constant + ", FALSE)";
    } else {
      out += "coalesce(" + constant + Sign(node.Op) + value + ", FALSE)";
    }
  }

  void WriteTexts(CANOp op, const TOperand& a, const TOperand& b, std::string& out) const {
    const std::string x = TextOf(a);
    const std::string y = TextOf(b);
    // A string field and a text constant ending in a star (more than the
    // star) by = or <>: the field's text begins with what stands before
    // it; in the extended language a star anywhere is a run.
    if (FPartial && (op == opEqual || op == opNotEqual)) {
      const TOperand* constant = nullptr;
      const std::string* cell = nullptr;
      if (a.IsStringField() && b.Kind != TOperand::okField) {
        constant = &b;
        cell = &x;
      } else if (b.IsStringField() && a.Kind != TOperand::okField) {
        constant = &a;
        cell = &y;
      }
      if (constant != nullptr && constant->Kind == TOperand::okConst && constant->IsString &&
          constant->Text.size() > 1) {
        const std::string text = FCaseInsensitive ? AnsiUpperCase(constant->Text) : constant->Text;
        std::string test;
        if (FStars && text.find('*') != std::string::npos) {
          const TTextPattern pattern = TTextPattern::Stars(text);
          test = pattern.GetShape() == TTextPattern::psPrefix ? Begins(*cell, pattern.Literal())
                                                              : Like(*cell, pattern);
        } else if (text.back() == '*') {
          test = Begins(*cell, text.substr(0, text.size() - 1));
        }
        if (!test.empty()) {
          out += op == opEqual ? "(" + test + ")" : "NOT (" + test + ")";
          return;
        }
      }
    }
    out += "(" + x + Sign(op) + y + ")";
  }

  void WriteLike(const TExprNode& node, std::string& out) const {
    const TOperand a = OperandOf(node.Left);
    const TOperand p = OperandOf(node.Right);
    const std::string* escape = node.Value.GetStringPtr();
    int escapeChar = escape != nullptr && !escape->empty()
                         ? static_cast<unsigned char>((*escape)[0])
                         : TTextPattern::kNoEscape;
    std::string pattern = p.Text;
    if (FCaseInsensitive) {
      // Folded together, so that a letter as the escape character stays one.
      pattern = AnsiUpperCase(pattern);
      if (escapeChar != TTextPattern::kNoEscape)
        escapeChar = static_cast<unsigned char>(AnsiUpperCase(std::string(1, (*escape)[0]))[0]);
    }
    // The cell's text, whatever the field's type.
    out += "(" + Like(TextOf(a), TTextPattern::Like(pattern, escapeChar)) + ")";
  }

  void WriteIn(const TExprNode& node, std::string& out) const {
    const TOperand a = OperandOf(node.Left);
    std::vector<std::string> items;
    std::vector<std::string> tests;
    bool matchesEmpty = false;
    for (const TExprNode* e = node.Right; e != nullptr; e = e->Right) {
      const TExprNode* constant = e->Left;
      if (constant == nullptr) continue;
      if (a.IsTyped()) {
        // As "field = c": NULL an empty cell, any other constant its value.
        if (VarIsNull(constant->Value)) {
          matchesEmpty = true;
        } else {
          items.push_back(TypedLiteral(FSql, a.Type, constant->Value));
        }
        continue;
      }
      const std::string* quoted = constant->Value.GetStringPtr();
      std::string text = quoted != nullptr ? *quoted : VarToStr(constant->Value);
      if (FCaseInsensitive) text = AnsiUpperCase(text);
      if (FPartial && quoted != nullptr && text.size() > 1 && text.find('*') != std::string::npos) {
        tests.push_back(Like(TextOf(a), TTextPattern::Stars(text)));
        continue;
      }
      items.push_back(FSql.Literal(text));
    }
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
    std::vector<std::string> parts;
    if (a.IsTyped()) {
      if (matchesEmpty) parts.push_back("(" + a.Text + " = '')");
      if (!items.empty())
        parts.push_back("coalesce(" + ValueOf(FSql, a.Text, a.Type) + " IN (" + list + "), FALSE)");
    } else {
      if (!items.empty()) parts.push_back("(" + TextOf(a) + " IN (" + list + "))");
      for (std::string& t : tests) parts.push_back("(" + t + ")");
    }
    if (parts.empty()) {
      out += "FALSE";
      return;
    }
    if (parts.size() > 1) out += '(';
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? " OR " : "") + parts[i];
    if (parts.size() > 1) out += ')';
  }

  TDataSet& FTable;
  const TSqlText& FSql;
  const std::vector<std::string>& FColumns;
  bool FCaseInsensitive, FPartial, FStars;
  std::pair<std::string, std::string> FFold;  // translate()'s texts for the upper case
};

void CheckAscii(char c, const char* what) {
  if (static_cast<unsigned char>(c) >= 0x80) {
    throw EFilterSqlError(std::string("the ") + what +
                          " is no ASCII character, which the engine's reader cannot be told");
  }
}

// The line end as DuckDB's new_line option names it.
std::string NewLineName(const std::string& lineEnd) {
  if (lineEnd == "\r\n") return "\\r\\n";
  if (lineEnd == "\r") return "\\r";
  return "\\n";
}

// The outer query over the texts of the file's columns (the inner select,
// named `from`): the fields with their types, the records that pass.
std::string SelectPassing(TDataSet& table, const TSqlFilter& filter, const TSqlText& sql,
                          const std::vector<std::string>& columns, const std::string& from) {
  std::string select = "SELECT ";
  const TFields& fields = table.GetFields();
  for (int i = 0; i < fields.GetCount(); ++i) {
    const TField& field = *fields.GetField(i);
    const int no = FieldNoOf(field);
    const std::string text = no >= 1 && static_cast<std::size_t>(no) <= columns.size()
                                 ? sql.Ident(columns[static_cast<std::size_t>(no - 1)])
                                 : sql.Literal("");
    // An empty name is no identifier: such a field keeps its column's.
    const std::string name =
        !field.GetFieldName().empty() || no < 1 ? sql.Ident(field.GetFieldName()) : text;
    if (i > 0) select += ",\n       ";
    if (HasPlainFieldText(field.GetDataType())) {
      select += ValueOf(sql, text, field.GetDataType()) + " AS " + name;
    } else if (text != name) {
      select += text + " AS " + name;
    } else {
      select += text;
    }
  }
  select += "\nFROM (\n" + from + "\n)";
  if (filter.Root != nullptr) {
    TConditionWriter writer(table, filter, sql, columns);
    select += "\nWHERE ";
    writer.Write(filter.Root, select);
  }
  return select + ";\n";
}

}  // namespace

std::string FilterSqlQuery(TDataSet& table, const TSqlFilter& filter, const TSqlFile& file,
                           TSqlEngine engine) {
  CheckAscii(file.Divider, "divider");
  CheckAscii(file.Quote, "quote character");
  CheckAscii(file.CommentChar, "comment character");
  if (SysLocale().FarEast && !file.Oem) {
    throw EFilterSqlError("the engines cannot read a double-byte code page as the table does");
  }
  const TCharForm form = file.Oem || !IsUtf8CodePage() ? cfLatin1 : cfUtf8;
  const TSqlText sql(engine, form);
  const std::vector<std::string> columns = ColumnNames(table);

  // Each column's text: the engine's NULL (a missing or empty field) is the
  // empty text; an OEM file's bytes become the table's ANSI bytes.
  std::string oemFrom, oemTo;
  if (file.Oem) {
    for (int b = 0x80; b < 0x100; ++b) {
      AppendUtf8(static_cast<char32_t>(b), oemFrom);
      AppendUtf8(OemToAnsiByte(static_cast<unsigned char>(b)), oemTo);
    }
  }
  auto columnText = [&](const std::string& name) {
    std::string text = "coalesce(" + sql.Ident(name) + ", '')";
    if (file.Oem)
      text = "translate(" + text + ", " + sql.Quoted(oemFrom) + ", " + sql.Quoted(oemTo) + ")";
    return text;
  };
  std::string texts = "  SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) texts += ",\n         ";
    texts += columnText(columns[i]) + " AS " + sql.Ident(columns[i]);
  }

  const std::string quote = file.Quote == '\0' ? std::string() : std::string(1, file.Quote);
  if (engine == seSpark) {
    std::string view = "CREATE OR REPLACE TEMPORARY VIEW lstore_file (";
    for (std::size_t i = 0; i < columns.size(); ++i)
      view += (i > 0 ? ", " : "") + sql.Ident(columns[i]) + " STRING";
    view += ")\nUSING csv\nOPTIONS (path " + sql.Quoted(file.Path) + ", sep " +
            sql.Quoted(std::string(1, file.Divider)) + ", quote " +
            sql.Quoted(quote.empty() ? std::string(1, '\0') : quote) + ", escape " +
            sql.Quoted(quote.empty() ? std::string(1, '\0') : quote) + ", header " +
            (file.HeaderLine ? "'true'" : "'false'");
    if (file.CommentChar != '\0')
      view += ", comment " + sql.Quoted(std::string(1, file.CommentChar));
    view += std::string(", encoding ") + (form == cfUtf8 ? "'UTF-8'" : "'ISO-8859-1'") +
            ", multiLine " + (file.MultiLineFields ? "'true'" : "'false'") +
            ", mode 'PERMISSIVE');\n\n";
    texts += "\n  FROM lstore_file";
    return view + SelectPassing(table, filter, sql, columns, texts);
  }

  std::string reader = "read_csv(" + sql.Quoted(file.Path) +
                       ",\n    delim = " + sql.Quoted(std::string(1, file.Divider)) +
                       ", quote = " + sql.Quoted(quote) + ", escape = " + sql.Quoted(quote) +
                       ", header = false, skip = " + std::to_string(file.SkipLines) +
                       ", new_line = " + sql.Quoted(NewLineName(file.LineEnd)) +
                       ",\n    encoding = " + (form == cfUtf8 ? "'utf-8'" : "'latin-1'") +
                       ", null_padding = true, allow_quoted_nulls = false, auto_detect = false";
  // (DuckDB's reader is strict by default; an explicit strict_mode = true
  // makes the reader of version 2.0 find no record behind a CR LF.)
  // DuckDB's parallel reader does not pad the records of a file whose
  // quoted fields hold line ends.
  if (file.MultiLineFields) reader += ", parallel = false";
  reader += ",\n    columns = {";
  for (std::size_t i = 0; i < columns.size(); ++i)
    reader += (i > 0 ? ", " : "") + sql.Literal(columns[i]) + ": 'VARCHAR'";
  reader += "})";
  texts += "\n  FROM " + reader;
  std::vector<std::string> conditions;
  // DuckDB's comment option would also end a record at a comment character
  // inside it: a comment line is taken out as the record it reads as.
  if (file.CommentChar != '\0' && !columns.empty()) {
    conditions.push_back("NOT starts_with(coalesce(" + sql.Ident(columns[0]) + ", ''), " +
                         sql.Literal(std::string(1, file.CommentChar)) + ")");
  }
  // An empty line is no record; with one column DuckDB reads it as one
  // (a null, where a quoted empty field is '').
  if (columns.size() == 1) conditions.push_back(sql.Ident(columns[0]) + " IS NOT NULL");
  for (std::size_t i = 0; i < conditions.size(); ++i)
    texts += (i == 0 ? "\n  WHERE " : " AND ") + conditions[i];
  return SelectPassing(table, filter, sql, columns, texts);
}
