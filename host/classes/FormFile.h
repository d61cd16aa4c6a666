// The text form format: a readable encoding of a form's objects and values
// that round-trips every value exactly.
//
// Example, as the writer lays it out:
//
//   object Form1: TTestForm
//     Tag = 7
//     object Table1: TLineStore
//       DivChar = '\t'
//       KeepData = true
//       Mode = gsResource
//       BeforeOpen = Form1BeforeOpen
//       Strings = (
//         "first"
//         "tab\there \"quoted\" \xE9\x00"
//       )
//       Sizes = (
//         (
//           1
//           -2
//         )
//         ()
//       )
//     end
//   end
//
// The reader also takes a list on one line: Sizes = ((1 -2) ()).
//
// Grammar (blanks are spaces and tabs; a line end is CR LF, LF or CR):
//
//   form     = { eol } object { eol }
//   object   = "object" [ ident ":" ] ident eol
//              { property eol } { object } "end" eol-or-end
//   property = ident "=" value
//   value    = integer | char | boolean | string | ident | list
//   list     = "(" { value | eol } ")"          (line ends inside a list are blanks)
//   integer  = [ "-" ] digit { digit }          (64-bit signed)
//   boolean  = "true" | "false"
//   char     = "'" ( printable | escape ) "'"
//   string   = '"' { printable | escape } '"'
//   escape   = "\\" | "\"" | "\'" | "\t" | "\n" | "\r" | "\x" hex hex
//   ident    = [ "&" ] ( letter | "_" ) { letter | digit | "_" }
//   eol      = line end (blanks before it are ignored)
//
// `object`, `end`, `true` and `false` are reserved: an identifier spelled like
// one is written with a leading "&" (which any identifier may carry); keywords
// are lower case and case-sensitive. In the object header an ident alone is
// the class of an unnamed object. Printable means a byte 0x20..0x7E other
// than the backslash and the literal's own closing quote; any other byte,
// tab included, must be escaped. The writer escapes such bytes as \xHH
// (upper-case hex; tab, line feed and carriage return as \t, \n, \r), so any
// byte string round-trips. Properties are indented by two
// blanks a level; indentation is not significant.
//
// Limits: objects and lists nest at most kMaxFormDepth deep together; a
// string or list is as long as the input allows. The reader never reads past
// its input and raises EReadError "line L, column C: <what>" (both from 1;
// columns count bytes) at the first damage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/FilerValues.h"

inline constexpr int kMaxFormDepth = 64;

// Writes the text format into a string.
//
// Owns:    the text written so far.
class TTextValueWriter : public TValueWriter {
 public:
  void BeginObject(std::string_view className, std::string_view name) override;
  void EndObject() override;
  void BeginProperty(std::string_view name) override;
  void WriteInteger(std::int64_t value) override;
  void WriteChar(char value) override;
  void WriteBoolean(bool value) override;
  void WriteString(std::string_view value) override;
  void WriteIdent(std::string_view value) override;
  void WriteListBegin() override;
  void WriteListEnd() override;
  void Finish() override;

  [[nodiscard]] const std::string& GetText() const noexcept { return FText; }

 private:
  void BeforeValue();
  void AfterValue();
  void Indent(std::size_t level);
  void AppendIdent(std::string_view ident);
  void AppendQuoted(std::string_view bytes, char quote);
  void CheckNoPendingProperty() const;

  std::string FText;                // output so far
  std::size_t FObjectDepth = 0;     // open objects
  std::string FPendingProperty;     // property announced, value not yet complete
  bool FHasPending = false;         // FPendingProperty is meaningful
  std::vector<bool> FListHasItems;  // per open list, innermost last: has a value already
};

// Reads the text format from a borrowed buffer.
//
// Borrows: the text given at construction; it must outlive the reader.
class TTextValueReader : public TValueReader {
 public:
  explicit TTextValueReader(std::string_view text);

  void ReadObjectBegin(std::string& className, std::string& name) override;
  [[nodiscard]] bool EndOfProperties() override;
  [[nodiscard]] std::string ReadPropertyName() override;
  void EndProperty() override;
  [[nodiscard]] bool EndOfObject() override;
  void ReadObjectEnd() override;
  void ReadEnd() override;

  [[nodiscard]] TValueType NextValue() override;
  std::int64_t ReadInteger() override;
  char ReadChar() override;
  bool ReadBoolean() override;
  std::string ReadString() override;
  std::string ReadIdent() override;
  void ReadListBegin() override;
  void ReadListEnd() override;
  void SkipValue() override;

  [[nodiscard]] std::string Where() const override;
  [[nodiscard]] std::string LastWhere() const override;
  [[noreturn]] void Error(std::string_view message) const override;

 private:
  enum TTokenKind : std::uint8_t {
    tkEnd,      // end of input
    tkEol,      // a line end
    tkIdent,    // identifier (Text, without '&'); Reserved tells a bare keyword
    tkInteger,  // Int
    tkChar,     // Text holds the one byte
    tkString,   // Text holds the decoded bytes
    tkColon,
    tkEquals,
    tkOpen,   // "("
    tkClose,  // ")"
  };
  struct TToken {
    TTokenKind Kind = tkEnd;
    bool Reserved = false;  // a bare object/end/true/false
    std::string Text;
    std::int64_t Int = 0;
    int Line = 1, Column = 1;  // where the token starts
  };

  // --- lexer ---
  void Next();  // consumes FTok and scans the next token into it
  void Scan();
  void ScanQuoted(char quote);
  void ScanNumber();
  void ScanIdent(bool escaped);
  [[nodiscard]] int Column() const noexcept { return static_cast<int>(FPos - FLineStart) + 1; }
  [[noreturn]] void ErrorAt(int line, int column, std::string_view message) const;

  // --- parser helpers ---
  [[nodiscard]] bool IsKeyword(std::string_view word) const noexcept;
  [[nodiscard]] std::string Describe() const;  // the current token, for messages
  std::string ExpectIdent(std::string_view what);
  void ConsumeEol();  // the line end owed after a header, property or "end"
  void SkipEols();
  void SkipListEols();
  void Enter();
  void Leave() noexcept { --FDepth; }
  void ExpectValue(TValueType type);
  [[noreturn]] void Unexpected(std::string_view expected) const;

  std::string_view FText;              // the whole input (borrowed)
  std::size_t FPos = 0;                // next byte to scan
  int FLine = 1;                       // line of FPos
  std::size_t FLineStart = 0;          // offset of the first byte of FLine
  TToken FTok;                         // the current (look-ahead) token
  int FLastLine = 1, FLastColumn = 1;  // start of the last token consumed
  int FDepth = 0;                      // open objects and lists
  int FListDepth = 0;                  // open lists of the current value
  bool FNeedEol = false;               // a line end must come next
};
