// The terminal progress line of lstore (see ProgressBar.h).
#include "tools/lstore/output/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>

namespace {

// Keeps one progress line up to date in place on a terminal and wipes it when the work finishes.
// TProgressScope installs a handler that passes reports to a bar on standard error, if that is a
// terminal, and removes it at the end. Show stays silent until kDelay after a run's first report,
// then redraws only when the whole percent changes.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TProgressBar::TProgressBar(std::ostream& out, bool terminal, TClock clock)
    : FOut(out), FTerminal(terminal), FClock(clock ? std::move(clock) : TClock(SteadySeconds)) {}

void TProgressBar::Show(const TProgress& progress) {
  if (!FTerminal) return;
  if (progress.Finished) {
    // Work that ended before anything was drawn leaves the terminal untouched.
    if (FShown >= 0) FOut.StartOver().Blanks(FWidth).StartOver().Flush();
    FRunning = false;
    FShown = -1;
    FWidth = 0;
    return;
  }
  const double now = FClock();
  if (!FRunning) {
    FRunning = true;
    FStart = now;
  }
  if (now - FStart < kDelay) return;
  long long percent = 0;
  // Rounded down: 2 of 3 gives 66. Without a total it stays at 0.
  if (progress.Total > 0) percent = progress.Done * 100 / progress.Total;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  if (static_cast<int>(percent) == FShown) return;
  FShown = static_cast<int>(percent);
  // The subject is a file name: data, which the sink shows visibly.
  std::string line(progress.What);
  line += ' ';
  line += progress.Subject;
  line += ": " + std::to_string(percent) + "%";
  // Blanks over what is left of a longer line drawn before.
  const std::size_t width = TVisibleOut::MessageWidth(line);
  FOut.StartOver().Message(line);
  // A line of 15 columns after one of 20 gets 5 blanks.
  if (width < FWidth) FOut.Blanks(FWidth - width);
  FWidth = std::max(FWidth, width);
  FOut.Flush();
}

TProgressScope::TProgressScope() {
  if (::isatty(STDERR_FILENO) == 0) return;
  FBar = std::make_unique<TProgressBar>(std::cerr, true);
  SetProgressHandler([bar = FBar.get()](const TProgress& p) { bar->Show(p); });
}

TProgressScope::~TProgressScope() {
  // The handler holds a bare pointer to the bar, so it must go before FBar is destroyed.
  if (FBar) SetProgressHandler({});
}
