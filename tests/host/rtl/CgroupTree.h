// A control-group tree laid out in a private folder, for the readers of the
// process's groups (the CPU quota, the memory limit), and the mountinfo lines
// of the usual layouts.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// A control-group tree under a private folder: /proc/self/mountinfo,
// /proc/self/cgroup and the groups' files, each given by its path.
class CgroupTree : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "lst_cgroup_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FRoot = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(FRoot); }

  void Lay(const std::map<std::string, std::string>& files) const {
    for (const auto& [path, text] : files) {
      const std::filesystem::path full = FRoot + path;
      std::filesystem::create_directories(full.parent_path());
      std::ofstream(full) << text;
    }
  }
  std::string FRoot;
};

inline constexpr const char* kV2Mount =
    "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
inline constexpr const char* kV1Mount =
    "29 1 0:20 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
    "37 29 0:33 / /sys/fs/cgroup/cpu,cpuacct rw shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "38 29 0:34 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
