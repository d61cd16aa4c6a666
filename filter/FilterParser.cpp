// Recursive-descent parser of the filter language, one token of look-ahead.
// The whole parse, the end-of-text check and the compilation of the blob
// happen in the constructor.
#include "filter/FilterParser.h"

#include <algorithm>
#include <string>

#include "filter/TextPattern.h"
#include "host/db/DBErrors.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Format.h"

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

// Relies on the six comparison kinds standing together in the enum, from tokEqual (6) to tokLess
// (11), in the order of kCompareOps: tokLess gives index 11 - 6 = 5, the last entry. A new kind
// put between them needs an entry in the table too.
bool IsCompareToken(TFilterTokenKind kind) {
  return kind >= tokEqual && kind <= tokLess;
}

}  // namespace

TFakeExprParser::TFakeExprParser(TDataSet* dataSet, const std::string& text, TFilterOptions options,
                                 TFilterLanguage language)
    : FBuilder(std::make_unique<TFakeFilterExpr>(dataSet, options, language)),
      FLexer(text, language),
      FTrueWord(STextTrue),
      FFalseWord(STextFalse) {
  TExprNode* root = nullptr;
  try {
    NextToken();
    root = ParseExpr();
    // ParseExpr stops without complaint at the first token it has no use for. In "a = 1 b" that is
    // b, and without this check the rest of the text would be silently ignored.
    if (FLexer.GetTokenKind() != tokEnd) DatabaseError(SExprTermination);
  } catch (...) {
    // Every syntax error is raised at the token the parse stopped on.
    RaiseWithPlace(TokenPlace());
  }
  try {
    // When GetFilterData throws, neither assignment happens, so a filter kept without a blob still
    // has the nil pointer and size 0 it began with.
    FFilterBlob = FBuilder->GetFilterData(root);
    FFilterBlobSize = FBuilder->GetBlobSize();
  } catch (const EFilterBlobError& e) {
    // The filter is sound; only the blob's layout cannot say it.
    FBlobError = e.GetMessage();
  } catch (...) {
    // The lexer already stands at the end of the text here, so the current token says nothing
    // about the fault; the node the builder blames leads back to its place through FSpans.
    const TFakeFilterExpr::TFault& fault = FBuilder->GetFault();
    RaiseWithPlace(NodePlace(fault.Node, fault.Kind));
  }
}

TFakeExprParser::~TFakeExprParser() = default;

TExprNode* TFakeExprParser::NewNode(TExprNodeKind kind, CANOp op, const Variant& value,
                                    TExprNode* left, TExprNode* right, TSpan span) {
  TExprNode* node = FBuilder->NewNode(kind, op, value, left, right);
  FSpans.emplace_back(node, span);
  return node;
}

// The loop makes each finished OR the left operand of the next: "a OR b OR c" becomes (a OR b) OR
// c. A long chain costs no recursion here, but the tree grows one level per OR.
TExprNode* TFakeExprParser::ParseExpr() {
  TExprNode* left = ParseExpr2();
  while (TokenSymbolIs("OR")) {
    // Taken before NextToken moves the lexer on. The node's span covers just the operator word,
    // not its operands.
    const TSpan at = TokenSpan();
    NextToken();
    TExprNode* right = ParseExpr2();
    left = NewNode(nkOperator, opOr, Variant(), left, right, at);
  }
  return left;
}

TExprNode* TFakeExprParser::ParseExpr2() {
  TExprNode* left = ParseExpr3();
  while (TokenSymbolIs("AND")) {
    const TSpan at = TokenSpan();
    NextToken();
    TExprNode* right = ParseExpr3();
    left = NewNode(nkOperator, opAnd, Variant(), left, right, at);
  }
  return left;
}

// NOT takes a whole comparison as its operand, so "NOT a = 1" means NOT (a = 1). A second NOT
// reaches ParseExpr5 and is read as a field name: "NOT NOT a" then stops at a with
// SExprTermination.
TExprNode* TFakeExprParser::ParseExpr3() {
  if (TokenSymbolIs("NOT")) {
    const TSpan at = TokenSpan();
    NextToken();
    TExprNode* operand = ParseExpr4();
    return NewNode(nkOperator, opNot, Variant(), operand, nullptr, at);
  }
  return ParseExpr4();
}

