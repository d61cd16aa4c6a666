// Opening a table for a command (see OpenTable.h).
#include "tools/lstore/session/OpenTable.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "host/classes/PropInfo.h"
#include "host/db/DataSet.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/FilterError.h"
#include "tools/lstore/session/MemoryRoom.h"
#include "tools/lstore/session/PackageSession.h"

TFilterOptions FilterOptionsOf(bool caseInsensitive, bool noPartial) {
  TFilterOptions o = 0;
  if (caseInsensitive) o |= FilterOptionBit(foCaseInsensitive);
  if (noPartial) o |= FilterOptionBit(foNoPartialCompare);
  return o;
}

std::string DefaultPackageFile() {
  std::string dir = ".";
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    const std::string self(path, static_cast<std::size_t>(n));
    const auto slash = self.rfind('/');
    if (slash != std::string::npos) dir = self.substr(0, slash);
  }
  return dir + "/lstpkg" + std::to_string(LST_HOST_VERSION) + "0.so";
}

std::string PackageFileOf(const TGlobalOptions& options) {
  return options.Package.empty() ? DefaultPackageFile() : options.Package;
}

void RequireReadableTable(const TPackageSession& session, TDataSet& table) {
  try {
    session.RequireReadableFile(table);
  } catch (const EInOutError& e) {
    if (GetPropText(table, "FileName") != kStandardInputFile) throw;
    throw EInOutError("Cannot open standard input: " + std::string(std::strerror(e.GetErrorCode())),
                      e.GetErrorCode());
  }
}

bool HoldsNoFields(TDataSet& table) {
  if (!table.GetActive() || table.GetFieldCount() == 0) return true;
  if (table.GetRecordCount() > 0 || table.GetFieldCount() > 1) return false;
  if (table.GetFiltered()) return false;  // records there may be, out of view
  return !GetBoolProp(table, "HeaderLine") || table.GetFields().GetField(0)->GetFieldName().empty();
}

namespace {

// The settings a table of view.File is read with (OpenView).
TTableSettings SettingsOf(const TGlobalOptions& options, const TViewOptions& view) {
  TTableSettings settings = options.Settings;
  // What comes through a pipe is taken for lstore's own tsv, so that
  // `lstore show F | lstore show -` shows what `lstore show F` shows; a
  // divider or quote character given, or --from, says otherwise.
  if (view.File == kStandardInputFile && !settings.From && !settings.Divider &&
      !settings.BlankDivider && !settings.Quote)
    settings.From = rfTsv;
  return settings;
}

// The file's name for messages.
std::string FileText(const std::string& file) {
  return file == kStandardInputFile ? std::string("standard input") : "'" + file + "'";
}

// A file that does not fit: its size and the room, for people.
std::string TooLargeText(const std::string& file, std::uint64_t bytes, std::size_t room) {
  return FileText(file) + " (" + SizeText(bytes) + ") is larger than the memory lstore may use (" +
         SizeText(room) + ")";
}

// The filter (and its options) on a table just opened.
void SetViewFilter(TDataSet& table, const TViewOptions& view) {
  if (view.Filter.empty()) return;
  table.SetFilterOptions(FilterOptionsOf(view.CaseInsensitive, view.NoPartial));
  SetFilterShown(table, view.Filter, [&] {
    table.SetFilterText(view.Filter);
    table.SetFiltered(true);
  });
}

}  // namespace

TDataSet& OpenView(TPackageSession& session, const TGlobalOptions& options,
                   const TViewOptions& view) {
  RequireRoomForTable(view);
  const TActivity reading("reading '" + view.File + "'");
  TDataSet& table = session.NewTable(SettingsOf(options, view));
  SetPropText(table, "FileName", view.File);
  RequireReadableTable(session, table);
  // The filter options take effect, as a person expects of --case-insensitive
  // and a trailing '*', and so do the extended filters (LIKE, IN, a '*'
  // anywhere); --infer-types types the fields at the open (InferTypes,
  // through the settings), so that the filter compares values.
  OptInToFilters(table);
  table.Open();
  // The filter after the open, so that a hint for one that does not compile
  // may name the table's fields; the order after the filter, so that the
  // records are sorted once, those in view.
  SetViewFilter(table, view);
  // Positions are the table's: resolved now that it is open. The text
  // orders first, so that the records are sorted once.
  if (!view.Sort.empty()) {
    if (view.CaseInsensitive) SetBoolProp(table, "IndexCaseInsensitive", true);
    if (view.SortNatural) SetBoolProp(table, "IndexNaturalOrder", true);
    SetPropText(table, "IndexFieldNames", IndexFieldNamesOf(view.Sort, table));
  }
  return table;
}

bool StreamsView(const TGlobalOptions& options, const TViewOptions& view) {
  bool stream = view.Stream;
  std::optional<std::uint64_t> bytes;
  std::size_t room = SIZE_MAX;
  if (!stream && view.File != kStandardInputFile) {
    bytes = FileBytesOf(view.File);
    if (bytes) {
      room = MemoryRoom();
      stream = !TableFits(*bytes, room);
    }
  }
  if (!stream) return false;
  const std::string why = view.Stream ? std::string("--stream reads the file once, in its order")
                                      : TooLargeText(view.File, *bytes, room);
  if (!view.Sort.empty())
    throw EUsageError(why +
                      ": --sort needs the whole table; without --sort the records come in "
                      "the file's order, and `lstore explain --sql` writes the query that "
                      "sorts them with DuckDB");
  if (options.Settings.BlankDivider || options.Settings.Trim || options.Settings.ColumnNames)
    throw EUsageError(why +
                      ": --divider blanks, --trim and --names are read by the table only, "
                      "not yet straight from the file");
  if (options.Settings.InferTypes)
    throw EUsageError(why +
                      ": --infer-types needs every value before the first record; give "
                      "the types with --types instead");
  if (!view.Stream) std::cerr << "note: " << why << ": reading it straight through (--stream)\n";
  return true;
}

bool StreamsByChoice(const TGlobalOptions& options, const TViewOptions& view) {
  const TTableSettings& settings = options.Settings;
  return !view.Table && view.File != kStandardInputFile && FileBytesOf(view.File).has_value() &&
         view.Sort.empty() && !settings.InferTypes && !settings.BlankDivider && !settings.Trim &&
         !settings.ColumnNames && settings.Divider != ',';
}

TDataSet& OpenStreamView(TPackageSession& session, const TGlobalOptions& options,
                         const TViewOptions& view) {
  const TActivity reading("reading '" + view.File + "'");
  TDataSet& table = session.NewTable(SettingsOf(options, view));
  SetPropText(table, "FileName", view.File);
  RequireReadableTable(session, table);
  OptInToFilters(table);
  session.OpenStream(table);
  SetViewFilter(table, view);
  return table;
}

void RequireRoomForTable(const TViewOptions& view) {
  if (view.File == kStandardInputFile) return;
  const std::optional<std::uint64_t> bytes = FileBytesOf(view.File);
  if (!bytes) return;
  const std::size_t room = MemoryRoom();
  if (TableFits(*bytes, room)) return;
  throw EUsageError(TooLargeText(view.File, *bytes, room) +
                    ", and this command needs the whole table; count, show, find (without "
                    "--sort), freq and group read it straight through (--stream), and `lstore "
                    "explain --sql` writes the query that asks DuckDB or Spark");
}

void OptInToFilters(TDataSet& table) {
  SetBoolProp(table, "ApplyFilterOptions", true);
  SetBoolProp(table, "ExtendedFilters", true);
}
