// A small, bounds-checked reader of the dynamic section of an ELF64 shared
// object: ELF header -> program headers -> PT_DYNAMIC -> DT_NEEDED offsets
// into the dynamic string table (DT_STRTAB, a virtual address that is mapped
// to a file offset through the PT_LOAD segment that holds it).
#include "host/app/ElfNeeded.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "host/app/PackageError.h"
#include "host/rtl/UniqueFd.h"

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
constexpr unsigned char kClass64 = 2;  // EI_CLASS
constexpr unsigned char kLittle = 1;   // EI_DATA

// What is read at most, whatever the file claims: real shared objects have a
// few dozen program headers, a dynamic section of a few hundred entries and
// library names of a few dozen bytes.
constexpr std::size_t kMaxHeaders = std::size_t{1} << 20;
constexpr std::size_t kMaxDynamic = std::size_t{1} << 20;
constexpr std::size_t kMaxName = 4096;

// e_machine values, and the names messages give them.
struct TMachine {
  std::uint16_t Code;
  const char* Name;
};
constexpr TMachine kMachines[] = {
    {3, "i386"}, {8, "mips"},    {20, "ppc"},      {21, "ppc64"},  {22, "s390x"},
    {40, "arm"}, {62, "x86-64"}, {183, "aarch64"}, {243, "riscv"}, {258, "loongarch"},
};
constexpr std::uint16_t kHostMachine =
#if defined(__x86_64__)
    62;
#elif defined(__aarch64__)
    183;
#elif defined(__i386__)
    3;
#elif defined(__arm__)
    40;
#elif defined(__riscv)
    243;
#elif defined(__powerpc64__)
    21;
#elif defined(__s390x__)
    22;
#elif defined(__loongarch64)
    258;
#else
    0;  // unknown: not checked
#endif

bool IsKnownMachine(std::uint16_t code) {
  for (const TMachine& m : kMachines)
    if (m.Code == code) return true;
  return false;
}

std::string MachineName(std::uint16_t code) {
  for (const TMachine& m : kMachines)
    if (m.Code == code) return m.Name;
  return "machine " + std::to_string(code);
}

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
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

// Where the bytes come from: an image in memory, or a file read in the
// pieces that are needed.
class TElfSource {
 public:
  TElfSource() = default;
  TElfSource(const TElfSource&) = delete;
  TElfSource& operator=(const TElfSource&) = delete;
  virtual ~TElfSource() = default;
  [[nodiscard]] virtual std::uint64_t Size() const noexcept = 0;
  // Bytes [offset, offset + size), valid until the next Read.
  // REQUIRES: Inside(offset, size, Size()).
  [[nodiscard]] virtual std::span<const unsigned char> Read(std::uint64_t offset,
                                                            std::size_t size) = 0;
};

class TImageSource final : public TElfSource {
 public:
  explicit TImageSource(std::span<const unsigned char> image) noexcept : FImage(image) {}
  std::uint64_t Size() const noexcept override { return FImage.size(); }
  std::span<const unsigned char> Read(std::uint64_t offset, std::size_t size) override {
    return FImage.subspan(static_cast<std::size_t>(offset), size);
  }

 private:
  std::span<const unsigned char> FImage;  // borrowed
};

class TFileSource final : public TElfSource {
 public:
  TFileSource(int fd, std::uint64_t size, const std::string& fileName) noexcept
      : FFd(fd), FSize(size), FFileName(fileName) {}
  std::uint64_t Size() const noexcept override { return FSize; }
  std::span<const unsigned char> Read(std::uint64_t offset, std::size_t size) override {
    FBuffer.resize(size);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n =
          ::pread(FFd, FBuffer.data() + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        throw EPackageError("Cannot read package '" + FFileName + "': " + std::strerror(error));
      }
      if (n == 0) throw EPackageError("Cannot read package '" + FFileName + "': it got shorter");
      got += static_cast<std::size_t>(n);
    }
    return FBuffer;
  }

 private:
  int FFd;  // borrowed
  std::uint64_t FSize;
  const std::string& FFileName;  // borrowed
  std::vector<unsigned char> FBuffer;
};

