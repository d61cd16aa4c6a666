// The dataset shell: one TLineStore driven command by command.
//
// Each line is one command (the table in ShellCommands.h lists them); blank
// lines and lines starting with '#' are skipped. A command that fails prints
// "error: " and the exception's message on the output and the session goes
// on; the session then counts as failed. When the input ends (or at "quit")
// the table is closed, which writes it back when it changed.
//
//   TShell shell(session, settings, std::cout);
//   shell.Execute("open");
//   shell.Execute("get Name");
//   shell.Finish();
//
// Owns:    the bookmarks kept by "bookmark NAME".
// Borrows: the session (which owns the table) and the output, for its life.
// Threads: the user-interface thread only.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/db/DataSet.h"
#include "tools/lstore/Options.h"

class TPackageSession;

class TShell {
 public:
  TShell(TPackageSession& session, const TTableSettings& settings, std::ostream& out);
  TShell(const TShell&) = delete;
  TShell& operator=(const TShell&) = delete;

  // Runs one command line. Answers false once the session is to end ("quit").
  bool Execute(const std::string& line);
  // Closes the table (written back when it changed). Errors print as a
  // failing command does.
  void Finish();
  [[nodiscard]] bool Failed() const noexcept { return FFailed; }

  // What the commands work on.
  [[nodiscard]] TDataSet& GetTable() noexcept { return FTable; }
  [[nodiscard]] TPackageSession& GetSession() noexcept { return FSession; }
  [[nodiscard]] std::map<std::string, TBookmark>& GetBookmarks() noexcept { return FBookmarks; }
  // Writes one line of an answer.
  void Answer(std::string_view line);
  // Ends the session after the current command.
  void EndSession() noexcept { FEnded = true; }

 private:
  void Report(const std::exception& e);

  TPackageSession& FSession;
  TDataSet& FTable;  // owned by the session's form
  std::ostream& FOut;
  std::map<std::string, TBookmark> FBookmarks;
  bool FFailed = false;
  bool FEnded = false;
};

// Runs a session on standard input over a table of FILE (opened when
// given). A prompt, line editing and history when standard input is a
// terminal. Answers the exit status: 0, or 1 when a command failed.
int RunShellSession(TPackageSession& session, const TTableSettings& settings,
                    const std::optional<std::string>& file);
