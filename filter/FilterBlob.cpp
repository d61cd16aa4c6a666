// Blob half of TFakeFilterExpr: checks a finished expression tree against the
// dataset's fields and compiles it into the filter blob laid out as described
// in FilterBlob.h.
//
// One pass over the tree: each node is appended to the end of the node area
// before its operands (so the area holds the tree in pre-order, the root at
// offset 0), each literal to the end of the literal area, and an operand word
// is filled once its operand is complete. The blob grows by exactly what each
// node or literal needs; filters are short.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "filter/ExprNodes.h"
#include "filter/FilterBlob.h"
#include "filter/FilterConst.h"
#include "filter/FilterLimits.h"
#include "filter/TextPattern.h"
#include "host/db/DBErrors.h"
#include "host/db/DataSet.h"
#include "host/db/Dbconsts.h"
#include "host/db/Fields.h"
#include "host/rtl/Convert.h"
#include "host/rtl/Currency.h"
#include "host/rtl/DateTime.h"
#include "host/rtl/Format.h"
#include "host/rtl/Variant.h"

namespace {

// The operator that keeps a comparison's meaning when its operands trade
// places, indexed by code - opEqual.
constexpr CANOp kMirroredOps[] = {
    opEqual,         // opEqual
    opNotEqual,      // opNotEqual
    opLess,          // opGreater
    opGreater,       // opLess
    opLessEqual,     // opGreaterEqual
    opGreaterEqual,  // opLessEqual
};

bool IsComparison(CANOp op) {
  return op >= opEqual && op <= opLessEqual;
}

bool IsText(const Variant& value) {
  return VarType(value) == varString;
}

// Text in single quotes, quotes doubled, as a filter writes it.
std::string QuotedText(std::string_view text) {
  std::string s = "'";
  for (const char c : text) {
    if (c == '\'') s += '\'';
    s += c;
  }
  s += '\'';
  return s;
}

// The escape character of a LIKE node, or none.
int EscapeOf(const TExprNode& like) {
  const std::string* text = like.Value.GetStringPtr();
  if (text == nullptr || text->empty()) return TTextPattern::kNoEscape;
  return static_cast<unsigned char>((*text)[0]);
}

// Work buffer of the dataset's Translate: a text of at most kBlobMaxText
// bytes and its zero byte. Zero-filled, so that a text holding a zero byte
// still yields defined bytes after it.
struct TTextBuffer {
  char Bytes[kBlobMaxText + 1] = {};
};

}  // namespace

const std::uint8_t* TFakeFilterExpr::GetFilterData(TExprNode* root) {
  FBlob.assign(kBlobHeaderSize, 0);
  FNodeAreaSize = 0;
  FLiteralAreaSize = 0;
  FNoBlobForm.clear();
  PutExprNode(root, 1);
  if (!FNoBlobForm.empty()) {
    // Every check has passed; only the blob cannot be had.
    FBlob.clear();
    FNodeAreaSize = 0;
    FLiteralAreaSize = 0;
    throw EFilterBlobError(Format(SExprNoBlobForm, {FNoBlobForm}));
  }
  std::uint8_t* header = FBlob.data();
  PutLE16(header + kBlobVersionPos, kBlobVersion);
  PutLE16(header + kBlobSizePos, static_cast<std::uint16_t>(FBlob.size()));
  PutLE16(header + kBlobNodeCountPos, kBlobNodeCount);
  PutLE16(header + kBlobNodeStartPos, static_cast<std::uint16_t>(kBlobHeaderSize));
  PutLE16(header + kBlobLiteralStartPos,
          static_cast<std::uint16_t>(kBlobHeaderSize + FNodeAreaSize));
  return FBlob.data();
}

std::uint8_t* TFakeFilterExpr::GetExprData(std::int32_t pos, std::int32_t size) {
  // The bytes from pos on move up by size; the gap is filled by the caller.
  // Opened in place: a fresh buffer per node made a long filter cost the
  // square of its blob in allocation and copying, while the vector's own
  // growth only moves the bytes after the gap (the literal area, for a node).
  const auto at = static_cast<std::ptrdiff_t>(pos);
  FBlob.insert(FBlob.begin() + at, static_cast<std::size_t>(size), std::uint8_t{0});
  return FBlob.data() + at;
}

