// The helper-thread policy of the process, in one place: how many threads a
// job may run on, how much work a part must have to be worth a thread, and
// the one way a job's parts are run. It lives in the run-time library so that
// the host and the package it loads share one setting.
//
// A job sizes its parts with PartsFor, from its own minimum work per part
// (in its own unit: bytes, cells, blocks), then runs them with RunParts:
//
//   const unsigned parts = PartsFor(cells, kCellsPerPart, 8);
//   RunParts(parts, [&](std::size_t p) { Measure(bound(p), bound(p + 1)); });
//
// The setting starts as the machine's: MaxThreads is MachineThreads() and
// each job keeps its own minimum. A host may change it at start-up; tests set
// it (MinWorkPerPart 1) so that a table of three blocks takes every parallel
// path, on any machine.
//
// Threads: GetParallelism and RunParts from any thread; SetParallelism while
// no job runs.
#pragma once

#include <cstddef>
#include <functional>

// The environment variable that sets the helper-thread count.
inline constexpr const char* kThreadsVariable = "LST_THREADS";

struct TParallelism {
  // Threads a job may run on, the calling one included; at least 1 (1: no
  // helper thread is started).
  unsigned MaxThreads = 1;
  // The least work a part must have, standing in for every job's own
  // minimum (in that job's unit); 0 keeps each job's own.
  std::size_t MinWorkPerPart = 0;
};

// The threads a job may use on this machine, asked once: LST_THREADS when it
// holds a valid count (see ParseThreadCount), else the smaller of the CPUs in
// the affinity mask and the control group's CPU quota (host/rtl/CpuLimit.h).
[[nodiscard]] unsigned MachineThreads() noexcept;

[[nodiscard]] TParallelism GetParallelism() noexcept;
// MaxThreads below 1 is taken as 1.
void SetParallelism(const TParallelism& setting) noexcept;

// The least work a part must have: `jobMinimum`, unless the setting gives
// its own MinWorkPerPart.
[[nodiscard]] std::size_t MinWorkPerPart(std::size_t jobMinimum) noexcept;

// The parts to cut `work` into: one per MinWorkPerPart(jobMinimum) units of
// it, at most `maxParts` and MaxThreads, at least 1.
[[nodiscard]] unsigned PartsFor(std::size_t work, std::size_t jobMinimum,
                                unsigned maxParts) noexcept;

// Runs part 0 on the calling thread and parts 1.. on helper threads, one
// each (parts for which no thread can be had run on the calling thread), and
// returns when all are done. Every part runs, also when another has failed;
// then the exception of the lowest-numbered part that failed is raised. With
// one part nothing but the call happens. Helpers are started when first
// needed and kept, idle, for the next job: a job pays for starting threads
// only while the process has fewer than it asks for.
void RunPartsOnThreads(std::size_t parts, const std::function<void(std::size_t)>& work);

// The parts run on helper threads so far in this process (for tests: whether
// a job was shared out, now that helpers are kept between jobs).
[[nodiscard]] std::size_t HelperPartsRun() noexcept;

template <class Work>
void RunParts(std::size_t parts, const Work& work) {
  if (parts == 1) {
    work(std::size_t{0});
    return;
  }
  if (parts > 1) RunPartsOnThreads(parts, std::cref(work));  // a reference: no copy, no allocation
}
