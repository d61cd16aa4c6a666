// How many CPUs this process may use: the CPUs of its affinity mask (taskset,
// a container's cpuset), and the CPU time its control group grants (a quota
// of 150 ms in every 100 ms period is worth two CPUs, rounded up). Both are
// limits a job's thread count must respect: threads beyond them only wait
// for each other.
//
//   AffinityCpus();              // 1 under `taskset -c 0`
//   CgroupCpuQuota();            // 2 under cpu.max "150000 100000"; nullopt: no quota
//   CgroupCpuQuota(testFolder);  // the same, read from a tree laid out under testFolder
//
// Threads: any; nothing is kept between calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The CPUs in this process's affinity mask; the machine's count when the
// mask cannot be read. At least 1.
[[nodiscard]] unsigned AffinityCpus() noexcept;

// The CPUs' worth of this process's control-group CPU quota, rounded up and
// at least 1: cgroup v2 `cpu.max`, cgroup v1 `cpu.cfs_quota_us` over
// `cpu.cfs_period_us`, the smallest along the group's path up to the root of
// its hierarchy (a parent's quota binds its children), and the smaller of the
// two hierarchies when both are mounted. nullopt when no quota is set or none
// can be read. The groups are found through /proc/self/cgroup and
// /proc/self/mountinfo; every path read is prefixed with `root`.
[[nodiscard]] std::optional<unsigned> CgroupCpuQuota(const std::string& root = "");

// The most threads LST_THREADS may ask for.
inline constexpr unsigned kMaxThreadSetting = 1024;

// A thread count as written in LST_THREADS: a whole number from 1 to
// kMaxThreadSetting, digits only. nullopt for anything else.
[[nodiscard]] std::optional<unsigned> ParseThreadCount(std::string_view text) noexcept;
