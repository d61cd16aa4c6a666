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
