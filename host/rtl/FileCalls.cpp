// The file layer's table of system calls, filled with the calls themselves.
#include "host/rtl/FileCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills the table of system calls; openat and fcntl are variadic, so they need wrappers with a
// fixed signature to fit its pointers.
int OpenAtCall(int dirFd, const char* path, int flags, mode_t mode) {
  return ::openat(dirFd, path, flags, mode);
}

int RenameAtCall(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  return ::renameat2(fromDir, from, toDir, to, flags);
}

int LockCall(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}

}  // namespace

TFileCalls& FileCalls() noexcept {
  // Entries are matched by position, so they must follow the field order of TFileCalls. Callers
  // share this one object by reference.
  static TFileCalls calls{
      ::read,      ::pread,      ::write,     ::pwrite,          OpenAtCall, ::fstat, ::fstatat,
      ::faccessat, ::readlinkat, ::linkat,    RenameAtCall,      ::unlinkat, ::fsync, ::fchmod,
      ::fchown,    ::ftruncate,  ::fallocate, ::copy_file_range, LockCall,
  };
  return calls;
}
