// The CPU limits of the process: its affinity mask and its control group's
// CPU quota (see CpuLimit.h).
#include "host/rtl/CpuLimit.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "host/rtl/Cgroup.h"

unsigned AffinityCpus() noexcept {
  // The mask's size is not known beforehand: a machine may have more CPUs
  // than the default set holds, and then the call fails with EINVAL.
  for (std::size_t cpus = 1024; cpus <= (std::size_t{1} << 20); cpus *= 2) {
    const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus),
                                                               [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set.get());
    if (::sched_getaffinity(0, size, set.get()) == 0)
      return static_cast<unsigned>(std::max(1, CPU_COUNT_S(size, set.get())));
    if (errno != EINVAL) break;
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

std::optional<unsigned> ParseThreadCount(std::string_view text) noexcept {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > kMaxThreadSetting) return std::nullopt;
  return value;
}

namespace {

using lst_cgroup::FirstLine;
using lst_cgroup::Number;
using lst_cgroup::Words;

// CPUs' worth of `quota` per `period`, rounded up.
std::optional<unsigned> Cpus(std::uint64_t quota, std::uint64_t period) {
  if (period == 0 || quota == 0) return std::nullopt;
  const std::uint64_t cpus = (quota + period - 1) / period;
  return static_cast<unsigned>(std::min<std::uint64_t>(cpus, kMaxThreadSetting));
}

// The quota of one cgroup v2 group: cpu.max holds "max 100000" or "150000 100000".
std::optional<unsigned> QuotaV2(const std::string& dir) {
  const std::string line = FirstLine(dir + "/cpu.max");
  const std::vector<std::string_view> words = Words(line);
  if (words.size() != 2) return std::nullopt;
  const auto quota = Number(words[0]);
  const auto period = Number(words[1]);
  if (!quota || !period) return std::nullopt;  // "max": no quota
  return Cpus(*quota, *period);
}

// The quota of one cgroup v1 group: cpu.cfs_quota_us is -1 when none is set.
std::optional<unsigned> QuotaV1(const std::string& dir) {
  const std::string quotaLine = FirstLine(dir + "/cpu.cfs_quota_us");
  const std::string periodLine = FirstLine(dir + "/cpu.cfs_period_us");
  const std::vector<std::string_view> quota = Words(quotaLine);
  const std::vector<std::string_view> period = Words(periodLine);
  if (quota.size() != 1 || period.size() != 1) return std::nullopt;
  const auto q = Number(quota[0]);
  const auto p = Number(period[0]);
  if (!q || !p) return std::nullopt;
  return Cpus(*q, *p);
}

// The smaller of two limits, either of which may be absent.
std::optional<unsigned> Smaller(std::optional<unsigned> a, std::optional<unsigned> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

std::optional<unsigned> CgroupCpuQuota(const std::string& root) {
  const TCgroupFolders folders = CgroupFolders("cpu", root);
  std::optional<unsigned> limit;
  for (const std::string& dir : folders.V2) limit = Smaller(limit, QuotaV2(dir));
  for (const std::string& dir : folders.V1) limit = Smaller(limit, QuotaV1(dir));
  return limit;
}
