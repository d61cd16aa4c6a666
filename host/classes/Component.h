// Components: persistent objects with a name, an owner and owned components.
//
// A component created with an owner belongs to that owner: the owner keeps it
// in a std::unique_ptr and destroys it in its own destructor. Create owned
// components with MakeComponent, which hands the new object to its owner:
//
//   auto form = std::make_unique<TMyForm>(nullptr);         // no owner: the caller owns it
//   TLineStore& table = MakeComponent<TLineStore>(*form);  // owned by *form
//
// Destruction: the owner's destructor first sets csDestroying on itself and
// on all its components (Destroying()), then destroys its components newest
// first (the reverse of creation order). C++ runs a derived class's
// destructor before TComponent's, so a class whose components use it while
// they go (a dataset and its fields) begins its destructor with
//   Destroying(); DestroyComponents();
//
// Names: empty, or an identifier (a letter or '_', then letters, digits or
// '_'), unique among the components of the same owner without regard to ASCII
// case. SetName raises EComponentError otherwise:
//   "'1abc' is not a valid component name"
//   "A component named Table1 already exists"
//
// Published properties: TComponent publishes Name (carried by the form's
// object header, so never written as a property) and Tag (default 0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/classes/Persistent.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/SparseText.h"

class TReader;

// A bad component name or ownership change.
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

// Component state flags, combined as a bit set in TComponentState.
enum TComponentStateFlag : std::uint16_t {
  csLoading = 1u << 0,     // a form read is under way; cleared by Loaded()
  csReading = 1u << 1,     // the reader is setting this component's properties
  csWriting = 1u << 2,     // the writer is writing this component
  csDestroying = 1u << 3,  // the destructor has begun
  csDesigning = 1u << 4,   // the component lives in a designer (set by hosts)
};
using TComponentState = std::uint16_t;

class TPropList;

// Owns:    its owned components (GetComponent), destroyed newest first.
// Borrows: its owner (for the component's whole life).
// Threads: the user-interface thread only.
class TComponent : public TPersistent {
 public:
  // Records `owner`. The component becomes one of the owner's components only
  // when handed over: MakeComponent does that; InsertComponent does it for a
  // component made with std::make_unique<T>(&owner).
  explicit TComponent(TComponent* owner) : FOwner(owner) {}
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  ~TComponent() override;

  [[nodiscard]] std::string GetClassName() const override { return "TComponent"; }
  [[nodiscard]] const TPropList& GetPropList() const override;
  // The table of this class: Name, then Tag.
  static const TPropList& PublishedProps();

  [[nodiscard]] const std::string& GetName() const noexcept { return FName.Get(); }
  virtual void SetName(const std::string& name);  // raises EComponentError
  [[nodiscard]] int GetTag() const noexcept { return FTag; }
  void SetTag(int tag) noexcept { FTag = tag; }

  [[nodiscard]] TComponent* GetOwner() const noexcept { return FOwner; }

  // --- owned components, in creation order ---
  [[nodiscard]] int GetComponentCount() const noexcept {
    return FComponents ? static_cast<int>(FComponents->size()) : 0;
  }
  // Raises EListError "List index out of bounds (3)" for a bad index.
  [[nodiscard]] TComponent* GetComponent(int index) const;
  // The owned component of that name (ASCII case ignored); null if none or
  // if `name` is empty.
  [[nodiscard]] TComponent* FindComponent(std::string_view name) const;
  // Position among the owner's components; -1 without owner.
  [[nodiscard]] int GetComponentIndex() const noexcept;

  // Takes ownership of `component` (whose owner must be this component or
  // null; it becomes this one). Its name must be unique here, else
  // EComponentError. Returns it.
  TComponent& InsertComponent(std::unique_ptr<TComponent> component);
  // Gives `component` back to the caller; it then has no owner. Raises
  // EComponentError if it is not one of this component's components.
  std::unique_ptr<TComponent> RemoveComponent(TComponent& component);
  // Destroys all owned components, newest first.
  void DestroyComponents() noexcept;
  // Sets csDestroying on this component and, recursively, its components.
  void Destroying() noexcept;

  // --- state ---
  [[nodiscard]] TComponentState GetComponentState() const noexcept { return FState; }
  [[nodiscard]] bool HasState(TComponentStateFlag flag) const noexcept {
    return (FState & flag) != 0;
  }
  // Hosts (designers) and tests mark a component as being designed; owned
  // components created later do not inherit the flag by themselves.
  void SetDesigning(bool designing) noexcept { SetStateFlag(csDesigning, designing); }

  // Called by the form reader once the whole form is read, for every
  // component read, root first. The base clears csLoading; overrides call it.
  virtual void Loaded();

  // The base declares nothing.
  void DefineProperties(TFiler& filer) override;

  // Binding of event handlers by name. After reading a form, the reader calls
  // this on the root for every assigned event property of every component
  // read, before Loaded: `sender` has the event `eventName` (a published
  // property name) whose handler is named `handlerName`. A root that knows the
  // handler binds it on `sender` (through its typed setter) and answers true;
  // the base answers false and the name alone stays assigned.
  virtual bool ResolveEvent(TComponent& sender, const std::string& eventName,
                            const std::string& handlerName);

 protected:
  void SetStateFlag(TComponentStateFlag flag, bool on) noexcept {
    FState = on ? static_cast<TComponentState>(FState | flag)
                : static_cast<TComponentState>(FState & ~flag);
  }

 private:
  friend class TReader;
  friend class TWriter;

  // The name and the owned components are kept apart, made when first
  // needed: most components have neither (a wide table's fields are
  // millions of components), and each empty one would cost its full size.
  TComponent* FOwner;          // borrowed; null for a root
  TSparseText FName;           // an identifier, or empty
  int FTag = 0;                // free for the user
  TComponentState FState = 0;  // csXxx flags
  std::unique_ptr<std::vector<std::unique_ptr<TComponent>>> FComponents;  // owned, in creation
                                                                          // order; null: none
};

// Creates a T owned by `owner`: T(&owner, args...), handed to the owner.
// Returns the new component (valid as long as the owner keeps it).
template <class T, class... A>
T& MakeComponent(TComponent& owner, A&&... args) {
  auto component = std::make_unique<T>(&owner, std::forward<A>(args)...);
  T& ref = *component;
  owner.InsertComponent(std::move(component));
  return ref;
}
