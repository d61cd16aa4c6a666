// The helper-thread policy: the thread-count setting, the CPU quota read
// from control-group trees laid out in a test folder, how work is cut into
// parts, and how parts run and fail.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/rtl/CpuLimit.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/TextFile.h"
#include "tests/ThreadStarts.h"
#include "tests/host/rtl/CgroupTree.h"

namespace {

TEST(ThreadSetting, OnlyAWholeNumberInRangeIsACount) {
  struct Case {
    const char* Text;
    std::optional<unsigned> Count;
  } cases[] = {
      {"1", 1u},     {"16", 16u},  {"0016", 16u}, {"1024", 1024u},    {"0", {}},  {"1025", {}},
      {"99999", {}}, {"", {}},     {"-1", {}},    {"+4", {}},         {" 4", {}}, {"4 ", {}},
      {"4x", {}},    {"0x10", {}}, {"1e3", {}},   {"4294967297", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.Text + "'");
    EXPECT_EQ(ParseThreadCount(c.Text), c.Count);
  }
}

TEST_F(CgroupTree, QuotaIsTheSmallestAlongTheGroupsPathRoundedUp) {
  struct Case {
    const char* Name;
    std::map<std::string, std::string> Files;
    std::optional<unsigned> Cpus;
  } cases[] = {
      {"v2: the group's own quota, rounded up",
       {{"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/app/job\n"},
        {"/sys/fs/cgroup/app/job/cpu.max", "150000 100000\n"}},
       2u},
      {"v2: a parent's quota binds the group",
       {{"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/app/job\n"},
        {"/sys/fs/cgroup/app/cpu.max", "100000 100000\n"},
        {"/sys/fs/cgroup/app/job/cpu.max", "max 100000\n"}},
       1u},
      {"v2: less than a CPU is one",
       {{"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/cpu.max", "5000 100000\n"}},
       1u},
      {"v2: max everywhere is no quota",
       {{"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/app\n"},
        {"/sys/fs/cgroup/app/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2: a damaged cpu.max is no quota",
       {{"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/app\n"},
        {"/sys/fs/cgroup/app/cpu.max", "150000\n"}},
       std::nullopt},
      {"v2: a mount point with a blank",
       {{"/proc/self/mountinfo", "30 1 0:26 / /cg\\040two rw - cgroup2 none rw\n"},
        {"/proc/self/cgroup", "0::/a\n"},
        {"/cg two/a/cpu.max", "400000 100000\n"}},
       4u},
      {"v2: a group outside the mounted one is seen as the mounted one",
       {{"/proc/self/mountinfo", kV2Mount},
        {"/proc/self/cgroup", "0::/../../elsewhere\n"},
        {"/sys/fs/cgroup/cpu.max", "300000 100000\n"}},
       3u},
      {"v1: cpu,cpuacct with a quota",
       {{"/proc/self/mountinfo", kV1Mount},
        {"/proc/self/cgroup", "5:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us", "250000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_period_us", "100000\n"}},
       3u},
      {"v1: -1 is no quota",
       {{"/proc/self/mountinfo", kV1Mount},
        {"/proc/self/cgroup", "4:cpu,cpuacct:/\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"v1: the mount shows the process's own group (a container)",
       {{"/proc/self/mountinfo",
         "40 29 0:33 /docker/abc /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
        {"/proc/self/cgroup", "4:cpu:/docker/abc\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000\n"},
        {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       2u},
      {"v1 and v2 both: the smaller",
       {{"/proc/self/mountinfo",
         std::string(kV1Mount) + "46 29 0:41 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
        {"/proc/self/cgroup", "4:cpu,cpuacct:/\n0::/u\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "400000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/unified/u/cpu.max", "200000 100000\n"}},
       2u},
      {"no cpu hierarchy mounted",
       {{"/proc/self/mountinfo",
         "38 29 0:34 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"},
        {"/proc/self/cgroup", "5:memory:/\n"}},
       std::nullopt},
      {"no files at all", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot);
    Lay(c.Files);
    EXPECT_EQ(CgroupCpuQuota(FRoot), c.Cpus);
  }
}

// Sets the policy for one test and puts the one before back.
class ParallelismTest : public ::testing::Test {
 protected:
  void SetUp() override { FSaved = GetParallelism(); }
  void TearDown() override { SetParallelism(FSaved); }
  TParallelism FSaved;
};

TEST_F(ParallelismTest, WorkIsCutIntoPartsOfTheJobsMinimumUpToTheThreadsAllowed) {
  struct Case {
    TParallelism Setting;
    std::size_t Work, JobMinimum;
    unsigned MaxParts, Parts;
  } cases[] = {
      {{8, 0}, 1000, 100, 16, 8},   // bounded by the threads
      {{8, 0}, 1000, 100, 4, 4},    // by the job
      {{8, 0}, 350, 100, 16, 3},    // by the work
      {{8, 0}, 99, 100, 16, 1},     // too little for two
      {{8, 0}, 0, 100, 16, 1},      // nothing at all is still one part
      {{1, 0}, 1000, 1, 16, 1},     // one thread: never more
      {{3, 1}, 3, 1 << 20, 16, 3},  // the setting's minimum stands in for the job's
      {{3, 1}, 2, 1 << 20, 16, 2}, {{0, 0}, 1000, 1, 16, 1},  // no threads at all is taken as one
      {{8, 0}, 1000, 0, 16, 8},                               // a job minimum of 0 is taken as one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Setting.MaxThreads) + " threads, min " +
                 std::to_string(c.Setting.MinWorkPerPart) + ", work " + std::to_string(c.Work));
    SetParallelism(c.Setting);
    EXPECT_EQ(PartsFor(c.Work, c.JobMinimum, c.MaxParts), c.Parts);
  }
}

TEST_F(ParallelismTest, EveryPartRunsOnItsOwnThreadAndTheLowestNumberedFailureIsRaised) {
  constexpr std::size_t kParts = 4;
  std::vector<std::atomic<int>> runs(kParts);
  std::vector<std::thread::id> ids(kParts);
  std::atomic<bool> laterFailed{false};
  const std::size_t before = HelperPartsRun();
  try {
    RunParts(kParts, [&](std::size_t p) {
      ++runs[p];
      ids[p] = std::this_thread::get_id();
      if (p == 3) {
        laterFailed = true;
        throw std::runtime_error("part 3");
      }
      if (p == 1) {
        // Fails after part 3 has: the order in time must not decide.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!laterFailed && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        throw std::runtime_error("part 1");
      }
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "part 1");
  }
  EXPECT_EQ(HelperPartsRun() - before, kParts - 1);
  for (std::size_t p = 0; p < kParts; ++p) EXPECT_EQ(runs[p].load(), 1) << "part " << p;
  EXPECT_EQ(ids[0], std::this_thread::get_id());
  for (std::size_t p = 1; p < kParts; ++p) EXPECT_NE(ids[p], ids[0]) << "part " << p;
}

// Helpers stay for the next job; a part may run a job of its own, which
// takes what helpers are idle and runs the rest itself.
TEST_F(ParallelismTest, HelpersAreKeptForTheNextJobAndNoJobWaitsForOneItHasNot) {
  constexpr std::size_t kParts = 4;
  // Each part waits for all to have begun, so the job has a helper a part.
  const auto together = [](std::atomic<int>& begun) {
    ++begun;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (begun < static_cast<int>(kParts) && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  };
  std::atomic<int> first{0};
  RunParts(kParts, [&](std::size_t) { together(first); });
  const int started = ThreadsStarted();
  std::atomic<int> second{0};
  RunParts(kParts, [&](std::size_t) { together(second); });
  EXPECT_EQ(ThreadsStarted(), started);
  EXPECT_EQ(second.load(), static_cast<int>(kParts));

  std::atomic<int> inner{0};
  RunParts(kParts, [&](std::size_t) { RunParts(kParts, [&](std::size_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), static_cast<int>(kParts * kParts));
}

TEST_F(ParallelismTest, AChildOfForkStartsHelpersOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer starts no thread in the child of a process with threads";
#endif
  constexpr std::size_t kParts = 4;
  RunParts(kParts, [](std::size_t) {});  // the parent has helpers
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    ::alarm(20);  // a job waiting for a helper that is not there ends the child
    std::atomic<int> childRuns{0};
    RunParts(kParts, [&](std::size_t) { ++childRuns; });
    ::_exit(childRuns.load() == static_cast<int>(kParts) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(ParallelismTest, OnePartRunsOnTheCallingThreadAndLetsItsErrorThrough) {
  const int before = ThreadsStarted();
  EXPECT_THROW(RunParts(1, [](std::size_t) { throw std::runtime_error("only"); }),
               std::runtime_error);
  RunParts(0, [](std::size_t) { FAIL() << "no part to run"; });
  EXPECT_EQ(ThreadsStarted(), before);
}

// Replacing a large file has the disk start early on a thread of its own;
// held to one thread, the process starts none, and the file is replaced all
// the same.
TEST_F(ParallelismTest, ReplacingAFileOnOneThreadStartsNoHelper) {
  const std::string path =
      ::testing::TempDir() + "lst_replace_one_thread_" + std::to_string(::getpid()) + ".txt";
  for (const unsigned threads : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SetParallelism({threads, 0});
    const int before = ThreadsStarted();
    ReplaceFile(path, [](TTextFile& out) { out.Write("new\n"); });
    EXPECT_EQ(ThreadsStarted() - before, threads == 1 ? 0 : 1);
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "new");
  }
  std::filesystem::remove(path);
}

}  // namespace
