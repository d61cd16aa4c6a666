// TComponent ownership, names and state; published properties by name; the
// class registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/PropInfo.h"
#include "host/rtl/Exceptions.h"
#include "tests/RaisedMessage.h"

namespace {

// Logs its destruction with what it sees of its owner at that moment. Like
// any class whose components may use it while they go, it destroys them at
// the start of its own destructor.
class TLogged : public TComponent {
 public:
  // The log is held by reference and written to in the destructor, so it must outlive each
  // component that uses it.
  TLogged(TComponent* owner, std::string name, std::vector<std::string>& log)
      : TComponent(owner), FLog(log) {
    SetName(name);
  }
  ~TLogged() override {
    // Sets csDestroying before the owned components go, so that they can see it on their owner.
    // Left to the base destructor, both steps would run after this class's own part is gone.
    Destroying();
    DestroyComponents();
    // Read after the owned components are destroyed, so their entries stand before this one in the
    // log.
    std::string entry = GetName();
    if (GetOwner() != nullptr && GetOwner()->HasState(csDestroying)) entry += "(owner destroying)";
    if (HasState(csDestroying)) entry += "(destroying)";
    FLog.push_back(entry);
  }

 private:
  std::vector<std::string>& FLog;
};

TEST(TComponentTest, OwnerDestroysItsComponentsNewestFirst) {
  std::vector<std::string> log;
  {
    auto root = std::make_unique<TLogged>(nullptr, "Root", log);
    EXPECT_FALSE(root->HasState(csDestroying));
    TLogged& a = MakeComponent<TLogged>(*root, "A", log);
    // A1 belongs to A, so it is neither counted nor found by Root, which looks only at what it
    // owns directly.
    MakeComponent<TLogged>(a, "A1", log);  // owned by A
    MakeComponent<TLogged>(*root, "B", log);
    EXPECT_EQ(root->GetComponentCount(), 2);
    EXPECT_EQ(a.GetOwner(), root.get());
    EXPECT_EQ(root->FindComponent("a"), &a);        // ASCII case ignored
    EXPECT_EQ(root->FindComponent("A1"), nullptr);  // not directly owned
    EXPECT_EQ(root->FindComponent(""), nullptr);
  }
  // Root destroys B first as the newest. A then destroys A1 before it logs itself, and Root logs
  // last, with no owner to report.
  const std::vector<std::string> expected = {"B(owner destroying)(destroying)",
                                             "A1(owner destroying)(destroying)",
                                             "A(owner destroying)(destroying)", "Root(destroying)"};
  EXPECT_EQ(log, expected);

  // The base destructor alone does the same for a plain owner.
  log.clear();
  {
    // A plain TComponent has no destructor code of its own here, so the newest-first order, Y
    // before X, and the owner's state must both come from the base class.
    TComponent plain(nullptr);
    MakeComponent<TLogged>(plain, "X", log);
    MakeComponent<TLogged>(plain, "Y", log);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"Y(owner destroying)(destroying)",
                                           "X(owner destroying)(destroying)"}));
}

TEST(TComponentTest, RemoveAndInsertHandOwnershipOver) {
  // Declared before the components, whose destructors still write to it at the end of the test.
  std::vector<std::string> log;
  TLogged root(nullptr, "Root", log);
  TLogged& a = MakeComponent<TLogged>(root, "A", log);
  // The caller now holds the only ownership: the component has no owner until InsertComponent
  // takes the pointer back. It is the same object throughout, so the reference a stays valid.
  std::unique_ptr<TComponent> taken = root.RemoveComponent(a);
  EXPECT_EQ(taken->GetOwner(), nullptr);
  EXPECT_EQ(root.GetComponentCount(), 0);
  root.InsertComponent(std::move(taken));
  EXPECT_EQ(root.GetComponent(0), &a);
  EXPECT_EQ(a.GetComponentIndex(), 0);
  // With one component the only valid index is 0.
  EXPECT_EQ(RaisedMessage<EListError>([&] { (void)root.GetComponent(1); }),
            "List index out of bounds (1)");
  TLogged stranger(nullptr, "Stranger", log);
  EXPECT_EQ(RaisedMessage<EComponentError>([&] { (void)root.RemoveComponent(stranger); }),
            "Component Stranger is not owned by Root");
  root.DestroyComponents();
  EXPECT_EQ(root.GetComponentCount(), 0);
  // There is no "(owner destroying)" here because Root empties itself without being destroyed.
  EXPECT_EQ(log, std::vector<std::string>{"A(destroying)"});
}

