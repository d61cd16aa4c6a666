// The package loader with small test packages: the host-package check before
// loading, unit initialization and finalization order, registration on the
// palette and its undoing, each failure on the way, and the module list with
// its language resource modules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/app/ModuleList.h"
#include "host/app/PackageError.h"
#include "host/app/PackageLoader.h"
#include "host/app/Palette.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/rtl/Locale.h"
#include "tests/RaisedMessage.h"

namespace {

using TNames = std::vector<std::string>;
namespace fs = std::filesystem;

// Version 4 gives "40", the ending that host packages and test packages carry in their file names.
std::string Suffix(int version) {
  return std::to_string(version) + "0";
}
const std::string kSuffix = Suffix(LST_HOST_VERSION);
const std::string kOtherSuffix = Suffix(LST_OTHER_HOST_VERSION);

std::string TestPackage(const std::string& variant, const std::string& suffix = kSuffix) {
  return std::string(LST_TESTPKG_DIR) + "/" + variant + suffix + ".so";
}

// If the load succeeds, the returned package is dropped at once and thereby unloaded again.
std::string LoadError(const std::string& file) {
  return RaisedMessage([&] { (void)LoadPackage(file); });
}

// Compares file names without their folders, so a copy of the same package in another folder
// counts as a match.
bool IsModule(const std::string& file) {
  for (const TLibModule& m : GetModules())
    if (fs::path(m.FileName).filename() == fs::path(file).filename()) return true;
  return false;
}

// Records the unit trace as "+Unit" (initialized) and "-Unit" (finalized).
class PackageLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The trace hook is global and the lambda holds a pointer to this fixture, so TearDown must
    // clear it before the fixture is destroyed.
    SetUnitTrace([this](const std::string& unit, TUnitEvent event) {
      FTrace.push_back((event == ueInitialize ? "+" : "-") + unit);
    });
  }
  void TearDown() override { SetUnitTrace(nullptr); }

  TNames FTrace;
};

TEST(HostPackages, AreTheLibrariesOfThisHostVersion) {
  EXPECT_EQ(HostPackages(), (TNames{"vcl" + kSuffix, "VCLDB" + kSuffix}));
  struct Case {
    TNames needed;
    TNames packages;
  };
  // The "lib" prefix and a version after ".so" are optional. Names of vcl come before those of
  // VCLDB, even where the needed list has them the other way round. The third case holds near
  // misses that must be dropped: one digit, three digits, another base name, a longer extension
  // and no extension.
  const Case cases[] = {
      {{"libVCLDB40.so", "libstdc++.so.6", "libvcl40.so", "libc.so.6"}, {"vcl40", "VCLDB40"}},
      {{"vcl30.so", "libVCLDB30.so.1"}, {"vcl30", "VCLDB30"}},
      {{"libvcl4.so", "libvcl400.so", "libvclx0.so", "libvcl40.sox", "libvcl40"}, {}},
      {{"libvcl40.so", "libvcl30.so"}, {"vcl40", "vcl30"}},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPackagesOf(c.needed), c.packages);
}

TEST(HostPackages, OnlyPackagesOfThisHostPass) {
  const std::string host = "; this host is vcl" + kSuffix + ", VCLDB" + kSuffix;
  // One of the host's packages is enough; a package need not require both.
  EXPECT_NO_THROW(CheckRequiredPackages("a.so", {"vcl" + kSuffix}));
  EXPECT_NO_THROW(CheckRequiredPackages("a.so", HostPackages()));
  struct Case {
    TNames required;
    std::string message;
  };
  // A single package of another version is enough for a refusal, and so is an empty list. The
  // message names everything required, including the names that do match.
  const Case cases[] = {
      {{"vcl" + kOtherSuffix, "VCLDB" + kOtherSuffix},
       "Package a.so requires vcl" + kOtherSuffix + ", VCLDB" + kOtherSuffix + host},
      {{"vcl" + kSuffix, "VCLDB" + kOtherSuffix},
       "Package a.so requires vcl" + kSuffix + ", VCLDB" + kOtherSuffix + host},
      {{}, "Package a.so requires no host package" + host},
  };
  for (const Case& c : cases) {
    try {
      CheckRequiredPackages("a.so", c.required);
      // ADD_FAILURE does not end the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const EPackageError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
    }
  }
}

