// Loading and unloading of packages, and the unit initialization that a
// package's Initialize and Finalize hand back to the host.
#include "host/app/PackageLoader.h"

#include <dlfcn.h>

#include <exception>

#include "host/app/Application.h"
#include "host/app/ElfNeeded.h"
#include "host/app/PackageError.h"
#include "host/app/Palette.h"
#include "host/rtl/SysStrings.h"

// Loads package libraries into the process and takes them down again. LoadPackage reads the needed
// libraries from the file and compares them with the host's own before dlopen, then resolves the
// entry points, runs the package's Initialize and calls each unit's Register procedure. Initialize
// and Finalize call back into InitializePackage and FinalizePackage, which run the units forwards
// and backwards. The loaded names, the initialized tables and the unit trace live in one
// TLoaderState shared by all of these. TPackage then owns the library handle, and its Unload
// reverses the load.
EPackageError::~EPackageError() = default;

namespace {

// Package families of the host, in the order messages list them.
constexpr std::string_view kHostFamilies[] = {"vcl", "VCLDB"};

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// Process-wide loader state, in never-destroyed static storage: a host may
// unload packages from its static destructors.
struct TLoaderState {
  // Base names, not paths: LoadPackage refuses a name already here, and Unload erases by the same
  // name.
  std::vector<std::string> Loaded;  // names of the loaded packages
  // Tables initialized by InitializePackage, with how many units ran.
  std::vector<std::pair<const TPackageInfoTable*, int>> Initialized;
  TUnitTrace Trace;
};

// Built on the first call, so it can also be used while other static objects are still being
// constructed.
TLoaderState& State() {
  alignas(TLoaderState) static unsigned char storage[sizeof(TLoaderState)];
  static TLoaderState* const state = std::construct_at(reinterpret_cast<TLoaderState*>(storage));
  return *state;
}

void Trace(const char* unit, TUnitEvent event) {
  if (State().Trace) State().Trace(unit, event);
}

// Finalizes units [0, count) of `table`, newest first; rethrows the first
// exception once all have run.
void FinalizeUnits(const TPackageInfoTable* table, int count) {
  std::exception_ptr first;
  for (int i = count - 1; i >= 0; --i) {
    const TPackageUnitInfo& unit = table->Units[i];
    try {
      // The trace runs inside the try: if it throws, this unit's Final is skipped, but the older
      // units are still finalized.
      Trace(unit.Name, ueFinalize);
      if (unit.Final) unit.Final();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// unique_ptr does not call its deleter for null, so a failed dlopen leads to no dlclose.
struct TDlCloser {
  void operator()(void* handle) const noexcept { ::dlclose(handle); }
};
using TDlHandle = std::unique_ptr<void, TDlCloser>;

// Looks up a mandatory entry point and throws when the symbol is missing. Nothing checks that P
// matches the function's real signature; the caller must name the right type.
template <class P>
P Entry(void* handle, const std::string& package, const char* name) {
  void* sym = ::dlsym(handle, name);
  if (sym == nullptr)
    throw EPackageError("Package " + package + " has no entry point " + std::string(name));
  return reinterpret_cast<P>(sym);
}

}  // namespace

const std::vector<std::string>& HostPackages() {
  static const std::vector<std::string> packages = [] {
    std::vector<std::string> names;
    // With LST_HOST_VERSION 4 the names are "vcl40" and "VCLDB40".
    for (std::string_view family : kHostFamilies)
      names.push_back(std::string(family) + std::to_string(LST_HOST_VERSION) + "0");
    return names;
  }();
  return packages;
}

// Picks the host-family packages out of the needed libraries, whatever their version, so that
// CheckRequiredPackages can name a wrong one in its message. The result follows the order of
// kHostFamilies, not that of `needed`.
std::vector<std::string> HostPackagesOf(const std::vector<std::string>& needed) {
  std::vector<std::string> result;
  for (std::string_view family : kHostFamilies) {
    for (std::string_view lib : needed) {
      if (lib.starts_with("lib")) lib.remove_prefix(3);
      const std::size_t so = lib.find(".so");
      // The ".so" must end the name or be followed by a dot. "libvcl30.so.1" becomes "vcl30.so.1",
      // has ".so" at 5 and a dot at 8, and yields "vcl30"; "vcl30.sox" is skipped.
      if (so == std::string_view::npos || (so + 3 != lib.size() && lib[so + 3] != '.')) continue;
      lib = lib.substr(0, so);
      // family, then exactly two digits: the version's package suffix
      if (lib.size() == family.size() + 2 && lib.starts_with(family) && lib[family.size()] >= '0' &&
          lib[family.size()] <= '9' && lib[family.size() + 1] >= '0' &&
          lib[family.size() + 1] <= '9')
        result.emplace_back(lib);
    }
  }
  return result;
}

void CheckRequiredPackages(std::string_view packageName, const std::vector<std::string>& required) {
  // An empty list fails as well: a library that needs no host package is not a package of this
  // host. One matching family is enough, but a single name of another version rejects the file.
  bool ours = !required.empty();
  for (const std::string& r : required) {
    bool found = false;
    for (const std::string& h : HostPackages()) found = found || r == h;
    ours = ours && found;
  }
  if (ours) return;
  throw EPackageError("Package " + std::string(packageName) + " requires " +
                      (required.empty() ? std::string("no host package") : Join(required)) +
                      "; this host is " + Join(HostPackages()));
}

void SetUnitTrace(TUnitTrace trace) {
  State().Trace = std::move(trace);
}

// A null table or one already initialized, compared by address, is ignored. `done` counts only
// units that completed: if the second of three throws, it is 1, so just the first is finalized and
// the failing unit's Final is not run.
void InitializePackage(const TPackageInfoTable* table) {
  if (table == nullptr) return;
  TLoaderState& state = State();
  for (const auto& entry : state.Initialized)
    if (entry.first == table) return;
  int done = 0;
  try {
    for (; done < table->UnitCount; ++done) {
      const TPackageUnitInfo& unit = table->Units[done];
      Trace(unit.Name, ueInitialize);
      if (unit.Init) unit.Init();
    }
  } catch (...) {
    try {
      FinalizeUnits(table, done);
    } catch (...) {
      // The initialization error is the one to report.
    }
    throw;
  }
  // Recorded only after full success, so a later FinalizePackage for a failed table finds nothing
  // and does not finalize units twice.
  state.Initialized.emplace_back(table, done);
}

void FinalizePackage(const TPackageInfoTable* table) {
  TLoaderState& state = State();
  for (auto it = state.Initialized.begin(); it != state.Initialized.end(); ++it)
    if (it->first == table) {
      const int count = it->second;
      // Erased before the units run, so a Final that throws, or calls back with the same table,
      // cannot start a second round. The count is copied first because erasing invalidates the
      // iterator.
      state.Initialized.erase(it);
      FinalizeUnits(table, count);
      return;
    }
}

// --- TPackage ---

TPackage::TPackage(std::string fileName, std::vector<std::string> required)
    : FFileName(std::move(fileName)),
      FName(BaseFileName(FFileName)),
      FRequired(std::move(required)) {}

// Unload can rethrow a unit's exception, and one leaving a destructor would terminate the process.
TPackage::~TPackage() {
  try {
    Unload();
  } catch (...) {
    Application().HandleException(nullptr);
  }
}

// Needs a loaded package, since Unload sets FUnits to null.
std::vector<std::string> TPackage::GetUnitNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < FUnits->UnitCount; ++i) names.emplace_back(FUnits->Units[i].Name);
  return names;
}

void* TPackage::GetProcAddress(const std::string& name) const noexcept {
  return ::dlsym(FHandle, name.c_str());
}

// The first match wins. The span points into the package's own data and must not be used after
// Unload.
std::optional<std::span<const unsigned char>> TPackage::FindResource(std::string_view type,
                                                                     std::string_view name) const {
  if (FResources == nullptr) return std::nullopt;
  for (int i = 0; i < FResources->Count; ++i) {
    const TPackageResource& r = FResources->Resources[i];
    if (SameText(r.Type, type) && SameText(r.Name, name))
      return std::span<const unsigned char>(r.Data, r.Size);
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> TPackage::GetResourceIds() const {
  std::vector<std::pair<std::string, std::string>> ids;
  for (int i = 0; FResources != nullptr && i < FResources->Count; ++i)
    ids.emplace_back(FResources->Resources[i].Type, FResources->Resources[i].Name);
  return ids;
}

std::optional<std::string> TPackage::GetDescription() const {
  if (auto data = FindResource("RCDATA", "DESCRIPTION")) return DecodeDescription(*data);
  return std::nullopt;
}

std::optional<TPackageInfoResource> TPackage::GetPackageInfo() const {
  if (auto data = FindResource("RCDATA", "PACKAGEINFO")) return DecodePackageInfo(*data);
  return std::nullopt;
}

std::optional<TVersionInfo> TPackage::GetVersionInfo() const {
  if (auto data = FindResource("VERSION", "1")) return DecodeVersionInfo(*data);
  return std::nullopt;
}

void TPackage::Unload() {
  if (FHandle == nullptr) return;
  // The exchange makes a second Unload, such as the destructor's, a no-op. The local handle must
  // outlive the finalize call, whose code lies in the library.
  TDlHandle handle(std::exchange(FHandle, nullptr));
  std::erase(State().Loaded, FName);
  Palette().UnregisterPackage(FName);
  const TPackageEntryProc finalize = std::exchange(FFinalize, nullptr);
  FUnits = nullptr;
  FResources = nullptr;
  finalize();  // `handle` closes the library however this ends
}

std::unique_ptr<TPackage> LoadPackage(const std::string& fileName) {
  const std::string name(BaseFileName(fileName));
  std::vector<std::string> required = HostPackagesOf(ReadNeededLibraries(fileName));
  CheckRequiredPackages(name, required);
  TLoaderState& state = State();
  // Two files with the same base name in different directories clash here, because the palette is
  // also keyed by that name.
  for (const std::string& loaded : state.Loaded)
    if (loaded == name) throw EPackageError("Package " + name + " is already loaded");

  // A name without '/' would make dlopen search the library path instead of
  // opening the file we have just checked.
  const std::string path = fileName.find('/') == std::string::npos ? "./" + fileName : fileName;
  // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps the
  // package's symbols from resolving references in libraries loaded later.
  TDlHandle handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    const char* error = ::dlerror();
    throw EPackageError("Cannot load package " + name + ": " + (error ? error : "unknown error"));
  }
  const auto initialize = Entry<TPackageEntryProc>(handle.get(), name, "Initialize");
  const auto finalize = Entry<TPackageEntryProc>(handle.get(), name, "Finalize");
  const auto getInfo = Entry<TGetPackageInfoTableProc>(handle.get(), name, "GetPackageInfoTable");
  // This entry point is optional, so a null result is kept instead of going through Entry.
  const auto getResources = reinterpret_cast<TGetPackageResourceTableProc>(
      ::dlsym(handle.get(), "GetPackageResourceTable"));

  const TPackageInfoTable* units = getInfo();
  // A count of 0 may come with null Units. Names must not be null because GetUnitNames builds
  // strings from them.
  bool sane = units != nullptr && units->UnitCount >= 0 &&
              (units->UnitCount == 0 || units->Units != nullptr);
  for (int i = 0; sane && i < units->UnitCount; ++i) sane = units->Units[i].Name != nullptr;
  if (!sane) throw EPackageError("Package " + name + " has a damaged unit table");

  std::unique_ptr<TPackage> package(new TPackage(fileName, std::move(required)));
  // Outside the try on purpose: when a unit's Init throws, InitializePackage has already finalized
  // the completed units, and nothing has been registered yet.
  initialize();
  try {
    TPaletteRegistration registering(name);
    for (int i = 0; i < units->UnitCount; ++i)
      if (units->Units[i].Register) units->Units[i].Register();
  } catch (...) {
    // Same order as in Unload: the palette lets go of the package before its units are finalized.
    Palette().UnregisterPackage(name);
    try {
      finalize();
    } catch (...) {
      // The registration error is the one to report.
    }
    throw;
  }
  package->FHandle = handle.release();
  package->FFinalize = finalize;
  package->FUnits = units;
  package->FResources = getResources ? getResources() : nullptr;
  // Listed only once everything has succeeded, so a failed load can be tried again under the same
  // name.
  state.Loaded.push_back(name);
  return package;
}