std::int32_t TFakeFilterExpr::PutNode(NODEClass nodeClass, CANOp op, int count) {
  const std::int32_t size = BlobNodeSize(count);
  std::uint8_t* p = GetExprData(kBlobHeaderSize + FNodeAreaSize, size);
  PutLE32(p, static_cast<std::uint32_t>(nodeClass));
  PutLE32(p + kBlobNodeOpPos, static_cast<std::uint32_t>(op));
  const std::int32_t node = FNodeAreaSize;
  FNodeAreaSize += size;
  return node;
}

void TFakeFilterExpr::SetNodeOp(std::int32_t node, int index, std::int32_t value) {
  // Addressed through the current buffer: it moves whenever it grows.
  PutLE16(FBlob.data() + kBlobHeaderSize + node + kBlobNodeFixedSize + 2 * index,
          static_cast<std::uint16_t>(value));
}

std::int32_t TFakeFilterExpr::PutData(const void* data, std::int32_t size) {
  std::uint8_t* p = GetExprData(static_cast<std::int32_t>(FBlob.size()), size);
  std::memcpy(p, data, static_cast<std::size_t>(size));
  const std::int32_t literal = FLiteralAreaSize;
  FLiteralAreaSize += size;
  return literal;
}

std::int32_t TFakeFilterExpr::PutConstNode(std::int32_t code, const void* data, std::int32_t size) {
  const std::int32_t node = PutNode(ncConst, opConst, 3);
  SetNodeOp(node, 0, code);
  SetNodeOp(node, 1, size);
  SetNodeOp(node, 2, PutData(data, size));
  return node;
}

std::int32_t TFakeFilterExpr::PutFieldNode(TField* field) {
  // A longer name is cut rather than overrun the work buffer.
  std::string name = field->GetFieldName();
  if (name.size() > kBlobMaxText) name.resize(kBlobMaxText);
  TTextBuffer buffer;
  FFieldSource->Translate(name.c_str(), buffer.Bytes, true);
  const std::size_t length = strnlen(buffer.Bytes, kBlobMaxText);
  const std::int32_t node = PutNode(ncField, opField, 2);
  SetNodeOp(node, 0, FieldNoOf(*field));
  SetNodeOp(node, 1, PutData(buffer.Bytes, static_cast<std::int32_t>(length + 1)));
  return node;
}

std::int32_t TFakeFilterExpr::PutConstStr(const std::string& value) {
  const std::string text = value.substr(0, kBlobMaxText);
  TTextBuffer buffer;
  FFieldSource->Translate(text.c_str(), buffer.Bytes, true);
  return PutConstNode(fldZSTRING, buffer.Bytes, static_cast<std::int32_t>(text.size() + 1));
}

std::int32_t TFakeFilterExpr::PutConstInt(std::int32_t code, const Variant& value) {
  const std::int32_t i = FilterConstInt(value);
  std::uint8_t bytes[4];
  PutLE32(bytes, static_cast<std::uint32_t>(i));
  switch (code) {
    case fldINT16:
      if (i < -32768 || i > 32767) DatabaseError(SExprRangeError);
      return PutConstNode(code, bytes, 2);
    case fldUINT16:
      if (i < 0 || i > 65535) DatabaseError(SExprRangeError);
      return PutConstNode(code, bytes, 2);
    default:
      return PutConstNode(code, bytes, 4);
  }
}

std::int32_t TFakeFilterExpr::PutConstInt64(const Variant& value) {
  std::uint8_t bytes[8];
  PutLE64(bytes, static_cast<std::uint64_t>(FilterConstInt64(value)));
  return PutConstNode(fldINT64, bytes, 8);
}

std::int32_t TFakeFilterExpr::PutConstBool(const Variant& value) {
  std::uint8_t bytes[2];
  PutLE16(bytes, FilterConstBool(value) ? 1 : 0);
  return PutConstNode(fldBOOL, bytes, 2);
}

