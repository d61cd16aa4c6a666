// The timing launcher of bench/compare.sh: runs one program with no shell
// between it and the clock, and reports what the run cost.
//
//   lst_launch [--stdin FILE] [--stderr FILE] [--cores LIST]
//              [--finish TMP DEST | --rename TMP DEST] -- PROGRAM ARGS...
//       Runs PROGRAM (found on PATH) with standard input from FILE (default
//       /dev/null), standard output into a pipe that the launcher drains and
//       hashes, standard error into FILE (default /dev/null), pinned to the
//       CPUs of LIST ("0", "0-3,8") when given. After a successful run,
//       --finish flushes TMP, renames it over DEST and flushes DEST's folder
//       (what a safe replace of DEST costs, for a program that only writes
//       TMP); --rename only renames. Prints one line:
//         <wall us> <cpu us> <user us> <sys us> <peak RSS KiB> <output bytes> <output hash>
//       with the wall time from just before the start to the end of the
//       finishing step, and exits with the program's status (128 + the
//       signal that killed it).
//   lst_launch --hash FILE
//       Prints "<bytes> <hash>" of the file, the same hash as of an output.
//   lst_launch --cache FILE
//       Reads the pages of FILE that are not in the page cache and prints
//       "<resident before %> <resident after %>", so that a timed pass
//       starts from a cached file (a machine short of memory shows it).
//   lst_launch --evict FILE
//       Flushes FILE and asks the kernel to drop its pages from the page
//       cache, then prints "<resident %>": what a pass that reads the file
//       from the disk starts from (no root needed; pages another process
//       holds mapped stay).
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "lst_launch: %s\n", what.c_str());
  std::exit(125);
}

[[noreturn]] void FailErrno(const std::string& what) {
  Fail(what + ": " + std::strerror(errno));
}

long long NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

long long Micros(const timeval& t) {
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec;
}

// A streaming 64-bit hash of a byte sequence, the same however the bytes
// arrive: 8-byte words multiplied in, the last partial word at the end. Fast
// enough (several GB/s) that draining 10^7 records of output stays cheap.
class THash {
 public:
  void Add(const unsigned char* p, std::size_t n) {
    FBytes += n;
    while (n > 0 && FPending != 0) {
      FWord |= static_cast<std::uint64_t>(*p++) << (8 * FPending);
      --n;
      if (++FPending == 8) Mix();
    }
    for (; n >= 8; n -= 8, p += 8) {
      std::memcpy(&FWord, p, 8);
      Mix();
    }
    for (; n > 0; --n) FWord |= static_cast<std::uint64_t>(*p++) << (8 * FPending++);
  }
  [[nodiscard]] std::uint64_t Value() const {
    std::uint64_t h = FState ^ (FWord * 0x9E3779B97F4A7C15ULL) ^ FBytes;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return h;
  }
  [[nodiscard]] unsigned long long Bytes() const { return FBytes; }

 private:
  void Mix() {
    FState = (FState ^ (FWord * 0x87C37B91114253D5ULL));
    FState = ((FState << 31) | (FState >> 33)) * 0x4CF5AD432745937FULL;
    FWord = 0;
    FPending = 0;
  }
  std::uint64_t FState = 0x243F6A8885A308D3ULL;
  std::uint64_t FWord = 0;
  unsigned FPending = 0;
  unsigned long long FBytes = 0;
};

void HashDescriptor(int fd, THash& hash) {
  static unsigned char buffer[1 << 20];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno("read");
    }
    if (n == 0) return;
    hash.Add(buffer, static_cast<std::size_t>(n));
  }
}

int OpenOrFail(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC, 0644);
  if (fd < 0) FailErrno(std::string("cannot open ") + path);
  return fd;
}

int HashFile(const char* path) {
  const int fd = OpenOrFail(path, O_RDONLY);
  THash hash;
  HashDescriptor(fd, hash);
  ::close(fd);
  std::printf("%llu %016llx\n", hash.Bytes(), static_cast<unsigned long long>(hash.Value()));
  return 0;
}

double ResidentPercent(const unsigned char* map, std::size_t size, long page) {
  const std::size_t pages =
      (size + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page);
  std::vector<unsigned char> in(pages);
  if (::mincore(const_cast<unsigned char*>(map), size, in.data()) != 0) FailErrno("mincore");
  std::size_t resident = 0;
  for (unsigned char v : in) resident += v & 1;
  return pages == 0 ? 100.0 : 100.0 * static_cast<double>(resident) / static_cast<double>(pages);
}

int CacheFile(const char* path) {
  const int fd = OpenOrFail(path, O_RDONLY);
  struct stat st {};
  if (::fstat(fd, &st) != 0) FailErrno("fstat");
  const auto size = static_cast<std::size_t>(st.st_size);
  const long page = ::sysconf(_SC_PAGESIZE);
  double before = 100.0;
  double after = 100.0;
  if (size > 0) {
    // Mapped only to ask which pages are resident; the pages are brought in
    // by ordinary reads, as the programs timed will read them.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) FailErrno("mmap");
    const auto* bytes = static_cast<const unsigned char*>(map);
    before = ResidentPercent(bytes, size, page);
    if (before < 100.0) {
      THash ignored;
      HashDescriptor(fd, ignored);
    }
    after = ResidentPercent(bytes, size, page);
    ::munmap(map, size);
  }
  ::close(fd);
  std::printf("%.1f %.1f\n", before, after);
  return 0;
}