TEST(TComponentTest, NamesAreIdentifiersUniqueInTheOwner) {
  TComponent root(nullptr);
  TComponent& a = MakeComponent<TComponent>(root);
  a.SetName("Table1");
  TComponent& b = MakeComponent<TComponent>(root);
  struct Case {
    const char* name;
    const char* message;  // empty: accepted
  } cases[] = {
      {"1abc", "'1abc' is not a valid component name"},
      {"a b", "'a b' is not a valid component name"},
      {"x-y", "'x-y' is not a valid component name"},
      {"TABLE1", "A component named TABLE1 already exists"},
      {"_ok9", ""},
      {"", ""},
  };
  // The cases run in turn on the same component. TABLE1 clashes with Table1 because names are
  // compared without regard to case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.message == '\0') {
      b.SetName(c.name);
      EXPECT_EQ(b.GetName(), c.name);
    } else {
      EXPECT_EQ(RaisedMessage<EComponentError>([&] { b.SetName(c.name); }), c.message);
    }
  }
  // The search for a duplicate must leave out the component itself, or setting the same name again
  // would fail.
  a.SetName("Table1");  // its own name again is fine
  // An unnamed component may join an owner that has unnamed ones.
  MakeComponent<TComponent>(root);
  // The last case left b without a name, so the new unnamed component really joins one. With
  // Table1 that makes three.
  EXPECT_EQ(root.GetComponentCount(), 3);
}

TEST(TComponentTest, StateFlagsAndLoaded) {
  TComponent c(nullptr);
  EXPECT_EQ(c.GetComponentState(), 0);
  c.SetDesigning(true);
  EXPECT_TRUE(c.HasState(csDesigning));
  EXPECT_FALSE(c.HasState(csLoading));
  c.SetDesigning(false);
  EXPECT_EQ(c.GetComponentState(), 0);
}

enum TShade : std::uint8_t { shLight, shDark, shNone };

class TPropThing : public TComponent {
 public:
  explicit TPropThing(TComponent* owner) : TComponent(owner) {}
  std::string GetClassName() const override { return "TPropThing"; }
  // Built once on first use. It starts from a copy of the parent's table, which is why inherited
  // properties come first.
  static const TPropList& PublishedProps() {
    static const TPropList list = [] {
      TPropList l(TComponent::PublishedProps());
      l.Add(IntegerProp<TPropThing>("Count", &TPropThing::GetCount, &TPropThing::SetCount));
      // The last argument is the default. A property equal to its default is not written, so it
      // must agree with the initial value of the member.
      l.Add(CharProp<TPropThing>(
          "Divider", [](const TPropThing& t) { return t.divider; },
          [](TPropThing& t, char c) { t.divider = c; }, '\t'));
      l.Add(BooleanProp<TPropThing>(
          "Flag", [](const TPropThing& t) { return t.flag; },
          [](TPropThing& t, bool b) { t.flag = b; }, false));
      // The return type is spelled out because a lambda would otherwise deduce a plain std::string
      // and return a copy.
      l.Add(StringProp<TPropThing>(
          "Caption", [](const TPropThing& t) -> const std::string& { return t.caption; },
          [](TPropThing& t, const std::string& s) { t.caption = s; }, ""));
      // The names stand in the order of the enum values, since a name's position is its value:
      // shDark is 1. No default is given.
      l.Add(EnumProp<TPropThing>(
          "Shade", [](const TPropThing& t) { return t.shade; },
          [](TPropThing& t, TShade s) { t.shade = s; }, {"shLight", "shDark", "shNone"}));
      l.Add(EventProp<TPropThing>(
          "OnClick", [](const TPropThing& t) { return t.onClick; },
          [](TPropThing& t, const std::string& s) { t.onClick = s; }));
      return l;
    }();
    return list;
  }
  // Being virtual, this gives the full table to callers that hold only a TComponent reference, as
  // GetPropText and SetPropText do.
  const TPropList& GetPropList() const override { return PublishedProps(); }

