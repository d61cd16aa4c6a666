// Which file, and which version of it: what a reader records when it reads
// a file, so that a later write can tell whether another program changed
// the file in between (see ReplaceFile's `expected`).
//
// Two versions are equal when they are the same file (device and inode)
// with the same size and modification time (in nanoseconds). A program that
// rewrites a file in place changes its size or time; one that saves by
// renaming a new file over it changes the inode.
#pragma once

#include <sys/stat.h>

#include <cstdint>

struct TFileVersion {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // modification time, ns since the epoch

  friend bool operator==(const TFileVersion&, const TFileVersion&) = default;

  [[nodiscard]] static TFileVersion Of(const struct stat& info) noexcept {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
  }
};
