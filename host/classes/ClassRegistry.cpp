// The process-wide table of component classes by name.
//
// The table lives in this library (one per process, shared by every package
// that links it), behind a mutex; a function-local static avoids any order of
// initialisation between libraries.
#include "host/classes/ClassRegistry.h"

#include <mutex>
#include <utility>

#include "host/rtl/Exceptions.h"
#include "host/rtl/SysStrings.h"

namespace {

struct TRegisteredClass {
  std::string Name;           // as registered
  TComponentFactory Factory;  // never empty
};

struct TRegistry {
  std::mutex Lock;
  std::vector<TRegisteredClass> Classes;  // in registration order; few entries

  TRegisteredClass* Find(std::string_view name) {
    for (auto& c : Classes)
      if (SameText(c.Name, name)) return &c;
    return nullptr;
  }
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterClass(const std::string& className, TComponentFactory factory) {
  if (!factory) throw EFilerError("Class " + className + " has no factory");
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  if (r.Find(className) != nullptr)
    throw EFilerError("Class " + className + " is already registered");
  r.Classes.push_back({className, std::move(factory)});
}

void UnregisterClass(std::string_view className) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto it = r.Classes.begin(); it != r.Classes.end(); ++it) {
    if (SameText(it->Name, className)) {
      r.Classes.erase(it);
      return;
    }
  }
}

TComponentFactory GetClass(std::string_view className) {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  const TRegisteredClass* c = r.Find(className);
  return c == nullptr ? TComponentFactory() : c->Factory;
}

TComponentFactory FindClass(std::string_view className) {
  TComponentFactory factory = GetClass(className);
  if (!factory) throw EClassNotFound("Class " + std::string(className) + " not found");
  return factory;
}

std::vector<std::string> GetRegisteredClasses() {
  TRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.Lock);
  std::vector<std::string> names;
  names.reserve(r.Classes.size());
  for (const auto& c : r.Classes) names.push_back(c.Name);
  return names;
}

TClassRegistration::TClassRegistration(std::string className, TComponentFactory factory)
    : FClassName(std::move(className)) {
  RegisterClass(FClassName, std::move(factory));
}

TClassRegistration::~TClassRegistration() {
  UnregisterClass(FClassName);
}
