// The hardware floors for the comparison, timed by compare.sh:
//
//   floor FILE        one thread reads the file in 1 MiB blocks and counts
//                     its TABs and line ends, the least work any loader of a
//                     delimited file must do; prints "<tabs> <line ends>".
//   floor --out FILE  the file's bytes written to standard output in 1 MiB
//                     blocks (into a pipe raised to 1 MiB, as lstore does):
//                     what handing a SCAN's text to its reader costs at the
//                     least, whatever made the text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

int Fail(const char* what) {
  std::fprintf(stderr, "floor: %s: %s\n", what, std::strerror(errno));
  return 1;
}

// Reads into `buffer` until a block is full or the file ends: the bytes
// read, or -1 with errno.
ssize_t ReadBlock(int fd, unsigned char* buffer) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, kBlock);
    if (n >= 0 || errno != EINTR) return n;
  }
}

int Count(int fd, const char* path) {
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
  unsigned long long tabs = 0;
  unsigned long long lineEnds = 0;
  for (;;) {
    const ssize_t n = ReadBlock(fd, buffer.get());
    if (n < 0) return Fail(path);
    if (n == 0) break;
    // Branch-free, so the compiler can count 16 or 32 bytes at a time.
    for (ssize_t i = 0; i < n; ++i) {
      tabs += buffer[static_cast<std::size_t>(i)] == '\t';
      lineEnds += buffer[static_cast<std::size_t>(i)] == '\n';
    }
  }
  std::printf("%llu %llu\n", tabs, lineEnds);
  return 0;
}

int Out(int fd, const char* path) {
  struct stat info {};
  if (::fstat(1, &info) == 0 && S_ISFIFO(info.st_mode) &&
      ::fcntl(1, F_GETPIPE_SZ) < static_cast<int>(kBlock))
    ::fcntl(1, F_SETPIPE_SZ, static_cast<int>(kBlock));
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
  for (;;) {
    const ssize_t n = ReadBlock(fd, buffer.get());
    if (n < 0) return Fail(path);
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t k = ::write(1, buffer.get() + done, static_cast<std::size_t>(n - done));
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) return Fail("standard output");
      done += k;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool out = argc == 3 && std::strcmp(argv[1], "--out") == 0;
  if (argc != 2 && !out) {
    std::fprintf(stderr, "usage: floor [--out] FILE\n");
    return 2;
  }
  const char* path = argv[argc - 1];
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(path);
  const int status = out ? Out(fd, path) : Count(fd, path);
  ::close(fd);
  return status;
}