TEST_F(PackageLoaderTest, LoadsInitializesRegistersAndUndoesItAllOnUnload) {
  const std::string file = TestPackage("testpkg");
  std::unique_ptr<TPackage> package = LoadPackage(file);
  EXPECT_EQ(package->GetName(), "testpkg" + kSuffix + ".so");
  EXPECT_EQ(package->GetRequiredPackages(), (TNames{"vcl" + kSuffix}));
  // This is the order of the package's unit table. Initialization follows it and finalization runs
  // it backwards.
  EXPECT_EQ(package->GetUnitNames(), (TNames{"TestPkg", "Alpha", "Beta"}));
  EXPECT_EQ(FTrace, (TNames{"+TestPkg", "+Alpha", "+Beta"}));
  EXPECT_EQ(Palette().GetPages(), (TNames{"Tests", "Other"}));
  EXPECT_EQ(Palette().GetPackageClasses(package->GetName()),
            (TNames{"TTestWidget", "TTestGadget"}));
  EXPECT_TRUE(IsModule(file));
  EXPECT_FALSE(package->GetDescription().has_value());  // it carries no resources
  {
    // The widget's code lives in the package, so the inner block destroys the object before Unload
    // takes that code away.
    std::unique_ptr<TComponent> widget = FindClass("TTestWidget")(nullptr);
    EXPECT_EQ(widget->GetClassName(), "TTestWidget");
  }
  // The refused second load must leave the first one working, which the unload below goes on to
  // show.
  EXPECT_EQ(LoadError(file), "Package testpkg" + kSuffix + ".so is already loaded");

  // Cleared so that the trace compared next holds only the finalization.
  FTrace.clear();
  package->Unload();
  EXPECT_FALSE(package->IsLoaded());
  EXPECT_EQ(FTrace, (TNames{"-Beta", "-Alpha", "-TestPkg"}));
  EXPECT_EQ(Palette().GetPages(), TNames{});
  EXPECT_EQ(GetClass("TTestWidget"), nullptr);
  EXPECT_FALSE(IsModule(file));
  package->Unload();  // a second time does nothing
  // Still three entries: the second Unload finalized no unit again.
  EXPECT_EQ(FTrace.size(), 3u);

  // Unloaded, it loads again.
  package = LoadPackage(file);
  EXPECT_NE(GetClass("TTestGadget"), nullptr);
  package.reset();
  // Destroying the package object unloads it just as an explicit Unload does.
  EXPECT_EQ(GetClass("TTestGadget"), nullptr);
}

TEST_F(PackageLoaderTest, APackageOfTheOtherHostVersionIsRefusedBeforeItIsOpened) {
  const std::string file = TestPackage("testpkg", kOtherSuffix);
  // The required packages are read from the file and checked before the library is loaded, so a
  // wrong version is reported by name and none of its units appear in the trace.
  EXPECT_EQ(LoadError(file), "Package testpkg" + kOtherSuffix + ".so requires vcl" + kOtherSuffix +
                                 "; this host is vcl" + kSuffix + ", VCLDB" + kSuffix);
  EXPECT_FALSE(IsModule(file));  // never attached: its code did not run
  EXPECT_EQ(FTrace, TNames{});
}

