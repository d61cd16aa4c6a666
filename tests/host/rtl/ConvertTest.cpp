// Text to number and date conversions, their error messages, and the way
// back to text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "host/rtl/Convert.h"
#include "host/rtl/Exceptions.h"
#include "tests/RaisedMessage.h"

namespace {

TEST(StrToIntTest, AcceptsTheClassicForms) {
  struct Case {
    const char* text;
    int expected;
  };
  // Hex is read as a 32-bit pattern, so $FFFFFFFF gives -1, while a decimal past 2147483647 is out
  // of range. The sign goes before the dollar: -$10 is -16. Leading blanks and zeros are skipped.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"+42", 42},
      {"-42", -42},
      {"   7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(c.text), c.expected);
  }
}

TEST(StrToIntTest, RejectsWithTheTextQuoted) {
  // Blanks may lead but not trail, so "1 " fails although "   7" reads. The limits are tried one
  // step outside: 2147483648 and -2147483649 in decimal, and $100000000, which needs 33 bits.
  const char* bad[] = {"",    "abc",        "12a",         " ",
                       "-",   "+",          "1 ",          "$",
                       "$G",  "2147483648", "-2147483649", "$100000000",
                       "1.5", "0x10",       "--1",         "99999999999999999999"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { (void)StrToInt(text); }),
              std::string("'") + text + "' is not a valid integer value");
  }
  // The text is quoted byte for byte, also past a NUL.
  const char expected[] = "'1\0002' is not a valid integer value";
  // An octal escape takes at most three digits, so the text is '1', NUL, '2' and its length is
  // passed as 3. The expected text is sized by sizeof for the same reason: a std::string made from
  // the bare pointer would end at the NUL.
  EXPECT_EQ(RaisedMessage<EConvertError>([] { (void)StrToInt(std::string_view("1\0002", 3)); }),
            std::string(expected, sizeof expected - 1));
  // The default takes the place of the exception when the text does not read, and is ignored when
  // it does.
  EXPECT_EQ(StrToIntDef("x", -5), -5);
  EXPECT_EQ(StrToIntDef("12", -5), 12);
}

// StrToInt64 is StrToInt over 64 bits.
TEST(StrToIntTest, Int64CoversItsRange) {
  struct Case {
    const char* text;
    const char* expected;  // the value, or the error message
  };
  // A minus before hex negates the value, and the result must still fit: as a 64-bit pattern
  // $8000000000000000 is the minimum, whose negation is out of range, so it is refused.
  // $10000000000000000 needs 65 bits.
  const Case cases[] = {
      {" +9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"$FFFFFFFFFFFFFFFF", "-1"},
      {"-$7FFFFFFFFFFFFFFF", "-9223372036854775807"},
      {"9223372036854775808", "'9223372036854775808' is not a valid integer value"},
      {"-$8000000000000000", "'-$8000000000000000' is not a valid integer value"},
      {"$10000000000000000", "'$10000000000000000' is not a valid integer value"},
      {"1 ", "'1 ' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text is converted once to catch a message and, if nothing was raised, again for the
    // value, which lets one column hold either outcome.
    std::string outcome = RaisedMessage<EConvertError>([&] { (void)StrToInt64(c.text); });
    if (outcome == kNoError) outcome = std::to_string(StrToInt64(c.text));
    EXPECT_EQ(outcome, c.expected);
  }
}

TEST(StrToFloatTest, ParsesAndRejects) {
  struct Case {
    const char* text;
    double expected;
  };
  // Unlike StrToInt, this accepts a trailing blank. A number too small is no error: 1e-400 becomes
  // 0, while 1e400 is refused below. The comparison is exact, so "0.1" must give the very double
  // the compiler makes of 0.1.
  const Case cases[] = {
      {"12.5", 12.5},  {" -0.25 ", -0.25}, {"+3", 3.0},       {".5", 0.5},     {"5.", 5.0},
      {"1e3", 1000.0}, {"1.5E-2", 0.015},  {"-2e+2", -200.0}, {"1e-400", 0.0}, {"0.1", 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToFloat(c.text), c.expected);
  }
  // A comma is no decimal separator, an exponent mark needs digits after it, and no blank may
  // stand between the sign and the number.
  const char* bad[] = {"",      ".",   "e5",  "1e",    "1e+", "1,5", "abc",
                       "1.2.3", "inf", "nan", "1e400", "- 1", "0x10"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { (void)StrToFloat(text); }),
              std::string("'") + text + "' is not a valid floating point value");
  }
}

TEST(StrToCurrTest, ConvertsExactlyAndRoundsHalfAway) {
  struct Case {
    const char* text;
    std::int64_t expected;  // scaled by 10,000
  };
  // 0.00005 is half a unit and goes away from zero to 1, while 0.000049999 is 0.49999 units and
  // drops to 0. The limits have 19 digits, more than a double holds, so a conversion by way of
  // double would miss them.
  const Case cases[] = {
      {"12.5", 125000},
      {"-12.5", -125000},
      {"0.0001", 1},
      {"0.00005", 1},
      {"0.000049999", 0},
      {"-0.00005", -1},
      {"1.23456", 12346},
      {"1e2", 1000000},
      {"12345e-4", 12345},
      {"922337203685477.5807", 9223372036854775807LL},
      {"-922337203685477.5808", -9223372036854775807LL - 1},
      {"0e99999999", 0},
      {"000000000000000000000000001", 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToCurr(c.text).Value, c.expected);
  }
  // 922337203685477.58075 is 9223372036854775807.5 units; rounding away from zero lifts it one
  // past the 64-bit maximum, so the range has to hold after rounding too.
  for (const char* text : {"922337203685477.5808", "1e20", "922337203685477.58075", "x", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { (void)StrToCurr(text); }),
              std::string("'") + text + "' is not a valid floating point value");
  }
}

