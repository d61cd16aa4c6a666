// The memory this process can still have (see MemoryInfo.h).
#include "host/rtl/MemoryInfo.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

#include "host/rtl/Cgroup.h"

namespace {

std::mutex gRootLock;
std::string gRoot;  // guarded by gRootLock; empty: the system's own files

std::string MemoryInfoRoot() {
  const std::lock_guard<std::mutex> hold(gRootLock);
  return gRoot;
}

// "MemAvailable:   12345 kB": the figure in bytes, when the line has the key.
bool ReadFigure(const std::string& line, std::string_view key, std::size_t& bytes) {
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != ':')
    return false;
  const std::size_t kib = std::strtoull(line.c_str() + key.size() + 1, nullptr, 10);
  bytes = kib * 1024;
  return true;
}

// The figure of `key` in a memory.stat file ("inactive_file 123"); 0 when
// it has none.
std::uint64_t StatFigure(const std::string& path, std::string_view key) {
  for (const std::string& line : lst_cgroup::ReadLines(path)) {
    const std::vector<std::string_view> words = lst_cgroup::Words(line);
    if (words.size() == 2 && words[0] == key) return lst_cgroup::Number(words[1]).value_or(0);
  }
  return 0;
}

// What one group still grants: its limit less the memory in use that the
// kernel cannot take back from it; nothing without a limit (v2 "max", v1's
// huge "no limit" figure).
std::optional<std::uint64_t> GroupRoom(const std::string& limitFile, const std::string& usageFile,
                                       const std::string& statFile, std::string_view inactive) {
  const auto limit = lst_cgroup::Number(lst_cgroup::FirstLine(limitFile));
  if (!limit) return std::nullopt;
  const std::uint64_t usage = lst_cgroup::Number(lst_cgroup::FirstLine(usageFile)).value_or(0);
  const std::uint64_t cache = StatFigure(statFile, inactive);
  const std::uint64_t held = usage > cache ? usage - cache : 0;
  return held < *limit ? *limit - held : 0;
}

std::size_t CgroupRoom(const std::string& root) {
  const TCgroupFolders folders = CgroupFolders("memory", root);
  std::uint64_t room = SIZE_MAX;
  const auto least = [&room](std::optional<std::uint64_t> group) {
    if (group && *group < room) room = *group;
  };
  for (const std::string& dir : folders.V2)
    least(GroupRoom(dir + "/memory.max", dir + "/memory.current", dir + "/memory.stat",
                    "inactive_file"));
  for (const std::string& dir : folders.V1)
    least(GroupRoom(dir + "/memory.limit_in_bytes", dir + "/memory.usage_in_bytes",
                    dir + "/memory.stat", "total_inactive_file"));
  return static_cast<std::size_t>(room);
}

}  // namespace

std::optional<TMemoryInfo> ReadMemoryInfo() noexcept {
  try {
    const std::string root = MemoryInfoRoot();
    std::ifstream meminfo(root + "/proc/meminfo");
    TMemoryInfo info;
    bool available = false;
    for (std::string line; std::getline(meminfo, line);) {
      if (ReadFigure(line, "MemAvailable", info.Available)) available = true;
      ReadFigure(line, "SwapFree", info.SwapFree);
    }
    if (!available) return std::nullopt;
    info.CgroupRoom = CgroupRoom(root);
    return info;
  } catch (...) {
    // No memory even for this: nothing is known.
  }
  return std::nullopt;
}

void SetMemoryInfoRoot(std::string root) {
  const std::lock_guard<std::mutex> hold(gRootLock);
  gRoot = std::move(root);
}

const char* EMemoryBudget::what() const noexcept {
  return "out of memory";
}

void TMemoryBudget::Take(std::size_t bytes) {
  const std::size_t before = FTaken.fetch_add(bytes, std::memory_order_relaxed);
  const std::size_t taken = before > SIZE_MAX - bytes ? SIZE_MAX : before + bytes;
  if (taken >= FNextCheck.load(std::memory_order_relaxed)) {
    const std::lock_guard<std::mutex> hold(FCheckLock);
    if (taken >= FNextCheck.load(std::memory_order_relaxed)) {
      // What the job holds is in use already: the figures no longer count
      // it as free.
      if (const std::optional<TMemoryInfo> info = ReadMemoryInfo()) {
        const std::size_t room = info->Room();
        const std::size_t usable = room - room / 8;
        FAllowance.store(before > SIZE_MAX - usable ? SIZE_MAX : before + usable,
                         std::memory_order_relaxed);
      }
      FNextCheck.store(taken > SIZE_MAX / 2 ? SIZE_MAX : 2 * taken, std::memory_order_relaxed);
    }
  }
  if (const std::size_t allowance = FAllowance.load(std::memory_order_relaxed); taken > allowance) {
    FTaken.fetch_sub(bytes, std::memory_order_relaxed);
    throw EMemoryBudget(allowance);
  }
}

void TMemoryBudget::Give(std::size_t bytes) noexcept {
  FTaken.fetch_sub(bytes, std::memory_order_relaxed);
}
