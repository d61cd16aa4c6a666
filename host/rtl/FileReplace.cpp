// ReplaceFile: find the regular file to replace, open its folder, write a
// fresh file in it, flush it, give it the old file's owner, attributes and
// mode, then, holding the old file's lock, check it is still the version
// read and rename the new one over it (or copy it in place when the old one
// has other names).
#include "host/rtl/FileReplace.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "host/rtl/EndSignals.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FileCalls.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/TextFile.h"

namespace {

// Symbolic links followed before a chain counts as a loop (the kernel's own
// limit).
constexpr int kMaxLinkHops = 40;

[[noreturn]] void Fail(const char* action, const std::string& fileName, int error) {
  throw EInOutError::ForFile(action, fileName, error);
}

[[noreturn]] void Refuse(const std::string& fileName, const std::string& why, int error) {
  throw EInOutError("Cannot save '" + fileName + "': " + why, error);
}

[[noreturn]] void RefuseKind(const std::string& fileName, mode_t mode) {
  const char* what = "not a regular file";
  int error = EINVAL;
  if (S_ISDIR(mode)) {
    what = "a folder";
    error = EISDIR;
  } else if (S_ISFIFO(mode)) {
    what = "a FIFO";
  } else if (S_ISCHR(mode)) {
    what = "a character device";
  } else if (S_ISBLK(mode)) {
    what = "a block device";
  } else if (S_ISSOCK(mode)) {
    what = "a socket";
  }
  Refuse(fileName, std::string("it is ") + what + ", not a regular file", error);
}

// Closes a descriptor (when there is one) at the end of its scope.
struct TDescriptor {
  int Fd;
  explicit TDescriptor(int fd) noexcept : Fd(fd) {}
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  ~TDescriptor() {
    if (Fd >= 0) ::close(Fd);
  }
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the new text goes: a folder and a name in it.
struct TTarget {
  std::string Folder;
  std::string Base;
};

// The regular file that `fileName` names, through its links; a name that
// does not exist (also at the end of a dangling link) is a new file. Refuses
// anything that exists and is not a regular file.
TTarget Resolve(const std::string& fileName) {
  TFileCalls& calls = FileCalls();
  struct stat info {};
  if (calls.FStatAt(AT_FDCWD, fileName.c_str(), &info, 0) == 0) {
    if (!S_ISREG(info.st_mode)) RefuseKind(fileName, info.st_mode);
  } else if (errno == ELOOP) {
    Refuse(fileName, "it is a loop of symbolic links", ELOOP);
  }
  // Any other failure (a new file, a missing or unreadable folder) is left
  // to opening the folder, which names it.
  std::string path = fileName;
  for (int hop = 0;; ++hop) {
    if (calls.FStatAt(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(info.st_mode))
      break;
    if (hop == kMaxLinkHops) Refuse(fileName, "it is a loop of symbolic links", ELOOP);
    std::vector<char> link(static_cast<std::size_t>(std::max<off_t>(info.st_size, 255)) + 2);
    const ssize_t n = calls.ReadLinkAt(AT_FDCWD, path.c_str(), link.data(), link.size());
    if (n <= 0) break;
    const std::string to(link.data(), static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : FolderOf(path) + "/" + to;
  }
  TTarget target{FolderOf(path), BaseOf(path)};
  if (target.Base.empty() || target.Base == "." || target.Base == "..")
    Fail("Cannot create a file beside", fileName, EISDIR);
  return target;
}

// The old file, opened before the new one exists: what is copied to the new
// one and what the version checks compare.
struct TOldFile {
  int Fd = -1;            // -1: there is no old file
  bool PathOnly = false;  // opened without read access (O_PATH)
  struct stat Info {};

  TOldFile() = default;
  TOldFile(const TOldFile&) = delete;
  TOldFile& operator=(const TOldFile&) = delete;
  ~TOldFile() {
    if (Fd >= 0) ::close(Fd);
  }
  [[nodiscard]] bool Exists() const noexcept { return Fd >= 0; }
};

void OpenOld(int folder, const TTarget& target, const std::string& fileName, TOldFile& old) {
  TFileCalls& calls = FileCalls();
  // O_NONBLOCK: a FIFO swapped in meanwhile must not hang the open.
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = calls.OpenAt(folder, target.Base.c_str(), kFlags, 0);
  if (fd < 0 && errno == EACCES) {
    // A file the user may write but not read: enough to look at it.
    fd = calls.OpenAt(folder, target.Base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    old.PathOnly = fd >= 0;
  }
  if (fd < 0) {
    if (errno == ENOENT) return;  // a new file
    if (errno == ELOOP) Refuse(fileName, "it is a loop of symbolic links", ELOOP);
    Fail("Cannot open", fileName, errno);
  }
  old.Fd = fd;
  if (calls.FStat(fd, &old.Info) != 0) Fail("Cannot open", fileName, errno);
  if (!S_ISREG(old.Info.st_mode)) RefuseKind(fileName, old.Info.st_mode);
}

// ---- names of new files, and their removal when the process is ended ------

// A named new file that a signal handler may remove: a slot is armed (2)
// only while its folder and name are complete.
struct TPendingSlot {
  std::atomic<int> State{0};  // 0 free, 1 being filled, 2 armed
  int Folder = -1;
  char Name[32] = {};
};
TPendingSlot gPending[8];

int ArmPending(int folder, const std::string& name) noexcept {
  if (name.size() >= sizeof TPendingSlot::Name) return -1;
  for (int i = 0; i < static_cast<int>(std::size(gPending)); ++i) {
    int expected = 0;
    if (!gPending[i].State.compare_exchange_strong(expected, 1)) continue;
    gPending[i].Folder = folder;
    std::memcpy(gPending[i].Name, name.c_str(), name.size() + 1);
    gPending[i].State.store(2, std::memory_order_release);
    return i;
  }
  return -1;  // more replaces at once than slots: that one is not cleaned up
}

void DisarmPending(int& slot) noexcept {
  if (slot >= 0) gPending[slot].State.store(0, std::memory_order_release);
  slot = -1;
}

// A short name that no file of the folder is likely to have: the target's
// own name may already be NAME_MAX long. `suffix` tells what it holds:
// ".tmp" a new text, ".old" the old text kept while a copy in place runs.
std::string FreshName(const char* suffix) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
    for (unsigned char& c : random) {
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
      c = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string name = ".lst-";
  for (const unsigned char c : random) name += kChars[c % (sizeof kChars - 1)];
  return name + suffix;
}

// A new file in the target's folder: unnamed where the file system can
// (nothing to clean up after a kill), else with a fresh short name. Removed
// when it goes out of scope, unless Keep() was called.
class TNewFile {
 public:
  TNewFile(int folder, const std::string& fileName, mode_t mode, const char* suffix = ".tmp")
      : FFolder(folder), FSuffix(suffix) {
    TFileCalls& calls = FileCalls();
    FFd = calls.OpenAt(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (FFd >= 0) return;
    // Without O_TMPFILE the call fails with one of these.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      Fail("Cannot create a file beside", fileName, errno);
    for (int attempt = 0; FFd < 0; ++attempt) {
      std::string name = FreshName(FSuffix);
      FSlot = ArmPending(folder, name);  // before it exists: a signal may come at once
      FFd = calls.OpenAt(folder, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC,
                         mode);
      if (FFd >= 0) {
        FName = std::move(name);
        break;
      }
      const int error = errno;
      DisarmPending(FSlot);
      if (error != EEXIST || attempt == 100) Fail("Cannot create a file beside", fileName, error);
    }
  }
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;
  ~TNewFile() {
    Remove();
    if (FFd >= 0) ::close(FFd);
  }

  [[nodiscard]] int GetFd() const noexcept { return FFd; }
  // The file's name in the folder; empty while it has none.
  [[nodiscard]] const std::string& GetName() const noexcept { return FName; }

  // Gives an unnamed file a fresh name in the folder. Raises EInOutError
  // "Cannot replace" naming `fileName`.
  void GiveName(const std::string& fileName) {
    if (!FName.empty()) return;
    TFileCalls& calls = FileCalls();
    for (int attempt = 0;; ++attempt) {
      std::string name = FreshName(FSuffix);
      FSlot = ArmPending(FFolder, name);
      // Linking a descriptor needs a capability on older kernels; its
      // /proc entry is the same file, reached without any name we share.
      int done = calls.LinkAt(FFd, "", FFolder, name.c_str(), AT_EMPTY_PATH);
      if (done != 0 && (errno == ENOENT || errno == EPERM)) {
        const std::string self = "/proc/self/fd/" + std::to_string(FFd);
        done = calls.LinkAt(AT_FDCWD, self.c_str(), FFolder, name.c_str(), AT_SYMLINK_FOLLOW);
      }
      if (done == 0) {
        FName = std::move(name);
        return;
      }
      const int error = errno;
      DisarmPending(FSlot);
      if (error != EEXIST || attempt == 100) Fail("Cannot replace", fileName, error);
    }
  }
  // The name is no longer removed when the process is told to end.
  void KeepThroughSignals() noexcept { DisarmPending(FSlot); }
  // The name stays (it is the target's now, or the kept backup).
  void Keep() noexcept {
    DisarmPending(FSlot);
    FKept = true;
  }
  // The name goes now (unless kept); the file lives on while open.
  void Remove() noexcept {
    DisarmPending(FSlot);
    if (!FName.empty() && !FKept) (void)FileCalls().UnlinkAt(FFolder, FName.c_str(), 0);
    if (!FKept) FName.clear();
  }
  // The file's name as the messages show it: in the folder the target was
  // given with.
  [[nodiscard]] std::string Shown(const std::string& folder) const {
    return (folder == "." ? "" : folder + "/") + FName;
  }

 private:
  int FFolder;          // borrowed: the target's folder
  const char* FSuffix;  // of its name
  int FFd = -1;         // owned
  std::string FName;    // empty while unnamed
  int FSlot = -1;       // pending-removal slot of FName, or -1
  bool FKept = false;
};

// ---- what the new file takes over from the old one ------------------------

// The names of a file's extended attributes, NUL-separated.
std::vector<char> AttributeNames(int fd, const std::string& viaProc) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size =
        viaProc.empty() ? ::flistxattr(fd, nullptr, 0) : ::listxattr(viaProc.c_str(), nullptr, 0);
    if (size <= 0) return {};
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = viaProc.empty() ? ::flistxattr(fd, names.data(), names.size())
                                        : ::listxattr(viaProc.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE) return {};  // ERANGE: one was added meanwhile
  }
  return {};
}

bool HasName(const std::vector<char>& names, std::string_view name) {
  for (std::size_t at = 0; at < names.size();) {
    const std::string_view one(names.data() + at);
    if (one == name) return true;
    at += one.size() + 1;
  }
  return false;
}

// Copies the old file's extended attributes (its ACLs among them) to the
// new file, and drops those the new one got that the old one lacks (a
// folder's default ACL). Each attribute as far as permitted: the text is
// what matters.
void CopyAttributes(const TOldFile& old, int to) noexcept {
  try {
    const std::string viaProc = old.PathOnly ? "/proc/self/fd/" + std::to_string(old.Fd) : "";
    const std::vector<char> names = AttributeNames(old.Fd, viaProc);
    const std::vector<char> own = AttributeNames(to, "");
    for (std::size_t at = 0; at < own.size();) {
      const char* name = own.data() + at;
      if (!HasName(names, name)) (void)::fremovexattr(to, name);
      at += std::strlen(name) + 1;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
      const char* name = names.data() + at;
      at += std::strlen(name) + 1;
      const ssize_t size = viaProc.empty() ? ::fgetxattr(old.Fd, name, nullptr, 0)
                                           : ::getxattr(viaProc.c_str(), name, nullptr, 0);
      if (size < 0) continue;
      value.resize(static_cast<std::size_t>(size));
      const ssize_t got = viaProc.empty()
                              ? ::fgetxattr(old.Fd, name, value.data(), value.size())
                              : ::getxattr(viaProc.c_str(), name, value.data(), value.size());
      if (got >= 0) (void)::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0);
    }
  } catch (const std::bad_alloc&) {
    // Without memory for the attributes the file keeps the folder's defaults.
  }
}

// Owner and group (as far as permitted), attributes, then the mode: last,
// since a change of owner clears setuid and setgid.
void TakeOver(const TOldFile& old, int to) noexcept {
  TFileCalls& calls = FileCalls();
  struct stat mine {};
  if (calls.FStat(to, &mine) != 0) return;
  bool ownerKept = mine.st_uid == old.Info.st_uid;
  bool groupKept = mine.st_gid == old.Info.st_gid;
  if (!ownerKept || !groupKept) {
    if (calls.FChown(to, old.Info.st_uid, old.Info.st_gid) == 0) {
      ownerKept = groupKept = true;
    } else if (!groupKept && calls.FChown(to, static_cast<uid_t>(-1), old.Info.st_gid) == 0) {
      groupKept = true;
    }
  }
  CopyAttributes(old, to);
  mode_t mode = old.Info.st_mode & 07777;
  // Setuid or setgid on a file of someone else would give their rights away.
  if (!ownerKept || !groupKept) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  // Best effort: a file system without permission bits still takes the data.
  (void)calls.FChmod(to, mode);
}

// ---- one writer at a time ---------------------------------------------------

// The lock of the file a name points at, held until the end of its scope:
// an OFD lock (it belongs to the open file, so two writers of one process
// exclude each other too) on the whole file, taken by every replace of this
// library before its last check and kept until its rename or copy is done.
// Programs that do not lock are not held up; their changes are what the
// check finds.
class TTargetLock {
 public:
  TTargetLock() = default;
  TTargetLock(const TTargetLock&) = delete;
  TTargetLock& operator=(const TTargetLock&) = delete;
  ~TTargetLock() {
    if (FOwnFd >= 0) ::close(FOwnFd);
  }

  // Locks the open file `fd` (writable), waiting while another writer holds
  // it, up to kLockWait; a file system without locks is written unlocked.
  // Raises EInOutError naming `fileName` when the wait runs out.
  void Take(int fd, const std::string& fileName) {
    constexpr auto kLockWait = std::chrono::seconds(30);
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    auto pause = std::chrono::microseconds(500);
    for (;;) {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;  // from 0 to the end, however far it grows
      if (FileCalls().Lock(fd, F_OFD_SETLK, &lock) == 0) return;
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EAGAIN && error != EACCES) return;  // no locks here (ENOLCK, EINVAL, ...)
      if (std::chrono::steady_clock::now() >= until)
        Refuse(fileName, "another program holds a lock on it", error);
      std::this_thread::sleep_for(pause);
      pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(50));
    }
  }
  // Opens what the name in `folder` points at for writing and locks it,
  // until the name still points at the file locked; answers that file's
  // status, or false when the name points at nothing (any more).
  bool TakeNamed(int folder, const std::string& base, const std::string& fileName,
                 struct stat& info) {
    TFileCalls& calls = FileCalls();
    for (int attempt = 0;; ++attempt) {
      if (FOwnFd >= 0) ::close(std::exchange(FOwnFd, -1));
      FOwnFd = calls.OpenAt(folder, base.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
      if (FOwnFd < 0) {
        if (errno == ENOENT) return false;
        if (errno == ELOOP || errno == ENXIO) throw EFileChanged(fileName);  // a link, a FIFO
        Fail("Cannot save", fileName, errno);
      }
      struct stat locked {};
      if (calls.FStat(FOwnFd, &locked) != 0) Fail("Cannot save", fileName, errno);
      Take(FOwnFd, fileName);
      // Another writer may have renamed its file over the name meanwhile:
      // then its file is the one to lock.
      if (calls.FStatAt(folder, base.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return false;
        Fail("Cannot save", fileName, errno);
      }
      if (info.st_dev == locked.st_dev && info.st_ino == locked.st_ino) return true;
      if (attempt == 100) throw EFileChanged(fileName);
    }
  }

 private:
  int FOwnFd = -1;  // owned: the descriptor TakeNamed opened
};

// Raises EFileChanged unless `now`, the status of the file the name points
// at, is the version expected; with a hash expected, reads the file again
// through `readFd` (the same file) and compares.
void CheckUnchanged(const TFileVersion* expected, const struct stat& now, int readFd,
                    const std::string& fileName) {
  if (expected == nullptr) return;
  if (!expected->SameStatus(now)) throw EFileChanged(fileName);
  if (!expected->HasContent) return;
  const std::optional<std::uint64_t> content = readFd >= 0 ? HashFileContent(readFd) : std::nullopt;
  if (content != expected->Content) throw EFileChanged(fileName);
}

// The version of a file just written: the status of `statFd` and, as a
// reader would record it, the hash of its bytes: `content` (of the text as
// it was written), or else read from `readFd`.
TFileVersion WrittenVersion(int statFd, int readFd, const std::string& fileName,
                            std::optional<std::uint64_t> content = std::nullopt) {
  struct stat info {};
  if (FileCalls().FStat(statFd, &info) != 0) Fail("Cannot save", fileName, errno);
  TFileVersion version = TFileVersion::Of(info);
  if (TimesMayHideAWrite(info)) {
    if (!content) content = HashFileContent(readFd);
    if (content) {
      version.HasContent = true;
      version.Content = *content;
    }
  }
  return version;
}

// ---- copying in place --------------------------------------------------------

// Copies [0, size) of `from` over `to` and cuts `to` to that size, then
// flushes it. Answers 0 or the errno of the first failure.
int CopyOver(int from, int to, off_t size) noexcept {
  TFileCalls& calls = FileCalls();
  off_t in = 0, out = 0;
  while (in < size) {
    const ssize_t n =
        calls.CopyFileRange(from, &in, to, &out, static_cast<std::size_t>(size - in), 0);
    if (n > 0) continue;
    if (n == 0) return EIO;  // the source ended early: it cannot have
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    // No kernel copy between these two: by hand, from where it stopped.
    std::vector<char> buffer;
    try {
      buffer.resize(std::size_t{1} << 20);
    } catch (const std::bad_alloc&) {
      return ENOMEM;
    }
    while (in < size) {
      const ssize_t r = calls.PRead(from, buffer.data(), buffer.size(), in);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return r == 0 ? EIO : errno;
      for (ssize_t done = 0; done < r;) {
        const ssize_t w =
            calls.PWrite(to, buffer.data() + done, static_cast<std::size_t>(r - done), out + done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        done += w;
      }
      in += r;
      out += r;
    }
  }
  if (calls.FTruncate(to, size) != 0) return errno;
  if (calls.FSync(to) != 0) return errno;
  return 0;
}

// Whether a failure to reserve space says the space is not there (rather
// than that the file system cannot reserve).
bool IsNoSpace(int error) noexcept {
  return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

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
      if (::fstat(FFd, &st) != 0) return;
      if (st.st_size - started >= kStep) {
        const off_t upTo = st.st_size / kStep * kStep;
        if (::sync_file_range(FFd, started, upTo - started, SYNC_FILE_RANGE_WRITE) != 0) return;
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

// The reason of a writer's failure, without the writer's own file name
// (the new file has none worth showing).
std::string ReasonOf(const EInOutError& e) {
  return e.GetErrorCode() != 0 ? std::strerror(e.GetErrorCode()) : e.GetMessage();
}

void OnEndSignal(int signal) {
  RemovePendingTempFiles();
  // The handler was installed with SA_RESETHAND: raised again, the signal
  // ends the process once this handler returns.
  (void)::raise(signal);
}

// The hard-linked target: the new text, flushed in `fresh`, is copied over
// the target in place (`inPlace`, the target opened for writing). The old
// text is copied aside first and the space reserved, so that nothing of the
// target changes before the new text is sure to fit; a copy that fails
// part-way is undone from the old text. End signals wait until the target
// holds one whole text again.
TFileVersion WriteInPlace(int folder, const TTarget& target, const std::string& fileName,
                          const TOldFile& old, int inPlace, TNewFile& fresh,
                          const TFileVersion* expected, std::uint64_t content) {
  TFileCalls& calls = FileCalls();
  // The flushed new text is the backup until the copy is on the disk.
  fresh.GiveName(fileName);
  fresh.KeepThroughSignals();
  TTargetLock lock;
  lock.Take(inPlace, fileName);
  struct stat now {};
  if (calls.FStatAt(folder, target.Base.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
    throw EFileChanged(fileName);
  CheckUnchanged(expected, now, old.PathOnly ? -1 : old.Fd, fileName);
  struct stat written {};
  if (calls.FStat(fresh.GetFd(), &written) != 0) Fail("Cannot save", fileName, errno);
  if (old.PathOnly) Fail("Cannot save", fileName, EACCES);  // no old text to fall back on

  const THoldEndSignals hold;
  // The old text aside, on the disk and named, so that even a kill or a
  // crash from here on leaves it beside the target.
  TNewFile saved(folder, fileName, 0600, ".old");
  if (const int error = CopyOver(old.Fd, saved.GetFd(), old.Info.st_size); error != 0)
    Fail("Cannot save", fileName, error);
  saved.GiveName(fileName);
  saved.KeepThroughSignals();

  // Failures from here on leave the target with times of our making: the
  // error carries its version.
  const auto failed = [&](int error, const std::string& why) {
    return EReplaceFailed("Cannot save '" + fileName + "': " + why, error,
                          WrittenVersion(inPlace, old.Fd, fileName));
  };
  // Reserve the new size, so that the copy cannot run out of space. A file
  // system that cannot reserve is written as it comes, the old text aside.
  if (calls.FAllocate(inPlace, FALLOC_FL_KEEP_SIZE, 0, written.st_size) != 0 && IsNoSpace(errno))
    throw failed(errno, std::strerror(errno));
  if (const int error = CopyOver(fresh.GetFd(), inPlace, written.st_size); error != 0) {
    if (CopyOver(saved.GetFd(), inPlace, old.Info.st_size) == 0) {
      saved.Remove();
      fresh.Remove();
      throw failed(error, std::strerror(error));
    }
    saved.Keep();
    fresh.Keep();
    throw failed(error, std::string(std::strerror(error)) + "; the old text is in '" +
                            saved.Shown(target.Folder) + "', the new text in '" +
                            fresh.Shown(target.Folder) + "'");
  }
  const TFileVersion version = WrittenVersion(inPlace, fresh.GetFd(), fileName, content);
  saved.Remove();
  fresh.Remove();
  return version;
}

}  // namespace

TFileVersion ReplaceFile(const std::string& fileName, const std::function<void(TTextFile&)>& write,
                         const TFileVersion* expected) {
  if (fileName.empty()) Fail("Cannot save", fileName, ENOENT);
  const TTarget target = Resolve(fileName);
  TFileCalls& calls = FileCalls();
  const TDescriptor folder(
      calls.OpenAt(AT_FDCWD, target.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (folder.Fd < 0) Fail("Cannot create a file beside", fileName, errno);

  TOldFile old;
  OpenOld(folder.Fd, target, fileName, old);
  if (old.Exists() && calls.FAccessAt(folder.Fd, target.Base.c_str(), W_OK, AT_EACCESS) != 0)
    Fail("Cannot save", fileName, errno);
  // Early, before anything is written; the check that counts comes under
  // the lock.
  if (expected != nullptr && !expected->Exists && old.Exists())
    throw EFileChanged::Created(fileName);
  if (expected != nullptr && expected->Exists && (!old.Exists() || !expected->SameStatus(old.Info)))
    throw EFileChanged(fileName);
  // A file of several names is written in place, through a descriptor of
  // the same inode opened now, before the new file exists.
  TDescriptor inPlace(-1);
  if (old.Exists() && old.Info.st_nlink > 1) {
    inPlace.Fd = calls.OpenAt(folder.Fd, target.Base.c_str(),
                              O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (inPlace.Fd < 0) Fail("Cannot save", fileName, errno);
    struct stat info {};
    if (calls.FStat(inPlace.Fd, &info) != 0 || info.st_dev != old.Info.st_dev ||
        info.st_ino != old.Info.st_ino)
      throw EFileChanged(fileName);
  }

  // Only the owner may read the new text until it has the old file's mode;
  // a new file gets what any new file gets (umask, the folder's default ACL).
  TNewFile fresh(folder.Fd, fileName, old.Exists() ? 0600 : 0666);
  TContentHash written;  // of the text as it goes out: its version needs no second read
  try {
    TTextFile out;
    const TEarlyWriteback early(fresh.GetFd());
    out.AttachWrite(fresh.GetFd(), fileName);
    out.SetHash(&written);
    write(out);
    out.Close();
  } catch (const EInOutError& e) {
    throw EInOutError("Cannot save '" + fileName + "': " + ReasonOf(e), e.GetErrorCode());
  }
  if (calls.FSync(fresh.GetFd()) != 0) Fail("Cannot flush", fileName, errno);
  if (old.Exists()) TakeOver(old, fresh.GetFd());
  if (inPlace.Fd >= 0)
    return WriteInPlace(folder.Fd, target, fileName, old, inPlace.Fd, fresh, expected,
                        written.Get());

  fresh.GiveName(fileName);
  TTargetLock lock;
  struct stat now {};
  const bool exists = old.Exists() && lock.TakeNamed(folder.Fd, target.Base, fileName, now);
  if (exists) {
    // The name may point at another file than the one opened as old (one
    // renamed over it meanwhile): a version expected then fails, and read
    // through `old` only when it is the same file.
    const bool sameFile = now.st_dev == old.Info.st_dev && now.st_ino == old.Info.st_ino;
    CheckUnchanged(expected, now, sameFile && !old.PathOnly ? old.Fd : -1, fileName);
  } else if (expected != nullptr && expected->Exists) {
    throw EFileChanged(fileName);  // removed meanwhile
  }
  // A name that holds no file is created, never replacing one that
  // appeared since.
  const unsigned flags = exists ? 0 : RENAME_NOREPLACE;
  if (calls.RenameAt(folder.Fd, fresh.GetName().c_str(), folder.Fd, target.Base.c_str(), flags) !=
      0) {
    if (errno == EEXIST) throw EFileChanged::Created(fileName);
    if (errno != EINVAL || flags == 0) Fail("Cannot replace", fileName, errno);
    // A file system without the no-replace rename: a link, which fails for
    // a name that exists, then the new file's own name goes.
    if (calls.LinkAt(folder.Fd, fresh.GetName().c_str(), folder.Fd, target.Base.c_str(), 0) != 0)
      throw errno == EEXIST ? EFileChanged::Created(fileName)
                            : EInOutError::ForFile("Cannot replace", fileName, errno);
    fresh.Remove();
  }
  fresh.Keep();
  const TFileVersion version =
      WrittenVersion(fresh.GetFd(), fresh.GetFd(), fileName, written.Get());
  if (calls.FSync(folder.Fd) != 0) {
    const int error = errno;
    throw EReplaceFailed("Cannot flush the folder of '" + fileName + "': " + std::strerror(error) +
                             "; the new text was written, but its folder entry may not "
                             "survive a power loss",
                         error, version);
  }
  return version;
}

void RemovePendingTempFiles() noexcept {
  for (TPendingSlot& slot : gPending)
    if (slot.State.load(std::memory_order_acquire) == 2)
      (void)::unlinkat(slot.Folder, slot.Name, 0);
}

void InstallTempFileCleanup() noexcept {
  for (const int signal : kEndSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0) continue;
    // Ignored (nohup) stays ignored; a handler of the program's own stays.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    (void)::sigaction(signal, &action, nullptr);
  }
}
