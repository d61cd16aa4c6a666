// TSV formatted in parts on helper threads (see TsvInParts.h).
#include "tools/lstore/output/TsvInParts.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "host/rtl/Parallelism.h"
#include "host/rtl/Progress.h"
#include "tools/lstore/output/DirectRecords.h"
#include "tools/lstore/output/TsvWriter.h"

namespace {

// A part of the output is a run of records of about this many values: large
// enough that handing it over costs little, small enough that a wide table's
// part stays small and many parts are in flight.
constexpr std::size_t kValuesPerPart = std::size_t{1} << 14;
// Helper threads pay off from this many values on. Eight of them format
// faster than a pipe or a disk takes the text (several GB/s); more only
// compete with the writer for the memory.
constexpr std::size_t kValuesPerThread = std::size_t{1} << 17;
constexpr unsigned kMaxThreads = 8;

}  // namespace

namespace {

// The TSV of records [first, first + count) into `text`.
void FormatTsv(const TDirectRecords& records, int first, int count, TTsvText& text) {
  text.Clear();
  records.Read(first, count, [&](std::span<const std::string_view> row, const TRowSides&) {
    for (const std::string_view value : row) text.Value(value);
    text.EndLine();
  });
}

void Hand(std::ostream& out, const TTsvText& text) {
  const std::string_view bytes = text.Text();
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The parts of one output, formatted by whichever thread takes them next and
// written by the calling thread in order. At most Window parts are taken
// ahead of the next to write; part k goes into slot k % Window, which part k
// - Window has left by then.
class TPartQueue {
 public:
  TPartQueue(std::ostream& out, const TDirectRecords& records, int first, int count, int perPart,
             std::size_t window, TProgressSteps* progress)
      : FOut(out),
        FRecords(records),
        FFirst(first),
        FCount(count),
        FPerPart(perPart),
        FParts((count + perPart - 1) / perPart),
        FSlots(window),
        FProgress(progress),
        FCaller(std::this_thread::get_id()) {}

  // A helper thread: formats parts until none is left or the output stopped.
  void Help() {
    // A part that found no thread of its own runs on the calling thread
    // before Write does; waiting there for the writes would wait forever,
    // and Write formats whatever no helper takes.
    if (std::this_thread::get_id() == FCaller) return;
    std::unique_lock lock(FMutex);
    for (;;) {
      FRoom.wait(lock, [&] { return FStop || FNextToTake >= FParts || CanTake(); });
      if (FStop || FNextToTake >= FParts) return;
      Format(lock);
    }
  }

  // The calling thread: writes the parts in order, and while the next one is
  // not ready formats one itself when there is one to take. Raises the first
  // error.
  void Write() {
    std::unique_lock lock(FMutex);
    while (!FStop && FNextToWrite < FParts) {
      TSlot& slot = FSlots[static_cast<std::size_t>(FNextToWrite) % FSlots.size()];
      if (!slot.Ready) {
        if (CanTake()) {
          Format(lock);
        } else {
          FReady.wait(lock);
        }
        continue;
      }
      lock.unlock();
      std::exception_ptr error;
      try {
        Hand(FOut, slot.Text);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error) {
        Fail(2LL * FNextToWrite + 1, error);
        break;
      }
      slot.Ready = false;
      ++FNextToWrite;
      if (FProgress != nullptr)
        FProgress->Step(
            std::min<long long>(static_cast<long long>(FNextToWrite) * FPerPart, FCount));
      FRoom.notify_all();
    }
    FStop = true;
    FRoom.notify_all();
    if (FError) std::rethrow_exception(FError);
  }

 private:
  // A cache line each: a slot's buffer is written at every value by the
  // thread that formats into it, and slots of different threads must not
  // share a line.
  struct alignas(64) TSlot {
    TTsvText Text;
    bool Ready = false;
  };

  [[nodiscard]] bool CanTake() const noexcept {
    return FNextToTake < FParts && FNextToTake < FNextToWrite + static_cast<int>(FSlots.size());
  }
  // Takes the next part and formats it without the lock. REQUIRES: the lock
  // is held and CanTake.
  void Format(std::unique_lock<std::mutex>& lock) {
    const int part = FNextToTake++;
    TSlot& slot = FSlots[static_cast<std::size_t>(part) % FSlots.size()];
    const std::size_t expected = FLargest + FLargest / 4;
    lock.unlock();
    std::exception_ptr error;
    try {
      // Room for a part like the largest so far at once: growing a buffer
      // part by part copies it, and fresh memory costs its first touch.
      slot.Text.Reserve(expected);
      const int first = FFirst + part * FPerPart;
      FormatTsv(FRecords, first, std::min(FPerPart, FFirst + FCount - first), slot.Text);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      Fail(2LL * part, error);
      return;
    }
    FLargest = std::max(FLargest, slot.Text.Text().size());
    slot.Ready = true;
    if (part == FNextToWrite) FReady.notify_one();
  }
  // Records an error at `place` (twice the part, plus one for its write)
  // and stops the output; the earliest place's error is the one raised.
  void Fail(long long place, const std::exception_ptr& error) {
    if (place < FErrorPlace) {
      FErrorPlace = place;
      FError = error;
    }
    FStop = true;
    FRoom.notify_all();
    FReady.notify_one();
  }

  std::ostream& FOut;
  const TDirectRecords& FRecords;
  const int FFirst, FCount, FPerPart, FParts;
  std::vector<TSlot> FSlots;
  TProgressSteps* FProgress;
  const std::thread::id FCaller;   // the thread that writes
  std::mutex FMutex;               // guards everything below and the slots' Ready
  std::condition_variable FReady;  // the next part to write is ready, or the output stopped
  std::condition_variable FRoom;   // a part may be taken, or the output stopped
  int FNextToTake = 0;
  int FNextToWrite = 0;
  std::size_t FLargest = 0;  // bytes of the largest part so far
  bool FStop = false;
  long long FErrorPlace = LLONG_MAX;
  std::exception_ptr FError;
};

}  // namespace

void WriteTsvInParts(std::ostream& out, const TDirectRecords& records, int first, int count,
                     TProgressSteps* progress) {
  if (count <= 0) return;
  const std::size_t fields = std::max<std::size_t>(records.FieldCount(), 1);
  const int perPart =
      static_cast<int>(std::clamp<std::size_t>(kValuesPerPart / fields, 1, INT_MAX));
  const std::size_t values = static_cast<std::size_t>(count) * fields;
  const int parts = (count + perPart - 1) / perPart;
  const unsigned threads = std::min<unsigned>(PartsFor(values, kValuesPerThread, kMaxThreads),
                                              static_cast<unsigned>(parts));
  if (threads < 2) {
    // One thread: a part at a time, straight after each other.
    TTsvText text;
    for (int done = 0; done < count; done += perPart) {
      FormatTsv(records, first + done, std::min(perPart, count - done), text);
      Hand(out, text);
      if (progress != nullptr) progress->Step(std::min(done + perPart, count));
    }
    return;
  }
  TPartQueue queue(out, records, first, count, perPart, 2 * std::size_t{threads}, progress);
  RunParts(threads, [&](std::size_t p) {
    if (p == 0) {
      queue.Write();
    } else {
      queue.Help();
    }
  });
}
