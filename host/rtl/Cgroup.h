// Where this process's control groups keep their files: the folders a job
// reads a controller's limits from (the CPU quota, the memory limit), found
// through /proc/self/cgroup and /proc/self/mountinfo, for cgroup v2 and for
// the v1 hierarchy that holds the controller, each group with its parents
// (a parent's limit binds its children).
//
//   for (const std::string& dir : CgroupFolders("memory").V2)
//     lst_cgroup::FirstLine(dir + "/memory.max");   // "max" or a number of bytes
//
// Also the few readers such files need. Threads: any; nothing is kept
// between calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TCgroupFolders {
  // The process's cgroup2 group and its parents up to what is mounted,
  // the group first; none when no cgroup2 hierarchy is mounted.
  std::vector<std::string> V2;
  // The same in the cgroup v1 hierarchy that holds the controller.
  std::vector<std::string> V1;
};

// The folders of the groups this process belongs to, for `controller` (its
// v1 name: "cpu", "memory"). A group the mount does not show (a path with
// "..", or not below the mounted group) is seen as the mounted group alone.
// Every path read is prefixed with `root` (a test's tree).
[[nodiscard]] TCgroupFolders CgroupFolders(std::string_view controller,
                                           const std::string& root = "");

// Readers of the small files a group keeps its figures in.
namespace lst_cgroup {

// The lines of a small system file; none when it cannot be read.
[[nodiscard]] std::vector<std::string> ReadLines(const std::string& path);
// The file's first line, or "".
[[nodiscard]] std::string FirstLine(const std::string& path);
// The blank- or TAB-separated words of `line`.
[[nodiscard]] std::vector<std::string_view> Words(std::string_view line);
// An unsigned number that is the whole of `text` (at most 18 digits: larger
// figures, such as v1's "no limit" 9223372036854771712, are none).
[[nodiscard]] std::optional<std::uint64_t> Number(std::string_view text);

}  // namespace lst_cgroup
