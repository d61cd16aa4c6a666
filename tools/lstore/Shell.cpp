// The dataset shell's session: reading command lines and dispatching them
// through the command table (see Shell.h, ShellCommands.h).
#include "tools/lstore/Shell.h"

#include <unistd.h>

#include <iostream>

#include "tools/lstore/LineEditor.h"
#include "tools/lstore/PackageSession.h"
#include "tools/lstore/ShellCommands.h"
#include "tools/lstore/ShellLine.h"

// Runs lstore's dataset shell over one table, made here and kept for the whole session. Each input
// line goes through Execute, which looks up its first word in the command table and turns
// exceptions into printed errors. Finish must come after the last line and before Failed is read.
TShell::TShell(TPackageSession& session, const TTableSettings& settings, std::ostream& out)
    : FSession(session), FTable(session.NewTable(settings)), FOut(out) {}

bool TShell::Execute(const std::string& line) {
  TShellLine words(line);
  const std::string name = words.Word();
  if (name.empty() || name[0] == '#') return true;
  try {
    const TShellCommand* command = FindShellCommand(name);
    if (command == nullptr) throw EShellUsage("Unknown command " + name + " (help lists them)");
    TShellArgs args(words, *command);
    command->Run(*this, args);
  } catch (const std::exception& e) {
    Report(e);
  }
  // Flushed after each command, failed or not, so a program reading through a pipe gets the answer
  // before sending its next line.
  FOut.flush();
  return !FEnded;
}

void TShell::Finish() {
  try {
    if (FTable.GetActive()) FTable.Close();
  } catch (const std::exception& e) {
    Report(e);
  }
  FOut.flush();
}

void TShell::Answer(std::string_view line) {
  FOut << line << '\n';
}

void TShell::Report(const std::exception& e) {
  FOut << "error: " << e.what() << '\n';
  // Nothing resets this, so one failed command makes the exit status 1 even when later ones
  // succeed.
  FFailed = true;
}

int RunShellSession(TPackageSession& session, const TTableSettings& settings,
                    const std::optional<std::string>& file) {
  TShell shell(session, settings, std::cout);
  if (file) {
    // Run as ordinary commands, so a failed open is reported and the session still starts.
    shell.Execute("filename " + *file);
    shell.Execute("open");
  }
  if (::isatty(STDIN_FILENO)) {
    TLineEditor editor("lstore> ");
    while (const auto line = editor.ReadLine())
      if (!shell.Execute(*line)) break;
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // a script with CR LF lines
      if (!shell.Execute(line)) break;
    }
  }
  // Closing can fail too, so it precedes the status.
  shell.Finish();
  return shell.Failed() ? 1 : 0;
}
