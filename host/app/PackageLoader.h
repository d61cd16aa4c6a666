// The package loader: loads a component package (a shared library with the
// frame of host/app/PackageFrame.h), initializes its units, calls their
// registration procedures, and undoes it all on unload.
//
// Loading a package, step by step:
//   1. Read the file's dynamic section (host/app/ElfNeeded.h) and check that
//      the host packages it requires belong to this host; this runs no code
//      of the package. A package for the other host version is refused:
//        "Package lstpkg30.so requires vcl30, VCLDB30; this host is vcl40, VCLDB40"
//   2. dlopen it.
//   3. Call its Initialize, which registers the module with the host
//      (host/app/ModuleList.h) and hands the unit table to
//      InitializePackage: the units are initialized in table order. The host
//      units the package uses are initialized before any of them: they live
//      in the host libraries, which the dynamic loader initialized first.
//   4. Call the Register procedure of every unit that has one, in table
//      order; what they put on the palette is tagged with the package.
// Unloading reverses it: the package's classes leave the palette and the
// class registry, Finalize hands the table to FinalizePackage (units
// finalized in reverse order) and unregisters the module, and dlclose lets
// the library go (the dynamic loader may keep a C++ library mapped).
//
//   std::unique_ptr<TPackage> pkg = LoadPackage("bin/lstpkg40.so");
//   Palette().GetPageClasses("Marl");   // {"TLineStore"}
//   pkg->Unload();                      // or let it go out of scope
//
// Errors (EPackageError, naming the package's base name):
//   "Cannot open package '<path>': <reason>" (also for a directory, a FIFO or
//   anything else that is not a regular file), "Package x.so is built for
//   aarch64; this host is x86-64", "Package x.so is not a shared
//   library: <reason>", "Package x.so requires ...; this host is ...",
//   "Package x.so is already loaded", "Cannot load package x.so: <dlerror>",
//   "Package x.so has no entry point Initialize" (or Finalize,
//   GetPackageInfoTable), "Package x.so has a damaged unit table";
//   and whatever a unit's initialization or registration raises.
//
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/app/PackageFrame.h"
#include "host/app/PackageResources.h"

// The packages of this host: {"vcl40", "VCLDB40"} (or the version-3 names).
[[nodiscard]] const std::vector<std::string>& HostPackages();

// The host packages among the shared libraries a package needs, as package
// names ("libvcl30.so" -> "vcl30"), vcl before VCLDB, each family in the
// order needed. Libraries of no host package are left out.
[[nodiscard]] std::vector<std::string> HostPackagesOf(const std::vector<std::string>& needed);

// Raises EPackageError unless `required` (from HostPackagesOf) is not empty
// and names packages of this host only. `packageName` is for the message.
void CheckRequiredPackages(std::string_view packageName, const std::vector<std::string>& required);

// --- the host's side of a package's Initialize and Finalize ---

// Runs the initialization of the table's units in order. If one raises, the
// units already initialized are finalized in reverse order and the exception
// goes on. A table already initialized is left alone.
void InitializePackage(const TPackageInfoTable* table);
// Runs the finalization of the units InitializePackage initialized, in
// reverse order. Every unit is finalized even when one raises; the first
// exception then goes on.
void FinalizePackage(const TPackageInfoTable* table);

enum TUnitEvent : std::uint8_t { ueInitialize, ueFinalize };
// Observes unit initialization and finalization: called with the unit's name
// just before its procedure runs (also for a unit whose procedure is null).
// An empty function (the default) observes nothing.
using TUnitTrace = std::function<void(const std::string& unitName, TUnitEvent event)>;
void SetUnitTrace(TUnitTrace trace);

// A loaded package.
//
// Owns:    the dynamic-library handle; while loaded, the package's units are
//          initialized and its classes registered.
// Borrows: the package's static tables, valid while it is loaded.
// REQUIRES: every component created from the package's classes is destroyed
//           before the package is unloaded (their code is in it).
class TPackage {
 public:
  TPackage(const TPackage&) = delete;
  TPackage& operator=(const TPackage&) = delete;
  // Unloads; an error of the package's finalization goes to
  // Application().HandleException.
  ~TPackage();

  [[nodiscard]] const std::string& GetFileName() const noexcept { return FFileName; }
  // The base name of the file ("lstpkg40.so"): the package's name.
  [[nodiscard]] const std::string& GetName() const noexcept { return FName; }
  // The host packages the file requires (checked before loading).
  [[nodiscard]] const std::vector<std::string>& GetRequiredPackages() const noexcept {
    return FRequired;
  }
  // The names in the unit table, in order. REQUIRES: IsLoaded().
  [[nodiscard]] std::vector<std::string> GetUnitNames() const;

  // The address of a symbol the package exports (C linkage: the plain name),
  // or null when it has none. REQUIRES: IsLoaded().
  [[nodiscard]] void* GetProcAddress(const std::string& name) const noexcept;

  // --- resources (REQUIRES: IsLoaded()) ---
  // The bytes of a resource (type and name compared ignoring ASCII case), or
  // nullopt. The span is valid while the package is loaded.
  [[nodiscard]] std::optional<std::span<const unsigned char>> FindResource(
      std::string_view type, std::string_view name) const;
  // (type, name) of every resource, in table order.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> GetResourceIds() const;
  // Decoded resources; nullopt when the package lacks it. Raise EPackageError
  // for a damaged one.
  [[nodiscard]] std::optional<std::string> GetDescription() const;
  [[nodiscard]] std::optional<TPackageInfoResource> GetPackageInfo() const;
  [[nodiscard]] std::optional<TVersionInfo> GetVersionInfo() const;

  [[nodiscard]] bool IsLoaded() const noexcept { return FHandle != nullptr; }
  // Unregisters the package's classes, finalizes its units and closes it.
  // The package is unloaded even when its finalization raises; the exception
  // then goes on. Unloading twice does nothing.
  void Unload();

 private:
  friend std::unique_ptr<TPackage> LoadPackage(const std::string& fileName);
  TPackage(std::string fileName, std::vector<std::string> required);

  // Constant after construction.
  std::string FFileName;               // as given to LoadPackage
  std::string FName;                   // its base name
  std::vector<std::string> FRequired;  // host packages required

  // Set while loaded.
  void* FHandle = nullptr;                            // from dlopen
  TPackageEntryProc FFinalize = nullptr;              // its Finalize
  const TPackageInfoTable* FUnits = nullptr;          // its unit table
  const TPackageResourceTable* FResources = nullptr;  // its resources; may be null
};

// Loads, initializes and registers the package file `fileName` (a path; a
// name without '/' is taken relative to the working directory).
[[nodiscard]] std::unique_ptr<TPackage> LoadPackage(const std::string& fileName);
