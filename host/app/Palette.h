// The component palette: the pages of component classes that packages
// register with RegisterComponents.
//
// Every class put on the palette is also registered in the class registry
// (host/classes/ClassRegistry.h), so the form reader and hosts can create it
// by name with FindClass. A package's classes are code inside the package, so
// the package loader tags each registration with the package being
// registered (TPaletteRegistration) and, before the package is unloaded,
// takes its classes off the palette and out of the class registry again
// (TPalette::UnregisterPackage).
//
//   RegisterComponents("Marl", {ComponentClassOf<TLineStore>("TLineStore")});
//   Palette().GetPageClasses("Marl");   // {"TLineStore"}
//
// Errors: RegisterComponents raises EComponentError "Palette page name is
// empty" and "Component class TFoo has no factory", and the class registry's
// EFilerError "Class TFoo is already registered"; when it raises, none of the
// classes of that call stays registered.
//
// Threads: the user-interface thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/classes/ClassRegistry.h"

// A component class as the palette knows it: its name and its factory.
struct TComponentClass {
  std::string ClassName;      // the name FindClass and form files use
  TComponentFactory Factory;  // creates an instance; code of the registering package
};

template <class T>
TComponentClass ComponentClassOf(std::string className) {
  return TComponentClass{std::move(className), ComponentFactory<T>()};
}

// Puts `classes` on the palette page `page` (created when new), in the order
// given, and registers each with the class registry.
void RegisterComponents(const std::string& page, const std::vector<TComponentClass>& classes);

// Owns:    the page list and, per class, the name of the package that
//          registered it (empty for the host program itself).
// Borrows: nothing.
// Invariants: a class is on at most one page; a page has at least one class.
class TPalette {
 public:
  TPalette() = default;
  TPalette(const TPalette&) = delete;
  TPalette& operator=(const TPalette&) = delete;

  // The page names, in the order they were first registered.
  [[nodiscard]] std::vector<std::string> GetPages() const;
  // The classes on `page` (exact name), in registration order; empty for an
  // unknown page.
  [[nodiscard]] std::vector<std::string> GetPageClasses(std::string_view page) const;
  // The page of a class (ASCII case ignored), or empty when it is not on the
  // palette.
  [[nodiscard]] std::string FindClassPage(std::string_view className) const;
  // The classes registered while `package` was being registered.
  [[nodiscard]] std::vector<std::string> GetPackageClasses(std::string_view package) const;

  // Takes every class that `package` registered off the palette and out of
  // the class registry; pages left empty go. Never throws.
  void UnregisterPackage(std::string_view package) noexcept;

 private:
  friend void RegisterComponents(const std::string&, const std::vector<TComponentClass>&);
  friend class TPaletteRegistration;

  struct TEntry {
    std::string Page;       // its palette page
    std::string ClassName;  // as registered
    std::string Package;    // the registering package; empty for the host program
  };
  std::vector<TEntry> FEntries;  // in registration order
  std::string FRegistering;      // the package being registered now
};

// The process's palette. Never destroyed, so that a package still loaded
// when static destructors run can be unloaded safely.
[[nodiscard]] TPalette& Palette();

// While it lives, classes put on the palette are tagged as registered by
// `package`; the previous tag comes back when it ends.
class TPaletteRegistration {
 public:
  explicit TPaletteRegistration(std::string package);
  TPaletteRegistration(const TPaletteRegistration&) = delete;
  TPaletteRegistration& operator=(const TPaletteRegistration&) = delete;
  ~TPaletteRegistration();

 private:
  std::string FPrevious;  // the tag before this scope
};
