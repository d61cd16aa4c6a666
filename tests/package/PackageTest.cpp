// The loadable package of this host version, as a host sees it: loading and
// registration on the palette, the refused pairing with the other host
// version, the unit order, the resources of the package frame, and a table
// component created and used through the loaded package only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/app/ModuleList.h"
#include "host/app/PackageError.h"
#include "host/app/PackageLoader.h"
#include "host/app/Palette.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/PropInfo.h"
#include "host/db/DataSet.h"
#include "host/db/Fields.h"

namespace {

using TNames = std::vector<std::string>;
namespace fs = std::filesystem;

// The package name ends in the host version with a zero put after it, so version 4 gives "40" and
// the file "lstpkg40.so".
const std::string kSuffix = std::to_string(LST_HOST_VERSION) + "0";
const std::string kOtherSuffix = std::to_string(LST_OTHER_HOST_VERSION) + "0";
// Order counts here: both the loaded unit list and the package info resource are compared with
// this list element by element.
const TNames kUnits = {"Lstpkg", "FkDBComm", "SysInit", "LnStore"};

// Reads two bytes, low byte first: 28 00 (hex) gives 40. There is no range check, so the caller
// must have established that at + 1 lies inside the span.
std::uint32_t U16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8);
}
// Joins two little-endian halves, the upper one shifted as an unsigned value so that its top bit
// cannot overflow a signed int. It needs four bytes from `at`.
std::uint32_t U32(std::span<const unsigned char> b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

// True when a library of that file name is mapped into this process.
bool IsMapped(const std::string& fileName) {
  // Linux lists the mapped files of the process here with their full paths. The slash put before
  // the name makes the match start at a path component, so a longer name that merely ends in
  // fileName does not count.
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find("/" + fileName) != std::string::npos;
}

class PackageTest : public testing::Test {
 protected:
  // Each test gets its own load, and TearDown drops it, so registrations from one test are not
  // left for the next.
  void SetUp() override { FPackage = LoadPackage(LST_PACKAGE_FILE); }
  void TearDown() override { FPackage.reset(); }

  // A missing resource is recorded as a failure and yields an empty span, so callers that index
  // into the result must assert its size first. The span owns no bytes: use it while the package
  // is still loaded.
  std::span<const unsigned char> Resource(const char* type, const char* name) {
    const auto data = FPackage->FindResource(type, name);
    if (!data) ADD_FAILURE() << "no resource " << type << " " << name;
    return data ? *data : std::span<const unsigned char>();
  }

  std::unique_ptr<TPackage> FPackage;
};

TEST_F(PackageTest, PutsTLineStoreOnThePageMarlAndTakesItAwayOnUnload) {
  EXPECT_EQ(FPackage->GetName(), "lstpkg" + kSuffix + ".so");
  EXPECT_EQ(FPackage->GetRequiredPackages(), HostPackages());
  EXPECT_EQ(Palette().GetPages(), (TNames{"Marl"}));
  EXPECT_EQ(Palette().GetPageClasses("Marl"), (TNames{"TLineStore"}));
  EXPECT_EQ(Palette().GetPackageClasses(FPackage->GetName()), (TNames{"TLineStore"}));
  EXPECT_NE(GetClass("TLineStore"), nullptr);
  // The module list may hold other entries too, so the loop looks for one match instead of
  // checking each entry.
  bool listed = false;
  for (const TLibModule& m : GetModules()) listed = listed || m.FileName == LST_PACKAGE_FILE;
  EXPECT_TRUE(listed);

  // Unloads explicitly but keeps the object, so the checks below see the effect of Unload itself
  // and not of the destructor. TearDown still destroys the object afterwards.
  FPackage->Unload();
  EXPECT_EQ(Palette().GetPages(), TNames{});
  EXPECT_EQ(GetClass("TLineStore"), nullptr);
  // GetClass reports an unknown name with null, FindClass with an exception, so both ways of
  // looking up are checked.
  try {
    (void)FindClass("TLineStore");
    ADD_FAILURE() << "still registered";
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.GetMessage(), "Class TLineStore not found");
  }
  for (const TLibModule& m : GetModules()) EXPECT_NE(m.FileName, LST_PACKAGE_FILE);
}

