// Line editing and history for the interactive shell, on a terminal.
//
// ReadLine puts the terminal into raw mode for the one line being read and
// restores it before it returns (also when it throws). Keys: printable
// characters insert; Backspace and Delete erase; Left, Right, Home, End,
// Ctrl-A and Ctrl-E move; Up and Down walk the history; Ctrl-U erases the
// line; Ctrl-C drops it; Enter accepts it; Ctrl-D on an empty line ends the
// input. Escape sequences of other keys are ignored.
//
// The editing itself (TLineBuffer) knows nothing of terminals, so that it can
// be driven and checked byte by byte.
//
// Owns:    the history (lines accepted, oldest first).
// Borrows: the terminal file descriptors, for each call.
// Threads: one thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A line being edited, fed the bytes the terminal sends.
class TLineBuffer {
 public:
  enum TResult : unsigned char {
    lrEditing,  // the line goes on
    lrAccept,   // Enter: GetText() is the line
    lrDrop,     // Ctrl-C: the line was dropped (GetText() is empty)
    lrEnd,      // Ctrl-D on an empty line: end of input
  };

  // `history` is borrowed for the buffer's life.
  explicit TLineBuffer(const std::vector<std::string>& history) noexcept;

  TResult Feed(unsigned char byte);

  [[nodiscard]] const std::string& GetText() const noexcept { return FText; }
  [[nodiscard]] std::size_t GetCursor() const noexcept { return FCursor; }

 private:
  void Key(char final, int parameter);  // an escape sequence's key
  void Recall(std::size_t index);

  const std::vector<std::string>& FHistory;
  std::string FText;        // the line as edited
  std::size_t FCursor = 0;  // insertion point, 0..FText.size()
  std::size_t FRecalled;    // history entry shown; FHistory.size() for the new line
  std::string FNewLine;     // the new line while history is shown
  int FEscape = 0;          // 0 none, 1 after ESC, 2 inside "ESC [" or "ESC O"
  int FParameter = 0;       // numeric parameter of the sequence
};

class TLineEditor {
 public:
  explicit TLineEditor(std::string prompt) : FPrompt(std::move(prompt)) {}

  // The next line, or nullopt at the end of input. A non-empty line that
  // differs from the last one joins the history.
  [[nodiscard]] std::optional<std::string> ReadLine();

 private:
  void Redraw(const TLineBuffer& buffer) const;

  std::string FPrompt;
  std::vector<std::string> FHistory;
};
