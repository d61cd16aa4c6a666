// Output made in parts on helper threads and handed over in order: each
// part is made (formatted, encoded, read and filtered...) by whichever
// thread takes it next, into a buffer of its own, and the calling thread
// hands the parts over (writes them) in part order, at most a bounded number
// of parts ahead of the one it hands over. So the output is the one a single
// thread would give, the writes come from the calling thread (which takes
// the end signals; host/rtl/EndSignals.h), and the memory is the buffers of
// that many parts.
//
//   std::vector<std::string> parts(...);
//   RunPartsInOrder<std::string>(
//       {.Parts = n, .Threads = 4, .Ahead = 8},
//       [&](std::size_t part, std::string& text) { text = Format(part); return part + 1 == n; },
//       [&](std::size_t, std::string& text) { out << text; });
//
// A part's make answers whether it was the last part (the input ended in
// it): no later part is handed over, also when one was made already, so a
// job that does not know its number of parts (a pipe read block by block)
// gives an upper bound or SIZE_MAX. Parts are taken in order, so a make may
// wait for the make of an earlier part (for its turn at a pipe); never for a
// later one.
//
// Errors: the first in part order is raised, of a make or of a hand-over
// (a part's make counting before its hand-over); what came before it has
// been handed over, nothing after it. Errors of parts after the last are
// dropped.
//
// Threads: call from any thread; make runs on the calling thread and on
// helpers (host/rtl/Parallelism.h), hand only on the calling thread. With
// one thread the parts are made and handed over one after the other.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct TOrderedParts {
  std::size_t Parts = 0;  // the parts, or an upper bound (see above)
  unsigned Threads = 1;   // threads to run on, the calling one included
  std::size_t Ahead = 2;  // parts made ahead of the one handed over, and slots: at least 1
};

// The job on slots 0..Ahead-1 that the caller keeps: part k is made and
// handed over in slot k % Ahead.
void RunPartsInSlots(const TOrderedParts& job,
                     const std::function<bool(std::size_t part, std::size_t slot)>& make,
                     const std::function<void(std::size_t part, std::size_t slot)>& hand);

// The job with a buffer of type TBuffer for each slot, a cache line apart
// (a buffer is written at every value by the thread that makes its part,
// and buffers of different threads must not share a line). The buffers
// keep their room from part to part.
template <class TBuffer, class Make, class Hand>
void RunPartsInOrder(const TOrderedParts& job, const Make& make, const Hand& hand) {
  struct alignas(64) TSlot {
    TBuffer Buffer{};
  };
  std::vector<TSlot> slots(job.Ahead < 1 ? 1 : job.Ahead);
  RunPartsInSlots(
      job, [&](std::size_t part, std::size_t slot) { return make(part, slots[slot].Buffer); },
      [&](std::size_t part, std::size_t slot) { hand(part, slots[slot].Buffer); });
}
