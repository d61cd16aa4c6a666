// Text to number and date conversions of the run-time, and back.
//
// One fixed format, independent of the C locale and of the environment:
//   integers   [blanks][+|-]digits  or  [blanks][+|-]$hexdigits
//   floats     [blanks][+|-]digits[.digits][(E|e)[+|-]digits][blanks]
//              (digits may be absent on one side of the point, not both)
//   dates      yyyy-mm-dd   (year 1-4 digits, month and day 1-2 digits)
//   times      hh:nn[:ss[.zzz]]
//   date-time  yyyy-mm-dd hh:nn:ss  (one or more blanks between; the time may
//              be left out)
// Blanks are spaces. Dates and times may have blanks before and after them.
// Output uses the same format: '.' as decimal separator, "yyyy-mm-dd",
// "hh:nn:ss".
//
// Each StrTo... raises EConvertError quoting the text, e.g.
// "'abc' is not a valid integer value".
#pragma once

#include <string>
#include <string_view>

#include "host/rtl/Currency.h"
#include "host/rtl/DateTime.h"

// Decimal or '$' hexadecimal. Leading blanks are skipped, trailing ones are
// not (as the classic run time). Decimal values must lie in the 32-bit signed
// range; hexadecimal ones may use all 32 bits ($FFFFFFFF is -1).
// Raises EConvertError "'<text>' is not a valid integer value".
[[nodiscard]] int StrToInt(std::string_view text);
[[nodiscard]] int StrToIntDef(std::string_view text, int defaultValue) noexcept;
[[nodiscard]] bool TryStrToInt(std::string_view text, int& value) noexcept;
// As StrToInt over the 64-bit signed range (hexadecimal: all 64 bits).
[[nodiscard]] long long StrToInt64(std::string_view text);
[[nodiscard]] bool TryStrToInt64(std::string_view text, long long& value) noexcept;

// Raises EConvertError "'<text>' is not a valid floating point value"
// (also for a value out of the double range).
[[nodiscard]] double StrToFloat(std::string_view text);
[[nodiscard]] bool TryStrToFloat(std::string_view text, double& value) noexcept;

// The float syntax, converted exactly and rounded to 4 decimal places (halves
// away from zero). Raises EConvertError
// "'<text>' is not a valid floating point value" (also when out of range).
[[nodiscard]] Currency StrToCurr(std::string_view text);

// Raise EConvertError "'<text>' is not a valid date", "... is not a valid
// time" and "... is not a valid date and time".
[[nodiscard]] TDateTime StrToDate(std::string_view text);
[[nodiscard]] TDateTime StrToTime(std::string_view text);
[[nodiscard]] TDateTime StrToDateTime(std::string_view text);
[[nodiscard]] bool TryStrToDate(std::string_view text, TDateTime& value) noexcept;
[[nodiscard]] bool TryStrToTime(std::string_view text, TDateTime& value) noexcept;
[[nodiscard]] bool TryStrToDateTime(std::string_view text, TDateTime& value) noexcept;

// Shortest general form with up to 15 significant digits: "12.5", "-3",
// "1E15", "1.5E-5" (exponent form below 1E-4 and from 1E15 on); "INF",
// "-INF", "NAN" for the special values.
[[nodiscard]] std::string FloatToStr(double value);
// Up to four decimals, trailing zeros dropped: "12.5", "-0.0001", "100".
[[nodiscard]] std::string CurrToStr(Currency value);
// "yyyy-mm-dd" of the date part.
[[nodiscard]] std::string DateToStr(TDateTime value);
// "hh:nn:ss" of the time of day, rounded to the millisecond; the
// milliseconds are not shown.
[[nodiscard]] std::string TimeToStr(TDateTime value);
// "yyyy-mm-dd hh:nn:ss"; a value at exactly midnight gives the date alone,
// as the classic run time does.
[[nodiscard]] std::string DateTimeToStr(TDateTime value);
