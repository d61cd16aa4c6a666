// The jobs of lstore's commands (see Commands.h). Every table is a TLineStore
// made from the loaded package and worked through the dataset framework and
// its published properties, as any host of the package would.
#include "tools/lstore/Commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "filter/FilterExplain.h"
#include "filter/FilterParser.h"
#include "host/app/Clipboard.h"
#include "host/app/Palette.h"
#include "host/classes/Filer.h"
#include "host/classes/PropInfo.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/UniqueFd.h"
#include "tools/lstore/Activity.h"
#include "tools/lstore/FieldListDataSet.h"
#include "tools/lstore/PackageSession.h"
#include "tools/lstore/Records.h"

namespace {

// The clipboard text from `file` ("-": standard input), at most the
// clipboard's limit of it: /dev/zero must end in a clear error, not in the
// memory's exhaustion.
std::string ReadClipboardFile(const std::string& file) {
  const bool standardInput = file == "-";
  const std::string source = standardInput ? std::string("standard input") : file;
  const TActivity reading(standardInput ? std::string("reading standard input")
                                        : "reading '" + file + "'");
  TUniqueFd own;
  if (!standardInput) {
    do {
      own.Reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    } while (!own.IsOpen() && errno == EINTR);
    if (!own.IsOpen()) throw EInOutError::ForFile("Cannot open", file, errno);
  }
  const int fd = standardInput ? STDIN_FILENO : own.Get();
  const std::size_t limit = GetClipboardLimit();
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw EInOutError::ForFile("Cannot open", source, EISDIR);
    if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) > limit)
      throw ClipboardTooLarge(source);
  }
  std::string bytes;
  for (;;) {
    if (bytes.size() > limit) throw ClipboardTooLarge(source);
    const std::size_t chunk = std::size_t{1} << 20;
    const std::size_t used = bytes.size();
    bytes.resize(used + chunk);
    const ssize_t n = ::read(fd, bytes.data() + used, chunk);
    if (n < 0 && errno == EINTR) {
      bytes.resize(used);
      continue;
    }
    if (n < 0) throw EInOutError::ForFile("Cannot read", source, errno);
    bytes.resize(used + static_cast<std::size_t>(n));
    if (n == 0) return bytes;
  }
}

std::string PackageFile(const TGlobalOptions& options) {
  return options.Package.empty() ? DefaultPackageFile() : options.Package;
}

TFilterOptions FilterOptionsOf(bool caseInsensitive, bool noPartial) {
  TFilterOptions o = 0;
  if (caseInsensitive) o |= FilterOptionBit(foCaseInsensitive);
  if (noPartial) o |= FilterOptionBit(foNoPartialCompare);
  return o;
}

void RequireFields(const TDataSet& table, const std::string& what) {
  if (table.GetFieldCount() == 0) throw Exception(what);
}

}  // namespace

void RequireReadable(const std::string& file) {
  const auto cannotOpen = [&file](int error) {
    if (file == kStandardInputFile)
      return EInOutError("Cannot open standard input: " + std::string(std::strerror(error)), error);
    return EInOutError::ForFile("Cannot open", file, error);
  };
  // A FIFO (or a device) is only asked whether it may be read: opening it to
  // find out would take the writer's connection, and its bytes would go with
  // the close, leaving the table's own open an empty pipe or none at all.
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0) throw cannotOpen(errno);
    return;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw cannotOpen(errno);
  const bool isDir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  if (isDir) throw EInOutError::ForFile("Cannot open", file, EISDIR);
}

// The framework writes a table back only when it changed, and the commands
// that write a table whole (import, form extract, a new table of the shell)
// may have changed nothing: a record appended and deleted again asks for the
// write-back and leaves the records as they were.
void MarkChanged(TDataSet& table) {
  table.Append();
  table.Post();
  table.Delete();
}