TEST_F(PackageLoaderTest, AFailureWhileLoadingLeavesNothingBehind) {
  struct Case {
    const char* variant;
    std::string message;
    TNames trace;
  };
  // Beta's failed initialization is traced as "+Beta" without a "-Beta", because only units that
  // finished initializing are finalized. Registration comes after all units are initialized, so
  // its failure finalizes all three; the first TTestWidget had been accepted by then and must be
  // taken back. A missing entry point is noticed before any unit starts, so the trace is empty.
  const Case cases[] = {
      {"testpkg_initfail", "Beta failed", {"+TestPkg", "+Alpha", "+Beta", "-Alpha", "-TestPkg"}},
      {"testpkg_regfail",
       "Class TTestWidget is already registered",
       {"+TestPkg", "+Alpha", "+Beta", "-Beta", "-Alpha", "-TestPkg"}},
      {"testpkg_noentry",
       "Package testpkg_noentry" + kSuffix + ".so has no entry point Finalize",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    // The second load at the end of the previous case has added its own entries to the trace.
    FTrace.clear();
    const std::string file = TestPackage(c.variant);
    EXPECT_EQ(LoadError(file), c.message);
    EXPECT_EQ(FTrace, c.trace);
    EXPECT_EQ(Palette().GetPages(), TNames{});
    EXPECT_EQ(GetClass("TTestWidget"), nullptr);
    EXPECT_FALSE(IsModule(file));
    // A failed package may be loaded again: it is not counted as loaded.
    EXPECT_EQ(LoadError(file), c.message);
  }
}

// Only a regular file is read: a directory used to end in bad_alloc and a
// FIFO to hang the host until something wrote to it.
TEST_F(PackageLoaderTest, AFileThatIsNoPackageIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("lst_loader_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder.so");
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the loader reads it.
  std::ofstream(dir / "notes.so") << "not a library\n";
  // Nothing writes to this FIFO, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(::mkfifo((dir / "fifo.so").c_str(), 0600), 0);
  const std::string path = dir.string() + "/";
  // A file that opens but has the wrong content is named without its folder; one that cannot be
  // opened is named by its full path.
  EXPECT_EQ(LoadError(path + "notes.so"),
            "Package notes.so is not a shared library: no ELF header");
  EXPECT_EQ(LoadError(path + "folder.so"),
            "Cannot open package '" + path + "folder.so': Is a directory");
  EXPECT_EQ(LoadError(path + "fifo.so"),
            "Cannot open package '" + path + "fifo.so': not a regular file");
  EXPECT_EQ(LoadError(path + "missing.so"),
            "Cannot open package '" + path + "missing.so': No such file or directory");
  fs::remove_all(dir);
}

// The language resource module: <file>.<LANG>, else <file>.<LA>, by SysLocale.
TEST_F(PackageLoaderTest, ALanguageResourceModuleIsOpenedWhileThePackageIsLoaded) {
  struct Case {
    int codePage;
    TNames present;        // suffixes of the files beside the package
    std::string expected;  // suffix of the one opened; empty for none
  };
  // Code page 1252 tries ENU and then EN, 1251 tries RUS and then RU. The three-letter name wins
  // when both exist, and a file of the other language is not used.
  const Case cases[] = {
      {1252, {"ENU", "EN"}, "ENU"}, {1252, {"EN"}, "EN"}, {1252, {"RUS"}, ""},
      {1251, {"RUS", "RU"}, "RUS"}, {1251, {"RU"}, "RU"}, {1251, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " " + c.expected);
    const fs::path dir = fs::temp_directory_path() / ("lst_langmod_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path copy = dir / ("testpkg" + kSuffix + ".so");
    fs::copy_file(TestPackage("testpkg"), copy, fs::copy_options::overwrite_existing);
    for (const std::string& lang : c.present) std::ofstream(copy.string() + "." + lang) << "res";

    // Set before the load, since the language is chosen while the package is loading.
    TCodePageScope codePage(c.codePage);
    std::unique_ptr<TPackage> package = LoadPackage(copy.string());
    // Tells a package missing from the module list apart from one listed with an empty resource
    // name.
    std::string opened = "(not listed)";
    for (const TLibModule& m : GetModules())
      if (m.FileName == copy.string()) opened = m.ResourceFileName;
    EXPECT_EQ(opened, c.expected.empty() ? "" : copy.string() + "." + c.expected);
    package.reset();
    EXPECT_FALSE(IsModule(copy.string()));
    // Files left behind would leak into the next case: the ENU file of the first would win over
    // the EN file the second expects.
    fs::remove_all(dir);
  }
}

// A resource module name that is a FIFO or a folder is skipped, not opened
// (a FIFO used to hang the package's start), and the next name is tried.
TEST_F(PackageLoaderTest, ALanguageResourceThatIsNoRegularFileIsSkipped) {
  const fs::path dir = fs::temp_directory_path() / ("lst_langfifo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / ("testpkg" + kSuffix + ".so");
  fs::copy_file(TestPackage("testpkg"), copy, fs::copy_options::overwrite_existing);
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "FIFO");
    const std::string enu = copy.string() + ".ENU";
    // Removes the FIFO of the first round, as a folder cannot be created under a name that is
    // taken.
    fs::remove_all(enu);
    if (folder)
      fs::create_directory(enu);
    else
      ASSERT_EQ(::mkfifo(enu.c_str(), 0600), 0);
    std::ofstream(copy.string() + ".EN") << "res";
    TCodePageScope codePage(1252);
    // The package is unloaded at the end of each round; otherwise the second load would be refused
    // as already loaded.
    std::unique_ptr<TPackage> package = LoadPackage(copy.string());
    std::string opened = "(not listed)";
    for (const TLibModule& m : GetModules())
      if (m.FileName == copy.string()) opened = m.ResourceFileName;
    // EN is the only regular file of the two, so finding it here shows that the search went on
    // past ENU.
    EXPECT_EQ(opened, copy.string() + ".EN");
  }
  fs::remove_all(dir);
}

}  // namespace
