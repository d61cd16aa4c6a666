// The jobs of lstore's commands, once the command line is parsed. Each one
// writes its result to standard output and raises an Exception for a failed
// job (lstore: exit status 1) or EUsageError for wrong use (exit status 2).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/db/DataSet.h"
#include "tools/lstore/Options.h"
#include "tools/lstore/TextOut.h"

class TDataSet;
class TPackageSession;

// What every command may use: the options given before or after it.
struct TGlobalOptions {
  std::string Package;                       // the package file; empty: the default beside lstore
  TTableSettings Settings;                   // --divider, --quote, --oem
  std::optional<std::string> ClipboardFile;  // --clipboard-file ("-": standard input)
};

// The options of the commands that read a table.
struct TViewOptions {
  std::string File;
  std::string Filter;               // empty: no filter
  bool CaseInsensitive = false;     // FilterOptions: case-insensitive
  bool NoPartial = false;           // FilterOptions: no partial compare
  std::string Sort;                 // IndexFieldNames (from --sort); empty: the file's order
  std::vector<std::string> Fields;  // empty: all
  int Offset = 0;                   // records in view skipped first
  std::optional<int> Limit;
  TTextFormat Format = tfTsv;
};

// The name lstore opens for FILE "-": the process's standard input.
inline constexpr const char* kStandardInputFile = "/dev/stdin";

// The package file lstore loads by default: the version's deliverable in
// the folder of the lstore program.
[[nodiscard]] std::string DefaultPackageFile();

// Opens view.File as a new table of the session, with the table settings,
// the filter and the order asked for. Raises EInOutError for a file that cannot be
// read (the component alone would open it as an empty table).
TDataSet& OpenView(TPackageSession& session, const TGlobalOptions& options,
                   const TViewOptions& view);

// Raises EInOutError ("Cannot open 'FILE': ...") unless FILE is a readable
// file: the component reads a file it cannot open as an empty table without
// a word, and the commands that read a table want to say so instead.
void RequireReadable(const std::string& file);

// Makes an open table's next close write it back even when its records are
// as they were (a record appended and deleted again): for the commands that
// write a table whole.
void MarkChanged(TDataSet& table);

// Sets up the clipboard: the bytes of --clipboard-file, else the desktop's
// clipboard when there is one, else an empty in-process clipboard.
void SetUpClipboard(const TGlobalOptions& options);

void RunShow(const TGlobalOptions& options, const TViewOptions& view);
void RunCount(const TGlobalOptions& options, const TViewOptions& view);
// FindKey with the keys: one on the first field, or with view.Sort one per
// leading sort field. Answers false when no record has them.
[[nodiscard]] bool RunFind(const TGlobalOptions& options, const TViewOptions& view,
                           const std::vector<std::string>& keys);
void RunExplain(const TGlobalOptions& options, const std::string& expression,
                const std::optional<std::vector<std::string>>& fields,
                const std::optional<std::string>& file, bool caseInsensitive, bool noPartial);
void RunPaste(const TGlobalOptions& options, const std::string& file);
void RunImport(const TGlobalOptions& options, const std::string& file);
void RunFormSave(const TGlobalOptions& options, const std::string& form, const std::string& file);
void RunFormShow(const TGlobalOptions& options, const std::string& form, TTextFormat format);
void RunFormExtract(const TGlobalOptions& options, const std::string& form,
                    const std::string& file);
void RunInfo(const TGlobalOptions& options);
// info FILE: each field of the table with its type, and its size when it is
// a string field.
void RunFields(const TGlobalOptions& options, const TViewOptions& view);

// The versions of lstore and of the package (loaded to be asked).
void RunVersion(const TGlobalOptions& options);

// The table's own file format, for the raw output form.
[[nodiscard]] TRawDialect RawDialectOf(const TPackageSession& session, TDataSet& table);
