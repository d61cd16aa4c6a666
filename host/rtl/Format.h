// Message formatting: the run-time's Format with "%s" placeholders, and
// IntToStr. Used to build every exception message of the project.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Replaces each "%s" in fmt, left to right, with the next argument; "%%" gives
// one '%'. A "%s" with no argument left gives nothing; surplus arguments are
// ignored; any other '%' is copied as it is. Never throws except bad_alloc.
//   Format("Field '%s' not found", {name})
[[nodiscard]] std::string Format(std::string_view fmt,
                                 std::initializer_list<std::string_view> args);

// Decimal text of value, with a leading '-' when negative.
[[nodiscard]] std::string IntToStr(long long value);