  int GetCount() const { return count; }
  void SetCount(int v) { count = v; }

  int count = 0;
  char divider = '\t';
  bool flag = false;
  std::string caption;
  TShade shade = shLight;
  std::string onClick;
};

TEST(PropInfoTest, TableListsInheritedPropertiesFirst) {
  TPropThing t(nullptr);
  std::vector<std::string> names;
  for (const TPropInfo& p : t.GetPropList()) names.push_back(p.Name);
  const std::vector<std::string> expected = {"Name", "Tag",     "Count", "Divider",
                                             "Flag", "Caption", "Shade", "OnClick"};
  EXPECT_EQ(names, expected);
  // The search ignores case. Caption has index 5, after Name, Tag, Count, Divider and Flag.
  EXPECT_EQ(t.GetPropList().Find("caption"), &t.GetPropList().GetProp(5));
  EXPECT_EQ(t.GetPropList().Find("Nope"), nullptr);

  // A separate copy, so what is added here does not reach the table of TComponent.
  TPropList copy(TComponent::PublishedProps());
  EXPECT_EQ(RaisedMessage<EPropertyError>([&] {
              copy.Add(IntegerProp<TComponent>("TAG", &TComponent::GetTag, &TComponent::SetTag));
            }),
            "Property TAG is published twice in one table");
  copy.AddFrom(TPropThing::PublishedProps(), "Flag");
  // Name, Tag and the single property taken over, Flag. The refused TAG has left nothing behind.
  EXPECT_EQ(copy.GetCount(), 3);
}

TEST(PropInfoTest, PropertiesAsTextByName) {
  struct Case {
    const char* prop;
    const char* input;
    // A character reads back as itself only where that is unambiguous. A blank is shown as #32,
    // and a lone "#" as #35 because "#" also introduces a code. An enum accepts its name in either
    // case or its number and is shown by name.
    const char* shown;  // GetPropText after SetPropText(input)
  } cases[] = {
      {"Name", "Thing1", "Thing1"},
      {"Tag", "-12", "-12"},
      {"Count", "2147483647", "2147483647"},
      {"Divider", ";", ";"},
      {"Divider", "#9", "#9"},
      {"Divider", "#0", "#0"},
      {"Divider", "#255", "#255"},
      {"Divider", " ", "#32"},
      {"Divider", "#", "#35"},
      {"Flag", "true", "True"},
      {"Flag", "FALSE", "False"},
      {"Caption", "any \x01 bytes", "any \x01 bytes"},
      {"Shade", "shdark", "shDark"},
      {"Shade", "2", "shNone"},
      {"OnClick", "Form1Click", "Form1Click"},
  };
  TPropThing t(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prop) + " = " + c.input);
    SetPropText(t, c.prop, c.input);
    EXPECT_EQ(GetPropText(t, c.prop), c.shown);
  }
  EXPECT_EQ(t.GetName(), "Thing1");
  // One object serves all cases, so the last value set for each property remains: "#" for Divider
  // and 2, which is shNone, for Shade.
  EXPECT_EQ(t.divider, '#');
  EXPECT_EQ(t.shade, shNone);
}

