// RaisedMessage: the message of the exception that an action raises, for the
// tests that check our message texts exactly. Every test folder shares it.
//
//   EXPECT_EQ(RaisedMessage<EConvertError>([] { (void)StrToInt("x"); }),
//             "'x' is not a valid integer value");
//   EXPECT_EQ(RaisedMessage([&] { table.Open(); }), kNoError);
//
// E is the class of exception looked for (any Exception by default); an
// exception of another class is let through, so that the test fails with it.
// When the action raises nothing the answer is kNoError, a text that no
// message of ours is (an exception with an empty message answers "").
#pragma once

#include <string>
#include <utility>

#include "host/rtl/Exceptions.h"

inline constexpr const char* kNoError = "(no error)";

template <class E = Exception, class F>
[[nodiscard]] std::string RaisedMessage(F&& action) {
  try {
    std::forward<F>(action)();
  } catch (const E& e) {
    return e.GetMessage();
  }
  return kNoError;
}