std::int32_t TFakeFilterExpr::PutConstFloat(const Variant& value) {
  const double d = FilterConstFloat(value);
  std::uint8_t bytes[8];
  PutLEDouble(bytes, d);
  return PutConstNode(fldFLOAT, bytes, 8);
}

std::int32_t TFakeFilterExpr::PutConstBCD(const Variant& value, int decimals) {
  const Currency c = IsText(value) ? StrToCurr(VarToStr(value)) : VarToCurr(value);
  TFMTBcd bcd{};
  CurrToFMTBCD(c, bcd, 32, decimals);  // a value it cannot hold is left to the engine
  std::uint8_t bytes[kBlobBcdSize];
  bytes[0] = bcd.Precision;
  bytes[1] = bcd.SignSpecialPlaces;
  std::memcpy(bytes + 2, bcd.Fraction, kBlobBcdSize - 2);
  return PutConstNode(fldBCD, bytes, kBlobBcdSize);
}

std::int32_t TFakeFilterExpr::PutConstDate(const Variant& value) {
  const TTimeStamp ts = FilterConstDate(value);
  std::uint8_t bytes[4];
  PutLE32(bytes, static_cast<std::uint32_t>(ts.Date));
  return PutConstNode(fldDATE, bytes, 4);
}

std::int32_t TFakeFilterExpr::PutConstTime(const Variant& value) {
  const TTimeStamp ts = FilterConstTime(value);
  std::uint8_t bytes[4];
  PutLE32(bytes, static_cast<std::uint32_t>(ts.Time));
  return PutConstNode(fldTIME, bytes, 4);
}

std::int32_t TFakeFilterExpr::PutConstDateTime(const Variant& value) {
  const TTimeStamp ts = FilterConstDateTime(value);
  std::uint8_t bytes[8];
  PutLEDouble(bytes, static_cast<double>(TimeStampToMSecs(ts)));
  return PutConstNode(fldTIMESTAMP, bytes, 8);
}

void TFakeFilterExpr::NoBlobForm(const std::string& what) {
  if (FNoBlobForm.empty()) FNoBlobForm = what;
}

TField* TFakeFilterExpr::FieldFromNode(const TExprNode* node) {
  // Whatever stands in a field position is looked up by its text.
  Blame(node, ffUnknownField);
  TField* field = FFieldSource->FieldByName(VarToStr(node->Value));
  Blame(node, ffCheck);
  const TFieldKind kind = field->GetFieldKind();
  if (kind != fkData && kind != fkInternalCalc) {
    DatabaseErrorFmt(SExprBadField, {field->GetFieldName()});
  }
  return field;
}

std::int32_t TFakeFilterExpr::PutExprNode(const TExprNode* node, int depth) {
  // Only hand-built trees can lack an operand; the parser always sets them.
  if (node == nullptr) DatabaseError(SExprIncorrect);
  Blame(node, ffCheck);
  switch (node->Kind) {
    case nkField: {
      // A field alone is the condition "field <> false".
      TField* field = FieldFromNode(node);
      if (field->GetDataType() != ftBoolean) {
        DatabaseErrorFmt(SExprNotBoolean, {field->GetFieldName()});
      }
      const std::int32_t result = PutNode(ncBinary, opNotEqual, 2);
      SetNodeOp(result, 0, PutFieldNode(field));
      const std::uint8_t isFalse[2] = {0, 0};
      SetNodeOp(result, 1, PutConstNode(fldBOOL, isFalse, 2));
      return result;
    }
    case nkOperator: {
      if (IsComparison(node->Op)) return PutCompareNode(node);
      if (node->Op == opLike) return PutLikeNode(node);
      if (node->Op == opIn) return PutInNode(node);
      if (depth > kMaxFilterTreeDepth) {
        DatabaseErrorFmt(SExprTooComplex, {std::to_string(kMaxFilterTreeDepth)});
      }
      if (node->Op == opAnd || node->Op == opOr) {
        const std::int32_t result = PutNode(ncBinary, node->Op, 2);
        SetNodeOp(result, 0, PutExprNode(node->Left, depth + 1));
        SetNodeOp(result, 1, PutExprNode(node->Right, depth + 1));
        return result;
      }
      const std::int32_t result = PutNode(ncUnary, opNot, 1);
      SetNodeOp(result, 0, PutExprNode(node->Left, depth + 1));
      return result;
    }
    default:
      DatabaseError(SExprIncorrect);
  }
}

