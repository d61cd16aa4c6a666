// The palette's page list and its link to the class registry.
#include "host/app/Palette.h"

#include <memory>
#include <utility>

#include "host/classes/Component.h"
#include "host/rtl/SysStrings.h"

// Keeps one flat list of entries, each with its page, class and package, and derives the pages and
// the per-package lists by scanning it. The list changes together with the class registry:
// RegisterComponents adds to both, and UnregisterPackage removes from both. An entry is tagged
// with whatever the innermost live TPaletteRegistration has set, so that scope has to be open
// while a package registers its classes.
TPalette& Palette() {
  // Built in static storage and never destroyed: a host may unload a package
  // from its own static destructors, after ours would have run.
  alignas(TPalette) static unsigned char storage[sizeof(TPalette)];
  static TPalette* const palette = std::construct_at(reinterpret_cast<TPalette*>(storage));
  return *palette;
}

void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes) {
  if (page.empty()) throw EComponentError("Palette page name is empty");
  for (const TComponentClass& c : classes)
    if (!c.Factory) throw EComponentError("Component class " + c.ClassName + " has no factory");
  TPalette& palette = Palette();
  std::size_t done = 0;
  try {
    // If the third of three names is already taken, done is 2 and just the first two are undone;
    // the earlier owner of the third keeps its registration.
    for (; done < classes.size(); ++done) {
      RegisterClass(classes[done].ClassName, classes[done].Factory);
      palette.FEntries.push_back({page, classes[done].ClassName, palette.FRegistering});
    }
  } catch (...) {
    // Undo this call's registrations, newest first: they are the last entries.
    for (; done > 0; --done) {
      UnregisterClass(classes[done - 1].ClassName);
      palette.FEntries.pop_back();
    }
    throw;
  }
}

std::vector<std::string> TPalette::GetPages() const {
  std::vector<std::string> pages;
  for (const TEntry& e : FEntries) {
    bool seen = false;
    for (const std::string& p : pages) seen = seen || p == e.Page;
    if (!seen) pages.push_back(e.Page);
  }
  return pages;
}

std::vector<std::string> TPalette::GetPageClasses(std::string_view page) const {
  std::vector<std::string> names;
  for (const TEntry& e : FEntries)
    if (e.Page == page) names.push_back(e.ClassName);
  return names;
}

std::string TPalette::FindClassPage(std::string_view className) const {
  for (const TEntry& e : FEntries)
    if (SameText(e.ClassName, className)) return e.Page;
  return {};
}

std::vector<std::string> TPalette::GetPackageClasses(std::string_view package) const {
  std::vector<std::string> names;
  for (const TEntry& e : FEntries)
    if (e.Package == package) names.push_back(e.ClassName);
  return names;
}

void TPalette::UnregisterPackage(std::string_view package) noexcept {
  // The predicate also takes the class out of the registry, while the entry's name is still
  // intact. An empty package name matches the host program's own entries.
  std::erase_if(FEntries, [&](const TEntry& e) {
    if (e.Package != package) return false;
    UnregisterClass(e.ClassName);
    return true;
  });
}

TPaletteRegistration::TPaletteRegistration(std::string package)
    : FPrevious(std::exchange(Palette().FRegistering, std::move(package))) {}

TPaletteRegistration::~TPaletteRegistration() {
  // Nested scopes must end in the reverse order of their start, or a stale tag comes back.
  Palette().FRegistering = std::move(FPrevious);
}
