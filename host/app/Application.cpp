// The application object and its default report of unhandled exceptions.
#include "host/app/Application.h"

#include <cstdio>
#include <string>

#include "host/classes/Component.h"
#include "host/rtl/Exceptions.h"

namespace {

// The message of the exception behind `error`; a silent EAbort gives false.
bool DescribeException(const std::exception_ptr& error, std::string& message) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "Unknown exception";
  }
  return true;
}

void PrintException(const std::exception_ptr& error, TComponent* sender) noexcept {
  try {
    std::string message;
    if (!DescribeException(error, message)) return;
    const std::string prefix =
        sender != nullptr && !sender->GetName().empty() ? sender->GetName() : "Exception";
    std::string line = prefix + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  } catch (...) {
    // Out of memory while reporting: nothing sensible is left to do.
  }
}

}  // namespace

void TApplication::HandleException(TComponent* sender) noexcept {
  const std::exception_ptr error = std::current_exception();
  if (!error) return;
  if (FOnException) {
    try {
      FOnException(error, sender);
      return;
    } catch (...) {
      // Fall through and report the original exception ourselves.
    }
  }
  PrintException(error, sender);
}

TApplication& Application() {
  static TApplication application;
  return application;
}
