// The component palette: pages, the link to the class registry, undoing a
// failed registration, and taking a package's classes off again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/app/Palette.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"

namespace {

using TNames = std::vector<std::string>;

// GetClassName() returns the same string the tests register the class under, which is how a test
// can tell which class a factory made.
class TRed : public TComponent {
 public:
  using TComponent::TComponent;
  [[nodiscard]] std::string GetClassName() const override { return "TRed"; }
};
class TBlue : public TComponent {
 public:
  using TComponent::TComponent;
  [[nodiscard]] std::string GetClassName() const override { return "TBlue"; }
};

// Every test leaves the palette as it found it: empty of its package.
class PaletteTest : public testing::Test {
 protected:
  // Runs after a failed assertion too. The empty name stands for classes registered while no
  // TPaletteRegistration was alive. A class left behind in either group would make the next test's
  // registration fail as a duplicate.
  void TearDown() override {
    Palette().UnregisterPackage("colours.so");
    Palette().UnregisterPackage("");
  }
};

TEST_F(PaletteTest, PagesListTheirClassesAndTheRegistryCreatesThem) {
  {
    // Both calls run while this object is alive, which ties their classes to colours.so. The block
    // ends before the checks, so these also show that the pages outlast the object.
    TPaletteRegistration registering("colours.so");
    RegisterComponents("Warm", {ComponentClassOf<TRed>("TRed")});
    RegisterComponents("Cool", {ComponentClassOf<TBlue>("TBlue")});
  }
  EXPECT_EQ(Palette().GetPages(), (TNames{"Warm", "Cool"}));
  EXPECT_EQ(Palette().GetPageClasses("Cool"), (TNames{"TBlue"}));
  EXPECT_EQ(Palette().GetPageClasses("cool"), TNames{});  // page names are exact
  EXPECT_EQ(Palette().FindClassPage("tred"), "Warm");
  EXPECT_EQ(Palette().GetPackageClasses("colours.so"), (TNames{"TRed", "TBlue"}));
  std::unique_ptr<TComponent> red = FindClass("TRed")(nullptr);
  EXPECT_EQ(red->GetClassName(), "TRed");

  // One call clears both sides: the emptied pages vanish and the registry forgets the factories.
  // TearDown() then repeats it for a package that is already gone.
  Palette().UnregisterPackage("colours.so");
  EXPECT_EQ(Palette().GetPages(), TNames{});
  EXPECT_EQ(Palette().FindClassPage("TRed"), "");
  EXPECT_EQ(GetClass("TRed"), nullptr);
  EXPECT_EQ(GetClass("TBlue"), nullptr);
}

TEST_F(PaletteTest, ClassesOutsideAPackageScopeBelongToTheHostProgram) {
  RegisterComponents("Warm", {ComponentClassOf<TRed>("TRed")});
  Palette().UnregisterPackage("colours.so");  // not its package: stays
  EXPECT_EQ(Palette().GetPageClasses("Warm"), (TNames{"TRed"}));
  EXPECT_EQ(Palette().GetPackageClasses(""), (TNames{"TRed"}));
}

// In the last case TRed and TBlue are accepted before TRED collides with TRed, since class names
// ignore case. Both must be taken back.
TEST_F(PaletteTest, AFailedCallLeavesNoneOfItsClassesRegistered) {
  struct Case {
    const char* name;
    std::string page;
    std::vector<TComponentClass> classes;
    const char* message;
  };
  const Case cases[] = {
      {"empty page", "", {ComponentClassOf<TRed>("TRed")}, "Palette page name is empty"},
      {"no factory",
       "Warm",
       {ComponentClassOf<TRed>("TRed"), {"TBlue", nullptr}},
       "Component class TBlue has no factory"},
      {"twice in one call",
       "Warm",
       {ComponentClassOf<TRed>("TRed"), ComponentClassOf<TBlue>("TBlue"),
        ComponentClassOf<TRed>("TRED")},
       "Class TRED is already registered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPaletteRegistration registering("colours.so");
    try {
      RegisterComponents(c.page, c.classes);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
    }
    // Checked after each case because a leftover TRed would change the message the next case gets.
    EXPECT_EQ(Palette().GetPages(), TNames{});
    EXPECT_EQ(GetClass("TRed"), nullptr);
    EXPECT_EQ(GetClass("TBlue"), nullptr);
  }
}

TEST_F(PaletteTest, AClassAlreadyOnThePaletteIsRefusedAndTheFirstStays) {
  RegisterComponents("Warm", {ComponentClassOf<TRed>("TRed")});
  // The refusal goes by class, not by page. Undoing it must leave no page Cool and must not take
  // the first TRed away.
  EXPECT_THROW(RegisterComponents("Cool", {ComponentClassOf<TRed>("TRed")}), EFilerError);
  EXPECT_EQ(Palette().GetPages(), (TNames{"Warm"}));
  EXPECT_NE(GetClass("TRed"), nullptr);
}

}  // namespace