class TElfReader {
 public:
  TElfReader(TElfSource& source, std::string_view name) : FSource(source), FName(name) {}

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
    if (FSource.Size() < kEhdrSize) Fail("no ELF header");
    const std::span<const unsigned char> h = FSource.Read(0, kEhdrSize);
    if (std::memcmp(h.data(),
                    "\x7f"
                    "ELF",
                    4) != 0)
      Fail("no ELF header");
    // Another machine or word size says so, before the layout is judged:
    // e_machine stands at the same place in every ELF file, in its own byte order.
    const auto machine =
        static_cast<std::uint16_t>(h[5] == kLittle ? h[18] | (h[19] << 8) : (h[18] << 8) | h[19]);
    const bool foreign = kHostMachine != 0 && machine != kHostMachine;
    const auto builtFor = [&] {
      throw EPackageError("Package " + std::string(FName) + " is built for " +
                          MachineName(machine) + "; this host is " + MachineName(kHostMachine));
    };
    // A machine of a name first; one without could be a damaged byte order.
    if (foreign && IsKnownMachine(machine)) builtFor();
    if (h[4] != kClass64)
      throw EPackageError("Package " + std::string(FName) +
                          " is a 32-bit library; this host is 64-bit");
    if (h[5] != kLittle) Fail("not a little-endian 64-bit ELF file");
    if (foreign) builtFor();
    if (U16(h, 16) != kEtDyn) Fail("not a shared object");
    FPhOff = U64(h, 32);
    FPhEntSize = U16(h, 54);
    FPhNum = U16(h, 56);
    if (FPhEntSize < kPhdrSize ||
        !Inside(FPhOff, std::uint64_t{FPhEntSize} * FPhNum, FSource.Size()))
      Fail("program headers out of bounds");
    if (std::size_t{FPhEntSize} * FPhNum > kMaxHeaders) Fail("too many program headers");
  }

  void ReadProgramHeaders() {
    const std::span<const unsigned char> headers =
        FSource.Read(FPhOff, std::size_t{FPhEntSize} * FPhNum);
    for (std::uint32_t i = 0; i < FPhNum; ++i) {
      const std::size_t at = std::size_t{i} * FPhEntSize;
      const std::uint32_t type = U32(headers, at);
      const TSegment seg{U64(headers, at + 8), U64(headers, at + 16), U64(headers, at + 32)};
      if (type == kPtLoad) FLoads.push_back(seg);
      if (type == kPtDynamic && !FDynamic) FDynamic = seg;
    }
    if (!FDynamic) Fail("no dynamic section");
    if (!Inside(FDynamic->Offset, FDynamic->FileSize, FSource.Size()))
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
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>(FDynamic->FileSize, kMaxDynamic) / kDynSize);
    const std::span<const unsigned char> dynamic = FSource.Read(FDynamic->Offset, count * kDynSize);
    for (std::size_t i = 0; i < count; ++i) {
      const auto tag = static_cast<std::int64_t>(U64(dynamic, i * kDynSize));
      const std::uint64_t value = U64(dynamic, i * kDynSize + 8);
      if (tag == kDtNull) break;
      if (tag == kDtNeeded) neededOffsets.push_back(value);
      if (tag == kDtStrtab) strtab = value;
      if (tag == kDtStrsz) strsz = value;
      if (tag == kDtFlags1) flags1 = value;
    }
    if ((flags1 & kDf1Pie) != 0) Fail("it is an executable");
    if (!strtab || !strsz) Fail("no dynamic string table");
    const std::optional<std::uint64_t> strOff = FileOffset(*strtab);
    if (!strOff || !Inside(*strOff, *strsz, FSource.Size())) Fail("string table out of bounds");
    std::vector<std::string> result;
    for (const std::uint64_t off : neededOffsets) {
      if (off >= *strsz) Fail("needed library name out of bounds");
      // Only the name is read, not the whole table.
      const auto rest = static_cast<std::size_t>(std::min<std::uint64_t>(*strsz - off, kMaxName));
      const std::span<const unsigned char> piece = FSource.Read(*strOff + off, rest);
      const auto* end = static_cast<const unsigned char*>(std::memchr(piece.data(), 0, rest));
      if (end == nullptr) Fail("needed library name out of bounds");
      result.emplace_back(reinterpret_cast<const char*>(piece.data()),
                          static_cast<std::size_t>(end - piece.data()));
    }
    return result;
  }

  TElfSource& FSource;     // borrowed
  std::string_view FName;  // borrowed: for messages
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
  TImageSource source(image);
  return TElfReader(source, displayName).Needed();
}

std::vector<std::string> ReadNeededLibraries(const std::string& fileName) {
  // Without blocking: a FIFO named as the package must not hang the host
  // until something writes to it. Only a regular file is read further.
  TUniqueFd fd;
  do {
    fd.Reset(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  } while (!fd.IsOpen() && errno == EINTR);
  const auto fail = [&](const char* reason) {
    throw EPackageError("Cannot open package '" + fileName + "': " + reason);
  };
  if (!fd.IsOpen()) fail(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode)) fail(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) fail("not a regular file");
  TFileSource source(fd.Get(), static_cast<std::uint64_t>(st.st_size), fileName);
  return TElfReader(source, BaseFileName(fileName)).Needed();
}