TEST_F(PackageTest, ExportsTheEntryPointsWithCLinkage) {
  for (const char* name : {"Initialize", "Finalize", "PackageLoad", "PackageUnload",
                           "GetPackageInfoTable", "GetPackageResourceTable"})
    EXPECT_NE(FPackage->GetProcAddress(name), nullptr) << name;
  EXPECT_EQ(FPackage->GetProcAddress("Register"), nullptr);  // C++ names are not entry points
}

TEST_F(PackageTest, ThePackageOfTheOtherHostVersionIsRefusedWithoutBeingOpened) {
  try {
    (void)LoadPackage(LST_OTHER_PACKAGE_FILE);
    FAIL() << "loaded";
  } catch (const EPackageError& e) {
    EXPECT_EQ(e.GetMessage(), "Package lstpkg" + kOtherSuffix + ".so requires vcl" + kOtherSuffix +
                                  ", VCLDB" + kOtherSuffix + "; this host is vcl" + kSuffix +
                                  ", VCLDB" + kSuffix);
  }
  // The message alone would not show when the refusal came. Had the file been opened by the
  // dynamic loader, it or the libraries it needs could appear in the memory map.
  EXPECT_FALSE(IsMapped("lstpkg" + kOtherSuffix + ".so"));
  EXPECT_FALSE(IsMapped("libvcl" + kOtherSuffix + ".so"));
  EXPECT_FALSE(IsMapped("libVCLDB" + kOtherSuffix + ".so"));
  EXPECT_EQ(Palette().GetPageClasses("Marl"), (TNames{"TLineStore"}));  // ours is untouched
}

TEST_F(PackageTest, UnitsAreInitializedInTableOrderAndFinalizedInReverse) {
  // SetUp has already loaded the package, so it is dropped first; otherwise the trace would miss
  // the initialization.
  FPackage.reset();
  TNames trace;
  // The callback holds a reference to the local trace, so it must be removed before this test
  // returns, which the last statement does.
  SetUnitTrace([&](const std::string& unit, TUnitEvent event) {
    trace.push_back((event == ueInitialize ? "+" : "-") + unit);
  });
  FPackage = LoadPackage(LST_PACKAGE_FILE);
  EXPECT_EQ(FPackage->GetUnitNames(), kUnits);
  EXPECT_EQ(trace, (TNames{"+Lstpkg", "+FkDBComm", "+SysInit", "+LnStore"}));
  // Emptied so that the next comparison sees the finalization events alone.
  trace.clear();
  FPackage.reset();
  EXPECT_EQ(trace, (TNames{"-LnStore", "-SysInit", "-FkDBComm", "-Lstpkg"}));
  SetUnitTrace(nullptr);
}

TEST_F(PackageTest, DescriptionPackageInfoAndOptions) {
  const std::string text = "TLineStore Component";
  // Builds the expected bytes as UTF-16, low byte first, with a two-byte terminator. Adding a zero
  // byte is enough because the text is ASCII: its 20 characters give 42 bytes.
  std::vector<unsigned char> utf16;
  for (char c : text) utf16.insert(utf16.end(), {static_cast<unsigned char>(c), 0});
  utf16.insert(utf16.end(), {0, 0});
  const auto description = Resource("RCDATA", "DESCRIPTION");
  EXPECT_EQ(std::vector<unsigned char>(description.begin(), description.end()), utf16);
  EXPECT_EQ(FPackage->GetDescription(), text);

  const TPackageInfoResource info = FPackage->GetPackageInfo().value();
  // The resource names VCLDB before vcl, the reverse of the order in the refusal message, and the
  // comparison depends on that.
  EXPECT_EQ(info.Requires, (TNames{"VCLDB" + kSuffix, "vcl" + kSuffix}));
  EXPECT_EQ(info.Contains, kUnits);

  const auto options = DecodePackageOptions(Resource("RCDATA", "PACKAGEOPTIONS"));
  using TOptions = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(options,
            (TOptions{{"UnitAliases",
                       "WinTypes=Windows;WinProcs=Windows;DbiTypes=BDE;DbiProcs=BDE;DbiErrs=BDE"},
                      {"Description", text}}));
}

