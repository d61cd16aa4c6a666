// The one sink of lstore's text for people: what it writes for a person to
// read outside the formatted outputs (the progress line, the shell's
// completion list, its answers and notes on a terminal, error messages).
// Everything it is given shows by the one visible-text rule
// (host/rtl/VisibleText.h), so that no file name, field name, key or value
// can drive the terminal (retitle it, clear it, draw over a line); the only
// control characters it writes are its own layout's: line ends, the
// carriage return that starts a line over, and the blanks that pad.
//
//   TVisibleOut err(std::cerr);
//   err.Message("lstore: " + message).EndLine();      // backslashes kept
//   err.StartOver().Message("Loading " + file).Flush();
//   out.Padded(fieldName, 20);                        // data, then blanks to 20 cells
//
// Borrows: the stream, for the sink's life. Threads: the stream's.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string_view>

class TVisibleOut {
 public:
  explicit TVisibleOut(std::ostream& out) noexcept : FStream(&out) {}
  // Into a C stream: for text that must interleave with a C library's own
  // writes to it (the line editor's).
  explicit TVisibleOut(std::FILE* out) noexcept : FFile(out) {}

  // Data, shown as VisibleText shows it (a backslash as \\).
  TVisibleOut& Text(std::string_view data);
  // A message in the program's own words that may quote data, shown as
  // VisibleMessage shows it (its backslashes kept: a path reads as written).
  TVisibleOut& Message(std::string_view text);
  // Lines laid out by the caller, which may hold data: as VisibleLines shows
  // them (TABs and line ends kept, backslashes too).
  TVisibleOut& Lines(std::string_view text);
  // Text(data), then blanks up to `cells` terminal cells (none when it takes
  // them all already).
  TVisibleOut& Padded(std::string_view data, std::size_t cells);
  TVisibleOut& EndLine();
  // Back to the start of the line, to draw it again.
  TVisibleOut& StartOver();
  TVisibleOut& Blanks(std::size_t count);
  void Flush();

  // The terminal cells that Text(data), and Message(text), take.
  [[nodiscard]] static std::size_t TextWidth(std::string_view data);
  [[nodiscard]] static std::size_t MessageWidth(std::string_view text);

 private:
  void Put(std::string_view shown);

  std::ostream* FStream = nullptr;
  std::FILE* FFile = nullptr;
};
