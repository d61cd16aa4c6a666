// TTextValueWriter: the writing half of the text form format.
//
// Layout: two blanks of indentation per object level; one property a line;
// a non-empty list puts each value on a line of its own, one level deeper,
// and its ")" on a line of its own; an empty list is "()". Lines end in
// CR LF, like every text file this system writes.
#include "host/classes/FormFile.h"

#include <string>

#include "host/rtl/Exceptions.h"

namespace {

// Builds the form text in one growing string from an ordered sequence of calls: BeginObject, then
// BeginProperty followed by exactly one value for each property, EndObject, and Finish last.
// BeforeValue and AfterValue bracket the scalar writers and place a value either after " = " or on
// its own list line. A list counts as one value, however deep it nests, so its property stays
// pending until the outermost list closes. Calls out of order raise EWriteError, but text appended
// earlier stays in the buffer.
constexpr const char* kEol = "\r\n";

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsIdent(std::string_view s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

bool IsReserved(std::string_view s) {
  return s == "object" || s == "end" || s == "true" || s == "false";
}

}  // namespace

void TTextValueWriter::CheckNoPendingProperty() const {
  if (FHasPending) throw EWriteError("Property " + FPendingProperty + " has no complete value");
}

void TTextValueWriter::Indent(std::size_t level) {
  FText.append(2 * level, ' ');
}

void TTextValueWriter::AppendIdent(std::string_view ident) {
  if (!IsIdent(ident)) throw EWriteError("Invalid identifier '" + std::string(ident) + "'");
  // The mark keeps a name such as "end" from reading as the keyword; the match is by exact case.
  if (IsReserved(ident)) FText += '&';
  FText += ident;
}

void TTextValueWriter::AppendQuoted(std::string_view bytes, char quote) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  FText += quote;
  for (char ch : bytes) {
    // Where char is signed, byte 0xE9 would be negative and index kHex out of range; as unsigned
    // it gives 14 and 9, written \xE9.
    const auto c = static_cast<unsigned char>(ch);
    if (ch == quote || ch == '\\') {
      FText += '\\';
      FText += ch;
    } else if (c >= 0x20 && c <= 0x7E) {
      FText += ch;
    } else if (ch == '\t') {
      FText += "\\t";
    } else if (ch == '\n') {
      FText += "\\n";
    } else if (ch == '\r') {
      FText += "\\r";
    } else {
      FText += "\\x";
      FText += kHex[c >> 4];
      FText += kHex[c & 0x0F];
    }
  }
  FText += quote;
}

void TTextValueWriter::BeginObject(std::string_view className, std::string_view name) {
  CheckNoPendingProperty();
  if (FObjectDepth >= static_cast<std::size_t>(kMaxFormDepth))
    throw EWriteError("Form nested deeper than " + std::to_string(kMaxFormDepth) + " levels");
  Indent(FObjectDepth);
  FText += "object ";
  if (!name.empty()) {
    AppendIdent(name);
    FText += ": ";
  }
  AppendIdent(className);
  FText += kEol;
  ++FObjectDepth;
}

void TTextValueWriter::EndObject() {
  CheckNoPendingProperty();
  if (FObjectDepth == 0) throw EWriteError("End of an object that was not begun");
  // The depth drops first so that "end" lines up with its "object" line.
  --FObjectDepth;
  Indent(FObjectDepth);
  FText += "end";
  FText += kEol;
}

void TTextValueWriter::BeginProperty(std::string_view name) {
  CheckNoPendingProperty();
  if (FObjectDepth == 0) throw EWriteError("Property " + std::string(name) + " outside an object");
  Indent(FObjectDepth);
  AppendIdent(name);
  FText += " = ";
  // Set only after AppendIdent accepts the name, so a refused name leaves no property pending.
  FPendingProperty = name;
  FHasPending = true;
}

void TTextValueWriter::BeforeValue() {
  if (!FHasPending) throw EWriteError("Value written outside a property");
  if (FListHasItems.empty()) return;
  // Marks the innermost list as non-empty, which later makes WriteListEnd put ")" on its own line.
  FListHasItems.back() = true;
  FText += kEol;
  Indent(FObjectDepth + FListHasItems.size());
}

void TTextValueWriter::AfterValue() {
  // Inside a list no line end is due: the next item or the ")" starts with its own.
  if (!FListHasItems.empty()) return;
  FText += kEol;
  FHasPending = false;
}

void TTextValueWriter::WriteInteger(std::int64_t value) {
  BeforeValue();
  FText += std::to_string(value);
  AfterValue();
}

void TTextValueWriter::WriteChar(char value) {
  BeforeValue();
  AppendQuoted(std::string_view(&value, 1), '\'');
  AfterValue();
}

void TTextValueWriter::WriteBoolean(bool value) {
  BeforeValue();
  FText += value ? "true" : "false";
  AfterValue();
}

void TTextValueWriter::WriteString(std::string_view value) {
  BeforeValue();
  AppendQuoted(value, '"');
  AfterValue();
}

void TTextValueWriter::WriteIdent(std::string_view value) {
  BeforeValue();
  AppendIdent(value);
  AfterValue();
}

void TTextValueWriter::WriteListBegin() {
  BeforeValue();
  // Lists and objects draw on one shared depth limit.
  if (FListHasItems.size() + FObjectDepth >= static_cast<std::size_t>(kMaxFormDepth))
    throw EWriteError("Form nested deeper than " + std::to_string(kMaxFormDepth) + " levels");
  FText += '(';
  FListHasItems.push_back(false);
}

void TTextValueWriter::WriteListEnd() {
  if (FListHasItems.empty()) throw EWriteError("End of a list that was not begun");
  const bool hadItems = FListHasItems.back();
  // Popped before indenting, so ")" aligns with the line that opened the list, and AfterValue sees
  // the enclosing list or, if none is left, completes the property.
  FListHasItems.pop_back();
  if (hadItems) {
    FText += kEol;
    Indent(FObjectDepth + FListHasItems.size());
  }
  FText += ')';
  AfterValue();
}

void TTextValueWriter::Finish() {
  // This catches an unclosed list too, because its property is still pending.
  CheckNoPendingProperty();
  if (FObjectDepth != 0) throw EWriteError("Form ends inside an object");
}
