// Parts made on helper threads and handed over in order (see OrderedParts.h).
#include "host/rtl/OrderedParts.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "host/rtl/Parallelism.h"

namespace {

constexpr std::size_t kNone = SIZE_MAX;

// The state of one job: parts are taken in order by whichever thread is
// free, at most FSlots.size() ahead of the next to hand over; part k goes
// into slot k % FSlots.size(), which part k - FSlots.size() has left by then.
class TPartQueue {
 public:
  TPartQueue(const TOrderedParts& job, const std::function<bool(std::size_t, std::size_t)>& make,
             const std::function<void(std::size_t, std::size_t)>& hand)
      : FMake(make),
        FHand(hand),
        FParts(job.Parts),
        FReadyFlags(std::max<std::size_t>(job.Ahead, 1), 0),
        FCaller(std::this_thread::get_id()) {}

  // A helper thread: makes parts until none is left or the job stopped.
  void Help() {
    // A part that found no thread of its own runs on the calling thread
    // before Hand does; waiting there for the hand-overs would wait
    // forever, and Hand makes whatever no helper takes.
    if (std::this_thread::get_id() == FCaller) return;
    std::unique_lock lock(FMutex);
    for (;;) {
      FRoom.wait(lock, [&] { return FStop || FNextToTake >= End() || CanTake(); });
      if (FStop || FNextToTake >= End()) return;
      Make(lock);
    }
  }

  // The calling thread: hands the parts over in order, and while the next
  // one is not made makes one itself when there is one to take. Raises the
  // first error.
  void Hand() {
    std::unique_lock lock(FMutex);
    while (!FStop && FNextToHand < End()) {
      if (FNextToHand == FErrorPart) break;  // its make failed
      const std::size_t slot = FNextToHand % FReadyFlags.size();
      if (FReadyFlags[slot] == 0) {
        if (CanTake()) {
          Make(lock);
        } else {
          FReady.wait(lock);
        }
        continue;
      }
      const std::size_t part = FNextToHand;
      lock.unlock();
      std::exception_ptr error;
      try {
        FHand(part, slot);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      FReadyFlags[slot] = 0;
      if (error) {
        // Everything before it is handed over: it is the first.
        FError = error;
        FErrorPart = part;
        break;
      }
      ++FNextToHand;
      FRoom.notify_all();
    }
    FStop = true;
    FRoom.notify_all();
    // An error of a part after the last is no error of the job.
    if (FError && FErrorPart <= FLast) std::rethrow_exception(FError);
  }

 private:
  // The parts there are: up to the last one, once a make said which.
  [[nodiscard]] std::size_t End() const noexcept {
    return FLast == kNone ? FParts : std::min(FParts, FLast + 1);
  }
  [[nodiscard]] bool CanTake() const noexcept {
    return FNextToTake < End() && FNextToTake < FErrorPart &&
           FNextToTake < FNextToHand + FReadyFlags.size();
  }
  // Takes the next part and makes it without the lock. REQUIRES: the lock
  // is held and CanTake.
  void Make(std::unique_lock<std::mutex>& lock) {
    const std::size_t part = FNextToTake++;
    const std::size_t slot = part % FReadyFlags.size();
    lock.unlock();
    std::exception_ptr error;
    bool last = false;
    try {
      last = FMake(part, slot);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error || last) {
      if (error && part < FErrorPart) {
        // Parts before it are still handed over; none after it is taken.
        FErrorPart = part;
        FError = error;
      }
      if (!error && part < FLast) FLast = part;
      // Fewer parts are left to take: the helpers waiting for one may end.
      FRoom.notify_all();
    }
    if (!error) FReadyFlags[slot] = 1;
    // The hand-over waits only for its next part (or for the end).
    if (part == FNextToHand || error || last) FReady.notify_one();
  }

  const std::function<bool(std::size_t, std::size_t)>& FMake;
  const std::function<void(std::size_t, std::size_t)>& FHand;
  const std::size_t FParts;
  std::vector<char> FReadyFlags;   // per slot: its part is made, not yet handed over
  const std::thread::id FCaller;   // the thread that hands over
  std::mutex FMutex;               // guards everything below and FReadyFlags
  std::condition_variable FReady;  // a part was made (or failed)
  std::condition_variable FRoom;   // a part may be taken, or the job stopped
  std::size_t FNextToTake = 0;
  std::size_t FNextToHand = 0;
  std::size_t FLast = kNone;       // the last part, once a make said so
  std::size_t FErrorPart = kNone;  // the first part whose make or hand-over failed
  std::exception_ptr FError;       // its error
  bool FStop = false;
};

}  // namespace

void RunPartsInSlots(const TOrderedParts& job,
                     const std::function<bool(std::size_t part, std::size_t slot)>& make,
                     const std::function<void(std::size_t part, std::size_t slot)>& hand) {
  if (job.Parts == 0) return;
  if (job.Threads < 2 || job.Parts == 1) {
    for (std::size_t part = 0; part < job.Parts; ++part) {
      const bool last = make(part, 0);
      hand(part, 0);
      if (last) break;
    }
    return;
  }
  TPartQueue queue(job, make, hand);
  RunParts(job.Threads, [&](std::size_t p) {
    if (p == 0) {
      queue.Hand();
    } else {
      queue.Help();
    }
  });
}
