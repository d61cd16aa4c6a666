// The file layer: the system calls with which the library reads a table's
// file and replaces a file, made through one table of function pointers.
// Production code never changes the table; a test swaps an entry to make a
// call fail (a read error at a given offset) or to record the calls that
// name a path (to see that the replace resolves no name outside its folder
// once its new file exists).
//
//   TFileCalls& calls = FileCalls();
//   const TFileCalls saved = calls;
//   calls.Read = [](int, void*, std::size_t) -> ssize_t { errno = EIO; return -1; };
//   ...                                     // the load now fails with EIO
//   calls = saved;
//
// The entries have the system calls' own contracts (return value, errno).
// Calls on a descriptor alone (fstat, fsync, fchmod, write, ...) are made
// directly: they name nothing that could be swapped.
//
// Threads: the entries are read by every thread that does file work (the
// loader's helper threads among them); change them only while no file work
// runs.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct TFileCalls {
  ssize_t (*Read)(int fd, void* buffer, std::size_t count);
  ssize_t (*PRead)(int fd, void* buffer, std::size_t count, off_t offset);
  // openat(2) with its optional mode (0 when flags create nothing).
  int (*OpenAt)(int dirFd, const char* path, int flags, mode_t mode);
  int (*FStatAt)(int dirFd, const char* path, struct stat* info, int flags);
  int (*FAccessAt)(int dirFd, const char* path, int mode, int flags);
  ssize_t (*ReadLinkAt)(int dirFd, const char* path, char* buffer, std::size_t size);
  int (*LinkAt)(int fromDir, const char* from, int toDir, const char* to, int flags);
  int (*RenameAt)(int fromDir, const char* from, int toDir, const char* to);
  int (*UnlinkAt)(int dirFd, const char* path, int flags);
};

// The process's table, filled with the system calls.
[[nodiscard]] TFileCalls& FileCalls() noexcept;
