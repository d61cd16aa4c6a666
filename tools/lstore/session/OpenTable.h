// Opening a table for a command: the options every command takes, the
// package file they name, the readable check that the component's open does
// not make, and the table opened with the settings, filter and order asked
// for.
//
//   TPackageSession session(PackageFileOf(options));
//   TDataSet& table = OpenView(session, options, {.File = "staff.txt", .Sort = {{"City"}}});
//
// Errors: EInOutError "Cannot open 'FILE': <reason>" for a file that cannot
// be read; what the table's open raises.
// Threads: the user-interface thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/db/DataSet.h"
#include "tools/lstore/session/FieldList.h"
#include "tools/lstore/session/Options.h"

class TPackageSession;

// The options of lstore itself, given before or after the command's name.
// --clipboard-limit is no member: it sets the process's clipboard limit
// (host/app/Clipboard.h) as soon as it is read.
struct TGlobalOptions {
  std::string Package;  // --package; empty: DefaultPackageFile()
  // How table files are read and written back: --divider, --quote, --oem,
  // --no-header, --comment, --line-end, --types and --infer-types.
  TTableSettings Settings;
  std::optional<std::string> ClipboardFile;  // --clipboard-file ("-": standard input)
};

// What a command that reads a table shows of it.
struct TViewOptions {
  std::string File;              // kStandardInputFile for FILE -
  std::string Filter;            // empty: no filter
  bool CaseInsensitive = false;  // FilterOptions: case-insensitive
  bool NoPartial = false;        // FilterOptions: no partial compare
  std::vector<TFieldItem> Sort;  // the order (--sort); empty: the file's order
  bool SortNatural = false;      // --sort-natural: IndexNaturalOrder
  // CaseInsensitive also orders --sort's texts without regard to case
  // (IndexCaseInsensitive).
  bool Stream = false;  // --stream: read the file straight through
  bool Table = false;   // --table: build the table where the job would stream by choice
};

// The name lstore opens for FILE "-": the process's standard input.
inline constexpr const char* kStandardInputFile = "/dev/stdin";

// The package file lstore loads by default: the version's deliverable in
// the folder of the lstore program.
[[nodiscard]] std::string DefaultPackageFile();
// The package the options name, or the default one.
[[nodiscard]] std::string PackageFileOf(const TGlobalOptions& options);

// The FilterOptions of --case-insensitive and --no-partial.
[[nodiscard]] TFilterOptions FilterOptionsOf(bool caseInsensitive, bool noPartial);

// Opens view.File as a new table of the session, with the table settings,
// the filter and the order asked for (OptInToFilters; standard input,
// without --from, --divider or --quote, read as lstore's tsv:
// TTableSettings::From). Raises EInOutError for a file that cannot be read
// (RequireReadableTable), and EFilterTextError (session/FilterError.h) for a
// filter that does not compile; the table stays open then, unfiltered.
TDataSet& OpenView(TPackageSession& session, const TGlobalOptions& options,
                   const TViewOptions& view);

// Whether a read-only job that can stream (count, show, find, freq, group) reads
// view.File straight through instead of opening it as a table: asked with
// --stream, or a file larger than the memory lstore may use (MemoryRoom),
// which says so in a note on standard error. Raises EUsageError where the
// view cannot stream: --sort ("--sort needs the whole table: ..."), and
// --infer-types (types come from every value).
[[nodiscard]] bool StreamsView(const TGlobalOptions& options, const TViewOptions& view);
// Whether a job whose state the groups bound (freq, group) reads view.File
// straight through although it fits: a regular file that every reading
// option can stream (no --sort, --infer-types, --divider blanks, --trim,
// --names) and whose records are lines (no quoted line breaks, whose parts
// are found one after another). The results are the table's; the file is
// read on the helper threads side by side, in bounded memory, and no table
// is built that the job would read once. False with --table.
[[nodiscard]] bool StreamsByChoice(const TGlobalOptions& options, const TViewOptions& view);
// Opens view.File as OpenView does, but over its header alone
// (TLineStore::OpenStream), for TPackageSession::StreamRecords.
TDataSet& OpenStreamView(TPackageSession& session, const TGlobalOptions& options,
                         const TViewOptions& view);
// Raises EUsageError when view.File is larger than the memory lstore may
// use ("'F' (9.1 GB) is larger than the memory lstore may use (1.0 GB), and
// this command needs the whole table; count, show, find ... --stream"):
// OpenView asks first, for every command that opens the whole table.
void RequireRoomForTable(const TViewOptions& view);
// lstore's settings for every table's filters: ApplyFilterOptions, so that
// --case-insensitive and a trailing '*' take effect, and ExtendedFilters,
// so that LIKE, IN and a '*' anywhere do.
void OptInToFilters(TDataSet& table);

// True for the table of an empty file (or one of comment lines only, or of
// an empty header line and no records): the component opens it, as it
// always has, with one field named by the empty text (without a header
// line: Field1) and no records; lstore takes it for what it is, a table
// without fields.
[[nodiscard]] bool HoldsNoFields(TDataSet& table);

// Raises EInOutError ("Cannot open 'FILE': ...", for kStandardInputFile
// "Cannot open standard input: ...") unless the table's FileName can be
// read (TLineStore::RequireReadableFile): the component reads a file it
// cannot open as an empty table without a word, and the commands that read
// a table want to say so instead.
void RequireReadableTable(const TPackageSession& session, TDataSet& table);
