// Dates and date-times as a file writes them: a pattern of strftime-style
// directives ("%d-%b-%y" for "19-Sep-03"), compiled once, then read and
// written the same everywhere: English month and day names, no locale, no
// environment, nothing allocated per value. ValueText.h has the plain forms
// (YYYY-MM-DD); a pattern is for a column that holds another one.
//
//   TDatePattern p = TDatePattern::Compile("%d-%b-%y", false);  // a date
//   TTimeStamp t{};
//   if (p.Read("19-Sep-03", t)) ...;                // t.Date: 2003-09-19
//   std::string out(p.GetMaxLength(), '\0');
//   out.resize(p.Write(t, out.data()));             // "19-Sep-03"
//
//   directive  reads                                   writes
//   %Y         the year, 1 to 4 digits                 4 digits
//   %y         2 digits: 69-99 are 1969-1999,          2 digits (a year outside
//              00-68 are 2000-2068 (as POSIX's           1969..2068 cannot be
//              strptime); 1 digit too                    written)
//   %m         the month, 1 or 2 digits                2 digits
//   %b %h %B   the month's English name, its first     %b %h "Sep", %B
//              three letters or whole, ASCII case        "September"
//              ignored
//   %d         the day of the month, 1 or 2 digits     2 digits
//   %e         the same, blanks before it allowed      2 places, a blank before
//                                                        a day below 10
//   %j         the day of the year, 1 to 3 digits      3 digits
//   %a %A      the weekday's English name (three       %a "Fri", %A "Friday"
//              letters or whole, case ignored), which
//              must be the date's
//   %H         the hour 0..23, 1 or 2 digits           2 digits
//   %I %p      the hour 1..12 and AM or PM (case       2 digits; "AM" or "PM"
//              ignored), only together
//   %M %S      the minute, the second 0..59            2 digits
//   %f         the fraction of a second, 1 to 9        3 digits (milliseconds)
//              digits (milliseconds kept)
//   %F %T      %Y-%m-%d, %H:%M:%S                      as those
//   %D %R      %m/%d/%y, %H:%M                         as those
//   %%         '%'                                     '%'
//   a blank    one or more blanks                      one blank
//   any other  itself, exactly                         itself
//
// A text may have blanks (spaces) before and after it, as the plain forms
// may. Numbers take as many digits as they can up to their width, so that
// "%Y%m%d" reads "20030919"; nothing backtracks. A date must exist
// (30-Feb-03 does not read) and lie in 0001-01-01..9999-12-31.
//
// A pattern must give the year, and the month and day (or the day of the
// year), each once; a date's pattern (withTime false) has no time of day;
// a date-time's parts of the time that it leaves out read as 0. A value
// written in a pattern keeps only what the pattern shows: the time of a
// date-time to its minutes under "%d.%m.%Y %H:%M", for instance.
//
// Errors: Compile raises EConvertError naming the pattern and what is wrong
// with it ("Date pattern '%d-%Q': '%Q' is no directive (...)"); Read and
// Write raise nothing.
//
// Owns:    its compiled items (a copy of each literal).
// Threads: any, once compiled (reads and writes change nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/rtl/DateTime.h"

class TDatePattern {
 public:
  // The pattern of `text`: for a date-time when `withTime`, else for a date.
  // Raises EConvertError (see above).
  [[nodiscard]] static TDatePattern Compile(std::string_view text, bool withTime);

  // The pattern as it was given.
  [[nodiscard]] const std::string& GetText() const noexcept { return FText; }
  // Whether it is a date-time's pattern.
  [[nodiscard]] bool GetWithTime() const noexcept { return FWithTime; }
  // The most bytes Write writes.
  [[nodiscard]] std::size_t GetMaxLength() const noexcept { return FMaxLength; }

  // The value `text` stands for, into `value` (Time 0 for a date's
  // pattern); false, leaving `value` alone, when the text is not of the
  // pattern or its date does not exist.
  [[nodiscard]] bool Read(std::string_view text, TTimeStamp& value) const noexcept;
  // The text of `value` in the pattern into out[0, n) (room for
  // GetMaxLength() bytes); n = 0 when the pattern cannot write the value (a
  // year outside %y's window). REQUIRES: a date in 1..kMaxStampDate and
  // 0 <= Time < MSecsPerDay.
  [[nodiscard]] std::size_t Write(const TTimeStamp& value, char* out) const noexcept;

 private:
  // What an item of the pattern reads and writes.
  enum TItemKind : std::uint8_t {
    ikLiteral,    // Literal, exactly
    ikBlanks,     // one or more blanks; writes one
    ikYear4,      // %Y
    ikYear2,      // %y
    ikMonth,      // %m
    ikMonthAbbr,  // %b %h
    ikMonthName,  // %B
    ikDay,        // %d
    ikDaySpace,   // %e
    ikYearDay,    // %j
    ikDayAbbr,    // %a
    ikDayName,    // %A
    ikHour24,     // %H
    ikHour12,     // %I
    ikAmPm,       // %p
    ikMinute,     // %M
    ikSecond,     // %S
    ikFraction,   // %f
  };
  struct TItem {
    TItemKind Kind = ikLiteral;
    std::string Literal;  // ikLiteral
  };

  TDatePattern() = default;

  std::string FText;
  bool FWithTime = false;
  std::vector<TItem> FItems;
  std::size_t FMaxLength = 0;
};
