// lstore's top-level commands, in one table: each entry gives a command's
// name, its line of help, the maker of its handler (commands/, which
// declares the command's arguments and options and runs its job) and what
// standard input is to it. The command line (CommandLine.h), dispatch and
// the usage checks (Cli.cpp), --help, the man page and the bash completion
// (Docs.h) are all made from this table, so a command added here is known
// everywhere at once.
//
//   for (const TCommandEntry& c : LstoreCommands()) std::cout << c.Name << '\n';
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "tools/lstore/commands/Command.h"

struct TCommandEntry {
  // The command's word; "form save" is the command save of the group form,
  // which stands earlier in the table.
  std::string_view Name = {};
  // What it does, in one line: the help, the man page and the list of
  // commands show it.
  std::string_view Help = {};
  // Makes the command's handler; null for a group, which only holds the
  // commands named after it.
  std::unique_ptr<TCommand> (*Make)() = nullptr;
  // FILE - (and --file -) reads the table from standard input; otherwise
  // FILE - is refused, since a table read from it could not be written back.
  bool ReadsTableFromInput = false;
  // Standard input is the command's own (the shell's commands, browse's
  // keys), so --clipboard-file - cannot read it: the refusal ends with this
  // ("where the shell reads its commands"). Empty: it is not.
  std::string_view InputIsItsOwn = {};
  // The command sets the clipboard up itself (the shell, after its first
  // open); for every other command lstore does before its job.
  bool SetsUpClipboard = false;
};

// Every command, in the order --help lists them.
[[nodiscard]] std::span<const TCommandEntry> LstoreCommands() noexcept;