int EvictFile(const char* path) {
  const int fd = OpenOrFail(path, O_RDONLY);
  struct stat st {};
  if (::fstat(fd, &st) != 0) FailErrno("fstat");
  const auto size = static_cast<std::size_t>(st.st_size);
  double resident = 0.0;
  if (size > 0) {
    if (::fdatasync(fd) != 0) FailErrno("fdatasync");
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) Fail("posix_fadvise failed");
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) FailErrno("mmap");
    resident =
        ResidentPercent(static_cast<const unsigned char*>(map), size, ::sysconf(_SC_PAGESIZE));
    ::munmap(map, size);
  }
  ::close(fd);
  std::printf("%.1f\n", resident);
  return 0;
}

// "0-3,8" into a CPU set; fails on anything else.
cpu_set_t ParseCores(std::string_view list) {
  cpu_set_t set;
  CPU_ZERO(&set);
  auto number = [&](std::size_t& i) {
    if (i >= list.size() || list[i] < '0' || list[i] > '9') Fail("bad --cores list");
    int v = 0;
    while (i < list.size() && list[i] >= '0' && list[i] <= '9' && v < CPU_SETSIZE)
      v = v * 10 + (list[i++] - '0');
    if (v >= CPU_SETSIZE) Fail("bad --cores list");
    return v;
  };
  std::size_t i = 0;
  for (;;) {
    const int first = number(i);
    int last = first;
    if (i < list.size() && list[i] == '-') {
      ++i;
      last = number(i);
    }
    if (last < first) Fail("bad --cores list");
    for (int c = first; c <= last; ++c) CPU_SET(static_cast<std::size_t>(c), &set);
    if (i == list.size()) return set;
    if (list[i++] != ',') Fail("bad --cores list");
  }
}

void FlushPath(const char* path, int flags) {
  const int fd = OpenOrFail(path, flags);
  if (::fsync(fd) != 0) FailErrno(std::string("fsync ") + path);
  ::close(fd);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--hash") == 0) return HashFile(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--cache") == 0) return CacheFile(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--evict") == 0) return EvictFile(argv[2]);

  const char* input = "/dev/null";
  const char* errors = "/dev/null";
  const char* cores = nullptr;
  const char* finishFrom = nullptr;
  const char* finishTo = nullptr;
  bool flush = false;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string_view opt = argv[i];
    const bool pair = opt == "--finish" || opt == "--rename";
    if (i + (pair ? 2 : 1) >= argc) Fail("missing value after " + std::string(opt));
    if (opt == "--stdin") {
      input = argv[++i];
    } else if (opt == "--stderr") {
      errors = argv[++i];
    } else if (opt == "--cores") {
      cores = argv[++i];
    } else if (pair) {
      flush = opt == "--finish";
      finishFrom = argv[++i];
      finishTo = argv[++i];
    } else {
      Fail("unknown option " + std::string(opt));
    }
  }
  if (i + 1 >= argc) Fail("usage: lst_launch [OPTIONS] -- PROGRAM ARGS...");
  char** program = argv + i + 1;
  const cpu_set_t coreSet = cores != nullptr ? ParseCores(cores) : cpu_set_t{};

  // Everything the child needs is opened before the clock starts.
  const int in = OpenOrFail(input, O_RDONLY);
  const int err = OpenOrFail(errors, O_WRONLY | O_CREAT | O_TRUNC);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) FailErrno("pipe");

  const long long start = NowMicros();
  const pid_t pid = ::fork();
  if (pid < 0) FailErrno("fork");
  if (pid == 0) {
    if (cores != nullptr && ::sched_setaffinity(0, sizeof coreSet, &coreSet) != 0) {
      std::perror("lst_launch: sched_setaffinity");
      _exit(126);
    }
    if (::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err, 2) < 0) _exit(126);
    ::execvp(program[0], program);
    std::fprintf(stderr, "lst_launch: cannot run %s: %s\n", program[0], std::strerror(errno));
    _exit(127);
  }
  ::close(out[1]);
  THash hash;
  HashDescriptor(out[0], hash);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) FailErrno("wait4");
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code == 0 && finishFrom != nullptr) {
    if (flush) FlushPath(finishFrom, O_RDONLY);
    if (::rename(finishFrom, finishTo) != 0)
      FailErrno(std::string("rename ") + finishFrom + " " + finishTo);
    if (flush) FlushPath(FolderOf(finishTo).c_str(), O_RDONLY | O_DIRECTORY);
  }
  const long long wall = NowMicros() - start;
  const long long user = Micros(usage.ru_utime);
  const long long sys = Micros(usage.ru_stime);
  std::printf("%lld %lld %lld %lld %ld %llu %016llx\n", wall, user + sys, user, sys,
              usage.ru_maxrss, hash.Bytes(), static_cast<unsigned long long>(hash.Value()));
  return code;
}
