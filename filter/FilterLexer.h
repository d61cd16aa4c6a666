// Tokenizer of the filter language.
//
// Splits a filter text into words, bracketed names, literals (quoted strings
// and numbers), parentheses and comparison signs, one token at a time. Words
// follow the user's code page: on a far-east (double-byte) system a word may
// hold double-byte characters and Japanese single-byte katakana.
//
// Usage:
//   TFilterLexer lexer("Name = 'ab*'");
//   for (lexer.NextToken(); lexer.GetTokenKind() != tokEnd; lexer.NextToken()) ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filter/FilterLanguage.h"

enum TFilterTokenKind : std::uint8_t {
  tokEnd = 0,          // end of the text
  tokWord = 1,         // keyword, true or false word, NULL, or field name
  tokBracketName = 2,  // a field name in square brackets
  tokLiteral = 3,      // a quoted string or a number
  tokOpenParen = 4,
  tokCloseParen = 5,
  tokEqual = 6,
  tokNotEqual = 7,
  tokGreaterEqual = 8,
  tokLessEqual = 9,
  tokGreater = 10,
  tokLess = 11,
  tokComma = 12,  // ",": the extended language only (between IN's constants)
};

// True when the user locale's primary language is Japanese and b is a
// single-byte katakana (0xA1..0xDF).
[[nodiscard]] bool IsHalfWidthKana(unsigned char b);

// The longest value a quoted string keeps; the rest is read and dropped.
inline constexpr std::size_t kMaxFilterLiteralLength = 256;

// Reads the tokens of one filter text.
//
// Owns:    a copy of the text; the text ends at its first zero byte, or at its
//          end when it has none.
// In the extended language a "," is a token, and "]]" inside brackets
// stands for one "]" of the name; in the classic one both are errors.
// Threads: one lexer per thread.
//
// Invariants: FTokenStart <= FScanPos <= FEnd <= FSourceText.size(). Nothing
// at or beyond FEnd is ever read.
class TFilterLexer {
 public:
  explicit TFilterLexer(std::string sourceText, TFilterLanguage language = flClassic);

  // Reads the next token. At the end of the text it yields tokEnd, and keeps
  // yielding it. Raises EDatabaseError with SExprStringError (unclosed quote),
  // SExprNameError (no "]" after "["), or SExprInvalidChar (a byte that
  // begins no token, as the argument).
  void NextToken();

  // The current token as written in the text, quotes and brackets included,
  // enclosed in single quotes; SExprNothing's text at the end of the text.
  [[nodiscard]] std::string TokenName() const;

  // True when the current token is a word equal to symbol, ignoring ASCII
  // letter case.
  [[nodiscard]] bool TokenSymbolIs(const std::string& symbol) const;

  [[nodiscard]] TFilterTokenKind GetTokenKind() const noexcept { return FTokenKind; }
  // The word, the name inside the brackets, or the literal's value; empty
  // for every other kind of token.
  [[nodiscard]] const std::string& GetTokenText() const noexcept { return FTokenText; }
  // Byte offset of the current token in the text, after skipped blanks.
  [[nodiscard]] std::size_t GetTokenStart() const noexcept { return FTokenStart; }
  // Byte offset just after the current token.
  [[nodiscard]] std::size_t GetScanPos() const noexcept { return FScanPos; }
  // The text as given, and where it ends (its first zero byte).
  [[nodiscard]] const std::string& GetSourceText() const noexcept { return FSourceText; }
  [[nodiscard]] std::size_t GetEnd() const noexcept { return FEnd; }

 private:
  void ReadQuoted();
  void ReadNumber();
  void ReadBracketName();
  void ReadWord();

  std::string FSourceText;      // the text as given
  TFilterLanguage FLanguage;    // which tokens there are
  std::size_t FEnd;             // offset of the first zero byte, or the text's length
  std::size_t FScanPos = 0;     // just after the current token
  std::size_t FTokenStart = 0;  // start of the current token
  std::string FTokenText;       // see GetTokenText
  TFilterTokenKind FTokenKind = tokEnd;
};
