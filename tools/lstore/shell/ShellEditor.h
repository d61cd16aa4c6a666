// The shell's input on a terminal: libedit's line editor with the prompt
// "lstore> ", its emacs keys (Left, Right, Home, End, Ctrl-A, Ctrl-E,
// Backspace, Delete, Ctrl-W and Ctrl-U erase a word and the line, Up and
// Down walk the history, Ctrl-R searches it, Ctrl-C drops the line, Ctrl-D on
// an empty line ends the input; ~/.editrc may change them), UTF-8 text, the
// history kept across sessions (ShellHistory.h), and Tab completion
// (ShellCompletion.h).
//
// The terminal is in raw mode only while a line is read. The editor sets the
// process's character type locale to the user's (or to C.UTF-8 when that
// is plain ASCII), which nothing else in lstore depends on.
//
// Owns:    the libedit state and its history.
// Borrows: standard input, output and error; `err` for its notes.
// Threads: the user-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "tools/lstore/shell/ShellCompletion.h"
#include "tools/lstore/shell/ShellHistory.h"
#include "tools/lstore/shell/ShellInput.h"

struct editline;
struct history;

class TShellEditor final : public TShellInput {
 public:
  // What Tab may offer, asked at each Tab (the table's fields change).
  using TSourceFn = std::function<TCompletionSource()>;

  TShellEditor(THistoryFile history, TSourceFn source, std::ostream& err);
  ~TShellEditor() override;

  // The next line; nullopt at Ctrl-D on an empty line. A non-blank line that
  // differs from the one before joins the history. Raises EInOutError when
  // the terminal cannot be read, naming the line.
  [[nodiscard]] std::optional<std::string> ReadLine() override;

 private:
  static unsigned char CompleteKey(editline* el, int key);
  unsigned char Complete();
  void Remember(const std::string& line);
  void Note(const std::exception& e);

  THistoryFile FHistoryFile;
  TSourceFn FSource;
  std::ostream& FErr;
  editline* FEdit = nullptr;
  history* FHistory = nullptr;
  std::string FLast;      // the newest history entry
  bool FKeepFile = true;  // false once the file could not be used
  int FLine = 0;          // lines read
};
