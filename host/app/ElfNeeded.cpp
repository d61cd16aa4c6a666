// A small, bounds-checked reader of the dynamic section of an ELF64 shared
// object: ELF header -> program headers -> PT_DYNAMIC -> DT_NEEDED offsets
// into the dynamic string table (DT_STRTAB, a virtual address that is mapped
// to a file offset through the PT_LOAD segment that holds it).
#include "host/app/ElfNeeded.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

#include "host/app/PackageError.h"

namespace {

// Values of the ELF format that we use.
constexpr std::uint16_t kEtDyn = 3;             // e_type: shared object
constexpr std::uint32_t kPtLoad = 1;            // p_type: loadable segment
constexpr std::uint32_t kPtDynamic = 2;         // p_type: dynamic section
constexpr std::int64_t kDtNull = 0;             // end of the dynamic section
constexpr std::int64_t kDtNeeded = 1;           // a needed library
constexpr std::int64_t kDtStrtab = 5;           // address of the string table
constexpr std::int64_t kDtStrsz = 10;           // size of the string table
constexpr std::int64_t kDtFlags1 = 0x6ffffffb;  // more flags
constexpr std::uint64_t kDf1Pie = 0x08000000;   // DT_FLAGS_1: position-independent executable
constexpr std::size_t kEhdrSize = 64;
constexpr std::size_t kPhdrSize = 56;
constexpr std::size_t kDynSize = 16;

// Little-endian reads from a span whose bounds the caller has checked.
std::uint16_t U16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(U16(b, at)) |
         (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
std::uint64_t U64(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint64_t>(U32(b, at)) |
         (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}

// True when [offset, offset + size) lies inside a buffer of `total` bytes,
// without overflow.
bool Inside(std::uint64_t offset, std::uint64_t size, std::size_t total) {
  return offset <= total && size <= total - offset;
}

class TElfReader {
 public:
  TElfReader(std::span<const unsigned char> image, std::string_view name)
      : FImage(image), FName(name) {}

  std::vector<std::string> Needed() {
    ReadHeader();
    ReadProgramHeaders();
    return ReadDynamic();
  }

 private:
  struct TSegment {
    std::uint64_t Offset, VAddr, FileSize;
  };

  [[noreturn]] void Fail(std::string_view reason) const {
    throw EPackageError("Package " + std::string(FName) +
                        " is not a shared library: " + std::string(reason));
  }

  void ReadHeader() {
    if (FImage.size() < kEhdrSize || std::memcmp(FImage.data(),
                                                 "\x7f"
                                                 "ELF",
                                                 4) != 0)
      Fail("no ELF header");
    if (FImage[4] != 2 || FImage[5] != 1) Fail("not a little-endian 64-bit ELF file");
    if (U16(FImage, 16) != kEtDyn) Fail("not a shared object");
    FPhOff = U64(FImage, 32);
    FPhEntSize = U16(FImage, 54);
    FPhNum = U16(FImage, 56);
    if (FPhEntSize < kPhdrSize ||
        !Inside(FPhOff, std::uint64_t{FPhEntSize} * FPhNum, FImage.size()))
      Fail("program headers out of bounds");
  }

  void ReadProgramHeaders() {
    for (std::uint32_t i = 0; i < FPhNum; ++i) {
      const std::size_t at = static_cast<std::size_t>(FPhOff) + std::size_t{i} * FPhEntSize;
      const std::uint32_t type = U32(FImage, at);
      const TSegment seg{U64(FImage, at + 8), U64(FImage, at + 16), U64(FImage, at + 32)};
      if (type == kPtLoad) FLoads.push_back(seg);
      if (type == kPtDynamic && !FDynamic) FDynamic = seg;
    }
    if (!FDynamic) Fail("no dynamic section");
    if (!Inside(FDynamic->Offset, FDynamic->FileSize, FImage.size()))
      Fail("dynamic section out of bounds");
  }

  // The file offset of the virtual address `vaddr`, through the PT_LOAD
  // segment that holds it.
  std::optional<std::uint64_t> FileOffset(std::uint64_t vaddr) const {
    for (const TSegment& s : FLoads)
      if (vaddr >= s.VAddr && vaddr - s.VAddr < s.FileSize) return s.Offset + (vaddr - s.VAddr);
    return std::nullopt;
  }

  std::vector<std::string> ReadDynamic() {
    std::vector<std::uint64_t> neededOffsets;
    std::optional<std::uint64_t> strtab, strsz;
    std::uint64_t flags1 = 0;
    const std::size_t count = static_cast<std::size_t>(FDynamic->FileSize / kDynSize);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = static_cast<std::size_t>(FDynamic->Offset) + i * kDynSize;
      const auto tag = static_cast<std::int64_t>(U64(FImage, at));
      const std::uint64_t value = U64(FImage, at + 8);
      if (tag == kDtNull) break;
      if (tag == kDtNeeded) neededOffsets.push_back(value);
      if (tag == kDtStrtab) strtab = value;
      if (tag == kDtStrsz) strsz = value;
      if (tag == kDtFlags1) flags1 = value;
    }
    if ((flags1 & kDf1Pie) != 0) Fail("it is an executable");
    if (!strtab || !strsz) Fail("no dynamic string table");
    const std::optional<std::uint64_t> strOff = FileOffset(*strtab);
    if (!strOff || !Inside(*strOff, *strsz, FImage.size())) Fail("string table out of bounds");
    const auto strings =
        FImage.subspan(static_cast<std::size_t>(*strOff), static_cast<std::size_t>(*strsz));
    std::vector<std::string> result;
    for (std::uint64_t off : neededOffsets) {
      if (off >= strings.size()) Fail("needed library name out of bounds");
      const auto* begin = strings.data() + off;
      const auto* end = static_cast<const unsigned char*>(
          std::memchr(begin, 0, strings.size() - static_cast<std::size_t>(off)));
      if (end == nullptr) Fail("needed library name out of bounds");
      result.emplace_back(reinterpret_cast<const char*>(begin),
                          static_cast<std::size_t>(end - begin));
    }
    return result;
  }

  std::span<const unsigned char> FImage;  // borrowed: the whole file
  std::string_view FName;                 // borrowed: for messages
  std::uint64_t FPhOff = 0;
  std::uint32_t FPhEntSize = 0, FPhNum = 0;
  std::vector<TSegment> FLoads;      // PT_LOAD segments, in file order
  std::optional<TSegment> FDynamic;  // the first PT_DYNAMIC segment
};

}  // namespace

std::string_view BaseFileName(std::string_view path) noexcept {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> ParseNeededLibraries(std::span<const unsigned char> image,
                                              std::string_view displayName) {
  return TElfReader(image, displayName).Needed();
}

std::vector<std::string> ReadNeededLibraries(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    const int error = errno;
    throw EPackageError("Cannot open package " + fileName + ": " + std::strerror(error));
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) throw EPackageError("Cannot read package " + fileName);
  std::vector<unsigned char> image(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(image.data()), size);
  if (in.gcount() != size) throw EPackageError("Cannot read package " + fileName);
  return ParseNeededLibraries(image, BaseFileName(fileName));
}
