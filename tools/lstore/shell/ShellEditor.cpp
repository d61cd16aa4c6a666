// The shell's line editor on libedit (see ShellEditor.h).
#include "tools/lstore/shell/ShellEditor.h"

#include <histedit.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/rtl/Exceptions.h"
#include "tools/lstore/output/VisibleOut.h"

namespace {

const char* Prompt(EditLine*) {
  return "lstore> ";
}

// The user's character type, so that libedit reads and shows UTF-8; plain
// ASCII (no locale set at all) would show every other byte as an escape.
void UseUserCharacterType() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "ANSI_X3.4-1968") == 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

volatile sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) {
  gInterrupted = 1;
}

// Ctrl-C while a line is read drops the line: the signal ends the read
// (no restart) and the editor starts a new one. Outside ReadLine the
// signal keeps its own effect.
class TInterruptScope {
 public:
  TInterruptScope() {
    gInterrupted = 0;
    struct sigaction on {};
    on.sa_handler = OnInterrupt;
    sigemptyset(&on.sa_mask);
    ::sigaction(SIGINT, &on, &FOld);
  }
  ~TInterruptScope() { ::sigaction(SIGINT, &FOld, nullptr); }
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;

 private:
  struct sigaction FOld {};
};

// Characters (not bytes) of a multibyte text, for libedit's counts.
int Characters(std::string_view text) {
  std::mbstate_t state{};
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) {
    const std::size_t length = std::mbrlen(text.data() + i, text.size() - i, &state);
    if (length == 0 || length > text.size() - i) {
      i += 1;  // a byte that is no character counts as one
      state = std::mbstate_t{};
    } else {
      i += length;
    }
  }
  return n;
}

int TerminalWidth() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Writes the choices under the line in columns that fill the width, read
// down each column, as ls lists names. A choice is a field name, data of
// the file: the sink shows it visibly, and the columns are laid out by the
// cells it takes so.
void WriteColumns(TVisibleOut& out, const std::vector<std::string>& choices, int width) {
  std::size_t widest = 0;
  for (const std::string& choice : choices)
    widest = std::max(widest, TVisibleOut::TextWidth(choice));
  const std::size_t cell = widest + 2;
  const std::size_t columns = std::max<std::size_t>(1, static_cast<std::size_t>(width) / cell);
  const std::size_t rows = (choices.size() + columns - 1) / columns;
  out.EndLine();
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      const std::size_t i = c * rows + r;
      if (i >= choices.size()) break;
      const bool last = c + 1 >= columns || i + rows >= choices.size();
      out.Padded(choices[i], last ? 0 : cell);
    }
    out.EndLine();
  }
}

}  // namespace

