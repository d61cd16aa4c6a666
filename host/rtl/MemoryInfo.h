// How much memory the machine can still give this process: what a job reads
// before it builds something whose size the input decides (a clipboard text,
// a table's field objects), so that a request that cannot be met is refused
// with a clear error instead of ending in the out-of-memory killer.
//
//   const std::optional<TMemoryInfo> info = ReadMemoryInfo();
//   if (info && need > info->Available + info->SwapFree) ...   // refuse
//
// Threads: any; SetMemoryInfoFile only while no job reads it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct TMemoryInfo {
  std::size_t Available = 0;  // bytes that can be had without swapping
  std::size_t SwapFree = 0;   // bytes of swap space left
};

// MemAvailable and SwapFree of /proc/meminfo (or of the file set below);
// nullopt when it cannot be read or has no MemAvailable line.
[[nodiscard]] std::optional<TMemoryInfo> ReadMemoryInfo() noexcept;

// Reads the figures from `path` instead of /proc/meminfo (a test's fixture);
// an empty path restores /proc/meminfo.
void SetMemoryInfoFile(std::string path);
