// The dataset shell's session: reading command lines and dispatching them
// through the command table (see Shell.h, ShellCommands.h).
#include "tools/lstore/shell/Shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <memory>

#include "host/classes/PropInfo.h"
#include "host/rtl/VisibleText.h"
#include "tools/lstore/output/TsvWriter.h"
#include "tools/lstore/output/VisibleOut.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/ClipboardSetUp.h"
#include "tools/lstore/session/FilterError.h"
#include "tools/lstore/session/OpenTable.h"
#include "tools/lstore/session/PackageSession.h"
#include "tools/lstore/shell/ShellCommands.h"
#include "tools/lstore/shell/ShellEditor.h"
#include "tools/lstore/shell/ShellInput.h"
#include "tools/lstore/shell/ShellLine.h"

TShell::TShell(TPackageSession& session, const TTableSettings& settings, TShellStreams streams)
    : FSession(session), FTable(session.NewTable(settings)), FStreams(streams) {
  // filteroptions take effect, as a person expects of them, and so do the
  // extended filters.
  OptInToFilters(FTable);
}

bool TShell::Execute(const std::string& line) {
  TShellLine words(line);
  const std::string name = words.Word();
  if (name.empty() || name[0] == '#') return true;
  bool failed = false;
  try {
    const TShellCommand* command = FindShellCommand(name);
    if (command == nullptr) throw EShellUsage("Unknown command " + name + " (help lists them)");
    TShellArgs args(words, *command);
    command->Run(*this, args);
  } catch (const std::exception& e) {
    Fail(ErrorMessage(e), FilterErrorDetails(e));
    failed = true;
  }
  if (!FEnded || failed) FLastFailed = failed;  // quit keeps the status before it
  FStreams.Out.flush();
  return !FEnded;
}

void TShell::Fail(const std::string& message, const std::string& details) {
  // What the session answered so far comes first where both streams meet.
  FStreams.Out.flush();
  Message("error: ", message);
  // The filter with its caret and the hint, through the one sink on a
  // terminal as every other answer there.
  if (FStreams.ErrIsTerminal)
    TVisibleOut(FStreams.Err).Lines(details);
  else
    FStreams.Err << details;
  FStreams.Err.flush();
  FFailed = true;
  FLastFailed = true;
}

void TShell::Finish() {
  try {
    NoteDroppedEdit();
    if (FTable.GetActive()) CloseTable();
  } catch (const std::exception& e) {
    Fail(ErrorMessage(e));
  }
  FStreams.Out.flush();
}

namespace {

// Runs a write-back; when another program changed the file, the message
// says how to write anyway.
template <class TWriteBack>
void OfferForce(TWriteBack&& writeBack) {
  try {
    writeBack();
  } catch (const EFileChanged& e) {
    throw EInOutError(e.GetMessage() + "; write --force writes it anyway", 0);
  }
}

}  // namespace

void TShell::CloseTable() {
  OfferForce([&] { FTable.Close(); });
}

void TShell::WriteBack() {
  OfferForce([&] { FSession.WriteBack(FTable); });
}

void TShell::NoteDroppedEdit() {
  const TDataSetState state = FTable.GetState();
  if (state == dsEdit) {
    FStreams.Out.flush();
    Message("note: ",
            "the unposted edit of record " + std::to_string(FTable.GetRecNo()) + " was dropped");
  } else if (state == dsInsert) {
    FStreams.Out.flush();
    Message("note: ", "the unposted new record was dropped");
  }
}

void TShell::Message(std::string_view prefix, std::string_view text) {
  if (FStreams.ErrIsTerminal) {
    TVisibleOut(FStreams.Err).Message(std::string(prefix) + std::string(text)).EndLine().Flush();
    return;
  }
  FStreams.Err << prefix << text << '\n';
  FStreams.Err.flush();
}

void TShell::Answer(std::string_view line) {
  // On a terminal through the sink for people, whatever the line holds:
  // the parts already shown visibly stay as they are, and nothing a command
  // answers can drive the terminal.
  if (FStreams.OutIsTerminal) {
    TVisibleOut(FStreams.Out).Lines(line).EndLine();
    return;
  }
  FStreams.Out << line << '\n';
}

std::string TShell::Shown(std::string_view value) const {
  return FStreams.OutIsTerminal ? VisibleText(value) : EscapeTsv(value);
}

void TShell::AnswerValues(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += '\t';
    line += Shown(values[i]);
  }
  Answer(line);
}

void TShell::AnswerText(std::string_view text) {
  Answer(FStreams.OutIsTerminal ? VisibleText(text) : std::string(text));
}

namespace {

// Opens the session's table on FILE, or starts FILE as a new table, which
// is written at the end even when no record is added: the file was asked
// for.
void OpenFirst(TShell& shell, const TShellOptions& options) {
  if (!options.File) return;
  const std::string& file = *options.File;
  struct stat st {};
  const bool missing = ::stat(file.c_str(), &st) != 0 && errno == ENOENT;
  TDataSet& table = shell.GetTable();
  SetPropText(table, "FileName", file);
  if (options.Create && missing) {
    shell.GetSession().CreateTable(table, options.Fields);
    return;
  }
  RequireReadableTable(shell.GetSession(), table);
  try {
    table.Open();
  } catch (const std::exception& e) {
    shell.Fail(ErrorMessage(e));  // the session goes on, as after a failed "open"
  }
}

}  // namespace

int RunShell(const TGlobalOptions& global, const TShellOptions& options) {
  TPackageSession session(PackageFileOf(global));
  const bool outIsTerminal = ::isatty(STDOUT_FILENO) != 0;
  TShell shell(session, global.Settings,
               {std::cout, std::cerr, outIsTerminal, ::isatty(STDERR_FILENO) != 0});
  OpenFirst(shell, options);
  SetUpClipboard(global);

  std::unique_ptr<TShellInput> input;
  const bool interactive = outIsTerminal && ::isatty(STDIN_FILENO) != 0;
  if (interactive) {
    auto source = [&shell] {
      TCompletionSource s;
      TDataSet& table = shell.GetTable();
      for (int i = 0; i < table.GetFieldCount(); ++i)
        s.FieldNames.push_back(table.GetFields().GetField(i)->GetFieldName());
      for (const auto& [name, bookmark] : shell.GetBookmarks()) s.Bookmarks.push_back(name);
      return s;
    };
    input = std::make_unique<TShellEditor>(THistoryFile(THistoryFile::DefaultPath()), source,
                                           std::cerr);
  } else {
    input = std::make_unique<TStreamInput>(STDIN_FILENO);
  }
  try {
    while (const auto line = input->ReadLine())
      if (!shell.Execute(*line)) break;
  } catch (const EInOutError& e) {
    shell.Fail(e.what());  // the input failed: the lines after it never ran
  }
  shell.Finish();
  return (interactive ? shell.LastFailed() : shell.Failed()) ? 1 : 0;
}
