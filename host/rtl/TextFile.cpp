// TTextFile: block reads with memchr line scanning, and buffered writes,
// over POSIX file descriptors.
#include "host/rtl/TextFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "host/rtl/Exceptions.h"
#include "host/rtl/FileCalls.h"
#include "host/rtl/FileVersion.h"

namespace {

// FNextLf / FNextCr before the block has been searched.
constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

}  // namespace

TTextFile::~TTextFile() {
  CloseQuietly();
}

void TTextFile::Fail(const char* action, int errorCode) const {
  throw EInOutError::ForFile(action, FFileName, errorCode);
}

void TTextFile::Reset() noexcept {
  FFd = -1;
  FAttached = false;
  FMode = fmClosed;
  FPos = FEnd = 0;
  FNextLf = FNextCr = kUnknown;
  FAtEof = false;
  FSkipLf = false;
  FLine.clear();
  FHash = nullptr;
}

void TTextFile::Open(const std::string& path, int flags, TMode mode, const char* action) {
  Close();
  FFileName = path;
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(action, errno);
  if (!FBuffer) FBuffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
  Reset();
  FFd = fd;
  FMode = mode;
}

void TTextFile::AttachWrite(int fd, const std::string& name) {
  Close();
  FFileName = name;
  if (!FBuffer) FBuffer = std::make_unique_for_overwrite<char[]>(kBlockSize);
  Reset();
  FFd = fd;
  FMode = fmWrite;
  FAttached = true;
}

void TTextFile::OpenRead(const std::string& path) {
  Open(path, O_RDONLY, fmRead, "Cannot open file");
}

void TTextFile::Rewrite(const std::string& path) {
  Open(path, O_WRONLY | O_CREAT | O_TRUNC, fmWrite, "Cannot create file");
}

bool TTextFile::FillBuffer() {
  if (FAtEof) return false;
  ssize_t n = 0;
  do {
    n = ::read(FFd, FBuffer.get(), kBlockSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail("Cannot read file", errno);
  FPos = 0;
  FEnd = static_cast<std::size_t>(n);
  FNextLf = FNextCr = kUnknown;
  if (n == 0) FAtEof = true;
  return n > 0;
}

bool TTextFile::ReadLine(std::string_view& line) {
  if (FMode != fmRead) Fail("Cannot read file", EBADF);
  const char* const buf = FBuffer.get();
  bool spanning = false;  // part of the line is already in FLine
  FLine.clear();
  for (;;) {
    if (FPos == FEnd && !FillBuffer()) {
      if (!spanning) return false;
      line = FLine;  // a last line without a line end
      return true;
    }
    if (FSkipLf) {
      // The previous line ended in a CR that was the last byte of a block.
      FSkipLf = false;
      if (buf[FPos] == '\n') {
        ++FPos;
        continue;
      }
    }
    // Two memchr searches, each resumed only once passed, find the first line
    // end faster than a byte loop testing for both characters.
    if (FNextLf == kUnknown || FNextLf < FPos) {
      const void* p = std::memchr(buf + FPos, '\n', FEnd - FPos);
      FNextLf = p ? static_cast<std::size_t>(static_cast<const char*>(p) - buf) : FEnd;
    }
    if (FNextCr == kUnknown || FNextCr < FPos) {
      const void* p = std::memchr(buf + FPos, '\r', FEnd - FPos);
      FNextCr = p ? static_cast<std::size_t>(static_cast<const char*>(p) - buf) : FEnd;
    }
    const std::size_t eol = FNextLf < FNextCr ? FNextLf : FNextCr;
    if (eol == FEnd) {
      FLine.append(buf + FPos, FEnd - FPos);
      spanning = true;
      FPos = FEnd;
      continue;
    }
    const std::string_view piece(buf + FPos, eol - FPos);
    FPos = eol + 1;
    if (buf[eol] == '\r') {
      if (FPos == FEnd) {
        FSkipLf = true;  // an LF may start the next block
      } else if (buf[FPos] == '\n') {
        ++FPos;
      }
    }
    if (spanning) {
      FLine.append(piece);
      line = FLine;
    } else {
      line = piece;
    }
    return true;
  }
}

bool TTextFile::ReadLine(std::string& line) {
  std::string_view view;
  if (!ReadLine(view)) return false;
  line.assign(view);
  return true;
}

bool TTextFile::Eof() {
  if (FMode != fmRead) return true;
  for (;;) {
    if (FPos == FEnd && !FillBuffer()) return true;
    if (FSkipLf) {
      FSkipLf = false;
      if (FBuffer[FPos] == '\n') {
        ++FPos;
        continue;
      }
    }
    return false;
  }
}

void TTextFile::FlushBuffer() {
  std::size_t done = 0;
  while (done < FEnd) {
    const ssize_t n = FileCalls().Write(FFd, FBuffer.get() + done, FEnd - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      FEnd = 0;  // the data is lost; do not report it again on Close
      Fail("Cannot write file", error);
    }
    if (FHash != nullptr) FHash->Add(FBuffer.get() + done, static_cast<std::size_t>(n));
    done += static_cast<std::size_t>(n);
  }
  FEnd = 0;
}

void TTextFile::Write(std::string_view text) {
  if (FMode != fmWrite) Fail("Cannot write file", EBADF);
  if (text.size() > kBlockSize - FEnd) {
    FlushBuffer();
    if (text.size() >= kBlockSize) {
      // Too big to buffer: write it straight from the caller's memory.
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = FileCalls().Write(FFd, text.data() + done, text.size() - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          Fail("Cannot write file", errno);
        }
        if (FHash != nullptr) FHash->Add(text.data() + done, static_cast<std::size_t>(n));
        done += static_cast<std::size_t>(n);
      }
      return;
    }
  }
  std::memcpy(FBuffer.get() + FEnd, text.data(), text.size());
  FEnd += text.size();
}

void TTextFile::WriteLn() {
  Write("\r\n");
}

void TTextFile::Close() {
  if (FFd < 0) return;
  const int fd = FFd;
  const bool attached = FAttached;
  if (FMode == fmWrite) {
    try {
      FlushBuffer();
    } catch (...) {
      if (!attached) ::close(fd);
      Reset();
      throw;
    }
  }
  Reset();
  if (!attached && ::close(fd) != 0 && errno != EINTR) Fail("Cannot close file", errno);
}

void TTextFile::CloseQuietly() noexcept {
  try {
    Close();
  } catch (...) {
    // The destructor has no one to report to; Close() is the checked path.
  }
}
