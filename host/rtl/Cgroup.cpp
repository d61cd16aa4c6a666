// The folders of the process's control groups (see Cgroup.h).
#include "host/rtl/Cgroup.h"

#include <fstream>
#include <optional>

namespace lst_cgroup {

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  return lines;
}

std::string FirstLine(const std::string& path) {
  const std::vector<std::string> lines = ReadLines(path);
  return lines.empty() ? std::string() : lines.front();
}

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

std::optional<std::uint64_t> Number(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace lst_cgroup

namespace {

using lst_cgroup::ReadLines;
using lst_cgroup::Words;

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

// One mounted hierarchy: where it is mounted and which of its groups is
// mounted there (not "/" inside a container that sees only its own group).
struct TMount {
  std::string Root;
  std::string Point;
};

// The folders from the group at `groupPath` up to the hierarchy's root, as
// far as the mount shows it, into `out`.
void FoldersAlong(const std::string& root, const TMount& mount, const std::string& groupPath,
                  std::vector<std::string>& out) {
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
  for (;;) {
    out.push_back(root + mount.Point + below);
    if (below.empty()) return;
    below.erase(below.rfind('/'));
  }
}

}  // namespace

TCgroupFolders CgroupFolders(std::string_view controller, const std::string& root) {
  // The hierarchies mounted: cgroup2, and cgroup v1 with the controller.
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
    if (after[0] == "cgroup" && after.size() >= 3 && ListHas(after[2], controller) && !v1)
      v1 = mount;
  }
  TCgroupFolders folders;
  if (!v1 && !v2) return folders;
  // The process's group in each: "0::/path" for v2, "4:memory:/path" for v1.
  for (const std::string& line : ReadLines(root + "/proc/self/cgroup")) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view id = std::string_view(line).substr(0, first);
    const std::string_view controllers =
        std::string_view(line).substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (path.empty() || path.front() != '/') continue;
    if (id == "0" && controllers.empty() && v2 && folders.V2.empty())
      FoldersAlong(root, *v2, path, folders.V2);
    else if (ListHas(controllers, controller) && v1 && folders.V1.empty())
      FoldersAlong(root, *v1, path, folders.V1);
  }
  return folders;
}
