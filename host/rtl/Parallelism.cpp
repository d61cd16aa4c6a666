// The helper-thread policy: the machine's thread count, the setting, and
// running a job's parts (see Parallelism.h).
#include "host/rtl/Parallelism.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/rtl/CpuLimit.h"
#include "host/rtl/EndSignals.h"

unsigned MachineThreads() noexcept {
  // Asked once: the control group's files are read, and jobs ask before
  // every search, some of which take less time than reading them.
  static const unsigned threads = [] {
    if (const char* setting = std::getenv(kThreadsVariable); setting != nullptr)
      if (const auto count = ParseThreadCount(setting)) return *count;
    unsigned cpus = AffinityCpus();
    try {
      if (const auto quota = CgroupCpuQuota()) cpus = std::min(cpus, *quota);
    } catch (...) {
      // No memory to read the files with: the mask alone.
    }
    return std::max(1u, cpus);
  }();
  return threads;
}

namespace {

// 0: not set yet, the machine's count applies.
std::atomic<unsigned> gMaxThreads{0};
std::atomic<std::size_t> gMinWorkPerPart{0};

}  // namespace

TParallelism GetParallelism() noexcept {
  const unsigned set = gMaxThreads.load(std::memory_order_relaxed);
  return {set != 0 ? set : MachineThreads(), gMinWorkPerPart.load(std::memory_order_relaxed)};
}

void SetParallelism(const TParallelism& setting) noexcept {
  gMaxThreads.store(std::max(1u, setting.MaxThreads), std::memory_order_relaxed);
  gMinWorkPerPart.store(setting.MinWorkPerPart, std::memory_order_relaxed);
}

std::size_t MinWorkPerPart(std::size_t jobMinimum) noexcept {
  const std::size_t setting = gMinWorkPerPart.load(std::memory_order_relaxed);
  return std::max<std::size_t>(1, setting != 0 ? setting : jobMinimum);
}

unsigned PartsFor(std::size_t work, std::size_t jobMinimum, unsigned maxParts) noexcept {
  const std::size_t parts = work / MinWorkPerPart(jobMinimum);
  const unsigned most = std::max(1u, std::min(maxParts, GetParallelism().MaxThreads));
  return static_cast<unsigned>(std::clamp<std::size_t>(parts, 1, most));
}

namespace {

// A job's parts handed to helpers, and how many of those are still running.
struct TJob {
  TJob(const std::function<void(std::size_t)>& work, std::vector<std::exception_ptr>& errors)
      : Work(work), Errors(errors) {}
  const std::function<void(std::size_t)>& Work;
  std::vector<std::exception_ptr>& Errors;
  std::mutex Lock;
  std::condition_variable Finished;
  std::size_t Running = 0;  // parts on helpers not done yet
};

void RunPart(TJob& job, std::size_t part) noexcept {
  try {
    job.Work(part);
  } catch (...) {
    job.Errors[part] = std::current_exception();
  }
}

// The helper threads, kept for the life of the process: starting a thread
// costs tens of microseconds, about what a small part of a job costs, and a
// job such as building a sorted view runs several rounds of parts.
//
// A helper is idle (in the pool's list) or runs one part of one job. A job
// takes the idle helpers it can have and starts new ones while none is
// idle; a part that no helper can take runs on the calling thread, so a job
// never waits for a helper it has not got (a part may run a job of its own).
class THelperPool {
 public:
  static THelperPool& Get() {
    // Never destroyed: helpers wait in it while static objects go at exit.
    static THelperPool* const pool = [] {
      auto* made = new THelperPool;
      ::pthread_atfork(&Prepare, &Parent, &Child);
      return made;
    }();
    return *pool;
  }

  // Hands part `part` of `job` to a helper; false when none can be had.
  bool Hand(TJob& job, std::size_t part) {
    THelper* helper = nullptr;
    {
      const std::lock_guard lock(FLock);
      if (!FIdle.empty()) {
        helper = FIdle.back();
        FIdle.pop_back();
      }
    }
    if (helper == nullptr) helper = Start();
    if (helper == nullptr) return false;
    {
      const std::lock_guard lock(helper->Lock);
      helper->Job = &job;
      helper->Part = part;
    }
    helper->Wake.notify_one();
    return true;
  }

  [[nodiscard]] std::size_t PartsRun() const noexcept {
    return FPartsRun.load(std::memory_order_relaxed);
  }

 private:
  struct THelper {
    std::mutex Lock;
    std::condition_variable Wake;
    TJob* Job = nullptr;  // the job whose part to run, set by Hand
    std::size_t Part = 0;
  };

  THelperPool() = default;

  // A new helper, not idle; nullptr when no thread can be started.
  THelper* Start() {
    try {
      auto helper = std::make_unique<THelper>();
      std::thread(&THelperPool::Serve, this, helper.get()).detach();
      return helper.release();  // the thread's for the life of the process
    } catch (...) {
      return nullptr;
    }
  }

  void Serve(THelper* helper) noexcept {
    // A signal that ends the process is the host's to take: a helper that
    // took it would end the process in the middle of what the host holds
    // it back for (see EndSignals.h).
    HoldEndSignalsForGood();
    for (;;) {
      TJob* job = nullptr;
      std::size_t part = 0;
      {
        std::unique_lock lock(helper->Lock);
        helper->Wake.wait(lock, [&] { return helper->Job != nullptr; });
        job = std::exchange(helper->Job, nullptr);
        part = helper->Part;
      }
      RunPart(*job, part);
      FPartsRun.fetch_add(1, std::memory_order_relaxed);
      // Idle again before the job hears it is done, so that the caller's
      // next job finds it; the job is not touched once it is told.
      try {
        const std::lock_guard lock(FLock);
        FIdle.push_back(helper);
      } catch (...) {
        // No memory to list it: it is left out of the pool, waiting.
      }
      {
        const std::lock_guard lock(job->Lock);
        if (--job->Running == 0) job->Finished.notify_one();
      }
    }
  }

  // A child of fork has the calling thread only: the helpers are not there.
  static void Prepare() noexcept { Get().FLock.lock(); }
  static void Parent() noexcept { Get().FLock.unlock(); }
  static void Child() noexcept {
    THelperPool& pool = Get();
    pool.FIdle.clear();  // their objects are left as they are
    pool.FLock.unlock();
  }

  std::mutex FLock;
  std::vector<THelper*> FIdle;  // helpers waiting for a part
  std::atomic<std::size_t> FPartsRun{0};
};

}  // namespace

std::size_t HelperPartsRun() noexcept {
  return THelperPool::Get().PartsRun();
}

void RunPartsOnThreads(std::size_t parts, const std::function<void(std::size_t)>& work) {
  if (parts == 0) return;
  std::vector<std::exception_ptr> errors(parts);
  TJob job(work, errors);
  THelperPool& pool = THelperPool::Get();
  std::size_t handed = 1;  // parts [1, handed) are on helpers
  for (; handed < parts; ++handed) {
    {
      const std::lock_guard lock(job.Lock);
      ++job.Running;
    }
    if (!pool.Hand(job, handed)) {
      const std::lock_guard lock(job.Lock);
      --job.Running;
      break;
    }
  }
  // The parts no helper took run here.
  for (std::size_t p = handed; p < parts; ++p) RunPart(job, p);
  RunPart(job, 0);
  {
    std::unique_lock lock(job.Lock);
    job.Finished.wait(lock, [&] { return job.Running == 0; });
  }
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}
