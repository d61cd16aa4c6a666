// Date patterns: what a pattern reads a text as and how it writes the value
// again, as one table; the pivot of two-digit years; a value a pattern
// cannot write; and the exact errors of patterns that are not.
#include <gtest/gtest.h>

#include <string>

#include "host/rtl/DatePattern.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/ValueText.h"
#include "tests/RaisedMessage.h"

namespace {

// The value as the plain date-time form writes it ("2003-09-19 00:00:00").
std::string Plain(const TTimeStamp& t) {
  char out[kValueTextMax];
  // Both arguments are evaluated before the string is built, so the buffer is already filled when
  // its bytes are copied. The returned length marks the end; no closing NUL is needed.
  return std::string(out, WriteDateTimeText(t, out));
}

// The buffer is sized by the pattern's own maximum before Write fills it, then cut to the length
// Write returns. A refused value has length 0 and gives an empty string.
std::string Written(const TDatePattern& p, const TTimeStamp& t) {
  std::string out(p.GetMaxLength(), '\0');
  out.resize(p.Write(t, out.data()));
  return out;
}

// Compiling alone raises the error, before any text is read or written.
std::string CompileError(const char* text, bool withTime) {
  return RaisedMessage<EConvertError>([&] { (void)TDatePattern::Compile(text, withTime); });
}

TEST(DatePatternTest, ReadsTextsOfThePatternAndWritesThemBack) {
  struct Case {
    const char* pattern;
    bool withTime;
    const char* text;
    const char* value;    // "-": the text does not read
    const char* written;  // the value written in the pattern ("": as the text)
  };
  // Reading is looser than writing: month and weekday names match in any case, %b also takes the
  // full name, and %d takes one digit, yet "9-Sep-03" is written back as "09-Sep-03". Two-digit
  // years turn at 69: 69 is 1969 and 68 is 2068. With %p the hour runs from 1 to 12, and 12 AM is
  // midnight. %f keeps milliseconds and drops further digits, so .123456 becomes .123.
  const Case cases[] = {
      {"%d-%b-%y", false, "19-Sep-03", "2003-09-19 00:00:00", ""},
      {"%d-%b-%y", false, "19-SEP-03", "2003-09-19 00:00:00", "19-Sep-03"},
      {"%d-%b-%y", false, "19-September-03", "2003-09-19 00:00:00", "19-Sep-03"},
      {"%d-%b-%y", false, "9-Sep-03", "2003-09-09 00:00:00", "09-Sep-03"},
      {"%d-%b-%y", false, "  19-Sep-03 ", "2003-09-19 00:00:00", "19-Sep-03"},
      {"%d-%b-%y", false, "19-Sep-69", "1969-09-19 00:00:00", ""},
      {"%d-%b-%y", false, "19-Sep-68", "2068-09-19 00:00:00", ""},
      {"%d-%b-%y", false, "19-Sep-2003", "-", ""},  // three digits too many for %y
      {"%d-%b-%y", false, "30-Feb-03", "-", ""},    // no such day
      {"%d-%b-%y", false, "19-Spt-03", "-", ""},
      {"%d-%b-%y", false, "19 Sep 03", "-", ""},
      {"%d-%b-%y", false, "", "-", ""},
      {"%m/%d/%Y", false, "3/7/2024", "2024-03-07 00:00:00", "03/07/2024"},
      {"%m/%d/%Y", false, "13/7/2024", "-", ""},
      {"%d.%m.%Y", false, "29.02.2024", "2024-02-29 00:00:00", ""},
      {"%d.%m.%Y", false, "29.02.2023", "-", ""},
      {"%Y%m%d", false, "20030919", "2003-09-19 00:00:00", ""},
      {"%B %e, %Y", false, "September  3, 2024", "2024-09-03 00:00:00", "September  3, 2024"},
      {"%B %e, %Y", false, "march 21, 2024", "2024-03-21 00:00:00", "March 21, 2024"},
      {"%a %d %b %Y", false, "Fri 19 Sep 2003", "2003-09-19 00:00:00", ""},
      {"%a %d %b %Y", false, "Mon 19 Sep 2003", "-", ""},  // not the date's weekday
      {"%A, %F", false, "tuesday, 2024-12-31", "2024-12-31 00:00:00", "Tuesday, 2024-12-31"},
      {"%Y-%j", false, "2024-366", "2024-12-31 00:00:00", ""},
      {"%Y-%j", false, "2023-366", "-", ""},
      {"%Y-%j", false, "2023-000", "-", ""},
      {"%D", false, "12/31/99", "1999-12-31 00:00:00", ""},
      {"100%% %Y-%m-%d", false, "100% 2024-01-02", "2024-01-02 00:00:00", ""},
      {"%d/%m/%Y %H:%M", true, "19/09/2003 14:05", "2003-09-19 14:05:00", ""},
      {"%d/%m/%Y %H:%M", true, "19/09/2003 24:00", "-", ""},
      {"%d/%m/%Y %H:%M", true, "19/09/2003", "-", ""},
      {"%F %T", true, "2024-05-17 12:30:59", "2024-05-17 12:30:59", ""},
      {"%F %T.%f", true, "2024-05-17 12:30:59.5", "2024-05-17 12:30:59.500",
       "2024-05-17 12:30:59.500"},
      {"%F %T.%f", true, "2024-05-17 12:30:59.123456", "2024-05-17 12:30:59.123",
       "2024-05-17 12:30:59.123"},
      {"%FT%R", true, "2024-05-17T07:08", "2024-05-17 07:08:00", ""},
      {"%m/%d/%Y %I:%M %p", true, "05/17/2024 12:00 AM", "2024-05-17 00:00:00", ""},
      {"%m/%d/%Y %I:%M %p", true, "05/17/2024 12:30 pm", "2024-05-17 12:30:00",
       "05/17/2024 12:30 PM"},
      {"%m/%d/%Y %I:%M %p", true, "05/17/2024 1:05 PM", "2024-05-17 13:05:00",
       "05/17/2024 01:05 PM"},
      {"%m/%d/%Y %I:%M %p", true, "05/17/2024 13:05 PM", "-", ""},
      {"%m/%d/%Y %I:%M %p", true, "05/17/2024 0:05 AM", "-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on '" + c.text + "'");
    const TDatePattern p = TDatePattern::Compile(c.pattern, c.withTime);
    // -1 is neither a time of day nor a day number that a text here gives, so it shows below
    // whether a failed Read touched the date.
    TTimeStamp t{-1, -1};
    // A text that fails to read must be one marked "-" in the table. The rest of the loop needs a
    // value, so the case ends here.
    if (!p.Read(c.text, t)) {
      EXPECT_STREQ(c.value, "-");
      EXPECT_EQ(t.Date, -1);  // left alone
      continue;
    }
    EXPECT_EQ(Plain(t), c.value);
    const std::string written = Written(p, t);
    // An empty column means that the text is already in the written form and must come back
    // unchanged.
    EXPECT_EQ(written, *c.written != '\0' ? c.written : c.text);
    // The written form is read again, since it may differ from the source text: "19-September-03"
    // becomes "19-Sep-03", and both must give the same day and time.
    TTimeStamp back{};
    ASSERT_TRUE(p.Read(written, back)) << written;
    EXPECT_EQ(back.Date, t.Date);
    EXPECT_EQ(back.Time, t.Time);
  }
}

TEST(DatePatternTest, WritesOnlyWhatThePatternShowsAndRefusesAYearOutsideTheTwoDigitWindow) {
  const TDatePattern minutes = TDatePattern::Compile("%d.%m.%Y %H:%M", true);
  // 2003-09-19 14:05:59.999: the seconds are not in the pattern.
  TTimeStamp t{};
  // The value is read through a finer pattern, so that it holds seconds and milliseconds the other
  // pattern cannot show.
  ASSERT_TRUE(TDatePattern::Compile("%F %T.%f", true).Read("2003-09-19 14:05:59.999", t));
  // What the pattern lacks is cut off, not rounded: 14:05:59.999 stays 14:05 and does not become
  // 14:06.
  EXPECT_EQ(Written(minutes, t), "19.09.2003 14:05");

  const TDatePattern shortYear = TDatePattern::Compile("%d-%b-%y", false);
  // These are the first and last days of the hundred years that two digits can name. The list
  // below starts one day outside at either end.
  for (const char* iso : {"1969-01-01", "2068-12-31"}) {
    std::int32_t day = 0;
    ASSERT_TRUE(ReadDateText(iso, day));
    // The time of day comes first in TTimeStamp and the day number second, so the 0 is midnight.
    EXPECT_FALSE(Written(shortYear, TTimeStamp{0, day}).empty()) << iso;
  }
  for (const char* iso : {"1968-12-31", "2069-01-01", "0001-01-01"}) {
    std::int32_t day = 0;
    ASSERT_TRUE(ReadDateText(iso, day));
    // It would read back a century away: nothing is written.
    EXPECT_EQ(Written(shortYear, TTimeStamp{0, day}), "") << iso;
  }
  // The length is the longest the pattern can write: 2 + 1 + 3 + 1 + 2 = 9 for "19-Sep-03". With
  // full names it is "Wednesday" and "September", 9 + 1 + 2 + 1 + 9 + 1 + 4 = 27.
  EXPECT_EQ(shortYear.GetMaxLength(), 9u);
  EXPECT_EQ(TDatePattern::Compile("%A %e %B %Y", false).GetMaxLength(), 27u);
}

TEST(DatePatternTest, RefusesPatternsThatCannotGiveADate) {
  struct Case {
    const char* pattern;
    bool withTime;
    const char* message;
  };
  const Case cases[] = {
      {"", false, "Date pattern '': it is empty"},
      {"%d-%b-%Q", false,
       "Date pattern '%d-%b-%Q': '%Q' is no directive (%Y %y %m %b %h %B %d %e %j %a %A %H %I %p "
       "%M %S %f %F %T %D %R %%)"},
      {"%d-%b-%y%", false, "Date pattern '%d-%b-%y%': it ends in a lone '%'"},
      {"%d-%b", false, "Date pattern '%d-%b': it gives no year (%Y or %y)"},
      {"%d %Y", false, "Date pattern '%d %Y': it gives no month (%m, %b or %B)"},
      {"%b %Y", false, "Date pattern '%b %Y': it gives no day (%d, %e or %j)"},
      {"%d %m %Y %y", false, "Date pattern '%d %m %Y %y': it gives the year twice"},
      {"%d %b %m %Y", false, "Date pattern '%d %b %m %Y': it gives the month twice"},
      {"%Y-%j %d", false,
       "Date pattern '%Y-%j %d': it gives the day of the year (%j) and a month or day"},
      {"%F %H", false,
       "Date pattern '%F %H': a date has no time of day ('%H'); a DateTime field's pattern may "
       "have one"},
      {"%F %I:%M", true, "DateTime pattern '%F %I:%M': '%I' and '%p' (AM or PM) go together"},
      {"%F %H %p", true, "DateTime pattern '%F %H %p': '%I' and '%p' (AM or PM) go together"},
      {"%F %T %S", true, "DateTime pattern '%F %T %S': it gives the second twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(CompileError(c.pattern, c.withTime), c.message);
  }
}

}  // namespace
