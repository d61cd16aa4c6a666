// Calendar arithmetic for TDateTime and TTimeStamp (proleptic Gregorian).
#include "host/rtl/DateTime.h"

#include <cmath>
#include <cstdint>

#include "host/rtl/Convert.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"

namespace {

// Converts between TDateTime, TTimeStamp and calendar fields through one zero-based day count.
// DaysFromCivil and CivilFromDays do the calendar work; a stamp's Date is that count plus one, and
// a TDateTime's whole part is Date less DateDelta. The Try functions check the ranges and the
// raising encoders wrap them, while decoding a TDateTime's date goes through DateTimeToTimeStamp,
// which does the range check and the rounding.
int DaysInMonth(int year, int month) noexcept {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

// Days since 0001-01-01 (which is day 0). REQUIRES: a valid date.
std::int32_t DaysFromCivil(int year, int month, int day) noexcept {
  // Days of a common year before each month (a table: reading the dates of
  // a large table calls this for every cell).
  static constexpr std::int32_t kBefore[12] = {0,   31,  59,  90,  120, 151,
                                               181, 212, 243, 273, 304, 334};
  const int y = year - 1;
  // Whole years before this one, with their leap days, then whole months. 1899-12-30 gives 692770
  // + 474 - 18 + 4 + 334 + 29 = 693593, one less than DateDelta.
  std::int32_t days = y * 365 + y / 4 - y / 100 + y / 400 + kBefore[month - 1];
  if (month > 2 && IsLeapYear(year)) ++days;
  return days + day - 1;
}

// The reverse of DaysFromCivil. REQUIRES: 0 <= days < kMaxStampDate.
void CivilFromDays(std::int32_t days, int& year, int& month, int& day) noexcept {
  // Split into 400-, 100-, 4- and 1-year cycles from 0001-01-01.
  constexpr std::int32_t kD1 = 365, kD4 = kD1 * 4 + 1, kD100 = kD4 * 25 - 1, kD400 = kD100 * 4 + 1;
  int y = 1;
  y += (days / kD400) * 400;
  days %= kD400;
  int c = days / kD100;
  // Day 146096 (0400-12-31) divides to 4 here, as the fourth century is a day longer; with 3 it
  // stays in year 400 instead of starting 401.
  if (c == 4) c = 3;  // the last day of a 400-year cycle
  y += c * 100;
  days -= c * kD100;
  y += (days / kD4) * 4;
  days %= kD4;
  int n = days / kD1;
  if (n == 4) n = 3;  // the last day of a leap 4-year cycle
  y += n;
  days -= n * kD1;
  int m = 1;
  while (days >= DaysInMonth(y, m)) {
    days -= DaysInMonth(y, m);
    ++m;
  }
  year = y;
  month = m;
  day = days + 1;
}

}  // namespace

bool IsLeapYear(int year) noexcept {
  return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // The whole part is the day; the fraction, taken as positive, the time of
  // that day, so that -1.25 is 1899-12-29 06:00.
  const double whole = std::trunc(value);
  // Tested before the cast below, which is undefined for NaN or a value too large for 32 bits.
  if (!std::isfinite(value) || whole < 1.0 - DateDelta || whole > kMaxStampDate - DateDelta) {
    throw EConvertError(Format("%s is not a valid date and time value", {FloatToStr(value)}));
  }
  std::int32_t date = static_cast<std::int32_t>(whole) + DateDelta;
  auto time = static_cast<std::int32_t>(std::llround(std::fabs(value - whole) * MSecsPerDay));
  // A fraction within half a millisecond of 1 rounds up to a full day: 0.999999999 becomes
  // 86400000, so midnight of the next day.
  if (time >= MSecsPerDay) {
    time -= MSecsPerDay;
    ++date;
  }
  // The carry above can step past 9999-12-31, so the upper limit is tested again.
  if (date > kMaxStampDate) {
    throw EConvertError(Format("%s is not a valid date and time value", {FloatToStr(value)}));
  }
  return TTimeStamp{time, date};
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) noexcept {
  const double days = static_cast<double>(stamp.Date) - DateDelta;
  const double time = static_cast<double>(stamp.Time) / MSecsPerDay;
  // Before day 0 the time is subtracted: day -1 at 06:00 is -1.25, whereas adding would give
  // -0.75, which reads back as day 0 at 18:00.
  return days < 0 ? days - time : days + time;
}

double TimeStampToMSecs(const TTimeStamp& stamp) noexcept {
  // Converted to double before multiplying, since the product overflows 32 bits; it stays far
  // below 2^53 and so is exact.
  return static_cast<double>(stamp.Date) * MSecsPerDay + stamp.Time;
}

bool TryEncodeStampDate(int year, int month, int day, std::int32_t& date) noexcept {
  // The month is tested before DaysInMonth uses it as a table index. On failure date is left
  // untouched.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month)) {
    return false;
  }
  date = DaysFromCivil(year, month, day) + 1;
  return true;
}

void DecodeStampDate(std::int32_t date, int& year, int& month, int& day) noexcept {
  CivilFromDays(date - 1, year, month, day);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) noexcept {
  std::int32_t date = 0;
  if (!TryEncodeStampDate(year, month, day, date)) return false;
  value = static_cast<double>(date - DateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) noexcept {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999) {
    return false;
  }
  // At most 86399999 (23:59:59.999), so the fraction stays below 1.
  const std::int32_t ms = ((hour * 60 + min) * 60 + sec) * 1000 + msec;
  value = static_cast<double>(ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime value = 0;
  if (!TryEncodeDate(year, month, day, value)) {
    throw EConvertError("Invalid argument to date encode");
  }
  return value;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime value = 0;
  if (!TryEncodeTime(hour, min, sec, msec, value)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return value;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  // Goes through the stamp so that rounding up to midnight moves the date too, in step with
  // DecodeTime: 0.999999999 is 1899-12-31 at 00:00.
  CivilFromDays(stamp.Date - 1, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) noexcept {
  std::int32_t ms = 0;
  // Infinity and NaN decode as 00:00:00.000, as nothing can be raised here.
  if (std::isfinite(value)) {
    const double fraction = std::fabs(value - std::trunc(value));
    ms = static_cast<std::int32_t>(std::llround(fraction * MSecsPerDay));
    if (ms >= MSecsPerDay) ms -= MSecsPerDay;
  }
  msec = ms % 1000;
  ms /= 1000;
  sec = ms % 60;
  ms /= 60;
  min = ms % 60;
  hour = ms / 60;
}
