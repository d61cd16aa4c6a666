// Where the dataset shell's command lines come from: a terminal with a line
// editor (ShellEditor.h), or any other file descriptor read line by line.
//
// Errors: EInOutError when a line cannot be read, naming the line, e.g.
//   "Cannot read line 12 of the input: out of memory"
//   "Cannot read line 3 of the input: it is longer than 1073741824 bytes"
// so that a failed read never passes for the end of the input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A source of command lines.
class TShellInput {
 public:
  TShellInput() = default;
  TShellInput(const TShellInput&) = delete;
  TShellInput& operator=(const TShellInput&) = delete;
  virtual ~TShellInput();

  // The next line without its line end (LF, or CR LF from a script written
  // on another system), or nullopt at the end of the input.
  [[nodiscard]] virtual std::optional<std::string> ReadLine() = 0;
};

// The lines of a file descriptor, read in large pieces. The last line may
// lack its LF. A line longer than `maxLine` bytes is an error, so that a
// stream without line ends cannot take all memory.
//
// Borrows: the descriptor, which stays open. Owns: what was read ahead.
// Threads: one thread.
class TStreamInput final : public TShellInput {
 public:
  static constexpr std::size_t kMaxLine = std::size_t{1} << 30;  // 1 GiB

  explicit TStreamInput(int fd, std::size_t maxLine = kMaxLine) noexcept
      : FFd(fd), FMaxLine(maxLine) {}
  [[nodiscard]] std::optional<std::string> ReadLine() override;

 private:
  // Reads more into FBuffer; false at the end of the input.
  bool Fill();
  // Hands out the `length` bytes at FStart as a line, skipping `lineEnd`
  // bytes after them.
  std::optional<std::string> Take(std::size_t length, std::size_t lineEnd);

  int FFd;
  std::size_t FMaxLine;
  std::vector<char> FBuffer;  // read, not yet handed out, from FStart
  std::size_t FStart = 0;
  bool FEnded = false;
  int FLine = 0;  // lines handed out
};
