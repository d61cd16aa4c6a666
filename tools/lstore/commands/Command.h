// A top-level command of lstore, as the command table (cli/CommandTable.h)
// makes it: the command declares its arguments and options on its CLI11
// command, bound to members of its own, and runs its job once the command
// line is parsed. What several commands declare alike (FILE and a filter,
// --sort, --format) is declared by the helpers below, so that it reads the
// same in every command's help.
//
//   class TCountCommand final : public TCommand {
//     void Declare(CLI::App& command, const THelpPlaces&) override {
//       AddTableFile(command, FView, "the table file; - reads standard input");
//     }
//     int Run(const TGlobalOptions& options, const CLI::App& command) override {...}
//     TViewArgs FView;
//   };
//
// Owns:    the values its options write into; they must not move while the
//          command line lives, so a command lives behind a pointer.
// Threads: the user-interface thread only.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "host/db/DataSet.h"
#include "tools/lstore/output/Records.h"
#include "tools/lstore/session/OpenTable.h"

class TPackageSession;

// Places the help names, which the program knows but a man page made at
// build time describes.
struct THelpPlaces {
  std::string Package;          // the package loaded without --package
  std::string FilterReference;  // the reference of the filter language
};

// The footer of lstore's --help: what holds for every command, and for
// library users the component's names behind the options. It stands there
// only, not under every command's help.
extern const char* const kLstoreFooter;

class TCommand {
 public:
  TCommand() = default;
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;
  virtual ~TCommand();

  // Declares the command's arguments, options and footer on `command`, each
  // bound to a member.
  virtual void Declare(CLI::App& command, const THelpPlaces& places) = 0;
  // The job, once the line is parsed, lstore's own options read and the
  // clipboard set up. `command` is the parsed command (whether an option was
  // given: command.count("--sort")). Answers the exit status: 0 done, 1 the
  // job failed without an error to raise (find found nothing). Raises
  // EUsageError for wrong use (exit status 2), any Exception for a failed
  // job (exit status 1).
  virtual int Run(const TGlobalOptions& options, const CLI::App& command) = 0;
};

// The arguments of a command that reads a table, as given.
struct TViewArgs {
  std::string File;
  std::string Filter;
  bool CaseInsensitive = false, NoPartial = false;
  std::string Sort;          // --sort: names separated by commas, '-' for descending
  bool SortNatural = false;  // --sort-natural
  bool Stream = false;       // --stream
  bool Table = false;        // --table (freq, group)
};

// FILE, required, described as `help`.
void AddTableFile(CLI::App& command, TViewArgs& args, const std::string& help);
// --filter EXPR, described as `help`, with --case-insensitive and --no-partial.
void AddFilter(CLI::App& command, TViewArgs& args, const std::string& help);
// --case-insensitive and --no-partial alone (explain, which has no --filter).
void AddFilterOptions(CLI::App& command, TViewArgs& args);
// --sort A,-B and --sort-natural.
void AddSort(CLI::App& command, TViewArgs& args);
// --stream, for a read-only command that can read the file straight through.
void AddStream(CLI::App& command, TViewArgs& args);
// --table, of the jobs that stream a file that fits on their own (freq, group).
void AddTablePath(CLI::App& command, TViewArgs& args);
// --format, into `format` (one of the words, or empty when not given).
void AddFormat(CLI::App& command, std::string& format);
// The same without raw, for a command that writes results rather than a
// table's records (stats, freq, group).
void AddResultFormat(CLI::App& command, std::string& format);

// The view the arguments ask for: FILE - as standard input, --sort (when
// given) as IndexFieldNames. Raises EUsageError for a wrong sort list.
[[nodiscard]] TViewOptions ViewOf(const TViewArgs& args, const CLI::App& command);
// The same in the file's order, for a command whose --sort orders its own
// results (group).
[[nodiscard]] TViewOptions UnsortedViewOf(const TViewArgs& args);
// Raises EUsageError "--filter wants an expression" for a --filter given
// empty, which would show every record as if no filter were asked for.
void RequireFilterExpression(const TViewArgs& args, const CLI::App& command);
// The text form `format` names; not given: table on a terminal, else tsv.
[[nodiscard]] TTextFormat FormatOf(const std::string& format);
// The fields of an open table that a --fields list (session/FieldList.h)
// names, in its order; every field for an empty list. A name finds the
// first field of that name, NAME#2 the second (as SelectFields); raises
// the framework's error for a name that is no field and ExpandPositions'
// for a position beyond the table.
[[nodiscard]] std::vector<TField*> SelectFieldList(TDataSet& table,
                                                   const std::vector<TFieldItem>& items);

// The table's own file format, for the raw output form.
[[nodiscard]] TRawDialect RawDialectOf(const TPackageSession& session, TDataSet& table);
// What WriteTable writes beyond the records' fields.
struct TTableExtras {
  bool Ragged = false;  // --ragged: the surplus fields as columns Field<N+1>, ...
};
// Writes the records of `range` among those in view of an open table to
// standard output in `format` (raw in the table's own format), read
// straight from its cells where the package can, each value as the file
// has it. With a `progressSubject`, reports its progress as "Showing
// <subject>" (WriteRecords). A table without fields (an empty file) writes
// nothing, but for json's empty array. Says on standard error, once, when
// records have fields beyond the header that the output does not show.
void WriteTable(const TPackageSession& session, TDataSet& table, const std::vector<TField*>& fields,
                TTextFormat format, const TRecordRange& range,
                std::string_view progressSubject = {}, const TTableExtras& extras = {});
// The same for a table OpenStreamView opened: its records read straight
// from the file (no --ragged, no raw, no aligned form: EUsageError), the
// note on surplus fields after them.
void StreamTable(const TPackageSession& session, TDataSet& table,
                 const std::vector<TField*>& fields, TTextFormat format, const TRecordRange& range,
                 const TTableExtras& extras = {});
// The note on standard error for records with fields beyond the header
// ("note: 3 records have more fields than the header (first at line 7);
// they are kept on write-back; --ragged shows them"), when there are any;
// `shownBy` is how to see them ("--ragged").
void NoteSurplusFields(const TPackageSession& session, TDataSet& table, std::string_view shownBy);
// The same sentence without "note: " (empty when there is nothing to say).
[[nodiscard]] std::string SurplusFieldsText(const TPackageSession& session, TDataSet& table,
                                            std::string_view shownBy);