std::int32_t TFakeFilterExpr::PutCompareNode(const TExprNode* node) {
  return PutComparison(node->Op, node->Left, node->Right, node);
}

std::int32_t TFakeFilterExpr::PutComparison(CANOp op, const TExprNode* left, const TExprNode* right,
                                            const TExprNode* at) {
  if (left == nullptr || right == nullptr) DatabaseError(SExprIncorrect);
  // The field goes first in the blob: 'abc' < Name is Name > 'abc'.
  if (right->Kind == nkField && left->Kind != nkField) {
    std::swap(left, right);
    op = kMirroredOps[op - opEqual];
  }
  TField* field = FieldFromNode(left);

  if (right->Kind == nkField) {
    const std::int32_t result = PutNode(ncBinary, op, 2);
    SetNodeOp(result, 0, PutFieldNode(field));
    SetNodeOp(result, 1, PutFieldNode(FieldFromNode(right)));
    return result;
  }

  if (VarIsNull(right->Value)) {
    if (op == opEqual) {
      op = opIsBlank;
    } else if (op == opNotEqual) {
      op = opNotBlank;
    } else {
      Blame(at, ffCheck);
      DatabaseError(SExprBadNullTest);
    }
    const std::int32_t result = PutNode(ncUnary, op, 1);
    SetNodeOp(result, 0, PutFieldNode(field));
    return result;
  }

  const TFieldType type = field->GetDataType();
  if ((op == opEqual || op == opNotEqual) && type == ftString) {
    std::string text = VarToStr(right->Value);
    if (!text.empty()) {
      const int caseInsensitive = HasFilterOption(FFilterOpts, foCaseInsensitive) ? 1 : 0;
      int partial = 0;
      const bool stars = !HasFilterOption(FFilterOpts, foNoPartialCompare) && text.size() > 1;
      if (stars && FLanguage == flExtended && text.find('*') != std::string::npos) {
        // A star anywhere is a run. Stars at the end alone still ask for a
        // prefix, as one trailing star always did; the rest is a LIKE.
        const TTextPattern pattern = TTextPattern::Stars(text);
        if (pattern.GetShape() == TTextPattern::psPrefix) {
          text = pattern.Literal();
          partial = static_cast<int>(text.size());
        } else {
          std::optional<std::string> like = pattern.PlainLike();
          if (!like) {
            NoBlobForm(field->GetFieldName() + (op == opEqual ? " = " : " <> ") +
                       QuotedText(VarToStr(right->Value)));
            like = text;
          }
          return PutLike(field, *like, op == opNotEqual);
        }
      } else if (stars && text.back() == '*') {
        // A trailing star asks for a prefix match; a lone star is a value.
        text.pop_back();
        partial = static_cast<int>(text.size());
      }
      if (caseInsensitive == 1 || partial > 0) {
        const std::int32_t result = PutNode(ncCompare, op, 4);
        SetNodeOp(result, 0, caseInsensitive);
        SetNodeOp(result, 1, partial);
        SetNodeOp(result, 2, PutFieldNode(field));
        SetNodeOp(result, 3, PutConstStr(text));
        return result;
      }
    }
  }

  const std::int32_t result = PutNode(ncBinary, op, 2);
  const std::int32_t fieldNode = PutFieldNode(field);
  const Variant& value = right->Value;
  std::int32_t constNode = 0;
  Blame(right, ffConstant);
  switch (type) {
    case ftString:
      constNode = PutConstStr(VarToStr(value));
      break;
    case ftSmallint:
      constNode = PutConstInt(fldINT16, value);
      break;
    case ftInteger:
    case ftAutoInc:
      constNode = PutConstInt(fldINT32, value);
      break;
    case ftWord:
      constNode = PutConstInt(fldUINT16, value);
      break;
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      constNode = PutConstInt64(value);
      break;
#endif
    case ftBoolean:
      constNode = PutConstBool(value);
      break;
    case ftFloat:
    case ftCurrency:
      constNode = PutConstFloat(value);
      break;
    case ftBCD:
      constNode = PutConstBCD(value, FieldSizeOf(*field));
      break;
    case ftDate:
      constNode = PutConstDate(value);
      break;
    case ftTime:
      constNode = PutConstTime(value);
      break;
    case ftDateTime:
      constNode = PutConstDateTime(value);
      break;
    default:
      Blame(left, ffCheck);
      DatabaseErrorFmt(SExprBadField, {field->GetFieldName()});
  }
  SetNodeOp(result, 0, fieldNode);
  SetNodeOp(result, 1, constNode);
  return result;
}

