// Holding the end signals back in a thread.
#include "host/rtl/EndSignals.h"

#include <pthread.h>

namespace {

// Blocks one fixed set of signals in the calling thread, either for a scope or for good.
sigset_t EndSignalSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

THoldEndSignals::THoldEndSignals() noexcept {
  const sigset_t set = EndSignalSet();
  sigemptyset(&FOld);
  (void)::pthread_sigmask(SIG_BLOCK, &set, &FOld);
}

// Puts back the saved mask rather than unblocking the set, so an inner hold leaves an outer one in
// force.
THoldEndSignals::~THoldEndSignals() {
  (void)::pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
}

void HoldEndSignalsForGood() noexcept {
  const sigset_t set = EndSignalSet();
  (void)::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}
