// TTextValueReader: the lexer and parser of the text form format.
//
// The lexer keeps one token of look-ahead (FTok) and never looks at a byte
// without checking the end of the input first. The parser is driven by the
// filer through the TValueReader calls; it tracks the line end owed after a
// header, a property or an "end", and the nesting depth of objects and lists.
#include "host/classes/FormFile.h"

#include <limits>
#include <string>

#include "host/rtl/Exceptions.h"

namespace {

// Plain ASCII ranges keep the result independent of the locale; bytes from 0x80 up are not
// letters.
bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A byte as it may be shown in a message.
std::string Shown(char ch) {
  // The unsigned copy keeps the table index in range: 0xE9 gives 14 and 9, shown as \xE9, where a
  // signed char could shift to a negative index. A blank is shown as \x20 because it would be hard
  // to see in quotes.
  const auto c = static_cast<unsigned char>(ch);
  if (c > 0x20 && c < 0x7F) return std::string("'") + ch + "'";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("byte \\x") + kHex[c >> 4] + kHex[c & 0x0F];
}

std::string Position(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

TTextValueReader::TTextValueReader(std::string_view text) : FText(text) {
  // The parser expects a current token from the start, so the first one is scanned here and damage
  // in it already raises EReadError from the constructor.
  Scan();
}

// ---------------------------------------------------------------------------
// Lexer

void TTextValueReader::ErrorAt(int line, int column, std::string_view message) const {
  throw EReadError(Position(line, column) + ": " + std::string(message));
}

// Saves where the consumed token starts before Scan overwrites it; LastWhere() reports that
// position.
void TTextValueReader::Next() {
  FLastLine = FTok.Line;
  FLastColumn = FTok.Column;
  Scan();
}

// Replaces FTok with the next token. The position is taken after the blanks and before the token's
// bytes, and at the end of the input each further call yields tkEnd again.
void TTextValueReader::Scan() {
  while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t')) ++FPos;
  FTok.Kind = tkEnd;
  FTok.Reserved = false;
  FTok.Text.clear();
  FTok.Int = 0;
  FTok.Line = FLine;
  FTok.Column = Column();
  if (FPos >= FText.size()) return;

  const char c = FText[FPos];
  if (c == '\r' || c == '\n') {
    ++FPos;
    // CR LF counts as one line end, so the line number goes up once. The token itself keeps the
    // number of the line it ends.
    if (c == '\r' && FPos < FText.size() && FText[FPos] == '\n') ++FPos;
    FTok.Kind = tkEol;
    ++FLine;
    FLineStart = FPos;
    return;
  }
  if (IsIdentStart(c)) return ScanIdent(false);
  if (c == '&') {
    // Skipped so that Text holds the bare name, while the token's column still points at the "&".
    ++FPos;
    if (FPos >= FText.size() || !IsIdentStart(FText[FPos]))
      ErrorAt(FTok.Line, FTok.Column, "identifier expected after '&'");
    return ScanIdent(true);
  }
  if (IsDigit(c) || c == '-') return ScanNumber();
  if (c == '"' || c == '\'') return ScanQuoted(c);
  TTokenKind kind;
  switch (c) {
    case ':':
      kind = tkColon;
      break;
    case '=':
      kind = tkEquals;
      break;
    case '(':
      kind = tkOpen;
      break;
    case ')':
      kind = tkClose;
      break;
    default:
      ErrorAt(FTok.Line, FTok.Column, "unexpected " + Shown(c));
  }
  ++FPos;
  FTok.Kind = kind;
}

void TTextValueReader::ScanIdent(bool escaped) {
  const std::size_t start = FPos;
  while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
  FTok.Kind = tkIdent;
  FTok.Text.assign(FText.substr(start, FPos - start));
  const std::string& t = FTok.Text;
  // Reserved is what separates a keyword from a name: end closes an object, whereas &end is an
  // identifier with the text "end". The comparison is case-sensitive, so End is a name too.
  FTok.Reserved = !escaped && (t == "object" || t == "end" || t == "true" || t == "false");
}

void TTextValueReader::ScanNumber() {
  bool negative = false;
  if (FText[FPos] == '-') {
    negative = true;
    ++FPos;
    if (FPos >= FText.size() || !IsDigit(FText[FPos]))
      ErrorAt(FTok.Line, FTok.Column, "digit expected after '-'");
  }
  // Accumulate as a negative number: its range holds the minimum as well.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  while (FPos < FText.size() && IsDigit(FText[FPos])) {
    const int digit = FText[FPos] - '0';
    // Tests before multiplying, as signed overflow is undefined. Division truncates toward zero:
    // for digit 8 the limit is -922337203685477580, which still admits the minimum
    // -9223372036854775808; for digit 9 it is -922337203685477579, so the same prefix is refused.
    if (value < (kMin + digit) / 10) ErrorAt(FTok.Line, FTok.Column, "integer out of range");
    value = value * 10 - digit;
    ++FPos;
  }
  // Without this, 12ab would split into an integer and an identifier, which inside a list would
  // pass as two values.
  if (FPos < FText.size() && IsIdentChar(FText[FPos]))
    ErrorAt(FLine, Column(), "unexpected " + Shown(FText[FPos]) + " in a number");
  if (!negative) {
    // 9223372036854775808 without a sign accumulates to the minimum, which has no positive
    // counterpart to negate to.
    if (value == kMin) ErrorAt(FTok.Line, FTok.Column, "integer out of range");
    value = -value;
  }
  FTok.Kind = tkInteger;
  FTok.Int = value;
}

// Decodes the literal into FTok.Text up to the matching quote. The other kind of quote needs no
// escape, and a literal cannot run over a line end; that error points at the opening quote.
void TTextValueReader::ScanQuoted(char quote) {
  const bool isChar = quote == '\'';
  const char* what = isChar ? "char" : "string";
  ++FPos;  // the opening quote
  for (;;) {
    if (FPos >= FText.size() || FText[FPos] == '\r' || FText[FPos] == '\n')
      ErrorAt(FTok.Line, FTok.Column, std::string("unterminated ") + what);
    const char c = FText[FPos];
    const auto u = static_cast<unsigned char>(c);
    if (c == quote) {
      ++FPos;
      break;
    }
    if (c == '\\') {
      // Kept from before the backslash is passed, so a bad escape is reported where it begins.
      const int column = Column();
      ++FPos;
      if (FPos >= FText.size())
        ErrorAt(FTok.Line, FTok.Column, std::string("unterminated ") + what);
      const char e = FText[FPos++];
      switch (e) {
        case '\\':
          FTok.Text += '\\';
          break;
        case '"':
          FTok.Text += '"';
          break;
        case '\'':
          FTok.Text += '\'';
          break;
        case 't':
          FTok.Text += '\t';
          break;
        case 'n':
          FTok.Text += '\n';
          break;
        case 'r':
          FTok.Text += '\r';
          break;
        case 'x': {
          // Each digit is looked up only if the input still has it; -1 stands for both a missing
          // and a wrong digit. For \xE9 the result is 14 * 16 + 9 = 233.
          const int hi = FPos < FText.size() ? HexValue(FText[FPos]) : -1;
          const int lo = FPos + 1 < FText.size() ? HexValue(FText[FPos + 1]) : -1;
          if (hi < 0 || lo < 0) ErrorAt(FLine, column, "bad escape: \\x needs two hex digits");
          FTok.Text += static_cast<char>(hi * 16 + lo);
          FPos += 2;
          break;
        }
        default:
          if (e > 0x20 && e < 0x7F) ErrorAt(FLine, column, std::string("bad escape \\") + e);
          ErrorAt(FLine, column, "bad escape: \\ before " + Shown(e));
      }
      continue;
    }
    // Compared as unsigned, so bytes from 0x80 up fail the upper bound instead of counting as
    // negative.
    if (u < 0x20 || u > 0x7E) ErrorAt(FLine, Column(), "unescaped " + Shown(c) + " in a " + what);
    FTok.Text += c;
    ++FPos;
  }
  // Counts decoded bytes: '\x41' is one byte and valid, '' and 'ab' are not. ReadChar relies on
  // this when it takes Text[0].
  if (isChar && FTok.Text.size() != 1)
    ErrorAt(FTok.Line, FTok.Column,
            FTok.Text.empty() ? "empty char" : "char holds more than one byte");
  FTok.Kind = isChar ? tkChar : tkString;
}

// ---------------------------------------------------------------------------
// Parser

std::string TTextValueReader::Where() const {
  return Position(FTok.Line, FTok.Column);
}

std::string TTextValueReader::LastWhere() const {
  return Position(FLastLine, FLastColumn);
}

void TTextValueReader::Error(std::string_view message) const {
  ErrorAt(FTok.Line, FTok.Column, message);
}

bool TTextValueReader::IsKeyword(std::string_view word) const noexcept {
  return FTok.Kind == tkIdent && FTok.Reserved && FTok.Text == word;
}

std::string TTextValueReader::Describe() const {
  switch (FTok.Kind) {
    case tkEnd:
      return "end of input";
    case tkEol:
      return "end of line";
    case tkIdent:
      return FTok.Reserved ? "'" + FTok.Text + "'" : "identifier " + FTok.Text;
    case tkInteger:
      return "integer";
    case tkChar:
      return "char";
    case tkString:
      return "string";
    case tkColon:
      return "':'";
    case tkEquals:
      return "'='";
    case tkOpen:
      return "'('";
    case tkClose:
      return "')'";
  }
  return "token";
}

void TTextValueReader::Unexpected(std::string_view expected) const {
  ErrorAt(FTok.Line, FTok.Column, std::string(expected) + " expected but " + Describe() + " found");
}

std::string TTextValueReader::ExpectIdent(std::string_view what) {
  if (FTok.Kind != tkIdent || FTok.Reserved) Unexpected(what);
  // Must be moved out before Next(), which clears the token's text.
  std::string ident = std::move(FTok.Text);
  Next();
  return ident;
}

// Settles the line end owed by the previous header, property or "end". It is checked only when the
// next item is asked for, and the end of the input settles it too, so the last "end" needs no line
// end.
void TTextValueReader::ConsumeEol() {
  if (!FNeedEol) return;
  FNeedEol = false;
  if (FTok.Kind == tkEol)
    Next();
  else if (FTok.Kind != tkEnd)  // a missing "end" is reported by the caller
    Unexpected("end of line");
}

void TTextValueReader::SkipEols() {
  while (FTok.Kind == tkEol) Next();
}

void TTextValueReader::SkipListEols() {
  // Outside a list a line end is significant: a property with nothing after its "=" is an error
  // and does not take its value from the next line.
  if (FListDepth > 0) SkipEols();
}

void TTextValueReader::Enter() {
  // Objects and lists share this count. The test precedes the increment, so the 64th level is
  // accepted and the 65th refused, which also bounds the recursion of SkipValue and of the filer.
  if (FDepth >= kMaxFormDepth)
    Error("nested deeper than " + std::to_string(kMaxFormDepth) + " levels");
  ++FDepth;
}

void TTextValueReader::ReadObjectBegin(std::string& className, std::string& name) {
  ConsumeEol();
  SkipEols();
  if (!IsKeyword("object")) Unexpected("'object'");
  Enter();
  Next();
  // Only the token after the first identifier tells what it was: with a colon it is the name and
  // the class follows, without one it is the class of an unnamed object.
  std::string first = ExpectIdent("class name");
  if (FTok.Kind == tkColon) {
    Next();
    name = std::move(first);
    className = ExpectIdent("class name");
  } else {
    name.clear();
    className = std::move(first);
  }
  FNeedEol = true;
}

bool TTextValueReader::EndOfProperties() {
  ConsumeEol();
  SkipEols();
  // The end of the input counts as the end of the properties, so that the following EndOfObject
  // call reports the missing 'end'.
  return FTok.Kind == tkEnd || IsKeyword("object") || IsKeyword("end");
}

std::string TTextValueReader::ReadPropertyName() {
  std::string name = ExpectIdent("property name");
  if (FTok.Kind != tkEquals) Unexpected("'='");
  Next();
  // The list depth is counted per property value; EndProperty expects it to be back at zero.
  FListDepth = 0;
  return name;
}

void TTextValueReader::EndProperty() {
  // Catches a property reader that returned before closing every list it had opened.
  if (FListDepth != 0) Error("property value ends inside a list");
  FNeedEol = true;
}

bool TTextValueReader::EndOfObject() {
  ConsumeEol();
  SkipEols();
  if (IsKeyword("end")) return true;
  if (IsKeyword("object")) return false;
  Unexpected("'end'");
}

void TTextValueReader::ReadObjectEnd() {
  if (!IsKeyword("end")) Unexpected("'end'");
  Next();
  Leave();
  FNeedEol = true;
}

void TTextValueReader::ReadEnd() {
  ConsumeEol();
  SkipEols();
  if (FTok.Kind != tkEnd) Unexpected("end of input");
}

TValueType TTextValueReader::NextValue() {
  // Skipping line ends is the only thing consumed here; the value stays in FTok, so repeated calls
  // give the same answer.
  SkipListEols();
  switch (FTok.Kind) {
    case tkInteger:
      return vaInteger;
    case tkChar:
      return vaChar;
    case tkString:
      return vaString;
    case tkOpen:
      return vaList;
    case tkIdent:
      // Of the reserved words only true and false are values. A bare object or end falls through
      // to the error.
      if (!FTok.Reserved) return vaIdent;
      if (FTok.Text == "true" || FTok.Text == "false") return vaBoolean;
      break;
    case tkClose:
      // A ")" ends a list only when one is open; elsewhere it is reported as a missing value.
      if (FListDepth > 0) return vaNull;
      break;
    default:
      break;
  }
  Unexpected(FListDepth > 0 ? "value or ')'" : "value");
}

void TTextValueReader::ExpectValue(TValueType type) {
  const TValueType found = NextValue();
  if (found != type)
    Error(std::string(ValueTypeName(type)) + " expected but " + Describe() + " found");
}

std::int64_t TTextValueReader::ReadInteger() {
  ExpectValue(vaInteger);
  const std::int64_t value = FTok.Int;
  Next();
  return value;
}

char TTextValueReader::ReadChar() {
  ExpectValue(vaChar);
  const char value = FTok.Text[0];
  Next();
  return value;
}

bool TTextValueReader::ReadBoolean() {
  ExpectValue(vaBoolean);
  const bool value = FTok.Text == "true";
  Next();
  return value;
}

std::string TTextValueReader::ReadString() {
  ExpectValue(vaString);
  std::string value = std::move(FTok.Text);
  Next();
  return value;
}

std::string TTextValueReader::ReadIdent() {
  ExpectValue(vaIdent);
  std::string value = std::move(FTok.Text);
  Next();
  return value;
}

void TTextValueReader::ReadListBegin() {
  ExpectValue(vaList);
  // Comes before Next() so that a nesting error points at the "(" itself.
  Enter();
  ++FListDepth;
  Next();
}

void TTextValueReader::ReadListEnd() {
  SkipListEols();
  // Fails when a value is left in the list, so a reader has to take or skip each item first.
  if (FListDepth == 0 || FTok.Kind != tkClose) Unexpected("')'");
  Next();
  // Back at zero after the outermost ")", so the line end behind it is no longer skipped as a
  // blank and remains for ConsumeEol.
  --FListDepth;
  Leave();
}

void TTextValueReader::SkipValue() {
  if (NextValue() != vaList) {
    Next();
    return;
  }
  // A list is skipped item by item, calling itself for nested lists; any other value is a single
  // token.
  ReadListBegin();
  while (NextValue() != vaNull) SkipValue();
  ReadListEnd();
}
