// The process-wide progress handler.
#include "host/rtl/Progress.h"

#include <algorithm>
#include <utility>

namespace {

// Built on first call, so static initializers in other files can already set or query it.
TProgressHandler& Handler() {
  static TProgressHandler handler;
  return handler;
}

constexpr long long kNever = std::numeric_limits<long long>::max();

}  // namespace

void SetProgressHandler(TProgressHandler handler) {
  Handler() = std::move(handler);
}

bool HasProgressHandler() noexcept {
  return static_cast<bool>(Handler());
}

void ReportProgress(const TProgress& progress) noexcept {
  const TProgressHandler& handler = Handler();
  if (!handler) return;
  try {
    handler(progress);
  } catch (...) {
    // The indicator is a display only.
  }
}

// With a handler FNext starts at 0, so the first Step reports; otherwise kNever also silences the
// destructor, even if a handler is installed later.
TProgressSteps::TProgressSteps(std::string_view what, std::string_view subject,
                               long long total) noexcept
    : FWhat(what), FSubject(subject), FTotal(total), FNext(HasProgressHandler() ? 0 : kNever) {}

TProgressSteps::~TProgressSteps() {
  if (FNext != kNever) ReportProgress({FWhat, FSubject, FTotal, FTotal, true});
}

void TProgressSteps::Report(long long done) noexcept {
  ReportProgress({FWhat, FSubject, done, FTotal, false});
  // Counts from the figure just reported: with a total of 1000, a report at 10 makes 13 the next.
  // The minimum of 1 covers totals below 256.
  FNext = done + std::max(1LL, FTotal / 256);
}
