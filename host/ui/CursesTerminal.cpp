// The terminal through ncursesw (see CursesTerminal.h).
#include "host/ui/CursesTerminal.h"

#include <langinfo.h>
#include <signal.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/rtl/Exceptions.h"

// Last: curses.h defines macros (erase, clear, move, refresh, timeout) that
// would clash with names in the headers above.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// The signals that end the keys rather than the process (see the header),
// and the one that came: set by the handler, read by the loop of ReadKey.
constexpr std::array<int, 2> kKeyEndSignals = {SIGHUP, SIGTERM};
volatile std::sig_atomic_t gEndSignal = 0;

void OnEndSignal(int signal) {
  gEndSignal = signal;
}

// Colour pairs, one per style that has a colour.
enum : short { kPairHeader = 1, kPairCurrent, kPairEditor, kPairStatus, kPairError, kPairPrompt };

bool ColorsWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor == nullptr || *noColor == '\0';
}

// Characters in UTF-8, whatever the user's locale says.
void UseUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
    return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) return;
  }
}

attr_t AttributesOf(TTextStyle style, bool colors) {
  if (colors) {
    switch (style) {
      case tsHeader:
        return COLOR_PAIR(kPairHeader) | A_BOLD;
      case tsCurrentRow:
        return A_BOLD;
      case tsCurrentCell:
        return COLOR_PAIR(kPairCurrent);
      case tsEditor:
        return COLOR_PAIR(kPairEditor);
      case tsStatus:
        return COLOR_PAIR(kPairStatus);
      case tsError:
        return COLOR_PAIR(kPairError) | A_BOLD;
      case tsPrompt:
        return COLOR_PAIR(kPairPrompt) | A_BOLD;
      case tsHelp:
        return A_DIM;
      case tsSelection:
        return COLOR_PAIR(kPairEditor) | A_REVERSE;
      case tsNormal:
        return A_NORMAL;
    }
    return A_NORMAL;
  }
  switch (style) {
    case tsHeader:
      return A_BOLD | A_UNDERLINE;
    case tsCurrentRow:
      return A_BOLD;
    case tsCurrentCell:
    case tsStatus:
      return A_REVERSE;
    case tsEditor:
      return A_UNDERLINE;
    case tsSelection:
      return A_UNDERLINE | A_REVERSE;
    case tsError:
      return A_REVERSE | A_BOLD;
    case tsPrompt:
      return A_BOLD;
    case tsHelp:
    case tsNormal:
      return A_NORMAL;
  }
  return A_NORMAL;
}

std::string Utf8Of(wint_t c) {
  std::string out;
  const auto cp = static_cast<std::uint32_t>(c);
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

TKey KeyOfCode(int code) {
  switch (code) {
    case KEY_UP:
      return TKey(kcUp);
    case KEY_DOWN:
      return TKey(kcDown);
    case KEY_LEFT:
      return TKey(kcLeft);
    case KEY_RIGHT:
      return TKey(kcRight);
    case KEY_NPAGE:
      return TKey(kcPageDown);
    case KEY_PPAGE:
      return TKey(kcPageUp);
    case KEY_HOME:
    case KEY_BEG:
      return TKey(kcHome);
    case KEY_END:
      return TKey(kcEnd);
    case KEY_BTAB:
      return TKey(kcBackTab);
    case KEY_BACKSPACE:
      return TKey(kcBackspace);
    case KEY_DC:
      return TKey(kcDelete);
    case KEY_ENTER:
      return TKey(kcEnter);
    case KEY_RESIZE:
      return TKey(kcResize);
    case KEY_F(1):
      return TKey::Char("?");
    default:
      return TKey(kcNone);
  }
}

TKey KeyOfChar(wint_t c) {
  switch (c) {
    case L'\t':
      return TKey(kcTab);
    case L'\n':
    case L'\r':
      return TKey(kcEnter);
    case 0x1B:
      return TKey(kcEscape);
    case 0x7F:
    case 0x08:
      return TKey(kcBackspace);
    default:
      break;
  }
  if (c >= 1 && c <= 26) return TKey::Ctrl(static_cast<char>('a' + c - 1));
  if (c < 0x20 || (c >= 0x80 && c < 0xA0)) return TKey(kcNone);
  return TKey::Char(Utf8Of(c));
}

}  // namespace

TCursesTerminal::TCursesTerminal() {
  UseUtf8Characters();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    const char* term = std::getenv("TERM");
    throw Exception("Cannot use the terminal '" + std::string(term != nullptr ? term : "") + "'");
  }
  FScreen = screen;
  set_term(screen);
  raw();  // Ctrl-C, Ctrl-S (no flow control) and Ctrl-Z come as keys
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);  // Esc answers at once; a sequence arrives within this
  curs_set(0);
  if (has_colors() && ColorsWanted()) {
    start_color();
    use_default_colors();
    init_pair(kPairHeader, COLOR_CYAN, -1);
    init_pair(kPairCurrent, COLOR_BLACK, COLOR_CYAN);
    init_pair(kPairEditor, COLOR_BLACK, COLOR_YELLOW);
    init_pair(kPairStatus, COLOR_WHITE, COLOR_BLUE);
    init_pair(kPairError, COLOR_WHITE, COLOR_RED);
    init_pair(kPairPrompt, COLOR_YELLOW, -1);
    FColors = true;
  }
  // No SA_RESTART: the wait for a key returns, and ReadKey sees the signal.
  gEndSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kKeyEndSignals.size(); ++i)
    (void)::sigaction(kKeyEndSignals[i], &action, &FOldActions[i]);
}

TCursesTerminal::~TCursesTerminal() {
  for (std::size_t i = 0; i < kKeyEndSignals.size(); ++i)
    (void)::sigaction(kKeyEndSignals[i], &FOldActions[i], nullptr);
  endwin();
  delscreen(static_cast<SCREEN*>(FScreen));
}

int TCursesTerminal::GetEndSignal() noexcept {
  return static_cast<int>(gEndSignal);
}

int TCursesTerminal::GetWidth() const {
  return COLS;
}

int TCursesTerminal::GetHeight() const {
  return LINES;
}

void TCursesTerminal::Put(int row, int col, std::string_view text, TTextStyle style) {
  if (row < 0 || row >= LINES || col < 0 || col >= COLS) return;
  attrset(static_cast<int>(AttributesOf(style, FColors)));
  // The bottom right cell cannot be written without scrolling on some
  // terminals; ncurses then reports an error for a text that was put.
  (void)mvaddnstr(row, col, text.data(), static_cast<int>(text.size()));
  attrset(A_NORMAL);
}

void TCursesTerminal::SetCursor(int row, int col) {
  FCursorRow = row;
  FCursorCol = col;
}

void TCursesTerminal::Flush() {
  if (FCursorRow >= 0) {
    move(FCursorRow, FCursorCol);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

TKey TCursesTerminal::ReadKey() {
  for (;;) {
    if (gEndSignal != 0) return TKey(kcClosed);
    wint_t c = 0;
    errno = 0;
    const int result = get_wch(&c);
    if (result == KEY_CODE_YES) return KeyOfCode(static_cast<int>(c));
    if (result == OK) return KeyOfChar(c);
    // ERR: a signal broke the wait (try again), or the input is gone.
    if (errno != EINTR) return TKey(kcClosed);
  }
}

void TCursesTerminal::Suspend() {
  // The keyboard sends Ctrl-Z as a key (raw mode); stopping is ours to do.
  // The screen is given back first and taken again after the stop.
  endwin();
  ::raise(SIGTSTP);
  refresh();
}
