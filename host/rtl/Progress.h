// A process-wide hook through which long operations (loading a large table)
// tell the host how far they are, so that a host with a terminal can show an
// indicator. It lives in the run-time library because the host and the
// package it loads share that one copy; the package has no way to reach a
// setting of the host's own.
//
//   SetProgressHandler([](const TProgress& p) { ... draw p.Done / p.Total ... });
//   ReportProgress({"Loading", fileName, done, total});   // from the operation
//
// An operation reports at most a few hundred times, from the thread that
// called it, and always once with Done == Total (or with Finished set) when
// it ends, also when it ends early. Without a handler a report costs one test.
//
// Owns: the handler. Threads: set the handler before the work starts; reports
// come from the thread that runs the operation.
#pragma once

#include <functional>
#include <limits>
#include <string_view>

struct TProgress {
  std::string_view What;     // "Loading"
  std::string_view Subject;  // the file name
  long long Done = 0;        // bytes (or items) done
  long long Total = 0;       // bytes (or items) in all; 0 when unknown
  bool Finished = false;     // the last report of this operation
};

using TProgressHandler = std::function<void(const TProgress&)>;

// Replaces the handler (an empty one switches reporting off).
void SetProgressHandler(TProgressHandler handler);
[[nodiscard]] bool HasProgressHandler() noexcept;
// Calls the handler, if any. Exceptions from the handler are swallowed: a
// display must not change the outcome of the work it shows.
void ReportProgress(const TProgress& progress) noexcept;

// One operation of `total` items that reports as it goes: Step may be called
// for every item, and reports only each time about 1/256 more of the total
// is done; the end of the scope reports the end, however the operation ends.
// Reports nothing when no handler is installed at the start.
//
//   TProgressSteps progress("Showing", fileName, records);
//   for (long long n = 0; n < records; ++n) { ...; progress.Step(n + 1); }
//
// Borrows: `subject`, for its life. Threads: the thread of the operation.
class TProgressSteps {
 public:
  TProgressSteps(std::string_view what, std::string_view subject, long long total) noexcept;
  TProgressSteps(const TProgressSteps&) = delete;
  TProgressSteps& operator=(const TProgressSteps&) = delete;
  ~TProgressSteps();

  void Step(long long done) noexcept {
    if (done >= FNext) Report(done);
  }

 private:
  void Report(long long done) noexcept;

  std::string_view FWhat, FSubject;
  long long FTotal;
  long long FNext;  // the next count worth a report; never reached when off
};
