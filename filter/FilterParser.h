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
// Usage:
//   TFakeExprParser parser(dataSet, "Name = 'ab*' and not Paid", 0);
//   const TExprNode* root = parser.GetNodes();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "filter/ExprNodes.h"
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
  // Parses text, checks it against dataSet's fields and compiles it. Raises
  // EDatabaseError for a syntax error (SExprTermination, SExprStringError,
  // SExprNameError, SExprInvalidChar, SExprNoRParen, SExprExpected,
  // SExprTooDeep) and whatever GetFilterData raises; then nothing is kept.
  // REQUIRES: dataSet is not nil.
  TFakeExprParser(TDataSet* dataSet, const std::string& text, TFilterOptions options);
  ~TFakeExprParser();
  TFakeExprParser(const TFakeExprParser&) = delete;
  TFakeExprParser& operator=(const TFakeExprParser&) = delete;

  // The root of the parsed tree; valid as long as the parser.
  [[nodiscard]] TExprNode* GetNodes() const noexcept { return FBuilder->GetNodes(); }
  // The compiled blob and its size; valid as long as the parser.
  [[nodiscard]] const std::uint8_t* GetFilterBlob() const noexcept { return FFilterBlob; }
  [[nodiscard]] std::int32_t GetFilterBlobSize() const noexcept { return FFilterBlobSize; }

 private:
  void NextToken() { FLexer.NextToken(); }
  [[nodiscard]] std::string TokenName() const { return FLexer.TokenName(); }
  [[nodiscard]] bool TokenSymbolIs(const std::string& symbol) const {
    return FLexer.TokenSymbolIs(symbol);
  }
  TExprNode* ParseExpr();   // OR
  TExprNode* ParseExpr2();  // AND
  TExprNode* ParseExpr3();  // NOT
  TExprNode* ParseExpr4();  // comparison
  TExprNode* ParseExpr5();  // primary

  // Made first, so that a throw from the constructor's body frees every node
  // made so far.
  std::unique_ptr<TFakeFilterExpr> FBuilder;
  TFilterLexer FLexer;                        // the text and the current token
  std::string FTrueWord;                      // localized word for true (STextTrue)
  std::string FFalseWord;                     // localized word for false (STextFalse)
  int FNesting = 0;                           // parentheses open at the scan position
  const std::uint8_t* FFilterBlob = nullptr;  // belongs to FBuilder
  std::int32_t FFilterBlobSize = 0;
};
