// The run-time's list of loaded modules, and their language resource modules.
//
// A package registers itself here when it is attached (its Initialize, before
// its units are initialized) and unregisters when it is detached (its
// Finalize, after they are finalized). On registration the host looks for a language resource
// module for the package's file, chosen by the language of SysLocale:
//   <file>.<LANG>   three letters, e.g. lstpkg40.so.RUS for Russian (0x0419)
//   <file>.<LA>     the first two of them, e.g. lstpkg40.so.RU
// The first that exists as a regular file is opened (without blocking: a
// FIFO of that name is skipped, not waited on) and kept open while the module
// is registered; unregistering closes it. A locale with no known language name
// has no resource module.
//
// Threads: a mutex guards the list.
#pragma once

#include <string>
#include <vector>

// A registered module, as reported by GetModules.
struct TLibModule {
  std::string FileName;          // the module's file, as the dynamic loader named it
  std::string ResourceFileName;  // its open language resource module; empty when none
};

// Adds `fileName` to the list and opens its resource module, if one exists.
// Registering a file already registered counts it once more. Never throws:
// a resource module that cannot be opened is treated as absent.
void RegisterModule(const std::string& fileName) noexcept;
// Takes one registration of `fileName` off the list; the last one closes
// its resource module. An unknown name is ignored.
void UnregisterModule(const std::string& fileName) noexcept;
// The registered modules, in registration order.
[[nodiscard]] std::vector<TLibModule> GetModules();

// The file of the loaded module that holds `address` (code or data of it), as
// the dynamic loader named it; empty when no module holds it. A package's
// attach code passes an address of its own to find its file name.
[[nodiscard]] std::string ModuleFileNameOf(const void* address);

// The language name of SysLocale for resource modules ("ENU", "RUS"); empty
// when the locale's language has none.
[[nodiscard]] std::string ResourceLanguageName();
// The resource module names tried for `fileName`, in order.
[[nodiscard]] std::vector<std::string> ResourceModuleCandidates(const std::string& fileName);