// Takes one comparison and does not loop: in "a = b = c" the second sign is left for the caller,
// and at the top level the constructor refuses it.
TExprNode* TFakeExprParser::ParseExpr4() {
  TExprNode* left = ParseExpr5();
  const TFilterTokenKind kind = FLexer.GetTokenKind();
  if (IsCompareToken(kind)) {
    const CANOp op = kCompareOps[kind - tokEqual];
    const TSpan at = TokenSpan();
    NextToken();
    TExprNode* right = ParseExpr5();
    return NewNode(nkOperator, op, Variant(), left, right, at);
  }
  if (GetLanguage() != flExtended) return left;
  // Stays empty (0, 0) unless a NOT is read; ParseLike and ParseIn test for that to decide whether
  // to wrap their node.
  TSpan negation;
  if (TokenSymbolIs("NOT")) {
    // After an operand, NOT can only begin NOT LIKE or NOT IN.
    negation = TokenSpan();
    NextToken();
    if (!TokenSymbolIs("LIKE") && !TokenSymbolIs("IN"))
      DatabaseErrorFmt(SExprLikeOrIn, {TokenName()});
  }
  if (TokenSymbolIs("LIKE")) return ParseLike(left, negation);
  if (TokenSymbolIs("IN")) return ParseIn(left, negation);
  return left;
}

TExprNode* TFakeExprParser::ParseLike(TExprNode* left, TSpan negation) {
  // The test looks at the node, not the text, so a field in parentheses passes as well: ParseExpr5
  // returns the inner node for "(Name)".
  if (left->Kind != nkField) DatabaseErrorFmt(SExprNeedsField, {TokenName()});
  const TSpan at = TokenSpan();
  NextToken();
  if (TokenSymbolIs("NULL")) DatabaseError(SExprBadNullTest);
  if (FLexer.GetTokenKind() != tokLiteral) DatabaseErrorFmt(SExprPatternExpected, {TokenName()});
  const TSpan patternSpan = TokenSpan();
  const std::string patternName = TokenName();
  // Copied, because GetTokenText returns a reference to the lexer's own string, which changes with
  // the next token, while the pattern is still needed for the ESCAPE check.
  const std::string pattern = FLexer.GetTokenText();
  TExprNode* patternNode =
      NewNode(nkConst, opNone, Variant(pattern), nullptr, nullptr, patternSpan);
  NextToken();
  Variant escape;
  if (TokenSymbolIs("ESCAPE")) {
    NextToken();
    // A number is a tokLiteral too, so the first byte in the source tells them apart: ESCAPE '5'
    // is accepted, ESCAPE 5 is not. The size is counted in bytes and must be exactly 1, which also
    // makes reading index 0 below valid.
    const bool quoted = FLexer.GetTokenKind() == tokLiteral &&
                        FLexer.GetSourceText()[FLexer.GetTokenStart()] == '\'';
    if (!quoted || FLexer.GetTokenText().size() != 1) {
      DatabaseErrorFmt(SExprEscapeChar, {TokenName()});
    }
    const auto c = static_cast<unsigned char>(FLexer.GetTokenText()[0]);
    if (TTextPattern::LikeEndsInEscape(pattern, c)) {
      // The current token is now the escape character, so the pattern's saved span is given as the
      // place instead.
      throw EFilterError(Format(SExprEscapeAtEnd, {patternName}), SpanPlace(patternSpan, ffSyntax));
    }
    escape = Variant(FLexer.GetTokenText());
    NextToken();
  }
  TExprNode* like = NewNode(nkOperator, opLike, escape, left, patternNode, at);
  if (negation.End == negation.Start) return like;
  return NewNode(nkOperator, opNot, Variant(), like, nullptr, negation);
}

// Does not move the lexer; the caller steps past the word. A bracketed name is no tokWord, so
// [NULL] remains a field name.
TExprNode* TFakeExprParser::WordConstant() {
  const TSpan at = TokenSpan();
  if (TokenSymbolIs("NULL")) return NewNode(nkConst, opNone, Variant::Null(), nullptr, nullptr, at);
  if (TokenSymbolIs(FTrueWord)) return NewNode(nkConst, opNone, Variant(1), nullptr, nullptr, at);
  if (TokenSymbolIs(FFalseWord)) return NewNode(nkConst, opNone, Variant(0), nullptr, nullptr, at);
  return nullptr;
}

TExprNode* TFakeExprParser::ParseListConstant() {
  TExprNode* node = nullptr;
  if (FLexer.GetTokenKind() == tokLiteral) {
    node = NewNode(nkConst, opNone, Variant(FLexer.GetTokenText()), nullptr, nullptr, TokenSpan());
  } else {
    node = WordConstant();
    if (node == nullptr) DatabaseErrorFmt(SExprConstExpected, {TokenName()});
  }
  NextToken();
  return node;
}

