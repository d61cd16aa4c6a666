// Internal to grid/: do not include from other layers.
//
// HardwareThreads: how many threads the machine runs at once (at least 1),
// asked once. The standard call reads a file of the system each time, which
// costs more than a small table's whole search; the grid asks before every
// job it might share out among helper threads.
#pragma once

#include <algorithm>
#include <thread>

[[nodiscard]] inline unsigned HardwareThreads() noexcept {
  static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  return threads;
}