TEST_F(PackageTest, VersionBlockHoldsTheValuesOfThisHostVersion) {
  const TVersionInfo v = FPackage->GetVersionInfo().value();
  using TVersion = std::array<std::uint16_t, 4>;
  using TStrings = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(v.FileVersion, (TVersion{1, 0, 0, 0}));
  EXPECT_EQ(v.ProductVersion, (TVersion{1, 0, 0, 0}));
  // The table name is language and code page in hex: 0419 and 04E3, the latter being 1251, so it
  // agrees with the translation pair checked next.
  EXPECT_EQ(v.StringTables, (TNames{"041904E3"}));
  EXPECT_EQ(v.Translations, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0419, 1251}}));
#if LST_HOST_VERSION >= 4
  // The text FileVersion is independent of the binary one: here it reads "0.4" while the numeric
  // field above is 1.0.0.0.
  EXPECT_EQ(v.Strings,
            (TStrings{{"FileDescription", "TLineStore Package"}, {"FileVersion", "0.4"}}));
#else
  EXPECT_EQ(v.Strings, (TStrings{{"FileVersion", "1.0.0.0"}, {"ProductVersion", "1.0.0.0"}}));
#endif
}

TEST_F(PackageTest, MainIconIs32By32With16Colours) {
  const auto ico = Resource("ICON", "MAINICON");
  // 22 bytes are the 6-byte directory and one 16-byte entry, 40 the bitmap header. The assertion
  // stops the test before the fixed offsets are read from a short resource.
  ASSERT_GE(ico.size(), 22u + 40u);
  EXPECT_EQ(U16(ico, 0), 0u);  // ICONDIR: reserved, type icon, one image
  EXPECT_EQ(U16(ico, 2), 1u);
  EXPECT_EQ(U16(ico, 4), 1u);
  EXPECT_EQ(ico[6], 32);  // ICONDIRENTRY: 32 x 32, 16 colours, 4 bits
  EXPECT_EQ(ico[7], 32);
  EXPECT_EQ(ico[8], 16);
  EXPECT_EQ(U16(ico, 12), 4u);
  const std::uint32_t bytes = U32(ico, 14), offset = U32(ico, 18);
  EXPECT_EQ(offset, 22u);
  // BITMAPINFOHEADER, 16-entry palette, 4-bit XOR image, 1-bit AND mask
  EXPECT_EQ(bytes, 40u + 16 * 4 + 32 * 16 + 32 * 4);
  // The image takes 40 + 64 + 512 + 128 = 744 bytes, so the whole resource is 766 bytes with
  // nothing after the mask.
  EXPECT_EQ(ico.size(), offset + bytes);
  EXPECT_EQ(U32(ico, offset), 40u);
  EXPECT_EQ(U32(ico, offset + 4), 32u);
  EXPECT_EQ(U32(ico, offset + 8), 64u);  // XOR and AND halves
  EXPECT_EQ(U16(ico, offset + 14), 4u);
}

