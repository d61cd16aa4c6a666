// TComponent: names, ownership of components, state and the base hooks.
#include "host/classes/Component.h"

#include <string>

#include "host/classes/Consts.h"
#include "host/classes/PropInfo.h"
#include "host/rtl/Format.h"
#include "host/rtl/SysStrings.h"

namespace {

// Tests plain ASCII ranges, so the locale has no influence: "_1" passes, "1_" fails on its first
// character.
bool IsValidIdent(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

}  // namespace

TComponent::~TComponent() {
  // The whole tree is flagged before the first component goes, so a component's destructor can
  // tell that its owner is being destroyed too. If a derived destructor has already made both
  // calls, the list is empty and the second one does nothing.
  Destroying();
  DestroyComponents();
}

void TComponent::Destroying() noexcept {
  SetStateFlag(csDestroying, true);
  if (FComponents)
    for (const auto& c : *FComponents) c->Destroying();
}

const TPropList& TComponent::PublishedProps() {
  // Built once, on the first call, and shared by all callers through the returned reference.
  static const TPropList list = [] {
    TPropList l;
    TPropInfo name = StringProp<TComponent>("Name", &TComponent::GetName, &TComponent::SetName);
    // The object header carries the name.
    name.Stored = [](const TPersistent&) { return false; };
    l.Add(std::move(name));
    l.Add(IntegerProp<TComponent>("Tag", &TComponent::GetTag, &TComponent::SetTag, 0));
    return l;
  }();
  return list;
}

const TPropList& TComponent::GetPropList() const {
  return PublishedProps();
}

void TComponent::SetName(const std::string& name) {
  // The comparison is exact, so a change of case alone goes on: renaming "table1" to "Table1"
  // finds the component itself below, and the test against this lets it pass.
  if (name == GetName()) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  // Without an owner there are no siblings to clash with; InsertComponent checks the name when the
  // component is handed over.
  if (FOwner != nullptr && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    if (other != nullptr && other != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  FName.Set(name);
}

TComponent* TComponent::GetComponent(int index) const {
  if (index < 0 || index >= GetComponentCount())
    throw EListError(Format(SListIndexError, {IntToStr(index)}));
  return (*FComponents)[static_cast<std::size_t>(index)].get();
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Unnamed components are common, so an empty name must not match the first of them.
  if (name.empty() || !FComponents) return nullptr;
  for (const auto& c : *FComponents)
    if (SameText(c->GetName(), name)) return c.get();
  return nullptr;
}

int TComponent::GetComponentIndex() const noexcept {
  // An owner that is recorded but has not yet been handed the component also gives -1, here or
  // after the search.
  if (FOwner == nullptr || !FOwner->FComponents) return -1;
  const auto& siblings = *FOwner->FComponents;
  for (std::size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

TComponent& TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  if (!component) throw EComponentError("Cannot insert a null component");
  // An owner equal to this is the normal case for a component constructed with its owner and not
  // yet inserted. The checks all precede the first change, so a refusal leaves the list as it was,
  // while the refused component is destroyed with the argument.
  if (component->FOwner != nullptr && component->FOwner != this)
    throw EComponentError("Component " + component->GetName() + " belongs to another owner");
  if (component.get() == this) throw EComponentError("A component cannot own itself");
  const std::string& name = component->GetName();
  if (!name.empty() && FindComponent(name) != nullptr)
    throw EComponentError("A component named " + name + " already exists");
  component->FOwner = this;
  if (!FComponents) FComponents = std::make_unique<std::vector<std::unique_ptr<TComponent>>>();
  FComponents->push_back(std::move(component));
  return *FComponents->back();
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent& component) {
  if (FComponents) {
    for (auto it = FComponents->begin(); it != FComponents->end(); ++it) {
      if (it->get() != &component) continue;
      // Ownership moves out first, since erase would otherwise destroy the component. The loop
      // must not go on after the erase, which invalidates the iterator.
      std::unique_ptr<TComponent> out = std::move(*it);
      FComponents->erase(it);
      out->FOwner = nullptr;
      return out;
    }
  }
  throw EComponentError("Component " + component.GetName() + " is not owned by " +
                        (GetName().empty() ? GetClassName() : GetName()));
}

void TComponent::DestroyComponents() noexcept {
  // Newest first; each leaves the list before it is destroyed, so that its
  // destructor sees a consistent owner.
  while (FComponents && !FComponents->empty()) {
    std::unique_ptr<TComponent> last = std::move(FComponents->back());
    FComponents->pop_back();
    // DestroyComponents can be called without Destroying on the owner, so the subtree is flagged
    // here before its destructors run.
    last->Destroying();
    last.reset();
  }
}

void TComponent::Loaded() {
  SetStateFlag(csLoading, false);
}

void TComponent::DefineProperties(TFiler& /*filer*/) {}

bool TComponent::ResolveEvent(TComponent& /*sender*/, const std::string& /*eventName*/,
                              const std::string& /*handlerName*/) {
  return false;
}
