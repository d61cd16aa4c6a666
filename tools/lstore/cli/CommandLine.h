// lstore's command line as CLI11 declares it: lstore's own options, and the
// commands of the command table (CommandTable.h) with the arguments and
// options their handlers declare. It is declared here once, for the program
// (Cli.cpp) and for what is made from it at build time: the man page and the
// shell completion (Docs.h), which so cannot drift from `lstore --help`.
//
//   auto line = MakeCommandLine({DefaultPackageFile(), FilterReferenceFile()});
//   line->App.parse(argc, argv);
//   if (const TDeclaredCommand* c = line->Parsed()) c->Command->Run(options, *c->App);
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "tools/lstore/cli/CommandTable.h"
#include "tools/lstore/commands/Command.h"

// What lstore's own options fill in.
struct TGlobalArgs {
  std::string Package;
  std::string From;
  std::string Divider, Quote;
  bool Oem = false;
  bool NoHeader = false;
  bool Reformat = false;
  std::string LineEnd;
  std::string Comment;
  std::string ClipboardFile;
  std::string ClipboardLimit;
  std::string Types;  // NAME=TYPE,...
  bool InferTypes = false;
  std::string Names;  // A,B,C
  bool Auto = false;
  bool Trim = false;
};

// A command of the table as declared: its entry, its CLI11 command and its
// handler (null for a group).
struct TDeclaredCommand {
  const TCommandEntry* Entry;
  CLI::App* App;  // owned by the command line's App
  std::unique_ptr<TCommand> Command;
};

// Owns: the values of lstore's options (Args), the declaration (App), whose
// options write into Args and into the handlers, and the handlers; none
// moves, so the whole lives behind a pointer.
struct TCommandLine {
  TCommandLine();
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  // The command that the parsed line runs; null before a parse.
  [[nodiscard]] const TDeclaredCommand* Parsed() const;

  TGlobalArgs Args;
  CLI::App App;
  std::vector<TDeclaredCommand> Commands;  // in the table's order
};

[[nodiscard]] std::unique_ptr<TCommandLine> MakeCommandLine(const THelpPlaces& places);

// The installed reference of the filter language, beside the program's
// tree (share/doc/lstpkg/filter-language.md), or where the sources keep it.
[[nodiscard]] std::string FilterReferenceFile();
