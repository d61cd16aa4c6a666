// The module list, kept in never-destroyed static storage: a package may be
// detached from a host's static destructors, after ours would have run.
#include "host/app/ModuleList.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <utility>

#include "host/rtl/Locale.h"
#include "host/rtl/UniqueFd.h"

namespace {

struct TModuleEntry {
  TLibModule Info;
  TUniqueFd Resource;  // the open resource module
  int Count = 1;       // registrations not yet undone
};

struct TModuleRegistry {
  std::mutex Lock;
  std::vector<TModuleEntry> Entries;
};

TModuleRegistry& Registry() {
  alignas(TModuleRegistry) static unsigned char storage[sizeof(TModuleRegistry)];
  static TModuleRegistry* const registry =
      std::construct_at(reinterpret_cast<TModuleRegistry*>(storage));
  return *registry;
}

// Language names by Windows locale id, for the locales the run-time selects
// and a few common others.
struct TLanguageName {
  int LCID;
  const char* Name;
};
constexpr TLanguageName kLanguageNames[] = {
    {0x0401, "ARA"}, {0x0404, "CHT"}, {0x0407, "DEU"}, {0x0409, "ENU"}, {0x040C, "FRA"},
    {0x040D, "HEB"}, {0x0410, "ITA"}, {0x0411, "JPN"}, {0x0412, "KOR"}, {0x0415, "PLK"},
    {0x0419, "RUS"}, {0x0804, "CHS"}, {0x0809, "ENG"}, {0x0C0A, "ESN"},
};

}  // namespace

std::string ModuleFileNameOf(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

std::string ResourceLanguageName() {
  const int lcid = SysLocale().DefaultLCID;
  for (const TLanguageName& l : kLanguageNames)
    if (l.LCID == lcid) return l.Name;
  return {};
}

std::vector<std::string> ResourceModuleCandidates(const std::string& fileName) {
  const std::string lang = ResourceLanguageName();
  if (lang.empty()) return {};
  return {fileName + "." + lang, fileName + "." + lang.substr(0, 2)};
}

void RegisterModule(const std::string& fileName) noexcept {
  try {
    TModuleRegistry& r = Registry();
    std::lock_guard lock(r.Lock);
    for (TModuleEntry& e : r.Entries)
      if (e.Info.FileName == fileName) {
        ++e.Count;
        return;
      }
    TModuleEntry entry{{fileName, {}}, TUniqueFd(), 1};
    for (const std::string& candidate : ResourceModuleCandidates(fileName)) {
      // Without blocking, and only a regular file: a FIFO of that name must
      // not hang the package's start.
      TUniqueFd fd(::open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      struct stat st {};
      if (fd.IsOpen() && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode)) {
        entry.Info.ResourceFileName = candidate;
        entry.Resource = std::move(fd);
        break;
      }
    }
    r.Entries.push_back(std::move(entry));
  } catch (...) {
    // Out of memory while attaching: the module runs without being listed.
  }
}

void UnregisterModule(const std::string& fileName) noexcept {
  TModuleRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  for (auto it = r.Entries.begin(); it != r.Entries.end(); ++it)
    if (it->Info.FileName == fileName) {
      if (--it->Count == 0) r.Entries.erase(it);
      return;
    }
}

std::vector<TLibModule> GetModules() {
  TModuleRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  std::vector<TLibModule> result;
  for (const TModuleEntry& e : r.Entries) result.push_back(e.Info);
  return result;
}
