// The memory lstore may use (see MemoryRoom.h).
#include "tools/lstore/session/MemoryRoom.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "host/rtl/MemoryInfo.h"
#include "tools/lstore/session/Options.h"

namespace {

// What RLIMIT_AS leaves of the address space: the limit less the size of
// the address space now (/proc/self/statm); SIZE_MAX without a limit.
std::size_t AddressSpaceLeft() {
  rlimit limit{};
  // A limit that cannot be asked counts as no limit, so it never lowers the figure in MemoryRoom.
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  // The first number in statm is the total size of the address space in pages, which the page size
  // turns into bytes.
  if (!(statm >> pages)) return SIZE_MAX;
  const std::size_t used = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const auto cap = static_cast<std::size_t>(limit.rlim_cur);
  // The values are unsigned: without the test, use above the limit would wrap to a huge room
  // instead of 0.
  return cap > used ? cap - used : 0;
}

}  // namespace

// Starts from SIZE_MAX, meaning no bound, and lets each known figure only lower it. A malformed
// LST_MEMORY raises EUsageError here as well.
std::size_t MemoryRoom() {
  std::size_t room = SIZE_MAX;
  if (const char* setting = std::getenv(kMemoryVariable); setting != nullptr && *setting != '\0')
    room = ParseByteCount(setting, kMemoryVariable);
  if (const std::optional<TMemoryInfo> info = ReadMemoryInfo()) room = std::min(room, info->Room());
  return std::min(room, AddressSpaceLeft());
}

void CheckMemoryVariable() {
  // Parsed only for the error it may raise; the value is dropped.
  if (const char* setting = std::getenv(kMemoryVariable); setting != nullptr && *setting != '\0')
    (void)ParseByteCount(setting, kMemoryVariable);
}

std::optional<std::uint64_t> FileBytesOf(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file gives the size of its target.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool TableFits(std::uint64_t fileBytes, std::size_t room) noexcept {
  // An unknown room refuses no file, whatever its size.
  if (room == SIZE_MAX) return true;
  return fileBytes + fileBytes / 2 <= room;
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000;
  int unit = 0;
  // Stops at 999.5 because "%.0f" would round above it to 1000: 999,600 bytes become "1.0 MB", not
  // "1000 KB". The unit test keeps the index inside kUnits.
  while (value >= 999.5 && unit < 4) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  // From 9.95 on one decimal would print "10.0", so the decimal is dropped there: 9,960 bytes give
  // "10 KB", 9,100 give "9.1 KB".
  std::snprintf(text, sizeof text, value < 9.95 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}
