// Whether a file can be read (see ReadableFile.h).
#include "host/rtl/ReadableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/rtl/Exceptions.h"

// Probes a path by its file type and throws EInOutError with the errno on refusal, leaving no
// descriptor open.
void RequireReadable(const std::string& file) {
  struct stat st {};
  // When stat itself fails, open below runs and supplies the errno, such as ENOENT.
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    if (::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0)
      throw EInOutError::ForFile("Cannot open", file, errno);
    return;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EInOutError::ForFile("Cannot open", file, errno);
  // Opening a folder read-only succeeds, so its type must be checked separately.
  const bool isDir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  if (isDir) throw EInOutError::ForFile("Cannot open", file, EISDIR);
}
