// Opening a table for a command (see OpenTable.h).
#include "tools/lstore/session/OpenTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/classes/PropInfo.h"
#include "host/db/DataSet.h"
#include "tools/lstore/session/Activity.h"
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
