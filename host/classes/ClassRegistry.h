// The class registry: component classes that can be created by name.
//
// The form reader creates the objects of a form through it, and the component
// palette lists what packages registered. A package registers its classes
// when it is loaded and unregisters them before it is unloaded (its factories
// are code inside it); TClassRegistration does both as a scoped guard.
//
// Names are compared without regard to ASCII case, as class names in form
// files are.
//
//   RegisterClass("TLineStore", ComponentFactory<TLineStore>());
//   std::unique_ptr<TComponent> c = FindClass("TLineStore")(&owner);  // owner recorded, not yet
//   adopted owner.InsertComponent(std::move(c));
//
// Errors: FindClass raises EClassNotFound "Class TFoo not found";
// RegisterClass of a name already registered raises EFilerError
// "Class TFoo is already registered".
//
// Threads: safe from any thread (a mutex guards the table); factories run on
// the caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TComponent;

// Creates a component whose owner is recorded as `owner` (may be null); the
// caller hands it to the owner (TComponent::InsertComponent).
using TComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent* owner)>;

template <class T>
TComponentFactory ComponentFactory() {
  return
      [](TComponent* owner) -> std::unique_ptr<TComponent> { return std::make_unique<T>(owner); };
}

void RegisterClass(const std::string& className, TComponentFactory factory);
// Removes the class; an unknown name is ignored.
void UnregisterClass(std::string_view className);
// The factory of a registered class; raises EClassNotFound.
[[nodiscard]] TComponentFactory FindClass(std::string_view className);
// The factory of a registered class; an empty function (== nullptr) if none.
[[nodiscard]] TComponentFactory GetClass(std::string_view className);
// The registered names, in registration order.
[[nodiscard]] std::vector<std::string> GetRegisteredClasses();

// Registers in the constructor, unregisters in the destructor.
class TClassRegistration {
 public:
  TClassRegistration(std::string className, TComponentFactory factory);
  TClassRegistration(const TClassRegistration&) = delete;
  TClassRegistration& operator=(const TClassRegistration&) = delete;
  ~TClassRegistration();

 private:
  std::string FClassName;  // the name registered
};
