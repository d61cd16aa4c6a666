// The hardware floor for the comparison: one thread reads a file in 1 MiB
// blocks and counts its TABs and line ends, the least work any loader of a
// delimited file must do. Prints "<tabs> <line ends>"; compare.sh times it.
//
//   floor FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "floor: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
  unsigned long long tabs = 0;
  unsigned long long lineEnds = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), kBlock);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "floor: %s: %s\n", argv[1], std::strerror(errno));
      return 1;
    }
    if (n == 0) break;
    // Branch-free, so the compiler can count 16 or 32 bytes at a time.
    for (ssize_t i = 0; i < n; ++i) {
      tabs += buffer[static_cast<std::size_t>(i)] == '\t';
      lineEnds += buffer[static_cast<std::size_t>(i)] == '\n';
    }
  }
  ::close(fd);
  std::printf("%llu %llu\n", tabs, lineEnds);
  return 0;
}
