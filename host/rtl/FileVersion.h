// Which file, and which version of it: what a reader records when it reads
// a file, so that a later write can tell whether another program changed
// the file in between (see ReplaceFile's `expected`).
//
// A version is the file (device and inode), its size, its modification time
// and its change time, in nanoseconds. A program that rewrites the file in
// place changes its size or its times; one that saves by renaming a new file
// over it changes the inode. The change time cannot be set back (`touch -d`
// sets the modification time only), and a kernel that keeps its change
// times fine-grained once they were asked for (Linux 6.13 on) makes every
// later write show in it.
//
// Where the times cannot tell two writes apart, the bytes can: a file system
// that keeps whole seconds (ext4 with 128-byte inodes, FAT) or a kernel
// whose file times move with its clock tick (a few milliseconds) gives a
// write made within the same second or tick as the one before the read the
// same times. So a version recorded within that distance of the file's last
// change also holds a hash of its bytes (XXH3, 64 bits), which a replace
// compares by reading the file again. Absent() is the version of no file:
// the reader found none, and a write must not replace one that appeared
// since.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct TFileVersion {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;  // modification time, ns since the epoch
  std::int64_t ChangedNs = 0;   // change time, ns since the epoch
  bool Exists = true;           // false: there was no file
  bool HasContent = false;      // Content holds the hash of the bytes
  std::uint64_t Content = 0;

  friend bool operator==(const TFileVersion&, const TFileVersion&) = default;

  // The status parts of a file's version (no hash).
  [[nodiscard]] static TFileVersion Of(const struct stat& info) noexcept;
  [[nodiscard]] static TFileVersion Absent() noexcept {
    TFileVersion none;
    none.Exists = false;
    return none;
  }
  // Whether `info` is this version as far as a file's status tells (the
  // hash is compared apart, by whoever reads the bytes).
  [[nodiscard]] bool SameStatus(const struct stat& info) const noexcept;
};

// The version of the open regular file `fd`, for a reader about to read it:
// its status, and the hash of its bytes when its times lie too close to now
// to tell a later write apart (see above). Nothing when its status cannot
// be read. Reads through FileCalls() from offset 0, without moving the
// file's offset.
[[nodiscard]] std::optional<TFileVersion> RecordFileVersion(int fd) noexcept;

// Absent() when nothing is at `fileName` (through its links: a dangling
// link names a file yet to be made), else nothing. Asks FileCalls().
[[nodiscard]] std::optional<TFileVersion> VersionIfAbsent(const std::string& fileName) noexcept;

// Whether a version recorded now of a file with this status must hold the
// hash of its bytes.
[[nodiscard]] bool TimesMayHideAWrite(const struct stat& info) noexcept;

// The hash of the bytes of `fd` from offset 0 to its end, read through
// FileCalls().PRead; nothing when a read fails.
[[nodiscard]] std::optional<std::uint64_t> HashFileContent(int fd) noexcept;

// The same hash of bytes given in pieces, in order: what a writer keeps of
// the text it writes, so that the version it records of its own file needs
// no second read (see TTextFile::SetHash).
// Threads: one hash, one thread at a time.
class TContentHash {
 public:
  TContentHash() noexcept;
  TContentHash(const TContentHash&) = delete;
  TContentHash& operator=(const TContentHash&) = delete;
  void Add(const void* data, std::size_t size) noexcept;
  [[nodiscard]] std::uint64_t Get() const noexcept;

 private:
  alignas(64) unsigned char FState[640];  // the hash's state, opaque here
};
