// The dataset shell's commands, in one table: each entry gives a command's
// name, its arguments, its line of help and the function that runs it.
// Dispatch, the help text, usage errors (and whatever else lists the
// commands) are made from this table, so a command added here is known
// everywhere at once.
//
// To add a command: write its handler in ShellCommands.cpp and add a row to
// kCommands there, in the group it belongs to.
//
//   const TShellCommand* c = FindShellCommand("next");
//   c->Usage();               // "next [N]"
//   std::string text = ShellHelp();
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lstore/shell/ShellLine.h"

class TShell;
struct TShellCommand;

// The arguments of one command line, after the command word, with the
// command they belong to, so that every error names the right usage.
//
// Borrows: the line and the command, for the object's life.
class TShellArgs {
 public:
  TShellArgs(TShellLine& line, const TShellCommand& command) noexcept
      : FLine(line), FCommand(command) {}

  // The next word, or "" when no word is left.
  [[nodiscard]] std::string Word() { return FLine.Word(); }
  // The next word; EShellUsage ("Usage: ...") when none is left.
  [[nodiscard]] std::string NeedWord();
  // Every remaining word.
  [[nodiscard]] std::vector<std::string> Words() { return FLine.Words(); }
  // The next field name (a word, "quoted" or [bracketed]); EShellUsage when
  // none is left.
  [[nodiscard]] TShellLine::TName NeedFieldName();
  // The next field name; Text "" (not Quoted) when none is left.
  [[nodiscard]] TShellLine::TName FieldName() { return FLine.FieldName(); }
  // Every remaining field name.
  [[nodiscard]] std::vector<std::string> FieldNames() { return FLine.FieldNames(); }
  // The rest of the line, as TShellLine::Rest gives it.
  [[nodiscard]] std::string Rest() const { return FLine.Rest(); }
  // EShellUsage when anything but blanks is left.
  void End() const;
  // `word` as a number of records, -2147483647 to 2147483647 (so that it
  // may be negated); EShellUsage naming the command when it is not a whole
  // number or lies outside.
  [[nodiscard]] int Count(const std::string& word) const;
  // Raises EShellUsage with the command's usage.
  [[noreturn]] void Usage() const;

 private:
  TShellLine& FLine;
  const TShellCommand& FCommand;
};

using TShellHandler = void (*)(TShell& shell, TShellArgs& args);

struct TShellCommand {
  std::string_view Group;  // the heading it stands under in the help
  std::string_view Name;   // the command word
  std::string_view Args;   // its arguments as the help shows them; "" for none
  std::string_view Help;   // what it does, in one line
  TShellHandler Run;

  // "name args", as help and usage errors show it.
  [[nodiscard]] std::string Usage() const;
};

// Every command, grouped, in the order the help lists them.
[[nodiscard]] std::span<const TShellCommand> ShellCommands() noexcept;
// The command named `name` (exactly), or null.
[[nodiscard]] const TShellCommand* FindShellCommand(std::string_view name) noexcept;
// The help text: the commands by group, then how a session runs.
[[nodiscard]] std::string ShellHelp();
