// Reading the shell's command lines from a file descriptor (see ShellInput.h).
#include "tools/lstore/shell/ShellInput.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "host/rtl/Exceptions.h"

TShellInput::~TShellInput() = default;

namespace {

constexpr std::size_t kPiece = 64 * 1024;

[[noreturn]] void CannotRead(int line, const std::string& reason, int error) {
  throw EInOutError("Cannot read line " + std::to_string(line) + " of the input: " + reason, error);
}

}  // namespace

bool TStreamInput::Fill() {
  if (FEnded) return false;
  // What was handed out goes first, so the buffer holds the line being read
  // and one piece beyond it.
  FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FStart));
  FStart = 0;
  const std::size_t used = FBuffer.size();
  FBuffer.resize(used + kPiece);
  for (;;) {
    const ssize_t n = ::read(FFd, FBuffer.data() + used, kPiece);
    if (n >= 0) {
      FBuffer.resize(used + static_cast<std::size_t>(n));
      FEnded = n == 0;
      return n > 0;
    }
    if (errno != EINTR) {
      const int error = errno;
      FBuffer.resize(used);
      CannotRead(FLine + 1, std::strerror(error), error);
    }
  }
}

std::optional<std::string> TStreamInput::Take(std::size_t length, std::size_t lineEnd) {
  std::string line(FBuffer.data() + FStart, length);
  FStart += length + lineEnd;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++FLine;
  return line;
}

std::optional<std::string> TStreamInput::ReadLine() {
  try {
    std::size_t searched = 0;  // bytes after FStart known to hold no LF
    for (;;) {
      const char* begin = FBuffer.data() + FStart;
      const char* end = FBuffer.data() + FBuffer.size();
      const char* lf = std::find(begin + searched, end, '\n');
      if (lf != end && static_cast<std::size_t>(lf - begin) <= FMaxLine)
        return Take(static_cast<std::size_t>(lf - begin), 1);
      searched = static_cast<std::size_t>(end - begin);
      if (searched > FMaxLine)
        CannotRead(FLine + 1, "it is longer than " + std::to_string(FMaxLine) + " bytes",
                   EOVERFLOW);
      if (!Fill()) {
        if (searched == 0) return std::nullopt;
        return Take(searched, 0);  // the last line, without its LF
      }
    }
  } catch (const std::bad_alloc&) {
    CannotRead(FLine + 1, "out of memory", ENOMEM);
  } catch (const std::length_error&) {
    CannotRead(FLine + 1, "out of memory", ENOMEM);
  }
}
