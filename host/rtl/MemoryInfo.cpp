#include "host/rtl/MemoryInfo.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string_view>

namespace {

std::mutex gFileLock;
std::string gFile;  // guarded by gFileLock; empty: /proc/meminfo

std::string MemoryInfoFile() {
  const std::lock_guard<std::mutex> hold(gFileLock);
  return gFile.empty() ? std::string("/proc/meminfo") : gFile;
}

// "MemAvailable:   12345 kB": the figure in bytes, when the line has the key.
bool ReadFigure(const std::string& line, std::string_view key, std::size_t& bytes) {
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != ':')
    return false;
  const std::size_t kib = std::strtoull(line.c_str() + key.size() + 1, nullptr, 10);
  bytes = kib * 1024;
  return true;
}

}  // namespace

std::optional<TMemoryInfo> ReadMemoryInfo() noexcept {
  try {
    std::ifstream meminfo(MemoryInfoFile());
    TMemoryInfo info;
    bool available = false;
    for (std::string line; std::getline(meminfo, line);) {
      if (ReadFigure(line, "MemAvailable", info.Available)) available = true;
      ReadFigure(line, "SwapFree", info.SwapFree);
    }
    if (available) return info;
  } catch (...) {
    // No memory even for this: nothing is known.
  }
  return std::nullopt;
}

void SetMemoryInfoFile(std::string path) {
  const std::lock_guard<std::mutex> hold(gFileLock);
  gFile = std::move(path);
}
