// Taking a shell command line apart: the command word, further words, and
// "the rest of the line", with the escapes the shell understands.
//
// Words are separated by blanks (spaces and tabs). The rest of the line after
// a word is everything after the single space that follows it, kept exactly
// (further blanks included), so a value may begin or end with blanks.
//
// A field name is a word, or a name in double quotes (a doubled "" stands
// for one quote inside), or a name in square brackets as in filters; the
// quoted forms may hold blanks.
//
// Escapes (Unescape): \t, \n, \r and \\ stand for TAB, LF, CR and a
// backslash. A backslash before any other character, or at the end of the
// text, is a usage error, so that a typo is not silently stored.
//
//   TShellLine line("set Name  Anna \\t");
//   line.Word();   // "set"
//   line.Word();   // "Name"
//   line.Rest();   // " Anna \\t"  (Unescape: " Anna \t")
//
//   TShellLine names("get [Culmen Length (mm)] \"Say \"\"hi\"\"\"");
//   names.Word();        // "get"
//   names.FieldName();   // {"Culmen Length (mm)", true}
//   names.FieldName();   // {"Say \"hi\"", true}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/rtl/Exceptions.h"

// A malformed command or argument; the message says what was expected.
class EShellUsage : public Exception {
 public:
  using Exception::Exception;
  ~EShellUsage() override;
};

// Borrows: the line given at construction, which must outlive the object.
class TShellLine {
 public:
  explicit TShellLine(std::string_view line) noexcept : FLine(line) {}

  // The next word, or "" when the line has no more words.
  [[nodiscard]] std::string Word();
  // True when only blanks are left.
  [[nodiscard]] bool AtEnd() const noexcept;
  // What follows the last word taken, after one space (or tab); "" when
  // nothing follows.
  [[nodiscard]] std::string Rest() const;
  // Every remaining word.
  [[nodiscard]] std::vector<std::string> Words();
  // The next word, without taking it.
  [[nodiscard]] std::string PeekWord() const;

  // A field name as the user wrote it: Quoted tells a name in quotes or
  // brackets (never an option such as -i) from a bare word.
  struct TName {
    std::string Text;
    bool Quoted = false;
  };
  // The next field name; Text "" (not Quoted) when the line has no more
  // words. Raises EShellUsage for a quote or bracket that is not closed, or
  // one that is not followed by a blank.
  [[nodiscard]] TName FieldName();
  // Every remaining field name.
  [[nodiscard]] std::vector<std::string> FieldNames();

 private:
  std::string_view FLine;  // the whole line (borrowed)
  std::size_t FPos = 0;    // just after the last word taken
};

// `text` with its escapes replaced; raises EShellUsage for a bad one.
[[nodiscard]] std::string Unescape(std::string_view text);
