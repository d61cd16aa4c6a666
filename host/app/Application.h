// The application object: the one place where an exception that nobody
// handled is reported.
//
// Code that catches an exception it cannot deal with (the dataset's close
// absorbs its write-back errors this way) calls Application().HandleException
// from inside its catch handler. The exception goes to the handler a host has
// installed; without one it is printed to standard error.
//
//   try { table.Close(); } catch (...) { Application().HandleException(&table); }
#pragma once

#include <exception>
#include <functional>

class TComponent;

// Owns:    the installed exception handler.
// Borrows: nothing beyond the duration of a call.
// Threads: the user-interface thread only.
class TApplication {
 public:
  // Receives the exception being handled and the component that met it (may
  // be null).
  using TExceptionHandler = std::function<void(const std::exception_ptr&, TComponent* sender)>;

  TApplication() = default;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // REQUIRES: called inside a catch handler; does nothing outside one.
  // Passes the current exception to the installed handler. Without a handler
  // it writes one line to standard error: "<sender name>: <message>" when the
  // sender has a name, else "Exception: <message>". EAbort, the silent
  // exception, prints nothing. Never throws (a handler that throws is the
  // host's fault: its exception is swallowed, and the line is printed).
  void HandleException(TComponent* sender) noexcept;

  // Installs a handler (an empty function removes it).
  void SetExceptionHandler(TExceptionHandler handler) { FOnException = std::move(handler); }
  [[nodiscard]] bool HasExceptionHandler() const noexcept {
    return static_cast<bool>(FOnException);
  }

 private:
  TExceptionHandler FOnException;  // empty: print to standard error
};

// The process's application object, created on first use.
[[nodiscard]] TApplication& Application();
