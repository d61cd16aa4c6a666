// TWriter and TReader: a component tree to and from the value model.
#include "host/classes/Filer.h"

#include <limits>
#include <string>

#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/PropInfo.h"
#include "host/classes/StringList.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/SysStrings.h"

namespace {

// "Form1" or, for an unnamed component, its class.
std::string Describe(const TComponent& c) {
  return c.GetName().empty() ? c.GetClassName() : c.GetName();
}

}  // namespace

// ---------------------------------------------------------------------------
// TWriter

void TWriter::DefineProperty(const std::string& name, std::function<void(TReader&)> /*reader*/,
                             std::function<void(TWriter&)> writer, bool hasData) {
  // An announced property must be followed by exactly one value, so both checks come before
  // BeginProperty. The callback therefore has to write one value; several items go inside one
  // list.
  if (!hasData || !writer) return;
  FOut.BeginProperty(name);
  writer(*this);
}

void TWriter::WriteRootComponent(const TComponent& root) {
  // Set before the walk starts, so that a DefineProperties or a writer callback can reach the root
  // through GetRoot().
  FRoot = const_cast<TComponent*>(&root);
  WriteComponent(root);
  FOut.Finish();
  FRoot = nullptr;
}

// Recurses depth first: header, the component's own properties, each owned component as a nested
// object, then the end. The reader takes the first nested object as the end of the properties, so
// the components must come last.
void TWriter::WriteComponent(const TComponent& component) {
  // The writer calls DefineProperties, which declares (and so takes a
  // non-const object) but changes nothing; the state flag is bookkeeping.
  auto& c = const_cast<TComponent&>(component);
  c.SetStateFlag(csWriting, true);
  // Clears the flag when the scope is left, also by an exception. It stays set while the owned
  // components are being written.
  struct TClear {
    TComponent& C;
    ~TClear() { C.SetStateFlag(csWriting, false); }
  } clear{c};
  FOut.BeginObject(c.GetClassName(), c.GetName());
  WriteProperties(c);
  for (int i = 0; i < c.GetComponentCount(); ++i) WriteComponent(*c.GetComponent(i));
  FOut.EndObject();
}

void TWriter::WriteProperties(const TPersistent& obj) {
  for (const TPropInfo& prop : obj.GetPropList())
    if (prop.ShouldWrite(obj)) WritePublished(obj, prop);
  const_cast<TPersistent&>(obj).DefineProperties(*this);
}