TEST(StrToDateTest, ParsesTheFixedFormat) {
  // Day 0 is 1899-12-30, and 1900-01-01 is therefore day 2. Years are taken as written: "1-1-1" is
  // the year 1, not 2001.
  EXPECT_EQ(StrToDate("1899-12-30"), 0.0);
  EXPECT_EQ(StrToDate("1900-01-01"), 2.0);
  EXPECT_EQ(StrToDate(" 2000-2-29 "), 36585.0);
  EXPECT_EQ(StrToDate("1-1-1"), -693593.0);
  EXPECT_EQ(StrToTime("12:00"), 0.5);
  EXPECT_EQ(StrToTime("06:00:00"), 0.25);
  // The digits after the dot are a decimal fraction of a second, so ".5" is 500 milliseconds, not
  // 5.
  EXPECT_EQ(StrToTime("00:00:00.5"), 500.0 / MSecsPerDay);
  EXPECT_EQ(StrToDateTime("2000-01-01 18:00:00"), 36526.75);
  EXPECT_EQ(StrToDateTime("2000-01-01"), 36526.0);
  // Before 1899-12-30 the fraction still counts forward from midnight.
  EXPECT_EQ(StrToDateTime("1899-12-29 06:00"), -1.25);
}

TEST(StrToDateTest, RejectsWithTheTextQuoted) {
  for (const char* text : {"", "2001-02-29", "2001-13-01", "2001-00-10", "10000-01-01",
                           "2001/01/01", "2001-01-01x", "0-01-01"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { (void)StrToDate(text); }),
              std::string("'") + text + "' is not a valid date");
  }
  // Minutes are required and seconds are not: "12" fails where "12:00" reads. A dot must be
  // followed by digits.
  for (const char* text : {"", "24:00", "12:60", "12:00:60", "12", "12:", "1:2:3.", "12:00 x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { (void)StrToTime(text); }),
              std::string("'") + text + "' is not a valid time");
  }
  // A blank must part the date from the time. The time may be left out, as the test above shows,
  // but the date may not.
  for (const char* text : {"2000-01-0112:00", "2000-01-01 25:00", "12:00", "2000-01-01 12:00 x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { (void)StrToDateTime(text); }),
              std::string("'") + text + "' is not a valid date and time");
  }
}

TEST(ToStrTest, WritesTheFixedFormat) {
  struct FloatCase {
    double value;
    const char* expected;
  };
  // Fifteen significant digits are kept, which turns 0.1 + 0.2 into "0.3". 123456789012345 just
  // fits them and stays plain, while 1e15 would need sixteen and takes an exponent. Negative zero
  // loses its sign.
  const FloatCase floats[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {-3.0, "-3"},
      {0.1 + 0.2, "0.3"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {0.0001, "0.0001"},
      {0.000015, "1.5E-5"},
      {1.0 / 3.0, "0.333333333333333"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::nan(""), "NAN"},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FloatToStr(c.value), c.expected);
  }
  EXPECT_EQ(CurrToStr(Currency{125000}), "12.5");
  EXPECT_EQ(CurrToStr(Currency{-1}), "-0.0001");
  EXPECT_EQ(CurrToStr(Currency{1000000}), "100");
  // The magnitude of the minimum is one more than the 64-bit maximum, so negating the value before
  // writing its digits would overflow.
  EXPECT_EQ(CurrToStr(Currency{-9223372036854775807LL - 1}), "-922337203685477.5808");

  EXPECT_EQ(DateToStr(36526.75), "2000-01-01");
  EXPECT_EQ(TimeToStr(36526.75), "18:00:00");
  EXPECT_EQ(DateTimeToStr(36526.75), "2000-01-01 18:00:00");
  EXPECT_EQ(DateTimeToStr(36526.0), "2000-01-01");  // midnight: the date alone
  // -1.25 is day -1, 1899-12-29, plus a quarter day counted forward, hence 06:00 and not 18:00 of
  // the day before.
  EXPECT_EQ(DateTimeToStr(-1.25), "1899-12-29 06:00:00");
  EXPECT_EQ(DateToStr(StrToDate("0001-01-01")), "0001-01-01");
  // 23:59:59.9999 rounds to the next midnight.
  EXPECT_EQ(DateTimeToStr(1.0 - 0.0001 / 86400), "1899-12-31");
}

TEST(ToStrTest, RoundTripsThroughText) {
  // No text here is at midnight, because that value is written as the date alone and would not
  // match its source.
  for (const char* text : {"2024-02-29 23:59:59", "0001-01-01 00:00:01", "9999-12-31 12:34:56",
                           "1899-12-29 06:00:00"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DateTimeToStr(StrToDateTime(text)), text);
  }
  for (double d : {12.5, -1e-7, 1e300, 123.456, 2.0 / 3.0}) {
    SCOPED_TRACE(d);
    // Fifteen digits do not pin down a double: 2/3 is written as 0.666666666666667 and comes back
    // a few units off in the last place, so the check allows the small distance of
    // EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(StrToFloat(FloatToStr(d)), d);
  }
}

}  // namespace
