// What is made from lstore's command line (CommandLine.h) and the shell's
// command table (ShellCommands.h) at build time: the man page lstore.1 and
// the bash completion script. Both walk the same declarations that build
// `lstore --help`, so a command or option added there is in them too.
//
//   auto line = MakeCommandLine(kInstalledPlaces);
//   std::cout << ManPage(line->App, "1.0.0");
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "tools/lstore/cli/CommandLine.h"

// How the man page names the places the program finds at run time.
extern const THelpPlaces kInstalledPlaces;

// The man page, in the man(7) macros.
[[nodiscard]] std::string ManPage(const CLI::App& app, const std::string& version);

// A bash completion script for lstore and lstore30: commands, options, the
// words an option takes (--format, --divider, ...), file names, and the
// field names of the table file's header after --fields and --filter.
[[nodiscard]] std::string BashCompletion(const CLI::App& app);
