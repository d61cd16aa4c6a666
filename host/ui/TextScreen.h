// The screens the terminal controls of host/ui draw on: a rectangle of
// character cells, rows and columns counted from 0 at the top left.
//
// A control draws by putting runs of text in a style; it draws every cell of
// its area on each Draw, so a screen needs no notion of damage (a real
// terminal sends only what changed when it is flushed). Text is UTF-8 with no
// control characters (see host/rtl/VisibleText.h); a character takes the
// cells DisplayWidth gives it, and what falls outside the screen is dropped.
//
// TMemoryScreen (MemoryScreen.h) keeps the cells for tests and benchmarks;
// TCursesTerminal (CursesTerminal.h) is a real terminal.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/ui/Keys.h"

// What a run of text is. A screen maps each to what it can show (colours,
// reverse video, bold), or to nothing.
enum TTextStyle : std::uint8_t {
  tsNormal,
  tsHeader,       // the field names over a grid's columns
  tsCurrentRow,   // the cells of the current record
  tsCurrentCell,  // the current field of the current record
  tsEditor,       // text being edited
  tsStatus,       // the status line
  tsError,        // an error on the status line
  tsHelp,         // key help
  tsPrompt,       // the label of a question or prompt
  tsSelection,    // a selected text in an editor (what typing replaces)
};

class TTextScreen {
 public:
  TTextScreen() = default;
  virtual ~TTextScreen();
  TTextScreen(const TTextScreen&) = delete;
  TTextScreen& operator=(const TTextScreen&) = delete;

  [[nodiscard]] virtual int GetWidth() const = 0;
  [[nodiscard]] virtual int GetHeight() const = 0;
  // Puts `text` from cell (row, col) rightwards in `style`.
  virtual void Put(int row, int col, std::string_view text, TTextStyle style) = 0;
  // Shows the terminal's cursor at a cell (an editor's insertion point);
  // a row below 0 hides it.
  virtual void SetCursor(int row, int col) = 0;
  // Makes what was put since the last Flush visible.
  virtual void Flush() = 0;
};

// A screen with a keyboard.
class TTerminal : public TTextScreen {
 public:
  // Waits for the next key; kcResize when the size changed (GetWidth and
  // GetHeight answer the new one), kcClosed when no key can come any more.
  [[nodiscard]] virtual TKey ReadKey() = 0;
  // Hands the terminal back to the shell that started the program and
  // stops it (Ctrl-Z), then takes it again once the program goes on; the
  // default does nothing.
  virtual void Suspend() {}
};