TRawDialect RawDialectOf(const TPackageSession& session, TDataSet& table) {
  TRawDialect dialect;
  dialect.Divider = GetCharProp(table, "DivChar");
  dialect.Quote = GetCharProp(table, "SepChar");
  dialect.Oem = !GetBoolProp(table, "WinText");
  dialect.LineBreak = session.GetLineBreak(table);
  dialect.HeaderLine = GetBoolProp(table, "HeaderLine");
  dialect.Comment = GetCharProp(table, "CommentChar");
  return dialect;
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

TDataSet& OpenView(TPackageSession& session, const TGlobalOptions& options,
                   const TViewOptions& view) {
  const TActivity reading("reading '" + view.File + "'");
  RequireReadable(view.File);
  TDataSet& table = session.NewTable(options.Settings);
  SetPropText(table, "FileName", view.File);
  // The filter options take effect, as a person expects of --case-insensitive
  // and a trailing '*'; --infer-types types the fields at the open
  // (InferTypes, through the settings), so that the filter compares values.
  SetBoolProp(table, "ApplyFilterOptions", true);
  if (!view.Filter.empty()) {
    table.SetFilterOptions(FilterOptionsOf(view.CaseInsensitive, view.NoPartial));
    table.SetFilterText(view.Filter);
    table.SetFiltered(true);
  }
  if (!view.Sort.empty()) SetPropText(table, "IndexFieldNames", view.Sort);
  table.Open();
  return table;
}

void SetUpClipboard(const TGlobalOptions& options) {
  if (options.ClipboardFile) {
    Clipboard().SetBackend(nullptr);  // the in-process store
    Clipboard().SetAsText(ReadClipboardFile(*options.ClipboardFile));
  } else {
    (void)Clipboard().UseSystemClipboard();  // else the empty in-process store stays
  }
}

void RunShow(const TGlobalOptions& options, const TViewOptions& view) {
  TPackageSession session(PackageFile(options));
  TDataSet& table = OpenView(session, options, view);
  {
    const TActivity writing("writing the records of '" + view.File + "'");
    // Into a pipe or a file a long output shows how far it is, as a long load
    // does (on a terminal the records themselves show it).
    const bool intoFile = ::isatty(STDOUT_FILENO) == 0;
    TRecordsOutput output{view.Format, {view.Offset, view.Limit}, {}, session.GetRecordTexts()};
    if (output.Format == tfRaw) output.Raw = RawDialectOf(session, table);
    WriteRecords(std::cout, table, SelectFields(table, view.Fields), output,
                 intoFile ? std::string_view(view.File) : std::string_view());
  }
  table.Close();
}

void RunCount(const TGlobalOptions& options, const TViewOptions& view) {
  TPackageSession session(PackageFile(options));
  TDataSet& table = OpenView(session, options, view);
  std::cout << table.GetRecordCount() << '\n';
  table.Close();
}

bool RunFind(const TGlobalOptions& options, const TViewOptions& view,
             const std::vector<std::string>& keys) {
  TPackageSession session(PackageFile(options));
  TDataSet& table = OpenView(session, options, view);
  const bool found = session.FindKey(table, keys);
  if (found) {
    // On a terminal the record is for people: shown visibly, not as TSV.
    const std::vector<std::string> values = CurrentValues(SelectFields(table, {}));
    std::cout << table.GetRecNo() << '\t'
              << (::isatty(STDOUT_FILENO) ? VisibleLine(values) : TsvLine(values)) << '\n';
  }
  table.Close();
  return found;
}

void RunExplain(const TGlobalOptions& options, const std::string& expression,
                const std::optional<std::vector<std::string>>& fields,
                const std::optional<std::string>& file, bool caseInsensitive, bool noPartial) {
  const TFilterOptions filterOptions = FilterOptionsOf(caseInsensitive, noPartial);
  auto explain = [&](TDataSet& dataSet) {
    TFakeExprParser parser(&dataSet, expression, filterOptions);
    const auto* blob = parser.GetFilterBlob();
    const auto size = static_cast<std::size_t>(parser.GetFilterBlobSize());
    std::string hex;
    static const char* const kHex = "0123456789abcdef";
    for (std::size_t i = 0; i < size; ++i) {
      hex += kHex[blob[i] >> 4];
      hex += kHex[blob[i] & 0xF];
    }
    std::cout << ExplainTree(parser.GetNodes()) << '\n'
              << ExplainBlob(blob, size) << '\n'
              << "blob: " << hex << '\n';
  };
  if (file) {
    // The fields of the file, as the component makes them.
    TPackageSession session(PackageFile(options));
    TViewOptions view;
    view.File = *file;
    TDataSet& table = OpenView(session, options, view);
    explain(table);
    table.Close();
  } else {
    TFieldListDataSet dataSet(nullptr, fields.value_or(std::vector<std::string>{}));
    dataSet.Open();
    explain(dataSet);
    dataSet.Close();
  }
}

namespace {

// The columns the component sees in clipboard text: one more than the TABs
// of its first line (which a CR ends; LF is no line end there).
int ClipboardColumns(std::string_view text) {
  const std::string_view firstLine = text.substr(0, text.find('\r'));
  return 1 + static_cast<int>(std::count(firstLine.begin(), firstLine.end(), '\t'));
}

}  // namespace

void RunPaste(const TGlobalOptions& options, const std::string& file) {
  TPackageSession session(PackageFile(options));
  TViewOptions view;
  view.File = file;
  TDataSet& table = OpenView(session, options, view);
  // The text is read once: what is judged below is what the component pastes
  // (a desktop clipboard could change between two reads).
  const std::string text = [] {
    const TActivity reading("reading the clipboard");
    return Clipboard().GetAsText();
  }();
  Clipboard().SetBackend(nullptr);
  Clipboard().SetAsText(text);
  if (text.empty()) throw Exception("the clipboard holds no text");
  const int before = table.GetRecordCount();
  session.PasteFromClipboard(table);
  const int appended = table.GetRecordCount() - before;
  // The component appends nothing, without a word, when the columns differ.
  const int columns = ClipboardColumns(text);
  if (appended == 0 && columns != table.GetFieldCount())
    throw Exception("the clipboard has " + std::to_string(columns) + " columns, the table " +
                    std::to_string(table.GetFieldCount()) + "; nothing appended");
  table.Close();
  std::cout << appended << '\n';
}

void RunImport(const TGlobalOptions& options, const std::string& file) {
  TPackageSession session(PackageFile(options));
  TDataSet& table = session.NewTable(options.Settings);
  SetPropText(table, "FileName", file);
  {
    const TActivity reading("reading the clipboard");
    session.CreateFromClipboard(table);
  }
  RequireFields(table, "The clipboard holds no table (its first line names the fields)");
  const int records = table.GetRecordCount();
  MarkChanged(table);
  table.Close();
  std::cout << records << '\n';
}

void RunFormSave(const TGlobalOptions& options, const std::string& form, const std::string& file) {
  TPackageSession session(PackageFile(options));
  TViewOptions view;
  view.File = file;
  TDataSet& table = OpenView(session, options, view);
  table.SetName("LineStore1");
  // Switched on while open, KeepData keeps the rows the file gave across the
  // close; without FileName the form reads back with its own data.
  SetBoolProp(table, "KeepData", true);
  table.Close();
  SetPropText(table, "FileName", "");
  // The form keeps the table as a host would have it, not lstore's way of
  // filtering nor its default line end (--types, --infer-types and
  // --line-end, which the user asked for, stay).
  SetBoolProp(table, "ApplyFilterOptions", false);
  if (!options.Settings.LineEnd) SetPropText(table, "LineEnd", "leCRLF");
  WriteFormFile(form, session.GetForm());
}

namespace {

// Reads FORM into the session and answers its table.
TDataSet& ReadFormTable(TPackageSession& session, const TGlobalOptions& options,
                        const std::string& form) {
  const TActivity reading("reading '" + form + "'");
  RequireReadable(form);
  ReadFormFile(form, session.GetForm());
  TDataSet* table = session.FindTable();
  if (table == nullptr) throw Exception("Form '" + form + "' holds no TLineStore");
  if (table->GetActive()) table->Close();
  TPackageSession::ApplySettings(*table, options.Settings);
  return *table;
}

// Opens the table a form keeps; its errors (damaged data) name the form file.
void OpenFormTable(TDataSet& table, const std::string& form) {
  const TActivity reading("reading the table of '" + form + "'");
  try {
    table.Open();
  } catch (const Exception& e) {
    throw Exception("Form '" + form + "': " + e.GetMessage());
  }
}

}  // namespace

void RunFormShow(const TGlobalOptions& options, const std::string& form, TTextFormat format) {
  TPackageSession session(PackageFile(options));
  TDataSet& table = ReadFormTable(session, options, form);
  OpenFormTable(table, form);
  {
    const TActivity writing("writing the records of '" + form + "'");
    TRecordsOutput output{format, {}, {}, session.GetRecordTexts()};
    if (format == tfRaw) output.Raw = RawDialectOf(session, table);
    WriteRecords(std::cout, table, SelectFields(table, {}), output);
  }
  table.Close();
}

void RunFormExtract(const TGlobalOptions& options, const std::string& form,
                    const std::string& file) {
  TPackageSession session(PackageFile(options));
  TDataSet& table = ReadFormTable(session, options, form);
  // A new FileName switches KeepData off; switched on again, the next open
  // uses the rows of the form and the close writes them to FileName.
  SetPropText(table, "FileName", file);
  SetBoolProp(table, "KeepData", true);
  OpenFormTable(table, form);
  RequireFields(table, "Form '" + form + "' keeps no table");
  MarkChanged(table);
  table.Close();
}

void RunFields(const TGlobalOptions& options, const TViewOptions& view) {
  TPackageSession session(PackageFile(options));
  TDataSet& table = OpenView(session, options, view);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < table.GetFieldCount(); ++i) {
    const TField& field = *table.GetFields().GetField(i);
    const bool sized = field.GetDataType() == ftString;
    rows.push_back({field.GetFieldName(), FieldTypeName(field.GetDataType()),
                    sized ? std::to_string(field.GetDataSize() - 1) : std::string()});
  }
  table.Close();
  WriteRows(std::cout, {"field", "type", "size"}, rows, view.Format);
}

