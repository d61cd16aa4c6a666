// The package's table of entry points, and a host's reading of it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "host/app/PackageLoader.h"
#include "package/TableMethods.h"
#include "tests/RaisedMessage.h"

namespace {

void Anything(void) {}

// A table of the entry points named, all at one address.
struct TTable {
  explicit TTable(std::vector<std::string> names, unsigned layout = kLstEntryTableLayout)
      : Names(std::move(names)) {
    for (const std::string& name : Names) Entries.push_back({name.c_str(), &Anything});
    Table = {layout, Entries.size(), Entries.data()};
  }
  std::vector<std::string> Names;
  std::vector<TLstEntryPoint> Entries;
  TLstEntryTable Table{};
};

std::vector<std::string> EveryName() {
  return {
#define LST_NAME(name, result, parameters) #name,
      LST_ENTRY_POINTS(LST_NAME)
#undef LST_NAME
  };
}

TEST(EntryPoints, TheTableOfThisBuildHasEveryEntryPoint) {
  const TTable table(EveryName());
  const TLstEntryPoints entries = ResolveEntryPoints(&table.Table, "p.so");
  EXPECT_EQ(reinterpret_cast<void (*)(void)>(entries.LstFindKey), &Anything);
  EXPECT_EQ(reinterpret_cast<void (*)(void)>(entries.LstRequireReadableFile), &Anything);
  // In any order: a host finds each by its name.
  std::vector<std::string> reversed = EveryName();
  std::reverse(reversed.begin(), reversed.end());
  const TTable other(reversed);
  EXPECT_EQ(RaisedMessage([&] { (void)ResolveEntryPoints(&other.Table, "p.so"); }), kNoError);
}

// The package hands out every entry point of the list, at the addresses of
// the exports of the same names.
TEST(EntryPoints, TheLoadedPackageHandsOutEveryOne) {
  const std::unique_ptr<TPackage> package = LoadPackage(LST_PACKAGE_FILE);
  void* handle = ::dlopen(package->GetFileName().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  const auto get = reinterpret_cast<TLstGetEntryPointsProc>(::dlsym(handle, "LstGetEntryPoints"));
  ASSERT_NE(get, nullptr);
  const TLstEntryTable* table = get();
  ASSERT_EQ(table->Count, EveryName().size());
  for (std::size_t i = 0; i < table->Count; ++i) {
    SCOPED_TRACE(EveryName()[i]);
    EXPECT_EQ(table->Entries[i].Name, EveryName()[i]);
    EXPECT_EQ(reinterpret_cast<void*>(table->Entries[i].Address),
              ::dlsym(handle, EveryName()[i].c_str()));
  }
  EXPECT_EQ(RaisedMessage([&] { (void)ResolveEntryPoints(table, package->GetName()); }), kNoError);
  ::dlclose(handle);
}

// A package older than its host was refused by the first lookup that
// failed, one name at a time; now every entry it lacks is named at once.
TEST(EntryPoints, AnOlderPackageIsRefusedNamingWhatItLacks) {
  std::vector<std::string> older = EveryName();
  older.pop_back();  // the last two: the newest entry points
  const std::string newest = older.back();
  older.pop_back();
  const std::string last = EveryName().back();
  const TTable lacksTwo(older);
  std::vector<std::string> oneLess = EveryName();
  oneLess.erase(oneLess.begin());
  const TTable lacksOne(oneLess);
  const TTable otherLayout(EveryName(), kLstEntryTableLayout + 1);
  struct Case {
    const TLstEntryTable* Table;
    std::string Message;
  } cases[] = {
      {nullptr, "Package p.so has no table of entry points: it is older than this host"},
      {&lacksTwo.Table, "Package p.so lacks the entry points " + newest + ", " + last +
                            ": it is older than this host"},
      {&lacksOne.Table,
       "Package p.so lacks the entry point LstFindKey: it is older than this host"},
      {&otherLayout.Table,
       "Package p.so has a table of entry points of layout 2, this host reads layout 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(RaisedMessage([&] { (void)ResolveEntryPoints(c.Table, "p.so"); }), c.Message);
  }
}

}  // namespace
