// ReplaceFile: write beside, flush, copy the permission bits, rename over.
#include "host/rtl/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host/rtl/Exceptions.h"
#include "host/rtl/Parallelism.h"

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

// Closes a descriptor (when there is one) at the end of its scope.
struct TDescriptor {
  int Fd;
  explicit TDescriptor(int fd) noexcept : Fd(fd) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() {
    if (Fd >= 0) close(Fd);
  }
};

// While a large file is written, has the disk start on what is written so
// far, so that the flush at the end waits only for the rest. It only asks
// for write-back to begin: the flush still is what makes the data safe.
class TEarlyWriteback {
 public:
  explicit TEarlyWriteback(int fd) noexcept : FFd(fd) {
    // A process held to one thread starts no helper: the flush does it all.
    if (GetParallelism().MaxThreads < 2) return;
    try {
      FThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // No thread: the flush does it all.
    }
  }
  TEarlyWriteback(const TEarlyWriteback&) = delete;
  TEarlyWriteback& operator=(const TEarlyWriteback&) = delete;
  ~TEarlyWriteback() {
    if (!FThread.joinable()) return;
    {
      std::lock_guard lock(FLock);
      FDone = true;
    }
    FWake.notify_all();
    FThread.join();
  }

 private:
  void Run() noexcept {
    // Less than this is left to the flush: not worth a call.
    constexpr off_t kStep = off_t{8} << 20;
    off_t started = 0;
    std::unique_lock lock(FLock);
    while (!FWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return FDone; })) {
      lock.unlock();
      struct stat st {};
      if (fstat(FFd, &st) != 0) return;
      if (st.st_size - started >= kStep) {
        const off_t upTo = st.st_size / kStep * kStep;
        if (sync_file_range(FFd, started, upTo - started, SYNC_FILE_RANGE_WRITE) != 0) return;
        started = upTo;
      }
      lock.lock();
    }
  }

  int FFd;  // borrowed: the file being written
  std::mutex FLock;
  std::condition_variable FWake;
  bool FDone = false;
  std::thread FThread;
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
  // The descriptor stays open for the early write-back and the flush; the
  // text itself is written through the file's name.
  const TDescriptor file(mkostemp(pattern.data(), O_CLOEXEC));
  if (file.Fd < 0) Fail("Cannot create a file beside", fileName, errno);
  TTempFile temp(pattern.data());

  try {
    const TEarlyWriteback writeback(file.Fd);
    write(temp.GetName());
  } catch (const EInOutError& e) {
    throw EInOutError("Cannot save '" + fileName + "': " + e.GetMessage(), e.GetErrorCode());
  }

  if (fsync(file.Fd) != 0) Fail("Cannot flush", fileName, errno);

  // Best effort: a file system without permission bits still takes the data.
  (void)chmod(temp.GetName().c_str(), ModeFor(target));

  if (std::rename(temp.GetName().c_str(), target.c_str()) != 0)
    Fail("Cannot replace", fileName, errno);
  temp.Release();
}
