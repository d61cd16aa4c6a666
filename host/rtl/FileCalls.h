// The file layer: the system calls with which the library reads a table's
// file and replaces a file, made through one table of function pointers.
// Production code never changes the table; a test swaps an entry to make a
// call fail (a read error at a given offset, a full disk part-way through a
// write, a folder that cannot be flushed), to record the calls that name a
// path (to see that the replace resolves no name outside its folder once
// its new file exists), or to make two writers meet at a given step.
//
//   TFileCalls& calls = FileCalls();
//   const TFileCalls saved = calls;
//   calls.Read = [](int, void*, std::size_t) -> ssize_t { errno = EIO; return -1; };
//   ...                                     // the load now fails with EIO
//   calls = saved;
//
// The entries have the system calls' own contracts (return value, errno).
// Every call of the load and of the replace that can fail on the file or
// its folder goes through the table; the extended attributes, which the
// replace copies as far as permitted and whose failures it ignores, do not.
//
// Threads: the entries are read by every thread that does file work (the
// loader's helper threads among them); change them only while no file work
// runs.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct flock;

struct TFileCalls {
  ssize_t (*Read)(int fd, void* buffer, std::size_t count);
  ssize_t (*PRead)(int fd, void* buffer, std::size_t count, off_t offset);
  ssize_t (*Write)(int fd, const void* buffer, std::size_t count);
  ssize_t (*PWrite)(int fd, const void* buffer, std::size_t count, off_t offset);
  // openat(2) with its optional mode (0 when flags create nothing).
  int (*OpenAt)(int dirFd, const char* path, int flags, mode_t mode);
  int (*FStat)(int fd, struct stat* info);
  int (*FStatAt)(int dirFd, const char* path, struct stat* info, int flags);
  int (*FAccessAt)(int dirFd, const char* path, int mode, int flags);
  ssize_t (*ReadLinkAt)(int dirFd, const char* path, char* buffer, std::size_t size);
  int (*LinkAt)(int fromDir, const char* from, int toDir, const char* to, int flags);
  // renameat2(2): flags 0 or RENAME_NOREPLACE.
  int (*RenameAt)(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
  int (*UnlinkAt)(int dirFd, const char* path, int flags);
  int (*FSync)(int fd);
  int (*FChmod)(int fd, mode_t mode);
  int (*FChown)(int fd, uid_t owner, gid_t group);
  int (*FTruncate)(int fd, off_t size);
  int (*FAllocate)(int fd, int mode, off_t offset, off_t size);
  ssize_t (*CopyFileRange)(int from, off_t* fromAt, int to, off_t* toAt, std::size_t count,
                           unsigned flags);
  // fcntl(2) with F_OFD_SETLK or F_OFD_GETLK.
  int (*Lock)(int fd, int command, struct flock* lock);
};

// The process's table, filled with the system calls.
[[nodiscard]] TFileCalls& FileCalls() noexcept;
