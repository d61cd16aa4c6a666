// A file's version: its status, and the hash of its bytes where the status
// cannot tell two writes apart.
#include "host/rtl/FileVersion.h"

#include <fcntl.h>
#include <time.h>

#include <algorithm>

#include <cerrno>
#include <new>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "host/rtl/FileCalls.h"

namespace {

std::int64_t Nanoseconds(const timespec& t) noexcept {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
}

// How close to now a file's last change must lie for its times to hide a
// write: two seconds of a file system that keeps whole seconds or FAT's
// two, and a margin for a clock that runs apart (a network file system's
// server); on the others the kernel's clock tick, at most 10 ms, well
// covered.
constexpr std::int64_t kCoarseWindowNs = 4'000'000'000;
constexpr std::int64_t kFineWindowNs = 100'000'000;

}  // namespace

TFileVersion TFileVersion::Of(const struct stat& info) noexcept {
  TFileVersion version;
  version.Device = static_cast<std::uint64_t>(info.st_dev);
  version.Inode = static_cast<std::uint64_t>(info.st_ino);
  version.Size = static_cast<std::int64_t>(info.st_size);
  version.ModifiedNs = Nanoseconds(info.st_mtim);
  version.ChangedNs = Nanoseconds(info.st_ctim);
  return version;
}

bool TFileVersion::SameStatus(const struct stat& info) const noexcept {
  const TFileVersion now = Of(info);
  return Exists && now.Device == Device && now.Inode == Inode && now.Size == Size &&
         now.ModifiedNs == ModifiedNs && now.ChangedNs == ChangedNs;
}

bool TimesMayHideAWrite(const struct stat& info) noexcept {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
  // Whole-second times on both: a file system that keeps no more (one in a
  // billion files of the others looks so, and is only hashed).
  const bool coarse = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
  const std::int64_t window = coarse ? kCoarseWindowNs : kFineWindowNs;
  const std::int64_t last = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
  const std::int64_t age = Nanoseconds(now) - last;
  // A time ahead of our clock (a server's) counts as recent too.
  return age < window && age > -window;
}

TContentHash::TContentHash() noexcept {
  static_assert(sizeof(XXH3_state_t) <= sizeof FState && alignof(XXH3_state_t) <= 64);
  auto* state = new (FState) XXH3_state_t;
  (void)XXH3_64bits_reset(state);
}

void TContentHash::Add(const void* data, std::size_t size) noexcept {
  (void)XXH3_64bits_update(std::launder(reinterpret_cast<XXH3_state_t*>(FState)), data, size);
}

std::uint64_t TContentHash::Get() const noexcept {
  return XXH3_64bits_digest(std::launder(reinterpret_cast<const XXH3_state_t*>(FState)));
}

std::optional<std::uint64_t> HashFileContent(int fd) noexcept {
  try {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::vector<char> buffer(kChunk);
    TContentHash hash;
    for (off_t at = 0;;) {
      const ssize_t n = FileCalls().PRead(fd, buffer.data(), buffer.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      hash.Add(buffer.data(), static_cast<std::size_t>(n));
      at += n;
    }
    return hash.Get();
  } catch (...) {
    // No memory for the buffer (or a test's read that raises): no hash,
    // and the read that follows meets the same trouble.
    return std::nullopt;
  }
}

std::optional<TFileVersion> VersionIfAbsent(const std::string& fileName) noexcept {
  struct stat info {};
  if (FileCalls().FStatAt(AT_FDCWD, fileName.c_str(), &info, 0) != 0 && errno == ENOENT)
    return TFileVersion::Absent();
  return std::nullopt;
}

std::optional<TFileVersion> RecordFileVersion(int fd) noexcept {
  struct stat info {};
  if (FileCalls().FStat(fd, &info) != 0) return std::nullopt;
  TFileVersion version = TFileVersion::Of(info);
  if (S_ISREG(info.st_mode) && TimesMayHideAWrite(info)) {
    if (const std::optional<std::uint64_t> hash = HashFileContent(fd)) {
      version.HasContent = true;
      version.Content = *hash;
    }
  }
  return version;
}