void RunVersion(const TGlobalOptions& options) {
  std::cout << "lstore " << LST_VERSION << ", host version " << LST_HOST_VERSION << '\n';
  TPackageSession session(PackageFile(options));
  TPackage& package = session.GetPackage();
  std::cout << "package " << package.GetFileName();
  if (const auto info = package.GetVersionInfo()) {
    const auto& v = info->FileVersion;
    std::cout << ", file version " << v[0] << '.' << v[1] << '.' << v[2] << '.' << v[3];
  } else {
    std::cout << ", without a version block";
  }
  std::cout << '\n';
}

void RunInfo(const TGlobalOptions& options) {
  TPackageSession session(PackageFile(options));
  TPackage& package = session.GetPackage();
  auto join = [](const std::vector<std::string>& items) {
    std::string s;
    for (const auto& item : items) s += (s.empty() ? "" : ", ") + item;
    return s;
  };
  auto version = [](const std::array<std::uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
  };
  std::ostream& out = std::cout;
  out << "package: " << package.GetFileName() << '\n';
  out << "description: " << package.GetDescription().value_or("(none)") << '\n';
  if (const auto info = package.GetVersionInfo()) {
    out << "version: file " << version(info->FileVersion) << ", product "
        << version(info->ProductVersion) << '\n';
    for (const auto& [key, value] : info->Strings) out << "  " << key << ": " << value << '\n';
    for (const auto& [language, codePage] : info->Translations) {
      char text[64];
      std::snprintf(text, sizeof text, "  translation: 0x%04X, code page %u", language, codePage);
      out << text << '\n';
    }
  } else {
    out << "version: (none)\n";
  }
  const auto packageInfo = package.GetPackageInfo();
  out << "requires: " << join(packageInfo ? packageInfo->Requires : package.GetRequiredPackages())
      << '\n';
  out << "units: " << join(package.GetUnitNames()) << '\n';
  out << "host: version " << LST_HOST_VERSION << " (" << join(HostPackages()) << ")\n";
  out << "threads: " << GetParallelism().MaxThreads << '\n';
  out << "palette:\n";
  for (const auto& page : Palette().GetPages())
    out << "  " << page << ": " << join(Palette().GetPageClasses(page)) << '\n';
}
