// The stack of lstore's activities (see Activity.h).
#include "tools/lstore/session/Activity.h"

#include <new>
#include <utility>
#include <vector>

namespace {

std::vector<std::string>& Activities() {
  static std::vector<std::string> activities;
  return activities;
}

// The activity that was innermost when an exception last unwound one.
std::string& Unwound() {
  static std::string unwound;
  return unwound;
}

}  // namespace

TActivity::TActivity(std::string what) {
  Activities().push_back(std::move(what));
  Unwound().clear();
}

TActivity::~TActivity() {
  // Leaving because of an exception: the innermost activity at the time is
  // the one its message should name (the first to be unwound is innermost).
  if (std::uncaught_exceptions() > 0 && Unwound().empty()) Unwound() = Activities().back();
  Activities().pop_back();
}

std::string CurrentActivity() {
  return Activities().empty() ? std::string() : Activities().back();
}

std::string ErrorMessage(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) == nullptr) return e.what();
  const std::string activity = !Unwound().empty() ? Unwound() : CurrentActivity();
  return activity.empty() ? "out of memory" : "out of memory while " + activity;
}
