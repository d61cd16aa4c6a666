// The helper-thread policy: the machine's thread count, the setting, and
// running a job's parts (see Parallelism.h).
#include "host/rtl/Parallelism.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

#include "host/rtl/CpuLimit.h"

unsigned MachineThreads() noexcept {
  // Asked once: the control group's files are read, and jobs ask before
  // every search, some of which take less time than reading them.
  static const unsigned threads = [] {
    if (const char* setting = std::getenv(kThreadsVariable); setting != nullptr)
      if (const auto count = ParseThreadCount(setting)) return *count;
    unsigned cpus = AffinityCpus();
    try {
      if (const auto quota = CgroupCpuQuota()) cpus = std::min(cpus, *quota);
    } catch (...) {
      // No memory to read the files with: the mask alone.
    }
    return std::max(1u, cpus);
  }();
  return threads;
}

namespace {

// 0: not set yet, the machine's count applies.
std::atomic<unsigned> gMaxThreads{0};
std::atomic<std::size_t> gMinWorkPerPart{0};

}  // namespace

TParallelism GetParallelism() noexcept {
  const unsigned set = gMaxThreads.load(std::memory_order_relaxed);
  return {set != 0 ? set : MachineThreads(), gMinWorkPerPart.load(std::memory_order_relaxed)};
}

void SetParallelism(const TParallelism& setting) noexcept {
  gMaxThreads.store(std::max(1u, setting.MaxThreads), std::memory_order_relaxed);
  gMinWorkPerPart.store(setting.MinWorkPerPart, std::memory_order_relaxed);
}

std::size_t MinWorkPerPart(std::size_t jobMinimum) noexcept {
  const std::size_t setting = gMinWorkPerPart.load(std::memory_order_relaxed);
  return std::max<std::size_t>(1, setting != 0 ? setting : jobMinimum);
}

unsigned PartsFor(std::size_t work, std::size_t jobMinimum, unsigned maxParts) noexcept {
  const std::size_t parts = work / MinWorkPerPart(jobMinimum);
  const unsigned most = std::max(1u, std::min(maxParts, GetParallelism().MaxThreads));
  return static_cast<unsigned>(std::clamp<std::size_t>(parts, 1, most));
}

void RunPartsOnThreads(std::size_t parts, const std::function<void(std::size_t)>& work) {
  if (parts == 0) return;
  std::vector<std::exception_ptr> errors(parts);
  const auto run = [&](std::size_t p) noexcept {
    try {
      work(p);
    } catch (...) {
      errors[p] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  std::size_t started = 1;  // parts [1, started) have a thread
  try {
    helpers.reserve(parts - 1);
    for (; started < parts; ++started) helpers.emplace_back(run, started);
  } catch (...) {
    // No more threads to be had: the parts left run here.
  }
  for (std::size_t p = started; p < parts; ++p) run(p);
  run(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}
