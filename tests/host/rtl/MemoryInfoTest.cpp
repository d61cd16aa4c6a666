// The memory this process may still have: the machine's figures and its
// control groups' limits, read from trees laid out in a test folder, and a
// job's budget against them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "host/rtl/MemoryInfo.h"
#include "tests/host/rtl/CgroupTree.h"

namespace {

class MemoryTree : public CgroupTree {
 protected:
  void SetUp() override {
    CgroupTree::SetUp();
    SetMemoryInfoRoot(FRoot);
  }
  void TearDown() override {
    SetMemoryInfoRoot("");
    CgroupTree::TearDown();
  }
};

constexpr std::size_t kMiB = std::size_t{1} << 20;
// The machine has 8 GiB left and no swap.
const std::pair<const std::string, std::string> kMachine{
    "/proc/meminfo", "MemTotal: 16777216 kB\nMemAvailable: 8388608 kB\nSwapFree: 0 kB\n"};

// In a container the machine's figures are the host's: a load trusted them
// and grew until the kernel ended it (`lstore count /dev/urandom` reached
// 23.8 GB). What the groups grant bounds the room.
TEST_F(MemoryTree, RoomCountsTheGroupsMemoryLimit) {
  struct Case {
    const char* Name;
    std::map<std::string, std::string> Files;
    std::size_t Room;
  } cases[] = {
      {"no groups: the machine's", {kMachine}, 8192 * kMiB},
      {"v2: the limit less what is in use, the inactive file pages taken back",
       {kMachine,
        {"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/app/job\n"},
        {"/sys/fs/cgroup/app/job/memory.max", std::to_string(1024 * kMiB) + "\n"},
        {"/sys/fs/cgroup/app/job/memory.current", std::to_string(300 * kMiB) + "\n"},
        {"/sys/fs/cgroup/app/job/memory.stat",
         "anon 1\ninactive_file " + std::to_string(100 * kMiB) + "\nactive_file 5\n"}},
       824 * kMiB},
      {"v2: a parent's limit binds the group",
       {kMachine,
        {"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/app/job\n"},
        {"/sys/fs/cgroup/app/memory.max", std::to_string(512 * kMiB) + "\n"},
        {"/sys/fs/cgroup/app/memory.current", std::to_string(12 * kMiB) + "\n"},
        {"/sys/fs/cgroup/app/job/memory.max", "max\n"}},
       500 * kMiB},
      {"v2: max everywhere is no limit",
       {kMachine,
        {"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/app\n"},
        {"/sys/fs/cgroup/app/memory.max", "max\n"}},
       8192 * kMiB},
      {"v2: a group over its limit has no room",
       {kMachine,
        {"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/memory.max", "1000\n"},
        {"/sys/fs/cgroup/memory.current", "2000\n"}},
       0},
      {"v1: the memory hierarchy's limit",
       {kMachine,
        {"/proc/self/mountinfo", kV1Mount},
        {"/proc/self/cgroup", "5:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n"},
        {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes",
         std::to_string(256 * kMiB) + "\n"},
        {"/sys/fs/cgroup/memory/docker/abc/memory.usage_in_bytes",
         std::to_string(64 * kMiB) + "\n"},
        {"/sys/fs/cgroup/memory/docker/abc/memory.stat",
         "cache 9\ntotal_inactive_file " + std::to_string(32 * kMiB) + "\n"},
        {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       224 * kMiB},
      {"a limit above the machine's room leaves the machine's",
       {kMachine,
        {"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/memory.max", std::to_string(64 * 1024 * kMiB) + "\n"}},
       8192 * kMiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot);
    Lay(c.Files);
    const std::optional<TMemoryInfo> info = ReadMemoryInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->Room(), c.Room);
  }
  std::filesystem::remove_all(FRoot);
  EXPECT_FALSE(ReadMemoryInfo().has_value());  // no meminfo: nothing known
}

// A budget reads no figures for a small job; past 64 MiB it refuses what
// would take more than the room (less an eighth kept back) beside what the
// job holds, counts nothing refused, and takes back what is given.
TEST_F(MemoryTree, BudgetRefusesWhatWouldPassTheRoom) {
  Lay({{"/proc/meminfo", "MemAvailable: 65536 kB\nSwapFree: 0 kB\n"}});  // 64 MiB left
  TMemoryBudget budget;
  budget.Take(TMemoryBudget::kFirstCheck - kMiB);
  budget.Take(kMiB);  // the figures are read now: 63 MiB held, 56 MiB more allowed
  budget.Take(50 * kMiB);
  try {
    budget.Take(10 * kMiB);
    ADD_FAILURE() << "taken";
  } catch (const EMemoryBudget& e) {
    EXPECT_EQ(e.GetAllowance(), 119 * kMiB);
    EXPECT_STREQ(e.what(), "out of memory");
  }
  EXPECT_EQ(budget.GetTaken(), 114 * kMiB);
  budget.Give(20 * kMiB);
  budget.Take(10 * kMiB);
  EXPECT_EQ(budget.GetTaken(), 104 * kMiB);

  // Without figures nothing is refused.
  SetMemoryInfoRoot(FRoot + "/none");
  TMemoryBudget blind;
  blind.Take(SIZE_MAX / 4);
  EXPECT_EQ(blind.GetTaken(), SIZE_MAX / 4);
}

}  // namespace
