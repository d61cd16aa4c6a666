// The process-wide progress handler.
#include "host/rtl/Progress.h"

#include <utility>

namespace {

TProgressHandler& Handler() {
  static TProgressHandler handler;
  return handler;
}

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
