// Checked writes to standard output (see CheckedOutput.h).
#include "tools/lstore/output/CheckedOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace {

// Large enough that a scan's writes cost few calls; larger writes go straight through.
constexpr std::size_t kBufferSize = std::size_t{64} << 10;
// The pipe buffer asked for when standard output is a pipe: with the
// default 64 KiB a long output waits for its reader at every few writes,
// and moving the text through the pipe costs about twice as much. 1 MiB is
// what an unprivileged process may ask for by default.
constexpr int kPipeSize = 1 << 20;

}  // namespace

TCheckedOutput::TCheckedOutput(int fd)
    : FFd(fd), FBuffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
  setp(FBuffer.get(), FBuffer.get() + kBufferSize);
  // Only ever larger, and a refusal (a lower limit) changes nothing.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode) && ::fcntl(fd, F_GETPIPE_SZ) < kPipeSize)
    ::fcntl(fd, F_SETPIPE_SZ, kPipeSize);
}

void TCheckedOutput::WriteAll(const char* p, std::size_t n) {
  if (FError) throw *FError;
  while (n > 0) {
    const ssize_t written = ::write(FFd, p, n);
    if (written > 0) {
      p += written;
      n -= static_cast<std::size_t>(written);
      continue;
    }
    const int error = written == 0 ? EIO : errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      // A descriptor shared in non-blocking mode: wait until it takes more.
      pollfd ready{FFd, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    FError =
        EInOutError(std::string("Cannot write standard output: ") + std::strerror(error), error);
    throw *FError;
  }
}

void TCheckedOutput::Drain() {
  const auto size = static_cast<std::size_t>(pptr() - pbase());
  setp(FBuffer.get(), FBuffer.get() + kBufferSize);  // emptied also when the write fails
  WriteAll(FBuffer.get(), size);
}

TCheckedOutput::int_type TCheckedOutput::overflow(int_type c) {
  Drain();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize TCheckedOutput::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  const auto room = static_cast<std::size_t>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  Drain();
  if (size < kBufferSize) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
  } else {
    WriteAll(s, size);  // a large piece goes straight through
  }
  return n;
}

int TCheckedOutput::sync() {
  Drain();
  return 0;
}

void TCheckedOutput::Flush() {
  Drain();
}

void TCheckedOutput::FlushQuietly() noexcept {
  if (FError) return;
  try {
    Drain();
  } catch (...) {
    // Recorded: the next write or Flush raises it.
  }
}

TCheckedStdout::TCheckedStdout()
    : FOutput(std::make_unique<TCheckedOutput>(STDOUT_FILENO)),
      FQuietFlush(*FOutput),
      FTie(&FQuietFlush),
      FEarlier(std::cout.rdbuf()),
      FEarlierExceptions(std::cout.exceptions()),
      FEarlierErrTie(std::cerr.tie()),
      FEarlierInTie(std::cin.tie()) {
  std::cout.flush();  // nothing is written before, but keep the order if something was
  std::cout.rdbuf(FOutput.get());
  std::cout.exceptions(std::ios_base::badbit);
  std::cerr.tie(&FTie);
  std::cin.tie(&FTie);
}

TCheckedStdout::~TCheckedStdout() {
  FOutput->FlushQuietly();
  std::cerr.tie(FEarlierErrTie);
  std::cin.tie(FEarlierInTie);
  std::cout.exceptions(std::ios_base::goodbit);
  std::cout.clear();
  std::cout.rdbuf(FEarlier);
  std::cout.exceptions(FEarlierExceptions);
}

void TCheckedStdout::Flush() const {
  FOutput->Flush();
}
