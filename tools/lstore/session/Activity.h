// What lstore is doing, for the message of an error that does not say what
// it concerns: an allocation failure is only "std::bad_alloc", wherever it
// happens, and becomes "out of memory while reading 'people.txt'".
//
//   const TActivity reading("reading '" + file + "'");
//   ... open the table ...
//   ErrorMessage(e)   // "out of memory while reading 'people.txt'" for a bad_alloc
//
// Activities nest; the innermost one names the error.
// Threads: the user-interface thread only.
#pragma once

#include <exception>
#include <string>

class TActivity {
 public:
  // `what` completes "out of memory while ...".
  explicit TActivity(std::string what);
  TActivity(const TActivity&) = delete;
  TActivity& operator=(const TActivity&) = delete;
  ~TActivity();
};

// The activity of the innermost TActivity in scope; "" when none is.
[[nodiscard]] std::string CurrentActivity();

// The message for `e`: its own, or, for an allocation failure, "out of memory
// while <activity>" (just "out of memory" outside any activity). An
// allocation failure escapes the scope that was running when it struck, so
// the activity is remembered at the throw's nearest unwinding: the innermost
// TActivity records itself when destroyed during unwinding.
[[nodiscard]] std::string ErrorMessage(const std::exception& e);
