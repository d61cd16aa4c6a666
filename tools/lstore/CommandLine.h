// lstore's command line as CLI11 declares it: the options, the commands and
// their arguments, and the texts of their help. It is declared here once,
// for the program (Cli.cpp) and for what is made from it at build time: the
// man page and the shell completion (Docs.h), which so cannot drift from
// `lstore --help`.
//
//   auto line = MakeCommandLine({DefaultPackageFile(), FilterReferenceFile()});
//   line->App.parse(argc, argv);
//   if (*line->App.get_subcommand("show")) RunShow(..., line->Args.File, ...);
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

// Everything the command line fills in.
struct TArgs {
  std::string Package;
  std::string Divider, Quote;
  bool Oem = false;
  bool NoHeader = false;
  std::string LineEnd;
  std::string Comment;
  std::string ClipboardFile;
  std::string ClipboardLimit;
  std::string Types;  // NAME=TYPE,...
  bool InferTypes = false;

  std::string File, Expression, Form;
  std::vector<std::string> Keys;  // find's KEY...
  std::string Sort;               // --sort: names separated by commas, '-' for descending
  std::string Filter;
  bool CaseInsensitive = false, NoPartial = false;
  std::string Fields;  // names separated by commas
  std::string Limit;   // a whole number from 0, checked after parsing
  std::string Offset;  // the same
  std::string Format;
  std::string ExplainFile;
  bool Create = false;
};

// Owns: the values (Args) and the declaration (App), whose options write into
// Args; neither moves, so the whole lives behind a pointer.
struct TCommandLine {
  TCommandLine();
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  TArgs Args;
  CLI::App App;
};

// Places the help names, which the program knows but a man page made at
// build time describes.
struct THelpPlaces {
  std::string Package;          // the package loaded without --package
  std::string FilterReference;  // the reference of the filter language
};

[[nodiscard]] std::unique_ptr<TCommandLine> MakeCommandLine(const THelpPlaces& places);

// The installed reference of the filter language, beside the program's
// tree (share/doc/lstpkg/filter-language.md), or where the sources keep it.
[[nodiscard]] std::string FilterReferenceFile();
