// The CPU limits of the process: its affinity mask and its control group's
// CPU quota (see CpuLimit.h).
#include "host/rtl/CpuLimit.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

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

// The lines of a small system file; none when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  return lines;
}

// The whitespace-separated words of `line`.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// True when the comma-separated `list` holds `item`.
bool ListHas(std::string_view list, std::string_view item) {
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    if (list.substr(start, comma - start) == item) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

// A path of mountinfo with its octal escapes (\040 for a blank) undone.
std::string Unescape(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto octal = [&](std::size_t k) { return path[k] >= '0' && path[k] <= '7'; };
    if (path[i] == '\\' && i + 3 < path.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((path[i + 1] - '0') * 64 + (path[i + 2] - '0') * 8 +
                               (path[i + 3] - '0'));
      i += 3;
    } else {
      out += path[i];
    }
  }
  return out;
}

// An unsigned number that is the whole of `text`.
std::optional<std::uint64_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// CPUs' worth of `quota` per `period`, rounded up.
std::optional<unsigned> Cpus(std::uint64_t quota, std::uint64_t period) {
  if (period == 0 || quota == 0) return std::nullopt;
  const std::uint64_t cpus = (quota + period - 1) / period;
  return static_cast<unsigned>(std::min<std::uint64_t>(cpus, kMaxThreadSetting));
}

// The file's first line, or "".
std::string FirstLine(const std::string& path) {
  const std::vector<std::string> lines = ReadLines(path);
  return lines.empty() ? std::string() : lines.front();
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

// One mounted hierarchy: where it is mounted and which of its groups is
// mounted there (not "/" inside a container that sees only its own group).
struct TMount {
  std::string Root;
  std::string Point;
};

// The smallest quota from the group at `groupPath` up to the hierarchy's
// root, as far as the mount shows it.
template <class Quota>
std::optional<unsigned> QuotaAlong(const std::string& root, const TMount& mount,
                                   const std::string& groupPath, const Quota& quota) {
  // The group's folder under the mount point: its path below the mounted
  // group. A group outside what is mounted (a path with "..", or not below
  // the mounted group) is seen only as the mounted group.
  std::string below;
  if (mount.Root == "/") {
    below = groupPath;
  } else if (groupPath.compare(0, mount.Root.size(), mount.Root) == 0 &&
             (groupPath.size() == mount.Root.size() || groupPath[mount.Root.size()] == '/')) {
    below = groupPath.substr(mount.Root.size());
  }
  if (below.find("/..") != std::string::npos) below.clear();
  while (!below.empty() && below.back() == '/') below.pop_back();
  std::optional<unsigned> limit;
  for (;;) {
    limit = Smaller(limit, quota(root + mount.Point + below));
    if (below.empty()) return limit;
    below.erase(below.rfind('/'));
  }
}

}  // namespace

std::optional<unsigned> CgroupCpuQuota(const std::string& root) {
  // The hierarchies mounted: cgroup2, and cgroup v1 with the cpu controller.
  std::optional<TMount> v2, v1;
  for (const std::string& line : ReadLines(root + "/proc/self/mountinfo")) {
    // "36 27 0:32 / /sys/fs/cgroup rw,relatime [optional fields] - cgroup2 cgroup2 rw"
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    const std::vector<std::string_view> before = Words(std::string_view(line).substr(0, dash));
    const std::vector<std::string_view> after = Words(std::string_view(line).substr(dash + 3));
    if (before.size() < 5 || after.empty()) continue;
    const TMount mount{Unescape(before[3]), Unescape(before[4])};
    if (after[0] == "cgroup2" && !v2) v2 = mount;
    if (after[0] == "cgroup" && after.size() >= 3 && ListHas(after[2], "cpu") && !v1) v1 = mount;
  }
  if (!v1 && !v2) return std::nullopt;
  // The process's group in each: "0::/path" for v2, "4:cpu,cpuacct:/path" for v1.
  std::optional<unsigned> limit;
  for (const std::string& line : ReadLines(root + "/proc/self/cgroup")) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view id = std::string_view(line).substr(0, first);
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') continue;
    if (id == "0" && controllers.empty() && v2)
      limit = Smaller(limit, QuotaAlong(root, *v2, path, QuotaV2));
    else if (ListHas(controllers, "cpu") && v1)
      limit = Smaller(limit, QuotaAlong(root, *v1, path, QuotaV1));
  }
  return limit;
}
