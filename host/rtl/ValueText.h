// Values as a delimited text file holds them: the plain forms of integers,
// floating-point numbers, truth values, dates and date-times, read strictly
// and written canonically, the same everywhere (no locale, no environment).
//
//   type       read                                       written
//   integer    [+|-]digits                                decimal, '-' when negative
//   float      [+|-]digits[.digits][(e|E)[+|-]digits]     the shortest text that reads
//              (digits on at least one side of the '.')   back as the same double, '.'
//   Boolean    true false yes no 1 0 (ASCII case ignored) true, false
//   date       YYYY-MM-DD                                 YYYY-MM-DD
//   date-time  YYYY-MM-DD, or that and ' ' or 'T' and     YYYY-MM-DD hh:mm:ss
//              hh:mm, hh:mm:ss or hh:mm:ss.fff            (and .fff when not 0)
//              (1 to 3 digits of a second)
//
// Every form may have spaces before and after it; nothing else is accepted
// (no thousands separators, no '$' hexadecimal, no "inf" or "nan", no time
// zone). Integers must fit their width; a float too large for a double does
// not read, one too small reads as zero of its sign. Dates lie in
// 0001-01-01..9999-12-31 and must exist (2024-02-30 does not read); hours
// are 00..23, minutes and seconds 00..59, always two digits.
//
// Dates are day numbers as TTimeStamp.Date has them (0001-01-01 is 1);
// date-times are TTimeStamp values (day number and milliseconds since
// midnight).
//
// Readers answer false (leaving `value` alone) for a text that is not of
// the form. Writers fill `out`, which must have room for kValueTextMax
// bytes, and answer the number of bytes written. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/rtl/DateTime.h"

// Room a writer may need: the longest double ("-2.2250738585072014e-308")
// and the longest date-time ("9999-12-31 23:59:59.999") fit.
inline constexpr std::size_t kValueTextMax = 32;

[[nodiscard]] bool ReadIntText(std::string_view text, std::int32_t& value) noexcept;
[[nodiscard]] bool ReadInt64Text(std::string_view text, std::int64_t& value) noexcept;
[[nodiscard]] bool ReadFloatText(std::string_view text, double& value) noexcept;
[[nodiscard]] bool ReadBoolText(std::string_view text, bool& value) noexcept;
[[nodiscard]] bool ReadDateText(std::string_view text, std::int32_t& day) noexcept;
[[nodiscard]] bool ReadDateTimeText(std::string_view text, TTimeStamp& value) noexcept;

// The forms a text reads as, one bit each, without working out the values:
// exactly the readers above that would answer true, of those `wanted`
// (vkAllKinds: all). For deciding a column's type over many cells, where a
// whole conversion of every one would cost more than the question.
enum TValueTextKind : unsigned {
  vkInt = 1u << 0,       // ReadIntText
  vkInt64 = 1u << 1,     // ReadInt64Text
  vkFloat = 1u << 2,     // ReadFloatText
  vkDate = 1u << 3,      // ReadDateText
  vkDateTime = 1u << 4,  // ReadDateTimeText
  vkBool = 1u << 5,      // ReadBoolText
  vkAllKinds = (1u << 6) - 1,
};
[[nodiscard]] unsigned ReadableKinds(std::string_view text, unsigned wanted) noexcept;

// A text that says a value is missing, as data files commonly spell it: NA,
// N/A, #N/A, NaN, null, None, <NA> (ASCII case ignored). Type inference
// reads such a cell as no value, and the table analysis counts it as null.
// REQUIRES: no spaces around it.
[[nodiscard]] bool IsMissingMark(std::string_view text) noexcept;

std::size_t WriteIntText(std::int64_t value, char* out) noexcept;
// Not for infinities and NaN, which have no plain form (REQUIRES: finite).
std::size_t WriteFloatText(double value, char* out) noexcept;
std::size_t WriteBoolText(bool value, char* out) noexcept;
// REQUIRES: 1 <= day <= kMaxStampDate.
std::size_t WriteDateText(std::int32_t day, char* out) noexcept;
// REQUIRES: a date as for WriteDateText, 0 <= Time < MSecsPerDay.
std::size_t WriteDateTimeText(const TTimeStamp& value, char* out) noexcept;
