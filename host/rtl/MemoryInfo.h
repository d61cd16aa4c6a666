// How much memory this process can still have: what a job reads before it
// builds something whose size the input decides (a clipboard text, a
// table's field objects, a loaded file), so that a request that cannot be
// met is refused with a clear error instead of ending in the out-of-memory
// killer. The machine's figures (MemAvailable, SwapFree) and, inside a
// container or a service, its control groups' memory limits, which the
// machine's figures do not show.
//
//   const std::optional<TMemoryInfo> info = ReadMemoryInfo();
//   if (info && need > info->Room()) ...   // refuse
//
//   TMemoryBudget budget;                   // a load's allowance
//   budget.Take(pieceBytes);                // before each allocation it grows by
//
// Threads: any; SetMemoryInfoRoot only while no job reads the figures.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <string>

struct TMemoryInfo {
  std::size_t Available = 0;  // bytes that can be had without swapping
  std::size_t SwapFree = 0;   // bytes of swap space left
  // What the process's control groups still grant: the least, along its
  // groups, of the memory limit less the memory in use that the kernel
  // cannot take back (the usage less the inactive file pages); SIZE_MAX
  // when no limit is set.
  std::size_t CgroupRoom = SIZE_MAX;
  // The bytes this process may still take: what the machine has left, and
  // no more than its groups grant.
  [[nodiscard]] std::size_t Room() const noexcept {
    const std::size_t machine = Available > SIZE_MAX - SwapFree ? SIZE_MAX : Available + SwapFree;
    return machine < CgroupRoom ? machine : CgroupRoom;
  }
};

// MemAvailable and SwapFree of /proc/meminfo, and the memory limits of the
// process's groups: cgroup v2 memory.max (less memory.current and the
// inactive_file of memory.stat), v1 memory.limit_in_bytes (less
// memory.usage_in_bytes and total_inactive_file). nullopt when meminfo
// cannot be read or has no MemAvailable line.
[[nodiscard]] std::optional<TMemoryInfo> ReadMemoryInfo() noexcept;

// Reads every figure from the tree under `root` instead of from "/" (a
// test's fixture: root/proc/meminfo, root/proc/self/cgroup, ...); an empty
// root restores the system's.
void SetMemoryInfoRoot(std::string root);

// A refusal of TMemoryBudget: an allocation that would pass what the
// process may use. A std::bad_alloc, so that whatever handles a failed
// allocation handles it.
class EMemoryBudget : public std::bad_alloc {
 public:
  explicit EMemoryBudget(std::size_t allowance) noexcept : FAllowance(allowance) {}
  [[nodiscard]] const char* what() const noexcept override;
  // The bytes the job might hold.
  [[nodiscard]] std::size_t GetAllowance() const noexcept { return FAllowance; }

 private:
  std::size_t FAllowance;
};

// A job's allowance of memory, for a job whose input decides how much it
// builds (a load of a file that may have no end): it asks before each
// allocation that grows what it holds, and the one that would pass what the
// process may use is refused with EMemoryBudget before the system is asked.
// (Linux grants memory it does not have and ends the process later.)
//
// What the process may use is the Room of the figures plus what the job
// holds already, less an eighth of it kept for the work after the job (the
// table's fields, a sorted view, the output). The figures are read once the
// job holds 64 MiB and again each time its holding has doubled since, so a
// small job reads none and a large one follows the machine as it goes;
// without figures nothing is refused.
//
// Threads: Take and Give from any number at once.
class TMemoryBudget {
 public:
  TMemoryBudget() noexcept = default;
  TMemoryBudget(const TMemoryBudget&) = delete;
  TMemoryBudget& operator=(const TMemoryBudget&) = delete;

  // Counts `bytes` more, or raises EMemoryBudget (nothing counted) when the
  // job would then hold more than it may.
  void Take(std::size_t bytes);
  // Counts `bytes` that were taken and are freed again.
  void Give(std::size_t bytes) noexcept;
  [[nodiscard]] std::size_t GetTaken() const noexcept {
    return FTaken.load(std::memory_order_relaxed);
  }

  // The holding at which the figures are first read.
  static constexpr std::size_t kFirstCheck = std::size_t{64} << 20;

 private:
  std::atomic<std::size_t> FTaken{0};
  std::atomic<std::size_t> FNextCheck{kFirstCheck};
  std::atomic<std::size_t> FAllowance{SIZE_MAX};
  std::mutex FCheckLock;  // one thread reads the figures at a time
};
