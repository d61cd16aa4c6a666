// ReplaceFile: write beside, flush, copy the permission bits, rename over.
#include "dataset/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/rtl/Exceptions.h"

namespace {

// The file to replace: the link's target when `fileName` is a symbolic link
// (renaming over the link would turn it into a plain file).
std::string ResolveTarget(const std::string& fileName) {
  struct stat st {};
  if (lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return fileName;
  char* real = realpath(fileName.c_str(), nullptr);
  if (real == nullptr) return fileName;  // a dangling link: replace the link itself
  std::string resolved(real);
  std::free(real);
  return resolved;
}

// Permission bits for the new file: the target's, or a new file's.
mode_t ModeFor(const std::string& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  // There is no way to read the umask without setting it; the process has
  // one user-interface thread, which is the one here.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Removes the new file unless Release() was called.
class TTempFile {
 public:
  explicit TTempFile(std::string name) : FName(std::move(name)) {}
  ~TTempFile() {
    if (!FName.empty()) unlink(FName.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  [[nodiscard]] const std::string& GetName() const noexcept { return FName; }
  void Release() noexcept { FName.clear(); }

 private:
  std::string FName;  // empty once released
};

[[noreturn]] void Fail(const char* action, const std::string& target, int error) {
  throw EInOutError::ForFile(action, target, error);
}

}  // namespace

void ReplaceFile(const std::string& fileName,
                 const std::function<void(const std::string&)>& write) {
  const std::string target = ResolveTarget(fileName);
  std::vector<char> pattern(target.begin(), target.end());
  const std::string suffix = ".tmp.XXXXXX";
  pattern.insert(pattern.end(), suffix.begin(), suffix.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) Fail("Cannot create a file beside", fileName, errno);
  close(fd);
  TTempFile temp(pattern.data());

  try {
    write(temp.GetName());
  } catch (const EInOutError& e) {
    throw EInOutError("Cannot save '" + fileName + "': " + e.GetMessage(), e.GetErrorCode());
  }

  const int sync = open(temp.GetName().c_str(), O_RDONLY | O_CLOEXEC);
  if (sync < 0) Fail("Cannot flush", fileName, errno);
  const bool synced = fsync(sync) == 0;
  const int syncError = errno;
  close(sync);
  if (!synced) Fail("Cannot flush", fileName, syncError);

  // Best effort: a file system without permission bits still takes the data.
  (void)chmod(temp.GetName().c_str(), ModeFor(target));

  if (std::rename(temp.GetName().c_str(), target.c_str()) != 0)
    Fail("Cannot replace", fileName, errno);
  temp.Release();
}
