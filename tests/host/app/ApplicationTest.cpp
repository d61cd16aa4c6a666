// The application object's report of an exception nobody handled.
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/app/Application.h"
#include "host/classes/Component.h"
#include "host/rtl/Exceptions.h"

namespace {

// Raises `error` and lets `app` handle it; answers what went to stderr.
template <class E>
std::string HandleAndCapture(TApplication& app, const E& error, TComponent* sender = nullptr) {
  testing::internal::CaptureStderr();
  try {
    // The throw copies `error` as its static type E, so the handler meets exactly the type the
    // test passed. HandleException is given no exception and works on the one being handled, so it
    // has to be called inside the catch.
    throw error;
  } catch (...) {
    app.HandleException(sender);
  }
  return testing::internal::GetCapturedStderr();
}

TEST(Application, WithoutHandlerPrintsTheMessage) {
  TApplication app;
  EXPECT_EQ(HandleAndCapture(app, Exception("Cannot open file 'x'")),
            "Exception: Cannot open file 'x'\n");
  EXPECT_EQ(HandleAndCapture(app, std::runtime_error("plain")), "Exception: plain\n");
  // An EAbort leaves stderr empty although it carries a message.
  EXPECT_EQ(HandleAndCapture(app, EAbort("silent")), "");
  // An int has no message to show, so a fixed text takes its place.
  EXPECT_EQ(HandleAndCapture(app, 42), "Exception: Unknown exception\n");

  // A sender without a name gives no prefix, and the report falls back to "Exception".
  TComponent unnamed(nullptr);
  EXPECT_EQ(HandleAndCapture(app, Exception("x"), &unnamed), "Exception: x\n");
  TComponent table(nullptr);
  table.SetName("Table1");
  EXPECT_EQ(HandleAndCapture(app, Exception("Disk full"), &table), "Table1: Disk full\n");
}

TEST(Application, HandlerReceivesTheExceptionAndTheSender) {
  TApplication app;
  std::string seen;
  TComponent table(nullptr);
  TComponent* seenSender = nullptr;
  app.SetExceptionHandler([&](const std::exception_ptr& error, TComponent* sender) {
    seenSender = sender;
    try {
      // Rethrowing is how a handler gets from the exception_ptr to the typed object and its
      // message.
      std::rethrow_exception(error);
    } catch (const EInOutError& e) {
      seen = e.GetMessage();
    }
  });
  EXPECT_EQ(HandleAndCapture(app, EInOutError("disk full", 28), &table), "");
  EXPECT_EQ(seen, "disk full");
  EXPECT_EQ(seenSender, &table);

  // A handler that throws does not lose the report.
  app.SetExceptionHandler([](const std::exception_ptr&, TComponent*) { throw 1; });
  // The text printed is that of the exception being reported, not of the int the handler threw.
  EXPECT_EQ(HandleAndCapture(app, Exception("kept")), "Exception: kept\n");

  app.SetExceptionHandler({});
  EXPECT_FALSE(app.HasExceptionHandler());
}

TEST(Application, OutsideACatchDoesNothing) {
  testing::internal::CaptureStderr();
  Application().HandleException(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
