// The dataset shell: one TLineStore driven command by command.
//
// Each line is one command (the table in ShellCommands.h lists them); blank
// lines and lines starting with '#' are skipped. Answers go to the output; a
// command that fails writes "error: " and the exception's message to the
// error stream and the session goes on, and then counts as failed. When the
// input ends (or at "quit") the table is closed, which writes it back when it
// changed; an edit that was never posted is dropped, with a note on the
// error stream.
//
// Answers written to a terminal show control characters visibly (\e, \xHH,
// see host/rtl/VisibleText.h), so data cannot drive the terminal; into a
// pipe or file values keep the TSV escapes, so scripts read them back.
//
//   TShell shell(session, settings, {std::cout, std::cerr, false, false});
//   shell.Execute("open");
//   shell.Execute("get Name");
//   shell.Finish();
//
// Owns:    the bookmarks kept by "bookmark NAME".
// Borrows: the session (which owns the table) and the streams, for its life.
// Threads: the user-interface thread only.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/DataSet.h"
#include "tools/lstore/session/OpenTable.h"
#include "tools/lstore/session/Options.h"

class TPackageSession;

// Where a session writes, and whether a person reads it there.
struct TShellStreams {
  std::ostream& Out;           // answers
  std::ostream& Err;           // errors and notes
  bool OutIsTerminal = false;  // answers are shown visibly
  bool ErrIsTerminal = false;  // messages are shown visibly
};

class TShell {
 public:
  TShell(TPackageSession& session, const TTableSettings& settings, TShellStreams streams);
  TShell(const TShell&) = delete;
  TShell& operator=(const TShell&) = delete;

  // Runs one command line. Answers false once the session is to end ("quit").
  bool Execute(const std::string& line);
  // Reports a failure that is no command's (an input that cannot be read):
  // "error: <message>", then `details` (the lines under a filter error,
  // session/FilterError.h), and the session counts as failed.
  void Fail(const std::string& message, const std::string& details = {});
  // Closes the table (written back when it changed). Errors print as a
  // failing command does.
  void Finish();

  // The shell's write-backs: every close (close, quit, the end of the
  // input) and write go through these. A file that another program changed
  // since the open is not overwritten: EInOutError says so and that
  // "write --force writes it anyway"; the table stays open.
  // Closes the table, written back when it changed.
  void CloseTable();
  // Writes the table back now, as the close would; it stays open.
  void WriteBack();
  // Whether any command failed (the status of a script), and whether the
  // last one did (the status of a session at a terminal). quit and exit take
  // the status of the command before them, as a shell's exit does; a failed
  // close at the end is the last failure.
  [[nodiscard]] bool Failed() const noexcept { return FFailed; }
  [[nodiscard]] bool LastFailed() const noexcept { return FLastFailed; }

  // What the commands work on.
  [[nodiscard]] TDataSet& GetTable() noexcept { return FTable; }
  [[nodiscard]] TPackageSession& GetSession() noexcept { return FSession; }
  [[nodiscard]] std::map<std::string, TBookmark>& GetBookmarks() noexcept { return FBookmarks; }
  // Writes one line of the shell's own text (a number, true or false, help).
  void Answer(std::string_view line);
  // Writes values, TAB between them, each escaped as TSV into a pipe or
  // shown visibly on a terminal.
  void AnswerValues(const std::vector<std::string>& values);
  // One value as AnswerValues shows it.
  [[nodiscard]] std::string Shown(std::string_view value) const;
  // Writes text as the user gave it (echo): as it is into a pipe, visibly on
  // a terminal.
  void AnswerText(std::string_view text);
  // Writes "note: the unposted edit of record R was dropped" (or of a new
  // record) when the table has an edit pending; before a close drops it.
  void NoteDroppedEdit();
  // Ends the session after the current command.
  void EndSession() noexcept { FEnded = true; }

 private:
  void Message(std::string_view prefix, std::string_view text);

  TPackageSession& FSession;
  TDataSet& FTable;  // owned by the session's form
  TShellStreams FStreams;
  std::map<std::string, TBookmark> FBookmarks;
  bool FFailed = false;
  bool FLastFailed = false;
  bool FEnded = false;
};

// How "lstore shell" starts.
struct TShellOptions {
  std::optional<std::string> File;  // the table file to open first
  bool Create = false;              // a missing File starts as a new table...
  std::vector<std::string> Fields;  // ...with these field names
};

// "lstore shell": loads the package, opens (or creates) the table, sets up
// the clipboard and runs a session on standard input, with a prompt, line
// editing and history when standard input and standard output are both
// terminals. Raises EInOutError ("Cannot open 'FILE'") for a File that
// cannot be read, unless Create makes it. Answers the exit status: 0, or 1
// when a command failed or the input could not be read.
int RunShell(const TGlobalOptions& global, const TShellOptions& options);
