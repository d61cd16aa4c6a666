// The ELF dynamic-section reader: the needed libraries of a real package, and
// clear errors for every kind of damaged or foreign file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/app/ElfNeeded.h"
#include "host/app/PackageError.h"
#include "tests/RaisedMessage.h"

namespace {

using TBytes = std::vector<unsigned char>;

const std::string kSuffix = std::to_string(LST_HOST_VERSION) + "0";
const std::string kTestPackage = std::string(LST_TESTPKG_DIR) + "/testpkg" + kSuffix + ".so";

TBytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture's verbs: read and write little-endian fields of an ELF image,
// and find a program header or a dynamic entry to damage.
struct TImage {
  TBytes B;

  std::uint64_t Get(std::size_t at, int size) const {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | B[at + static_cast<std::size_t>(i)];
    return v;
  }
  void Set(std::size_t at, int size, std::uint64_t v) {
    for (int i = 0; i < size; ++i)
      B[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
  }
  // Offset of the program header of type `type`.
  std::size_t Phdr(std::uint32_t type) const {
    const std::size_t off = Get(32, 8), num = Get(56, 2);
    for (std::size_t i = 0; i < num; ++i)
      if (Get(off + i * 56, 4) == type) return off + i * 56;
    ADD_FAILURE() << "no program header " << type;
    return 0;
  }
  // Offset of the first dynamic entry with `tag`.
  std::size_t Dyn(std::uint64_t tag) const {
    const std::size_t dyn = Get(Phdr(2) + 8, 8);
    for (std::size_t at = dyn; Get(at, 8) != 0; at += 16)
      if (Get(at, 8) == tag) return at;
    ADD_FAILURE() << "no dynamic entry " << tag;
    return 0;
  }
};

std::string ParseError(const TBytes& bytes) {
  return RaisedMessage<EPackageError>([&] { (void)ParseNeededLibraries(bytes, "x.so"); });
}

TEST(ElfNeeded, ReadsTheNeededLibrariesOfAPackage) {
  const std::vector<std::string> needed = ReadNeededLibraries(kTestPackage);
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libvcl" + kSuffix + ".so"), needed.end());
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
}

TEST(ElfNeeded, DamagedOrForeignFilesAreRefusedWithTheReason) {
  const TImage good{ReadAll(kTestPackage)};
  ASSERT_GT(good.B.size(), 4096u);
  struct Case {
    const char* name;
    std::function<void(TImage&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"empty file", [](TImage& i) { i.B.clear(); }, "no ELF header"},
      {"text",
       [](TImage& i) {
         i.B.assign({'#', '!', '/', 'b', 'i', 'n'});
       },
       "no ELF header"},
      {"header cut short", [](TImage& i) { i.B.resize(63); }, "no ELF header"},
      {"big-endian", [](TImage& i) { i.B[5] = 2; }, "not a little-endian 64-bit ELF file"},
      {"relocatable object", [](TImage& i) { i.Set(16, 2, 1); }, "not a shared object"},
      {"program headers past the end", [](TImage& i) { i.Set(32, 8, i.B.size() - 8); },
       "program headers out of bounds"},
      {"program header offset overflows", [](TImage& i) { i.Set(32, 8, ~0ull); },
       "program headers out of bounds"},
      {"file cut after the headers", [](TImage& i) { i.B.resize(i.Get(32, 8) + 100); },
       "program headers out of bounds"},
      {"no dynamic segment", [](TImage& i) { i.Set(i.Phdr(2), 4, 4); }, "no dynamic section"},
      {"dynamic segment past the end", [](TImage& i) { i.Set(i.Phdr(2) + 32, 8, 1ull << 40); },
       "dynamic section out of bounds"},
      {"no string table", [](TImage& i) { i.Set(i.Dyn(5), 8, 0x7000'0000); },
       "no dynamic string table"},
      {"string table unmapped", [](TImage& i) { i.Set(i.Dyn(5) + 8, 8, 1ull << 50); },
       "string table out of bounds"},
      {"string table too long", [](TImage& i) { i.Set(i.Dyn(10) + 8, 8, 1ull << 40); },
       "string table out of bounds"},
      {"needed name past the table", [](TImage& i) { i.Set(i.Dyn(1) + 8, 8, 1ull << 33); },
       "needed library name out of bounds"},
      {"position-independent executable",
       [](TImage& i) {
         i.Set(i.Dyn(1), 8, 0x6ffffffb);  // the first needed entry becomes DT_FLAGS_1 ...
         i.Set(i.Dyn(0x6ffffffb) + 8, 8, 0x08000000);  // ... with DF_1_PIE
       },
       "it is an executable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TImage image = good;
    c.damage(image);
    EXPECT_EQ(ParseError(image.B),
              std::string("Package x.so is not a shared library: ") + c.reason);
  }
}

// A library for another machine or word size is named as such, not as
// damaged (nor, as dlopen would say, as missing).
TEST(ElfNeeded, AForeignMachineOrWordSizeIsNamed) {
  const TImage good{ReadAll(kTestPackage)};
  const std::uint64_t host = good.Get(18, 2);  // the test package is built for this host
  ASSERT_TRUE(host == 62 || host == 183) << "a host this test does not know: " << host;
  const char* const hostName = host == 62 ? "x86-64" : "aarch64";
  struct Case {
    const char* Name;
    std::function<void(TImage&)> Change;
    std::string Message;
  } cases[] = {
      {"aarch64 or x86-64", [&](TImage& i) { i.Set(18, 2, host == 62 ? 183 : 62); },
       std::string("Package x.so is built for ") + (host == 62 ? "aarch64" : "x86-64") +
           "; this host is " + hostName},
      {"a machine without a name", [](TImage& i) { i.Set(18, 2, 9999); },
       std::string("Package x.so is built for machine 9999; this host is ") + hostName},
      {"big-endian s390x",
       [](TImage& i) {
         i.B[5] = 2;
         i.B[18] = 0;
         i.B[19] = 22;
       },
       std::string("Package x.so is built for s390x; this host is ") + hostName},
      {"32-bit", [](TImage& i) { i.B[4] = 1; },
       "Package x.so is a 32-bit library; this host is 64-bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TImage image = good;
    c.Change(image);
    EXPECT_EQ(ParseError(image.B), c.Message);
  }
}

// The loader reads the pieces it needs, not the whole file: a package with
// gigabytes after its headers costs no more to check than a small one.
TEST(ElfNeeded, OnlyTheHeadersAndNamesAreRead) {
  const std::string path =
      ::testing::TempDir() + "lst_sparse_package_" + std::to_string(::getpid()) + ".so";
  {
    std::ofstream out(path, std::ios::binary);
    const TBytes bytes = ReadAll(kTestPackage);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_EQ(::truncate(path.c_str(), off_t{8} << 30), 0);  // sparse: no disk is used
  EXPECT_EQ(ReadNeededLibraries(path), ReadNeededLibraries(kTestPackage));
  std::remove(path.c_str());
}

TEST(ElfNeeded, EveryTruncationIsRefusedOrParsedWithinBounds) {
  const TBytes good = ReadAll(kTestPackage);
  // The headers and the dynamic section lie in the first pages; cutting there
  // exercises every bounds check on the way.
  for (std::size_t size = 0; size < std::min<std::size_t>(good.size(), 16384); size += 7) {
    const TBytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    try {
      (void)ParseNeededLibraries(cut, "x.so");
    } catch (const EPackageError&) {
    }
  }
}

TEST(ElfNeeded, AFileThatCannotBeOpenedIsNamed) {
  try {
    (void)ReadNeededLibraries("/nonexistent/lstpkg40.so");
    FAIL() << "no exception";
  } catch (const EPackageError& e) {
    EXPECT_EQ(e.GetMessage(),
              "Cannot open package '/nonexistent/lstpkg40.so': No such file or directory");
  }
}

}  // namespace