std::int32_t TFakeFilterExpr::PutLike(TField* field, const std::string& pattern, bool negate) {
  const std::int32_t outer = negate ? PutNode(ncUnary, opNot, 1) : 0;
  std::int32_t result = 0;
  if (HasFilterOption(FFilterOpts, foCaseInsensitive)) {
    result = PutNode(ncCompare, opLike, 4);
    SetNodeOp(result, 0, 1);
    SetNodeOp(result, 1, 0);
    SetNodeOp(result, 2, PutFieldNode(field));
    SetNodeOp(result, 3, PutConstStr(pattern));
  } else {
    result = PutNode(ncBinary, opLike, 2);
    SetNodeOp(result, 0, PutFieldNode(field));
    SetNodeOp(result, 1, PutConstStr(pattern));
  }
  if (!negate) return result;
  SetNodeOp(outer, 0, result);
  return outer;
}

std::int32_t TFakeFilterExpr::PutLikeNode(const TExprNode* node) {
  if (node->Left == nullptr || node->Right == nullptr) DatabaseError(SExprIncorrect);
  TField* field = FieldFromNode(node->Left);
  const std::string text = VarToStr(node->Right->Value);
  const int escape = EscapeOf(*node);
  if (escape == TTextPattern::kNoEscape) return PutLike(field, text, false);
  // The layout's LIKE has no escape: the pattern is written without one,
  // which it can only be while no literal '%' or '_' is left in it.
  std::optional<std::string> plain = TTextPattern::Like(text, escape).PlainLike();
  if (!plain) {
    NoBlobForm(field->GetFieldName() + " LIKE " + QuotedText(text) + " ESCAPE " +
               QuotedText(std::string(1, static_cast<char>(escape))));
    plain = text;
  }
  return PutLike(field, *plain, false);
}

std::int32_t TFakeFilterExpr::PutInNode(const TExprNode* node) {
  // The comparisons "field = c" of every constant, joined by OR as the
  // parser joins "A = 1 OR A = 2 OR A = 3": grouped from the left, so the
  // blob is that text's, byte for byte. Written without recursion (a list
  // may be long): the ORs first, each the left operand of the one before,
  // then the comparisons in order, the first two under the innermost OR.
  std::vector<const TExprNode*> constants;
  for (const TExprNode* e = node->Right; e != nullptr; e = e->Right) {
    if (e->Kind != nkOperator || e->Op != opListElem || e->Left == nullptr)
      DatabaseError(SExprIncorrect);
    constants.push_back(e->Left);
  }
  if (node->Left == nullptr || constants.empty()) DatabaseError(SExprIncorrect);
  if (constants.size() == 1) return PutComparison(opEqual, node->Left, constants[0], node);
  const std::size_t ors = constants.size() - 1;
  std::vector<std::int32_t> orNodes(ors);
  for (std::size_t k = 0; k < ors; ++k) {
    orNodes[k] = PutNode(ncBinary, opOr, 2);
    if (k > 0) SetNodeOp(orNodes[k - 1], 0, orNodes[k]);
  }
  SetNodeOp(orNodes[ors - 1], 0, PutComparison(opEqual, node->Left, constants[0], node));
  for (std::size_t j = 1; j < constants.size(); ++j) {
    SetNodeOp(orNodes[ors - j], 1, PutComparison(opEqual, node->Left, constants[j], node));
  }
  return orNodes[0];
}
