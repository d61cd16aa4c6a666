// A file descriptor that closes itself: the one owner of a descriptor of the
// operating system (or of none, -1), as std::unique_ptr is of memory.
//
//   TUniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!fd.IsOpen()) ...;
//   ::read(fd.Get(), ...);          // closed when fd goes out of scope
//
// Owns: the descriptor. Threads: one thread at a time.
#pragma once

#include <unistd.h>

#include <utility>

class TUniqueFd {
 public:
  TUniqueFd() noexcept = default;
  explicit TUniqueFd(int fd) noexcept : FFd(fd) {}
  TUniqueFd(TUniqueFd&& other) noexcept : FFd(other.Release()) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;
  ~TUniqueFd() { Reset(); }

  [[nodiscard]] int Get() const noexcept { return FFd; }
  [[nodiscard]] bool IsOpen() const noexcept { return FFd >= 0; }
  // Closes the descriptor held (its close error is not reported: use
  // Release and close it yourself where that matters) and takes `fd`.
  void Reset(int fd = -1) noexcept {
    if (FFd >= 0 && FFd != fd) ::close(FFd);
    FFd = fd;
  }
  // Gives the descriptor up without closing it.
  [[nodiscard]] int Release() noexcept { return std::exchange(FFd, -1); }

 private:
  int FFd = -1;
};
