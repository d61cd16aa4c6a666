// The progress indicator of lstore: one line on standard error, redrawn in
// place, for a load that has taken more than half a second, and only when
// standard error is a terminal (a script that captures it sees nothing).
// The component reports through the run-time library's hook
// (host/rtl/Progress.h); TProgressScope connects a bar to it for a job.
//
//   TProgressScope progress;   // in the job; silent unless stderr is a tty
//
// TProgressBar: owns its drawing state. Borrows the stream for its life.
// TProgressScope: owns the bar it installs; removes the handler when it ends.
// Threads: the thread that runs the job (reports come from it).
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "host/rtl/Progress.h"
#include "tools/lstore/output/VisibleOut.h"

class TProgressBar {
 public:
  // Seconds on a clock that only moves forward.
  using TClock = std::function<double()>;
  // A report shows only after this many seconds of its operation.
  static constexpr double kDelay = 0.5;

  // `terminal` false: the bar never writes. `clock` empty: the steady clock.
  TProgressBar(std::ostream& out, bool terminal, TClock clock = {});

  // Takes one report: draws "What Subject: NN%" over the line once the
  // operation has run for kDelay (the subject, a file name, shown visibly),
  // and wipes the line at its last report.
  void Show(const TProgress& progress);

 private:
  TVisibleOut FOut;  // the stream, for people
  bool FTerminal;
  TClock FClock;
  bool FRunning = false;   // an operation has reported and not finished
  double FStart = 0;       // when it reported first
  int FShown = -1;         // the percentage on the line, -1 when nothing is drawn
  std::size_t FWidth = 0;  // terminal cells on the line
};

class TProgressScope {
 public:
  TProgressScope();
  ~TProgressScope();
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;

 private:
  std::unique_ptr<TProgressBar> FBar;  // null when standard error is no terminal
};
