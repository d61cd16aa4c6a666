// Tokenizer of the filter language: the byte classes, the token rules and
// the token's name for error messages.
#include "filter/FilterLexer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/db/DBErrors.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Locale.h"
#include "host/rtl/SysStrings.h"

namespace {

// Byte classes of the tokenizer, one table lookup per byte.
enum TByteClass : std::uint8_t {
  bcNone = 0,    // begins no token
  bcBlank = 1,   // 1..32: skipped between tokens
  bcDigit = 2,   // 0..9
  bcLetter = 3,  // A..Z, a..z, "_"
  bcHigh = 4,    // 0x81..0xFE: may begin a word
};

constexpr std::array<TByteClass, 256> MakeByteClasses() {
  std::array<TByteClass, 256> t{};
  for (std::size_t c = 1; c <= 32; ++c) t[c] = bcBlank;
  for (std::size_t c = '0'; c <= '9'; ++c) t[c] = bcDigit;
  for (std::size_t c = 'A'; c <= 'Z'; ++c) t[c] = bcLetter;
  for (std::size_t c = 'a'; c <= 'z'; ++c) t[c] = bcLetter;
  t['_'] = bcLetter;
  for (std::size_t c = 0x81; c <= 0xFE; ++c) t[c] = bcHigh;
  return t;
}
constexpr std::array<TByteClass, 256> kByteClasses = MakeByteClasses();

TByteClass ClassOf(char c) {
  return kByteClasses[static_cast<unsigned char>(c)];
}

bool IsWordByte(char c) {
  const TByteClass k = ClassOf(c);
  return k == bcDigit || k == bcLetter;
}

bool IsNumberByte(char c) {
  return ClassOf(c) == bcDigit || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

}  // namespace

bool IsHalfWidthKana(unsigned char b) {
  constexpr int kLangJapanese = 17;
  return SysLocale().PriLangID == kLangJapanese && b >= 0xA1 && b <= 0xDF;
}

TFilterLexer::TFilterLexer(std::string sourceText, TFilterLanguage language)
    : FSourceText(std::move(sourceText)),
      FLanguage(language),
      FEnd(std::min(FSourceText.find('\0'), FSourceText.size())) {}

void TFilterLexer::NextToken() {
  FTokenText.clear();
  const char* const text = FSourceText.data();
  std::size_t p = FScanPos;
  while (p < FEnd && ClassOf(text[p]) == bcBlank) ++p;
  FTokenStart = p;
  FScanPos = p;
  if (p == FEnd) {
    FTokenKind = tokEnd;  // the scan stays at the end: every later call yields tokEnd
    return;
  }
  const char c = text[p];
  switch (c) {
    case '\'':
      ReadQuoted();
      return;
    case '(':
      FTokenKind = tokOpenParen;
      FScanPos = p + 1;
      return;
    case ')':
      FTokenKind = tokCloseParen;
      FScanPos = p + 1;
      return;
    case '-':
      ReadNumber();
      return;
    case '<':
      FTokenKind = tokLess;
      FScanPos = p + 1;
      if (FScanPos < FEnd && text[FScanPos] == '=') {
        FTokenKind = tokLessEqual;
        ++FScanPos;
      } else if (FScanPos < FEnd && text[FScanPos] == '>') {
        FTokenKind = tokNotEqual;
        ++FScanPos;
      }
      return;
    case '=':
      FTokenKind = tokEqual;
      FScanPos = p + 1;
      return;
    case '>':
      FTokenKind = tokGreater;
      FScanPos = p + 1;
      if (FScanPos < FEnd && text[FScanPos] == '=') {
        FTokenKind = tokGreaterEqual;
        ++FScanPos;
      }
      return;
    case '[':
      ReadBracketName();
      return;
    case ',':
      if (FLanguage != flExtended) break;
      FTokenKind = tokComma;
      FScanPos = p + 1;
      return;
    default:
      break;
  }
  switch (ClassOf(c)) {
    case bcDigit:
      ReadNumber();
      return;
    case bcLetter:
    case bcHigh:
      ReadWord();
      return;
    default:
      DatabaseErrorFmt(SExprInvalidChar, {std::string(1, c)});
  }
}

void TFilterLexer::ReadQuoted() {
  const char* const text = FSourceText.data();
  std::size_t p = FTokenStart + 1;
  for (;;) {
    if (p == FEnd) DatabaseError(SExprStringError);
    if (text[p] == '\'') {
      ++p;
      // A doubled quote stands for one quote; any other byte after a
      // quote, or the end, closes the string.
      if (p == FEnd || text[p] != '\'') break;
    }
    if (FTokenText.size() < kMaxFilterLiteralLength) FTokenText.push_back(text[p]);
    ++p;
  }
  FTokenKind = tokLiteral;
  FScanPos = p;
}

void TFilterLexer::ReadNumber() {
  // Taken as written; whether it is a number is decided when it is
  // converted to its field's type.
  const char* const text = FSourceText.data();
  std::size_t p = FTokenStart + 1;
  while (p < FEnd && IsNumberByte(text[p])) ++p;
  FTokenText.assign(text + FTokenStart, text + p);
  FTokenKind = tokLiteral;
  FScanPos = p;
}

void TFilterLexer::ReadBracketName() {
  const char* const text = FSourceText.data();
  const char* const begin = text + FTokenStart + 1;
  const char* const end = text + FEnd;
  // Multi-byte aware: the trail byte of a double-byte character may be "]".
  const char* from = begin;
  for (;;) {
    const char* const close = AnsiStrScan(from, end, ']');
    if (close == nullptr || close == end) DatabaseError(SExprNameError);
    FTokenText.append(from, close + 1);
    // "]]" is one "]" of the name: the first is kept, the second skipped.
    if (FLanguage == flExtended && close + 1 < end && close[1] == ']') {
      from = close + 2;
      continue;
    }
    FTokenText.pop_back();  // the closing "]"
    FScanPos = static_cast<std::size_t>(close - text) + 1;
    break;
  }
  FTokenKind = tokBracketName;
}

void TFilterLexer::ReadWord() {
  const char* const text = FSourceText.data();
  std::size_t p = FTokenStart;
  if (!SysLocale().FarEast) {
    ++p;
    while (p < FEnd && IsWordByte(text[p])) ++p;
  } else {
    // The first byte is judged like the others: a high byte that is neither
    // a lead byte nor a katakana gives an empty word and does not advance.
    while (p < FEnd) {
      const auto b = static_cast<unsigned char>(text[p]);
      if (IsWordByte(text[p]) || IsHalfWidthKana(b)) {
        ++p;
      } else if (IsLeadByte(b)) {
        // A lead byte in the last position belongs to the word alone.
        p = (p + 2 <= FEnd) ? p + 2 : FEnd;
      } else {
        break;
      }
    }
  }
  FTokenText.assign(text + FTokenStart, text + p);
  FTokenKind = tokWord;
  FScanPos = p;
}

std::string TFilterLexer::TokenName() const {
  if (FTokenStart == FScanPos) return SExprNothing;
  std::string name = "'";
  name.append(FSourceText, FTokenStart, FScanPos - FTokenStart);
  name += '\'';
  return name;
}

bool TFilterLexer::TokenSymbolIs(const std::string& symbol) const {
  return FTokenKind == tokWord && CompareText(FTokenText, symbol) == 0;
}
