// Taking a shell command line apart: the command word, further words, and
// "the rest of the line", with the escapes the shell understands.
//
// Words are separated by blanks (spaces and tabs). The rest of the line after
// a word is everything after the single space that follows it, kept exactly
// (further blanks included), so a value may begin or end with blanks.
//
// Escapes (Unescape): \t, \n, \r and \\ stand for TAB, LF, CR and a
// backslash. A backslash before any other character, or at the end of the
// text, is a usage error, so that a typo is not silently stored.
//
//   TShellLine line("set Name  Anna \\t");
//   line.Word();   // "set"
//   line.Word();   // "Name"
//   line.Rest();   // " Anna \\t"  (Unescape: " Anna \t")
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

 private:
  std::string_view FLine;  // the whole line (borrowed)
  std::size_t FPos = 0;    // just after the last word taken
};

// `text` with its escapes replaced; raises EShellUsage for a bad one.
[[nodiscard]] std::string Unescape(std::string_view text);
