// The shell's history file (see ShellHistory.h).
#include "tools/lstore/shell/ShellHistory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/rtl/Exceptions.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/TextFile.h"

namespace {

// Makes every missing folder of `dir`, each with mode 0700.
void MakeFolders(const std::string& dir) {
  // The search starts at 1 so that the leading slash of an absolute path is not taken for a folder
  // with an empty name. "/a/b" gives "/a", then, when no slash is left, the whole "/a/b", which
  // ends the loop.
  for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    // Parents come before children, as mkdir makes one level only. EEXIST is passed over, so a
    // folder that another session makes at the same moment is no error.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      throw EInOutError::ForFile("Cannot create the folder", part, errno);
    if (slash == std::string::npos) return;
  }
}

}  // namespace

std::string THistoryFile::DefaultPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/lstore/history";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/lstore/history";
  return std::string();
}

std::vector<std::string> THistoryFile::Load() {
  std::vector<std::string> entries;
  if (FPath.empty()) return entries;
  const int fd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return entries;
    throw EInOutError::ForFile("Cannot open", FPath, errno);
  }
  std::string text;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(fd);
      throw EInOutError::ForFile("Cannot read", FPath, error);
    }
    text.append(piece, static_cast<std::size_t>(n));
  }
  ::close(fd);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t lf = text.find('\n', start);
    // A last line without LF still counts: "a\nb" gives "a" and "b". After a final LF, start
    // equals the size, so no empty entry follows.
    if (lf == std::string::npos) lf = text.size();
    entries.emplace_back(text, start, lf - start);
    start = lf + 1;
  }
  // Taken before the erase below shrinks the list. With 1500 entries the newest 1000 are returned
  // and the file stays as it is; only from 2001 on is it rewritten, so not every start pays for
  // that.
  const bool overgrown = entries.size() > 2 * static_cast<std::size_t>(kKept);
  if (entries.size() > static_cast<std::size_t>(kKept))
    entries.erase(entries.begin(), entries.end() - kKept);
  if (overgrown) {
    ReplaceFile(FPath, [&](TTextFile& out) {
      for (const std::string& entry : entries) {
        out.Write(entry);
        out.Write("\n");
      }
    });
  }
  return entries;
}

void THistoryFile::Append(std::string_view entry) {
  if (FPath.empty()) return;
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
  int fd = ::open(FPath.c_str(), kFlags, 0600);
  const std::size_t slash = FPath.rfind('/');
  // Folders are made only after the open has failed for want of one. A slash at 0 means the file
  // sits in the root, where there is no folder to make.
  if (fd < 0 && errno == ENOENT && slash != std::string::npos && slash > 0) {
    MakeFolders(FPath.substr(0, slash));
    fd = ::open(FPath.c_str(), kFlags, 0600);
  }
  if (fd < 0) throw EInOutError::ForFile("Cannot open", FPath, errno);
  // One write for the line and its LF, so that lines of sessions side by
  // side do not interleave.
  std::string line(entry);
  line += '\n';
  const ssize_t n = ::write(fd, line.data(), line.size());
  const int error = errno;
  const int closed = ::close(fd);
  // A short write sets no errno, so it is reported as a full disk.
  if (n != static_cast<ssize_t>(line.size()))
    throw EInOutError::ForFile("Cannot write", FPath, n < 0 ? error : ENOSPC);
  if (closed != 0) throw EInOutError::ForFile("Cannot write", FPath, errno);
}