// Writes the name and then one value whose form depends on Kind. TReader::ReadPublished must
// accept every form written here, so change the two together.
void TWriter::WritePublished(const TPersistent& obj, const TPropInfo& prop) {
  FOut.BeginProperty(prop.Name);
  switch (prop.Kind) {
    case pkInteger:
      FOut.WriteInteger(prop.GetOrd(obj));
      break;
    case pkChar:
      FOut.WriteChar(static_cast<char>(prop.GetOrd(obj)));
      break;
    case pkBoolean:
      FOut.WriteBoolean(prop.GetOrd(obj) != 0);
      break;
    case pkString:
      FOut.WriteString(prop.GetStr(obj));
      break;
    // An ordinal that has a name is written as that name, any other as a plain integer. With three
    // names, 1 gives the second name and 5 gives the integer 5; the reader takes both forms.
    case pkEnumeration: {
      const std::int64_t v = prop.GetOrd(obj);
      if (v >= 0 && v < static_cast<std::int64_t>(prop.EnumNames.size()))
        FOut.WriteIdent(prop.EnumNames[static_cast<std::size_t>(v)]);
      else
        FOut.WriteInteger(v);
      break;
    }
    case pkEvent:
      FOut.WriteIdent(prop.GetStr(obj));
      break;
    case pkStrings: {
      const TStrings& list = prop.GetList(obj);
      FOut.WriteListBegin();
      for (int i = 0; i < list.GetCount(); ++i) FOut.WriteString(list.Get(i));
      FOut.WriteListEnd();
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// TReader

void TReader::DefineProperty(const std::string& name, std::function<void(TReader&)> reader,
                             std::function<void(TWriter&)> /*writer*/, bool /*hasData*/) {
  // FPropName is null unless ReadProperty is asking for a defined property, so a declaration made
  // at any other time does nothing. Names match regardless of case, and when one is declared twice
  // the first declaration wins.
  if (FPropName == nullptr || FPropDone || !SameText(name, *FPropName)) return;
  FPropDone = true;
  // Without a reader the value is still consumed, since EndProperty expects the input to stand
  // just behind it.
  if (reader)
    reader(*this);
  else
    FIn.SkipValue();
}

// Reads the full 64 bits first and then checks, so 2147483648 is refused instead of wrapping to a
// negative number. The token is consumed by then, hence LastWhere() for the position.
int TReader::ReadInteger() {
  const std::int64_t v = FIn.ReadInteger();
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    throw EReadError(FIn.LastWhere() + ": Integer " + std::to_string(v) + " out of range");
  return static_cast<int>(v);
}

std::unique_ptr<TComponent> TReader::ReadRootComponent() {
  std::unique_ptr<TComponent> root;  // outlives the handler below, which still sees it
  try {
    std::string className, name;
    FIn.ReadObjectBegin(className, name);
    // The factory comes from the class name in the stream, so a class has to be registered before
    // a form using it is read.
    const TComponentFactory factory = GetClass(className);
    if (!factory) throw EReadError(FIn.LastWhere() + ": Class " + className + " not found");
    const std::string where = FIn.LastWhere();
    // Errors from the factory or SetName carry no input position, so they are rethrown as
    // EReadError with one. An EReadError passes unchanged, which keeps the position from being
    // added twice.
    try {
      root = factory(nullptr);
      root->SetName(name);
    } catch (const EReadError&) {
      throw;
    } catch (const Exception& e) {
      throw EReadError(where + ": " + e.GetMessage());
    }
    FRoot = root.get();
    ReadBody(*root);
    FIn.ReadEnd();
  } catch (...) {
    AbortRead();
    throw;
  }
  // Runs only after ReadEnd has accepted the rest of the input: a form with text after its last
  // "end" binds no handlers and gets no Loaded().
  FinishRead(*root);
  return root;
}

void TReader::ReadRootComponent(TComponent& root) {
  try {
    std::string className, name;
    FIn.ReadObjectBegin(className, name);
    // Checked before anything in the caller's root is changed. A later failure leaves the root
    // alive with the properties set so far; AbortRead only clears its flags and the bookkeeping.
    if (!SameText(className, root.GetClassName()))
      throw EReadError(FIn.LastWhere() + ": Form class " + className + " does not match " +
                       root.GetClassName());
    const std::string where = FIn.LastWhere();
    try {
      if (!name.empty()) root.SetName(name);  // an unnamed header keeps the root's name
    } catch (const Exception& e) {
      throw EReadError(where + ": " + e.GetMessage());
    }
    FRoot = &root;
    ReadBody(root);
    FIn.ReadEnd();
  } catch (...) {
    AbortRead();
    throw;
  }
  FinishRead(root);
}

TComponent& TReader::ReadComponent(TComponent& owner) {
  std::string className, name;
  FIn.ReadObjectBegin(className, name);
  const std::string where = FIn.LastWhere();

  TComponent* component = owner.FindComponent(name);
  bool created = false;
  // Reuse needs both the name and, ignoring case, the class to match. This is how a form can be
  // read into a root that already owns some of its components.
  if (component == nullptr || !SameText(component->GetClassName(), className)) {
    const TComponentFactory factory = GetClass(className);
    if (!factory) throw EReadError(where + ": Class " + className + " not found");
    try {
      // The unique_ptr owns the new component until InsertComponent takes it, so a throwing
      // SetName destroys it before the owner has seen it.
      std::unique_ptr<TComponent> fresh = factory(&owner);
      fresh->SetName(name);
      component = &owner.InsertComponent(std::move(fresh));
    } catch (const Exception& e) {
      throw EReadError(where + ": " + e.GetMessage());
    }
    created = true;
  }

  // What this component adds to the bookkeeping, to take back on failure.
  const std::size_t loadedMark = FLoaded.size();
  const std::size_t eventsMark = FEvents.size();
  try {
    ReadBody(*component);
  } catch (...) {
    // With three entries on arrival and a failure after one child was read, entries 3 and 4 lose
    // their flags and the list shrinks back to three. This must precede RemoveComponent, because
    // both lists hold plain pointers to components it destroys.
    for (std::size_t i = loadedMark; i < FLoaded.size(); ++i)
      FLoaded[i]->SetStateFlag(static_cast<TComponentStateFlag>(csLoading | csReading), false);
    FLoaded.resize(loadedMark);
    FEvents.resize(eventsMark);
    if (created) owner.RemoveComponent(*component);  // destroys it and what it owns
    throw;
  }
  return *component;
}

void TReader::ReadBody(TComponent& component) {
  // Recorded before its children are read, which puts every owner ahead of its components in the
  // order of the Loaded() calls.
  FLoaded.push_back(&component);
  component.SetStateFlag(csLoading, true);
  {
    // The inner scope ends before the nested objects are read, so csReading covers this
    // component's own properties only, while csLoading stays set.
    component.SetStateFlag(csReading, true);
    struct TClear {
      TComponent& C;
      ~TClear() { C.SetStateFlag(csReading, false); }
    } clear{component};
    while (!FIn.EndOfProperties()) ReadProperty(component);
  }
  while (!FIn.EndOfObject()) ReadComponent(component);
  FIn.ReadObjectEnd();
}

void TReader::ReadProperty(TComponent& component) {
  // Taken before the name is consumed, so messages point at the property name and not at its
  // value.
  const std::string where = FIn.Where();
  const std::string name = FIn.ReadPropertyName();
  try {
    // The property table is asked first; a name found there is never offered to DefineProperties.
    if (const TPropInfo* prop = component.GetPropList().Find(name)) {
      ReadPublished(component, *prop);
    } else {
      // Points at the local name, so TReset must null it before that string goes away, also when a
      // reader throws.
      FPropName = &name;
      FPropDone = false;
      struct TReset {
        const std::string*& Name;
        ~TReset() { Name = nullptr; }
      } reset{FPropName};
      component.DefineProperties(*this);
      if (!FPropDone)
        throw EReadError(where + ": Unknown property " + name + " in " + Describe(component) +
                         " (" + component.GetClassName() + ")");
    }
  } catch (const EReadError&) {
    throw;
  } catch (const Exception& e) {
    throw EReadError(where + ": Error reading " + Describe(component) + "." + name + ": " +
                     e.GetMessage());
  }
  FIn.EndProperty();
}

// Reads one value of the form Kind calls for and passes it to the property's setter. Integers are
// checked against the property's own limits before the setter is called.
void TReader::ReadPublished(TComponent& component, const TPropInfo& prop) {
  auto inRange = [&](std::int64_t v) {
    if (v < prop.MinValue() || v > prop.MaxValue())
      throw EReadError(FIn.LastWhere() + ": Value " + std::to_string(v) +
                       " out of range for property " + prop.Name);
    return v;
  };
  switch (prop.Kind) {
    case pkInteger:
      prop.SetOrd(component, inRange(FIn.ReadInteger()));
      break;
    case pkChar:
      // Through unsigned char, byte 0xE9 arrives as 233; a signed char would make it -23.
      prop.SetOrd(component, static_cast<unsigned char>(FIn.ReadChar()));
      break;
    case pkBoolean:
      prop.SetOrd(component, FIn.ReadBoolean() ? 1 : 0);
      break;
    case pkString:
      prop.SetStr(component, FIn.ReadString());
      break;
    case pkEnumeration: {
      if (FIn.NextValue() == vaInteger) {
        prop.SetOrd(component, inRange(FIn.ReadInteger()));
        break;
      }
      const std::string ident = FIn.ReadIdent();
      for (std::size_t i = 0; i < prop.EnumNames.size(); ++i) {
        if (SameText(prop.EnumNames[i], ident)) {
          prop.SetOrd(component, static_cast<std::int64_t>(i));
          // Leaves the method, since a break would only end the loop and run into the error below.
          return;
        }
      }
      throw EReadError(FIn.LastWhere() + ": Invalid value " + ident + " for property " + prop.Name);
    }
    case pkEvent: {
      std::string handler = FIn.ReadIdent();
      prop.SetStr(component, handler);
      // The handler may belong to a component not read yet, so only its name is kept until
      // FinishRead. The string is moved last, after SetStr has used it.
      if (!handler.empty()) FEvents.push_back({&component, prop.Name, std::move(handler)});
      break;
    }
    case pkStrings: {
      // Read whole first: the setter sees the complete list or nothing.
      TStringList list;
      FIn.ReadListBegin();
      while (FIn.NextValue() != vaNull) list.Add(FIn.ReadString());
      FIn.ReadListEnd();
      prop.SetList(component, list);
      break;
    }
  }
}

void TReader::FinishRead(TComponent& root) {
  // Handlers are bound before any Loaded(), so that Loaded() may fire them.
  std::vector<TEventRef> events = std::move(FEvents);
  std::vector<TComponent*> loaded = std::move(FLoaded);
  FEvents.clear();
  FLoaded.clear();
  FRoot = nullptr;
  for (const TEventRef& e : events) root.ResolveEvent(*e.Component, e.EventName, e.HandlerName);
  for (TComponent* c : loaded) c->Loaded();
}

// Called from the catch blocks while the components still exist. ReadComponent has already dropped
// the entries of those it destroyed, so the pointers left here are valid.
void TReader::AbortRead() noexcept {
  for (TComponent* c : FLoaded)
    c->SetStateFlag(static_cast<TComponentStateFlag>(csLoading | csReading), false);
  FLoaded.clear();
  FEvents.clear();
  FRoot = nullptr;
}
