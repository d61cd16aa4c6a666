// The signals that end a process when nobody handles them and that a host
// handles to clean up first (SIGINT, SIGTERM, SIGHUP, SIGQUIT), held back
// while the library does something that must not stop half-way: the copy of
// a new text over a file in place, which a kill would leave half old, half
// new.
//
//   {
//     const THoldEndSignals hold;   // from here a Ctrl-C waits
//     CopyOver(...);
//   }                               // and is delivered here
//
// A process-directed signal goes to a thread that does not hold it, so the
// library's own threads (the helper threads of Parallelism.h) hold these
// signals for their whole life; a host that runs threads of its own during
// a write-back must hold them there too, or a signal taken there ends the
// process at once.
//
// Threads: THoldEndSignals works on the calling thread's signal mask.
#pragma once

#include <signal.h>

#include <initializer_list>

// The signals, in the order the handlers are installed.
inline constexpr std::initializer_list<int> kEndSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds the end signals in the calling thread for its scope; those that
// came meanwhile are delivered when it ends (the thread's mask as it was).
class THoldEndSignals {
 public:
  THoldEndSignals() noexcept;
  ~THoldEndSignals();
  THoldEndSignals(const THoldEndSignals&) = delete;
  THoldEndSignals& operator=(const THoldEndSignals&) = delete;

 private:
  sigset_t FOld;
};

// Holds the end signals in the calling thread for good: for a thread of the
// library, which must leave them to the host's threads.
void HoldEndSignalsForGood() noexcept;
