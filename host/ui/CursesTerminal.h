// The real terminal, through ncursesw: the controls' screen and keyboard on
// the process's standard input and output.
//
// The constructor takes the terminal over (its own screen, keys unbuffered
// and unechoed, Ctrl-C, Ctrl-S and Ctrl-Z delivered as keys) and the
// destructor gives it back as it was, also when the program ends by an
// exception. Text is shown in UTF-8: when the locale of the character types
// is not UTF-8, the C.UTF-8 one is used for them (only LC_CTYPE; number
// formats stay untouched). Colours are used when the terminal has them and
// NO_COLOR is unset or empty; otherwise reverse video, bold and underline
// mark the styles.
//
// A hang-up (SIGHUP: the terminal went away) or SIGTERM ends the keys
// instead of the process while the terminal lives: ReadKey answers kcClosed
// from then on, and GetEndSignal says which signal it was, so that its
// owner can first keep what the user did and then end as the signal would
// have ended it (the handlers of before are back once the terminal goes).
//
// Errors: Exception "Cannot use the terminal 'dumb'" when ncurses cannot
// drive the terminal (TERM unknown or unset).
//
// Owns:    the ncurses screen. Only one may exist at a time.
// Threads: the user-interface thread only.
#pragma once

#include <signal.h>

#include <array>

#include "host/ui/TextScreen.h"

class TCursesTerminal : public TTerminal {
 public:
  TCursesTerminal();
  ~TCursesTerminal() override;

  [[nodiscard]] int GetWidth() const override;
  [[nodiscard]] int GetHeight() const override;
  void Put(int row, int col, std::string_view text, TTextStyle style) override;
  void SetCursor(int row, int col) override;
  void Flush() override;
  [[nodiscard]] TKey ReadKey() override;
  void Suspend() override;

  // Whether styles are shown in colour.
  [[nodiscard]] bool GetColors() const noexcept { return FColors; }
  // The end signal that closed the keys (SIGHUP, SIGTERM), or 0.
  [[nodiscard]] static int GetEndSignal() noexcept;

 private:
  void* FScreen = nullptr;  // SCREEN*, kept out of this header with the curses macros
  bool FColors = false;
  int FCursorRow = -1;
  int FCursorCol = -1;
  std::array<struct sigaction, 2> FOldActions{};  // of SIGHUP and SIGTERM, before
};
