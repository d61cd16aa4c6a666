// Parser of the filter language.
//
// TFakeExprParser turns a filter text into an expression tree and, in the
// same construction, has the tree checked against the dataset and compiled
// into the filter blob. Grammar, lowest precedence first:
//   expr   := expr2 { OR expr2 }             (groups from the left)
//   expr2  := expr3 { AND expr3 }
//   expr3  := NOT expr4 | expr4              (NOT does not repeat)
//   expr4  := expr5 [ compare-sign expr5 ]   (at most one comparison)
//   expr5  := word | [name] | literal | ( expr )
// A word is NULL, the localized true or false word, or a field name; OR, AND
// and NOT are keywords only where the grammar looks for them.
//
// The extended language (FilterLanguage.h) adds, where expr4 would take a
// comparison sign after a field:
//   expr4  := ... | field [ NOT ] LIKE literal [ ESCAPE 'c' ]
//                 | field [ NOT ] IN "(" constant { "," constant } ")"
// (LIKE, IN and ESCAPE are keywords only there). "a NOT LIKE p" is the tree
// of "NOT (a LIKE p)", and so is NOT IN.
//
// Usage:
//   TFakeExprParser parser(dataSet, "Name = 'ab*' and not Paid", 0);
//   const TExprNode* root = parser.GetNodes();
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "filter/ExprNodes.h"
#include "filter/FilterError.h"
#include "filter/FilterLanguage.h"
#include "filter/FilterLexer.h"
#include "filter/FilterLimits.h"

// One parsed and compiled filter.
//
// Owns:    FBuilder, and through it every node of the tree and the blob; a
//          copy of the filter text.
// Borrows: the dataset, for the construction only (names are resolved and
//          texts translated while the blob is built).
// Threads: one parser per thread; immutable once constructed.
class TFakeExprParser {
 public:
  // Parses text in `language`, checks it against dataSet's fields and
  // compiles it. Raises, with the place in the text where the parse stopped
  // (FilterError.h): EFilterError (an EDatabaseError) for a syntax error
  // (SExprTermination, SExprStringError, SExprNameError, SExprInvalidChar,
  // SExprNoRParen, SExprExpected, SExprTooDeep, and the extended language's
  // SExprLikeOrIn, SExprNeedsField, SExprPatternExpected, SExprEscapeChar,
  // SExprEscapeAtEnd, SExprListExpected, SExprConstExpected) and for what
  // GetFilterData refuses, EFilterConvertError and EFilterVariantError for a
  // constant that does not convert; then nothing is kept. A filter whose
  // blob the layout cannot hold (EFilterBlobError) is kept without a blob.
  // REQUIRES: dataSet is not nil.
  TFakeExprParser(TDataSet* dataSet, const std::string& text, TFilterOptions options,
                  TFilterLanguage language = flClassic);
  ~TFakeExprParser();
  TFakeExprParser(const TFakeExprParser&) = delete;
  TFakeExprParser& operator=(const TFakeExprParser&) = delete;

  // The root of the parsed tree; valid as long as the parser.
  [[nodiscard]] TExprNode* GetNodes() const noexcept { return FBuilder->GetNodes(); }
  // The compiled blob and its size; valid as long as the parser. Nil and 0
  // when the layout cannot hold the filter; GetBlobError() then says why.
  [[nodiscard]] const std::uint8_t* GetFilterBlob() const noexcept { return FFilterBlob; }
  [[nodiscard]] std::int32_t GetFilterBlobSize() const noexcept { return FFilterBlobSize; }
  [[nodiscard]] const std::string& GetBlobError() const noexcept { return FBlobError; }
  [[nodiscard]] TFilterLanguage GetLanguage() const noexcept { return FBuilder->GetLanguage(); }

 private:
  // Bytes [Start, End) of the text that a node was made from.
  struct TSpan {
    std::size_t Start = 0, End = 0;
  };

  void NextToken() { FLexer.NextToken(); }
  [[nodiscard]] std::string TokenName() const { return FLexer.TokenName(); }
  [[nodiscard]] bool TokenSymbolIs(const std::string& symbol) const {
    return FLexer.TokenSymbolIs(symbol);
  }
  [[nodiscard]] TSpan TokenSpan() const noexcept {
    return {FLexer.GetTokenStart(), FLexer.GetScanPos()};
  }
  // FBuilder's NewNode, remembering where in the text the node stands.
  TExprNode* NewNode(TExprNodeKind kind, CANOp op, const Variant& value, TExprNode* left,
                     TExprNode* right, TSpan span);
  TExprNode* ParseExpr();   // OR
  TExprNode* ParseExpr2();  // AND
  TExprNode* ParseExpr3();  // NOT
  TExprNode* ParseExpr4();  // comparison
  TExprNode* ParseExpr5();  // primary
  // The extended language's LIKE and IN after `left`; `negation` is the
  // span of the NOT before them, if any (Start == End: none).
  TExprNode* ParseLike(TExprNode* left, TSpan negation);
  TExprNode* ParseIn(TExprNode* left, TSpan negation);
  TExprNode* ParseListConstant();
  // The constant of a word that is NULL, the true word or the false word;
  // nil for any other token.
  TExprNode* WordConstant();

  // The place of the current token, and of a node's text.
  [[nodiscard]] TFilterErrorPlace TokenPlace() const;
  [[nodiscard]] TFilterErrorPlace SpanPlace(TSpan span, TFilterFault fault) const;
  [[nodiscard]] TFilterErrorPlace NodePlace(const TExprNode* node, TFilterFault fault) const;

  // Made first, so that a throw from the constructor's body frees every node
  // made so far.
  std::unique_ptr<TFakeFilterExpr> FBuilder;
  TFilterLexer FLexer;                                     // the text and the current token
  std::string FTrueWord;                                   // localized word for true (STextTrue)
  std::string FFalseWord;                                  // localized word for false (STextFalse)
  int FNesting = 0;                                        // parentheses open at the scan position
  std::vector<std::pair<const TExprNode*, TSpan>> FSpans;  // every node, in making order
  const std::uint8_t* FFilterBlob = nullptr;               // belongs to FBuilder
  std::int32_t FFilterBlobSize = 0;
  std::string FBlobError;  // why there is no blob (EFilterBlobError's message)
};
