// Recursive-descent parser of the filter language, one token of look-ahead.
// The whole parse, the end-of-text check and the compilation of the blob
// happen in the constructor.
#include "filter/FilterParser.h"

#include <string>

#include "host/db/DBErrors.h"
#include "host/db/Dbconsts.h"

namespace {

// Operator of each comparison token, indexed by token kind - tokEqual.
constexpr CANOp kCompareOps[] = {
    opEqual,         // tokEqual
    opNotEqual,      // tokNotEqual
    opGreaterEqual,  // tokGreaterEqual
    opLessEqual,     // tokLessEqual
    opGreater,       // tokGreater
    opLess,          // tokLess
};

bool IsCompareToken(TFilterTokenKind kind) {
  return kind >= tokEqual && kind <= tokLess;
}

}  // namespace

TFakeExprParser::TFakeExprParser(TDataSet* dataSet, const std::string& text, TFilterOptions options)
    : FBuilder(std::make_unique<TFakeFilterExpr>(dataSet, options)),
      FLexer(text),
      FTrueWord(STextTrue),
      FFalseWord(STextFalse) {
  NextToken();
  TExprNode* root = ParseExpr();
  if (FLexer.GetTokenKind() != tokEnd) DatabaseError(SExprTermination);
  FFilterBlob = FBuilder->GetFilterData(root);
  FFilterBlobSize = FBuilder->GetBlobSize();
}

TFakeExprParser::~TFakeExprParser() = default;

TExprNode* TFakeExprParser::ParseExpr() {
  TExprNode* left = ParseExpr2();
  while (TokenSymbolIs("OR")) {
    NextToken();
    TExprNode* right = ParseExpr2();
    left = FBuilder->NewNode(nkOperator, opOr, Variant(), left, right);
  }
  return left;
}

TExprNode* TFakeExprParser::ParseExpr2() {
  TExprNode* left = ParseExpr3();
  while (TokenSymbolIs("AND")) {
    NextToken();
    TExprNode* right = ParseExpr3();
    left = FBuilder->NewNode(nkOperator, opAnd, Variant(), left, right);
  }
  return left;
}

TExprNode* TFakeExprParser::ParseExpr3() {
  if (TokenSymbolIs("NOT")) {
    NextToken();
    TExprNode* operand = ParseExpr4();
    return FBuilder->NewNode(nkOperator, opNot, Variant(), operand, nullptr);
  }
  return ParseExpr4();
}

TExprNode* TFakeExprParser::ParseExpr4() {
  TExprNode* left = ParseExpr5();
  const TFilterTokenKind kind = FLexer.GetTokenKind();
  if (!IsCompareToken(kind)) return left;
  const CANOp op = kCompareOps[kind - tokEqual];
  NextToken();
  TExprNode* right = ParseExpr5();
  return FBuilder->NewNode(nkOperator, op, Variant(), left, right);
}

TExprNode* TFakeExprParser::ParseExpr5() {
  TExprNode* node = nullptr;
  switch (FLexer.GetTokenKind()) {
    case tokWord:
      if (TokenSymbolIs("NULL")) {
        node = FBuilder->NewNode(nkConst, opNone, Variant::Null(), nullptr, nullptr);
      } else if (TokenSymbolIs(FTrueWord)) {
        node = FBuilder->NewNode(nkConst, opNone, Variant(1), nullptr, nullptr);
      } else if (TokenSymbolIs(FFalseWord)) {
        node = FBuilder->NewNode(nkConst, opNone, Variant(0), nullptr, nullptr);
      } else {
        node = FBuilder->NewNode(nkField, opNone, Variant(FLexer.GetTokenText()), nullptr, nullptr);
      }
      break;
    case tokBracketName:
      node = FBuilder->NewNode(nkField, opNone, Variant(FLexer.GetTokenText()), nullptr, nullptr);
      break;
    case tokLiteral:
      // Numbers stay text here; the blob builder converts each constant to
      // the type of the field it is compared with.
      node = FBuilder->NewNode(nkConst, opNone, Variant(FLexer.GetTokenText()), nullptr, nullptr);
      break;
    case tokOpenParen:
      if (FNesting >= kMaxFilterNesting) {
        DatabaseErrorFmt(SExprTooDeep, {std::to_string(kMaxFilterNesting)});
      }
      ++FNesting;
      NextToken();
      node = ParseExpr();
      if (FLexer.GetTokenKind() != tokCloseParen) DatabaseErrorFmt(SExprNoRParen, {TokenName()});
      --FNesting;
      break;
    default:
      DatabaseErrorFmt(SExprExpected, {TokenName()});
  }
  NextToken();
  return node;
}