TShellEditor::TShellEditor(THistoryFile history, TSourceFn source, std::ostream& err)
    : FHistoryFile(std::move(history)), FSource(std::move(source)), FErr(err) {
  UseUserCharacterType();
  FHistory = ::history_init();
  FEdit = ::el_init("lstore", stdin, stdout, stderr);
  if (FHistory == nullptr || FEdit == nullptr) {
    if (FEdit != nullptr) ::el_end(FEdit);
    if (FHistory != nullptr) ::history_end(FHistory);
    throw std::runtime_error("Cannot start the line editor");
  }
  HistEvent event;
  ::history(FHistory, &event, H_SETSIZE, THistoryFile::kKept);
  ::history(FHistory, &event, H_SETUNIQUE, 1);
  ::el_set(FEdit, EL_CLIENTDATA, this);
  ::el_set(FEdit, EL_PROMPT, Prompt);
  ::el_set(FEdit, EL_EDITOR, "emacs");
  ::el_set(FEdit, EL_HIST, ::history, FHistory);
  ::el_set(FEdit, EL_SIGNAL, 1);  // the terminal is restored on a signal
  // The wide form keeps the two texts as given: the narrow one copies them
  // and never frees the copies.
  ::el_wset(FEdit, EL_ADDFN, L"lstore-complete", L"complete a command or field name", CompleteKey);
  ::el_set(FEdit, EL_BIND, "^I", "lstore-complete", nullptr);
  // As in other shells: a word and the whole line back.
  ::el_set(FEdit, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
  ::el_set(FEdit, EL_BIND, "^U", "em-kill-line", nullptr);
  ::el_source(FEdit, nullptr);  // the user's ~/.editrc, last, so it wins

  try {
    for (const std::string& entry : FHistoryFile.Load()) {
      ::history(FHistory, &event, H_ENTER, entry.c_str());
      FLast = entry;
    }
  } catch (const std::exception& e) {
    Note(e);
  }
}

TShellEditor::~TShellEditor() {
  ::el_end(FEdit);  // restores the terminal
  ::history_end(FHistory);
}

void TShellEditor::Note(const std::exception& e) {
  if (!FKeepFile) return;
  FKeepFile = false;
  TVisibleOut(FErr)
      .Message(std::string("note: the history is not kept: ") + e.what())
      .EndLine()
      .Flush();
}

std::optional<std::string> TShellEditor::ReadLine() {
  for (;;) {
    int count = 0;
    const char* text = nullptr;
    {
      const TInterruptScope interrupt;
      text = ::el_gets(FEdit, &count);
    }
    if (text == nullptr && gInterrupted != 0) {
      std::fputs("\n", stdout);  // the dropped line stays on the screen, as typed
      std::fflush(stdout);
      continue;
    }
    if (text == nullptr && count < 0) {
      // Not the end of the input (Ctrl-D gives no text and no count): the
      // terminal could not be read.
      const int error = errno;
      throw EInOutError("Cannot read line " + std::to_string(FLine + 1) +
                            " of the input: " + std::strerror(error),
                        error);
    }
    if (text == nullptr || count == 0) {
      std::fputs("\n", stdout);  // the prompt line ends
      std::fflush(stdout);
      return std::nullopt;
    }
    ++FLine;
    std::string line(text, static_cast<std::size_t>(count));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    Remember(line);
    return line;
  }
}

void TShellEditor::Remember(const std::string& line) {
  if (std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; })) return;
  if (line == FLast) return;
  FLast = line;
  HistEvent event;
  ::history(FHistory, &event, H_ENTER, line.c_str());
  if (!FKeepFile) return;
  try {
    FHistoryFile.Append(line);
  } catch (const std::exception& e) {
    Note(e);
  }
}

unsigned char TShellEditor::CompleteKey(editline* el, int) {
  void* self = nullptr;
  ::el_get(el, EL_CLIENTDATA, &self);
  try {
    return static_cast<TShellEditor*>(self)->Complete();
  } catch (...) {
    return CC_REFRESH_BEEP;  // completion is a help; it never ends the session
  }
}

unsigned char TShellEditor::Complete() {
  const LineInfo* info = ::el_line(FEdit);
  const std::string before(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer));
  const TCompletion c = CompleteShellLine(before, FSource ? FSource() : TCompletionSource{});
  if (c.Choices.empty()) return CC_REFRESH_BEEP;
  const std::string typed = before.substr(c.From);
  std::string insert;
  if (c.Choices.size() == 1) {
    insert = c.Choices[0] + " ";
  } else {
    insert = SharedBeginning(c.Choices);
    if (insert.size() <= typed.size()) {
      // Nothing more to add: list the choices under the line (through
      // stdio, where the editor writes its own).
      TVisibleOut out(stdout);
      WriteColumns(out, c.Choices, TerminalWidth());
      out.Flush();
      return CC_REDISPLAY;
    }
  }
  ::el_deletestr(FEdit, Characters(typed));
  if (::el_insertstr(FEdit, insert.c_str()) != 0) return CC_REFRESH_BEEP;
  return CC_REDISPLAY;
}