TEST_F(PackageTest, PaletteBitmapIs24By24With16ColoursInTheVersion4PackageOnly) {
  // Looked up directly, not through Resource, because for a host version below 4 absence is the
  // expected result and must not be recorded as a failure.
  const auto bmp = FPackage->FindResource("BITMAP", "TLINESTORE");
#if LST_HOST_VERSION >= 4
  ASSERT_TRUE(bmp.has_value());
  const std::span<const unsigned char> b = *bmp;
  // The headers come to 118 bytes and the pixels to 288, 406 in all. A row's 12 bytes are already
  // a multiple of four, so no padding is added.
  const std::uint32_t headers = 14 + 40 + 16 * 4,
                      pixels = 12 * 24;  // 24 4-bit pixels: 12 bytes a row
  ASSERT_EQ(b.size(), headers + pixels);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(U32(b, 2), headers + pixels);
  EXPECT_EQ(U32(b, 10), headers);
  EXPECT_EQ(U32(b, 14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(U32(b, 18), 24u);
  EXPECT_EQ(U32(b, 22), 24u);
  EXPECT_EQ(U16(b, 26), 1u);
  EXPECT_EQ(U16(b, 28), 4u);
  EXPECT_EQ(U32(b, 30), 0u);   // uncompressed
  EXPECT_EQ(U32(b, 46), 16u);  // colours used
#else
  EXPECT_FALSE(bmp.has_value());
#endif
  // Goes through all resource ids, so below version 4 a bitmap under another name would fail as
  // well.
  for (const auto& [type, name] : FPackage->GetResourceIds())
    EXPECT_TRUE(type != "BITMAP" || LST_HOST_VERSION >= 4) << name;
}

TEST_F(PackageTest, EveryTruncatedResourceDecodesOrIsReportedAsDamaged) {
  struct Case {
    const char* type;
    const char* name;
    void (*decode)(std::span<const unsigned char>);
  };
  const Case cases[] = {
      {"RCDATA", "DESCRIPTION",
       [](std::span<const unsigned char> d) { (void)DecodeDescription(d); }},
      {"RCDATA", "PACKAGEINFO",
       [](std::span<const unsigned char> d) { (void)DecodePackageInfo(d); }},
      {"VERSION", "1", [](std::span<const unsigned char> d) { (void)DecodeVersionInfo(d); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = Resource(c.type, c.name);
    int refused = 0;
    // Tries each length from zero to one byte short of the whole. A cut may still decode, so at
    // least one refusal is required, not one per length; an exception of another type escapes and
    // fails the test.
    for (std::size_t size = 0; size < data.size(); ++size) {
      // A copy of exactly `size` bytes, so the sanitizers see any read past it.
      const std::vector<unsigned char> cut(data.begin(),
                                           data.begin() + static_cast<std::ptrdiff_t>(size));
      try {
        c.decode(cut);
      } catch (const EPackageError&) {
        ++refused;
      }
    }
    EXPECT_GT(refused, 0);
  }
  // Intact data of the wrong kind must be refused too, already at its first node.
  try {
    (void)DecodeVersionInfo(Resource("RCDATA", "PACKAGEINFO"));
    ADD_FAILURE() << "accepted";
  } catch (const EPackageError& e) {
    EXPECT_EQ(e.GetMessage(), "Damaged VERSION resource: bad node length at offset 0");
  }
}

TEST_F(PackageTest, ATableCreatedThroughThePackageOpensAFileAndReadsItsFields) {
  // The process id in the name keeps test processes running at the same time from sharing the
  // file.
  const fs::path file =
      fs::temp_directory_path() / ("lst_pkg_" + std::to_string(::getpid()) + ".txt");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // table opens it. Binary mode keeps the CR LF as written.
  std::ofstream(file, std::ios::binary) << "Name\tCity\r\nAnna\tOslo\r\nBoris\tKazan\r\n";
  {
    std::unique_ptr<TComponent> component = FindClass("TLineStore")(nullptr);
    // The concrete class is not included here, so the table is driven through its TDataSet base
    // and through properties set by name.
    auto* table = dynamic_cast<TDataSet*>(component.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GetPropText(*table, "DivChar"), "#9");
    SetPropText(*table, "FileName", file.string());
    EXPECT_EQ(GetPropText(*table, "FileName"), file.string());
    table->Open();
    // The first line supplies the field names, leaving two records, and the table opens on the
    // first of them.
    EXPECT_EQ(table->GetRecordCount(), 2);
    EXPECT_EQ(table->FieldByName("City")->GetAsString(), "Oslo");
    table->Next();
    EXPECT_EQ(table->FieldByName("Name")->GetAsString(), "Boris");
    try {
      // Setting the name of an open table must throw. The expected message ends in a blank, which
      // is part of the comparison.
      SetPropText(*table, "FileName", "other.txt");
      ADD_FAILURE() << "changed while active";
    } catch (const Exception& e) {
      EXPECT_EQ(e.GetMessage(), "Can't change this property while table is active ");
    }
    table->Close();
  }  // the component goes before its package
  fs::remove(file);
}

}  // namespace
