// The file layer's table of system calls, filled with the calls themselves.
#include "host/rtl/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

int OpenAtCall(int dirFd, const char* path, int flags, mode_t mode) {
  return ::openat(dirFd, path, flags, mode);
}

}  // namespace

TFileCalls& FileCalls() noexcept {
  static TFileCalls calls{
      ::read,       ::pread,  OpenAtCall, ::fstatat,  ::faccessat,
      ::readlinkat, ::linkat, ::renameat, ::unlinkat,
  };
  return calls;
}