TEST(PropInfoTest, BadNamesAndValuesAreNamed) {
  struct Case {
    const char* prop;
    const char* input;
    // Numbers are read strictly: a plus sign, a trailing blank or empty text is refused, and
    // 2147483648 is one more than a 32-bit int holds. "#256" is past the last character code, and
    // 3 is past shNone, which is 2.
    const char* message;
  } cases[] = {
      {"Colour", "1", "Property Colour not found in TPropThing"},
      {"Count", "abc", "Invalid value 'abc' for property Count"},
      {"Count", "2147483648", "Invalid value '2147483648' for property Count"},
      {"Count", "", "Invalid value '' for property Count"},
      {"Count", "+1", "Invalid value '+1' for property Count"},
      {"Count", "1 ", "Invalid value '1 ' for property Count"},
      {"Divider", "ab", "Invalid value 'ab' for property Divider"},
      {"Divider", "#256", "Invalid value '#256' for property Divider"},
      {"Divider", "", "Invalid value '' for property Divider"},
      {"Flag", "yes", "Invalid value 'yes' for property Flag"},
      {"Shade", "shGrey", "Invalid value 'shGrey' for property Shade"},
      {"Shade", "3", "Invalid value '3' for property Shade"},
  };
  TPropThing t(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.prop) + " = " + c.input);
    EXPECT_EQ(RaisedMessage<EPropertyError>([&] { SetPropText(t, c.prop, c.input); }), c.message);
  }
  // None of the refused values for Count has changed the object.
  EXPECT_EQ(t.count, 0);
  EXPECT_EQ(RaisedMessage<EPropertyError>([&] { (void)GetPropText(t, "Colour"); }),
            "Property Colour not found in TPropThing");
  // A property of one class used on an object of another.
  TComponent plain(nullptr);
  // The property's getter expects a TPropThing. Using it on a plain TComponent must raise an
  // error, as that object has no count to read.
  const TPropInfo& count = *TPropThing::PublishedProps().Find("Count");
  EXPECT_EQ(RaisedMessage<EPropertyError>([&] { (void)GetPropText(plain, count); }),
            "Property Count does not belong to TComponent");
}

TEST(PropInfoTest, DefaultsAndStoredDecideWhatIsWritten) {
  TPropThing t(nullptr);
  t.SetName("X");
  // Lists the properties in table order and asks the object afresh on each call, so it can be used
  // before and after the changes.
  auto written = [&] {
    std::vector<std::string> names;
    for (const TPropInfo& p : t.GetPropList())
      if (p.ShouldWrite(t)) names.push_back(p.Name);
    return names;
  };
  // Count and Shade have no default: always; Divider's default is TAB; Name never.
  EXPECT_EQ(written(), (std::vector<std::string>{"Count", "Shade"}));
  t.divider = ',';
  t.flag = true;
  t.caption = "c";
  t.onClick = "XClick";
  t.SetTag(1);
  // Each changed property is now listed, Tag included since 1 differs from its default. Name stays
  // out although it is set.
  EXPECT_EQ(written(), (std::vector<std::string>{"Tag", "Count", "Divider", "Flag", "Caption",
                                                 "Shade", "OnClick"}));
}

class TRegistered : public TComponent {
 public:
  using TComponent::TComponent;
  std::string GetClassName() const override { return "TRegistered"; }
};

TEST(ClassRegistryTest, FindRegisterAndUnregister) {
  EXPECT_EQ(RaisedMessage<EClassNotFound>([] { (void)FindClass("TRegistered"); }),
            "Class TRegistered not found");
  // GetClass answers an unknown name with null, where FindClass raises an error.
  EXPECT_EQ(GetClass("TRegistered"), nullptr);
  {
    // The class stays registered as long as this object lives; after the block GetClass finds
    // nothing.
    TClassRegistration registration("TRegistered", ComponentFactory<TRegistered>());
    // Class names are compared without regard to case, and the message repeats the name as it was
    // passed in.
    EXPECT_EQ(RaisedMessage<EFilerError>(
                  [] { RegisterClass("tregistered", ComponentFactory<TRegistered>()); }),
              "Class tregistered is already registered");
    TComponent owner(nullptr);
    // FindClass returns the factory, which is called here with the owner. The pointer is declared
    // after the owner, so the component is destroyed while its owner still exists.
    std::unique_ptr<TComponent> made = FindClass("tREGISTERED")(&owner);
    EXPECT_EQ(made->GetClassName(), "TRegistered");
    EXPECT_EQ(made->GetOwner(), &owner);
    const auto names = GetRegisteredClasses();
    EXPECT_NE(std::find(names.begin(), names.end(), "TRegistered"), names.end());
  }
  EXPECT_EQ(GetClass("TRegistered"), nullptr);
  UnregisterClass("TRegistered");  // unknown: ignored
}

}  // namespace
