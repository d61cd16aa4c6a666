// Internal to grid/: do not include from other layers.
//
// HardwareThreads: how many threads the machine runs at once (at least 1),
// asked once; RunParts: a job cut into parts, run on helper threads.
//
// HardwareThreads is asked once. The standard call reads a file of the system each time, which
// costs more than a small table's whole search; the grid asks before every
// job it might share out among helper threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

[[nodiscard]] inline unsigned HardwareThreads() noexcept {
  static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  return threads;
}

// Calls work(p) for every p in [0, parts): parts 1.. on helper threads,
// part 0 on the calling thread; the parts no thread can be had for run here
// as well. Returns when all are done. `work` must not throw.
template <class Work>
void RunParts(std::size_t parts, const Work& work) {
  std::vector<std::thread> workers;
  try {
    workers.reserve(parts > 0 ? parts - 1 : 0);
    for (std::size_t p = 1; p < parts; ++p) workers.emplace_back(work, p);
  } catch (...) {
    for (std::size_t p = workers.size() + 1; p < parts; ++p) work(p);
  }
  if (parts > 0) work(std::size_t{0});
  for (std::thread& worker : workers) worker.join();
}
