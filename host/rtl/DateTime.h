// Dates and times of the run-time.
//
// TDateTime is a double: the whole part counts days since 1899-12-30 (negative
// before it), the fraction is the time of day (0.5 = noon). For negative values
// the fraction still counts forward from midnight of the day: -1.25 is
// 1899-12-29 06:00. TTimeStamp is the split form used by the database layer.
// Dates use the proleptic Gregorian calendar, years 1..9999.
#pragma once

#include <cstdint>

using TDateTime = double;

// Time = milliseconds since midnight; Date = days since 0001-01-01 plus one
// (so 0001-01-01 is 1, 1899-12-30 is 693594).
struct TTimeStamp {
  std::int32_t Time;
  std::int32_t Date;
};

// Days from 0001-01-01 (TTimeStamp.Date 1) to 1899-12-30 (TDateTime 0) plus one.
inline constexpr std::int32_t DateDelta = 693594;
inline constexpr std::int32_t MSecsPerDay = 86400000;
// TTimeStamp.Date of 9999-12-31, the last date there is.
inline constexpr std::int32_t kMaxStampDate = 3652059;

// Splits value into date and time, rounding to the nearest millisecond.
// Raises EConvertError when the date falls outside 0001-01-01..9999-12-31.
[[nodiscard]] TTimeStamp DateTimeToTimeStamp(TDateTime value);
// The reverse of DateTimeToTimeStamp.
[[nodiscard]] TDateTime TimeStampToDateTime(const TTimeStamp& stamp) noexcept;
// Date * 86400000 + Time, as the database layer stores date-time fields.
[[nodiscard]] double TimeStampToMSecs(const TTimeStamp& stamp) noexcept;

// The date with the given year (1..9999), month (1..12) and day. Raises
// EConvertError "Invalid argument to date encode" otherwise.
[[nodiscard]] TDateTime EncodeDate(int year, int month, int day);
// The time of day as a fraction (hour 0..23, min 0..59, sec 0..59,
// msec 0..999). Raises EConvertError "Invalid argument to time encode".
[[nodiscard]] TDateTime EncodeTime(int hour, int min, int sec, int msec);
// TryEncodeDate/TryEncodeTime: as above but return false instead of raising.
[[nodiscard]] bool TryEncodeDate(int year, int month, int day, TDateTime& value) noexcept;
[[nodiscard]] bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) noexcept;

// The parts of value's date / time of day (time rounded to the millisecond).
// DecodeDate raises EConvertError for a date outside years 1..9999.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) noexcept;

// The same calendar on TTimeStamp.Date day numbers, without a TDateTime
// between: TryEncodeStampDate answers false for a date that does not exist
// (or lies outside years 1..9999); DecodeStampDate REQUIRES 1 <= date <=
// kMaxStampDate.
[[nodiscard]] bool TryEncodeStampDate(int year, int month, int day, std::int32_t& date) noexcept;
void DecodeStampDate(std::int32_t date, int& year, int& month, int& day) noexcept;

[[nodiscard]] bool IsLeapYear(int year) noexcept;