TExprNode* TFakeExprParser::ParseIn(TExprNode* left, TSpan negation) {
  if (left->Kind != nkField) DatabaseErrorFmt(SExprNeedsField, {TokenName()});
  const TSpan at = TokenSpan();
  NextToken();
  if (FLexer.GetTokenKind() != tokOpenParen) DatabaseErrorFmt(SExprListExpected, {TokenName()});
  NextToken();
  std::vector<std::pair<TExprNode*, TSpan>> constants;
  // Each round must yield a constant, so both "()" and "(1,)" are refused by ParseListConstant at
  // the closing parenthesis.
  for (;;) {
    const TSpan span = TokenSpan();
    constants.emplace_back(ParseListConstant(), span);
    if (FLexer.GetTokenKind() == tokComma) {
      NextToken();
      continue;
    }
    if (FLexer.GetTokenKind() != tokCloseParen) DatabaseErrorFmt(SExprNoRParen, {TokenName()});
    break;
  }
  NextToken();
  // The chain of elements is made from its end, so that every node is made
  // after its operands.
  TExprNode* list = nullptr;
  // For (1, 2) the element of 2 is made first with no successor, then the element of 1 with that
  // one as its Right. Following Right from the head thus gives the written order.
  for (auto it = constants.rbegin(); it != constants.rend(); ++it) {
    list = NewNode(nkOperator, opListElem, Variant(), it->first, list, it->second);
  }
  TExprNode* in = NewNode(nkOperator, opIn, Variant(), left, list, at);
  if (negation.End == negation.Start) return in;
  return NewNode(nkOperator, opNot, Variant(), in, nullptr, negation);
}

TExprNode* TFakeExprParser::ParseExpr5() {
  TExprNode* node = nullptr;
  const TSpan at = TokenSpan();
  switch (FLexer.GetTokenKind()) {
    case tokWord:
      // NULL, the true word, the false word (in this order), else a name.
      node = WordConstant();
      if (node == nullptr)
        node = NewNode(nkField, opNone, Variant(FLexer.GetTokenText()), nullptr, nullptr, at);
      break;
    case tokBracketName:
      node = NewNode(nkField, opNone, Variant(FLexer.GetTokenText()), nullptr, nullptr, at);
      break;
    case tokLiteral:
      // Numbers stay text here; the blob builder converts each constant to
      // the type of the field it is compared with.
      node = NewNode(nkConst, opNone, Variant(FLexer.GetTokenText()), nullptr, nullptr, at);
      break;
    case tokOpenParen: {
      // Checked before recursing: 256 open parentheses pass, the 257th raises. Closing one frees
      // its level, so groups side by side do not add up.
      if (FNesting >= kMaxFilterNesting) {
        DatabaseErrorFmt(SExprTooDeep, {std::to_string(kMaxFilterNesting)});
      }
      ++FNesting;
      NextToken();
      node = ParseExpr();
      if (FLexer.GetTokenKind() != tokCloseParen) DatabaseErrorFmt(SExprNoRParen, {TokenName()});
      --FNesting;
      break;
    }
    default:
      DatabaseErrorFmt(SExprExpected, {TokenName()});
  }
  // Shared by every case: steps past the word, name, literal or closing parenthesis that ended the
  // operand.
  NextToken();
  return node;
}

TFilterErrorPlace TFakeExprParser::SpanPlace(TSpan span, TFilterFault fault) const {
  const std::string& text = FLexer.GetSourceText();
  TFilterErrorPlace place;
  // Both ends are clamped to the end of the text, which keeps substr in range. Position must be
  // set first, since Length is counted from it.
  place.Position = std::min(span.Start, FLexer.GetEnd());
  place.Length = std::min(span.End, FLexer.GetEnd()) - place.Position;
  place.Token = text.substr(place.Position, place.Length);
  place.Fault = fault;
  return place;
}

TFilterErrorPlace TFakeExprParser::TokenPlace() const {
  // A token the lexer refused has not been read past: its first byte (the
  // quote, the bracket or the character) is the place.
  TSpan span = TokenSpan();
  // At the end of the text the span stays empty, giving a place of length 0 there.
  if (span.End == span.Start && span.Start < FLexer.GetEnd()) span.End = span.Start + 1;
  return SpanPlace(span, ffSyntax);
}

// Searches the spans one by one, which happens just once, when construction is failing.
TFilterErrorPlace TFakeExprParser::NodePlace(const TExprNode* node, TFilterFault fault) const {
  for (const auto& [made, span] : FSpans) {
    if (made == node) return SpanPlace(span, fault);
  }
  // Only a hand-made node has no place: the whole text is at fault.
  return SpanPlace({0, FLexer.GetEnd()}, fault);
}
