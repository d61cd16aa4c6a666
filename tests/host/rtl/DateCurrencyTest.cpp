// Calendar arithmetic, time stamps, Currency and the packed-BCD layout that
// the filter blob copies byte for byte.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "host/rtl/Currency.h"
#include "host/rtl/DateTime.h"
#include "host/rtl/Exceptions.h"
#include "tests/RaisedMessage.h"

namespace {

TEST(DateTimeTest, EncodeDecodeKnownDates) {
  struct Case {
    int y, m, d;
    double value;
    // The stamp counts days with 0001-01-01 as day 1, so it is the date value plus 693594: -693593
    // gives 1, and 0 gives 693594.
    std::int32_t stampDate;
  };
  // The cases sit on the leap rules and the ends of the range: 1900 has no 29 February, so 1 March
  // is day 61, right after the 28th on day 60; 2000 and 1600, divisible by 400, do have one.
  const Case cases[] = {
      {1899, 12, 30, 0.0, 693594},      {1, 1, 1, -693593.0, 1},
      {1900, 3, 1, 61.0, 693655},       {2000, 2, 29, 36585.0, 730179},
      {2000, 3, 1, 36586.0, 730180},    {9999, 12, 31, 2958465.0, 3652059},
      {1600, 2, 29, -109512.0, 584082},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value);
    int y = 0, m = 0, d = 0;
    DecodeDate(c.value, y, m, d);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{y, m, d}), (std::array{c.y, c.m, c.d}));
    EXPECT_EQ(DateTimeToTimeStamp(c.value).Date, c.stampDate);
  }
}

TEST(DateTimeTest, EveryDayRoundTrips) {
  // Walk day by day across the century rules (1600, 1700, 1900, 2000).
  TDateTime first = EncodeDate(1599, 1, 1);
  TDateTime last = EncodeDate(2101, 1, 1);
  // Whole days of this size are exact in a double, so stepping by 1 gathers no error and the
  // equality below can be strict.
  for (TDateTime v = first; v <= last; v += 1) {
    int y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    ASSERT_EQ(EncodeDate(y, m, d), v) << y << "-" << m << "-" << d;
  }
}

TEST(DateTimeTest, RejectsBadArguments) {
  // 1900 is divisible by 4 but is no leap year. The years 0 and 10000 lie just outside the range
  // of 1 to 9999.
  for (const auto& ymd :
       {std::array{1900, 2, 29}, std::array{2001, 4, 31}, std::array{0, 1, 1},
        std::array{10000, 1, 1}, std::array{2001, 0, 1}, std::array{2001, 1, 0}}) {
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { (void)EncodeDate(ymd[0], ymd[1], ymd[2]); }),
              "Invalid argument to date encode");
  }
  EXPECT_EQ(RaisedMessage<EConvertError>([] { (void)EncodeTime(24, 0, 0, 0); }),
            "Invalid argument to time encode");
  EXPECT_EQ(RaisedMessage<EConvertError>([] { (void)EncodeTime(0, 0, 0, 1000); }),
            "Invalid argument to time encode");
  // 2958465 is 9999-12-31, so this is the first day past the range; -693594 below is the day
  // before 0001-01-01.
  EXPECT_EQ(RaisedMessage<EConvertError>([] { (void)DateTimeToTimeStamp(2958466.0); }),
            "2958466 is not a valid date and time value");
  EXPECT_EQ(RaisedMessage<EConvertError>([] { (void)DateTimeToTimeStamp(-693594.0); }),
            "-693594 is not a valid date and time value");
  // NaN compares false with any bound, so a check written as "below the minimum or above the
  // maximum" would let it through.
  EXPECT_EQ(RaisedMessage<EConvertError>([] { (void)DateTimeToTimeStamp(std::nan("")); }),
            "NAN is not a valid date and time value");
}

TEST(DateTimeTest, TimeStampsOfKnownValues) {
  struct Case {
    TDateTime value;
    std::int32_t time, date;
    double msecs;
  };
  // The milliseconds are the stamp's date times 86400000 plus its time. For -1.25 the date is -1 +
  // 693594 = 693593 and the time 0.25 * 86400000 = 21600000: the time is not negative even where
  // the value is.
  const Case cases[] = {
      {0.0, 0, 693594, 693594.0 * 86400000},
      {0.5, 43200000, 693594, 693594.0 * 86400000 + 43200000},
      {-1.25, 21600000, 693593, 693593.0 * 86400000 + 21600000},
      {36526.75, 64800000, 730120, 730120.0 * 86400000 + 64800000},
      {-693593.0, 0, 1, 86400000.0},
      {EncodeTime(23, 59, 59, 999), 86399999, 693594, 693594.0 * 86400000 + 86399999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const TTimeStamp s = DateTimeToTimeStamp(c.value);
    EXPECT_EQ(s.Time, c.time);
    EXPECT_EQ(s.Date, c.date);
    // These counts stay far below 2^53, so a double holds them exactly and they can be compared
    // for equality. The way back below divides by the length of a day, which need not be exact.
    EXPECT_EQ(TimeStampToMSecs(s), c.msecs);
    EXPECT_DOUBLE_EQ(TimeStampToDateTime(s), c.value);
  }
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(EncodeTime(13, 14, 15, 16), h, n, s, ms);
  EXPECT_EQ((std::array{h, n, s, ms}), (std::array{13, 14, 15, 16}));
}

TEST(CurrencyTest, FromDoubleRoundsHalfAwayAndChecksRange) {
  EXPECT_EQ(Currency::FromDouble(12.5).Value, 125000);
  // 0.00005 scaled by 10,000 is half a unit and goes away from zero, to 1 here and to -1 for the
  // negative value below.
  EXPECT_EQ(Currency::FromDouble(0.00005).Value, 1);
  EXPECT_EQ(Currency::FromDouble(-0.00005).Value, -1);
  EXPECT_EQ(Currency{125000}.ToDouble(), 12.5);
  EXPECT_LT(Currency{1}, Currency{2});
  try {
    (void)Currency::FromDouble(1e300);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    // The message writes the value the way FloatToStr does, with a capital E and no plus sign.
    EXPECT_EQ(e.GetMessage(), "1E300 is not a valid currency value");
  }
}

// The 34 bytes of a TFMTBcd in hex, in memory order.
std::string Hex(const TFMTBcd& b) {
  static const char digits[] = "0123456789ABCDEF";
  unsigned char raw[sizeof(TFMTBcd)];
  std::memcpy(raw, &b, sizeof raw);
  std::string out;
  for (unsigned char c : raw) {
    // The high half of the byte goes first, so packed digits appear in the hex text in their
    // reading order.
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

TEST(CurrencyTest, FMTBcdLayoutOnKnownValues) {
  struct Case {
    const char* name;
    std::int64_t value;  // scaled by 10,000
    int precision, decimals;
    // Precision, SignSpecialPlaces and the leading Fraction bytes in hex; the
    // rest of the 34 bytes must be zero.
    const char* prefix;
  };
  // The first byte is the precision, 0x20 for 32. The second holds the decimals, with 0x80 added
  // for a negative value: -12.5 with 2 decimals gives 0x82. Then come as many digits as the
  // precision says, zero-filled on the left: (32,2) has 28 zeros and 1250. An odd precision leaves
  // half a byte, which is zero: (5,2) gives 00123 and a 0. A negative value that rounds to zero
  // loses its sign.
  const Case cases[] = {
      {"12.5 (32,2)", 125000, 32, 2,
       "2002"
       "0000000000000000000000000000"
       "1250"},
      {"-12.5 (32,2)", -125000, 32, 2,
       "2082"
       "0000000000000000000000000000"
       "1250"},
      {"12.5 (32,4)", 125000, 32, 4,
       "2004"
       "00000000000000000000000000"
       "125000"},
      {"zero (32,4)", 0, 32, 4,
       "2004"
       "00000000000000000000000000000000"},
      {"-0.0004 rounds to +0 (32,2)", -4, 32, 2, "2002"},
      {"1.23455 (5,2)", 12346, 5, 2,
       "0502"
       "001230"
       "00000000000000000000"},
      {"1.235 (4,2)", 12350, 4, 2,
       "0402"
       "0124"
       "000000000000000000000000"},
      {"-1.5 (1,0)", -15000, 1, 0,
       "0180"
       "20"
       "000000000000000000000000000000"},
      {"-0.4 (3,0) is +0", -4000, 3, 0,
       "0300"
       "000000000000000000000000000000"
       "00"},
      {"max (19,4)", 9223372036854775807LL, 19, 4,
       "1304"
       "9223372036854775807"
       "0"
       "000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFMTBcd bcd;
    // The fill makes a byte that the conversion leaves unwritten show up as AA instead of passing
    // for a zero.
    std::memset(&bcd, 0xAA, sizeof bcd);
    ASSERT_TRUE(CurrToFMTBCD(Currency{c.value}, bcd, c.precision, c.decimals));
    const std::string hex = Hex(bcd);
    std::string expected = c.prefix;
    // 68 hex digits are the 34 bytes, so the padding demands zeros after the prefix.
    expected.resize(68, '0');
    EXPECT_EQ(hex, expected);
  }
}

TEST(CurrencyTest, FMTBcdRejectsWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::int64_t value;
    int precision, decimals;
  };
  // The fit is judged after rounding: 9.995 with 2 decimals becomes 10.00, four digits where the
  // precision allows three. The 64-bit minimum has 19 digits and fails with 18, while the call
  // after the loop, with 19, takes it.
  const Case cases[] = {
      {"precision 0", 1, 0, 0},
      {"precision 33", 1, 33, 4},
      {"decimals 5", 1, 32, 5},
      {"decimals > precision", 1, 2, 3},
      {"negative decimals", 1, 32, -1},
      {"100 in 2 integer digits", 1000000, 4, 2},
      {"9.995 rounds to 10.00 in (3,2)", 99950, 3, 2},
      {"min in 19 digits", -9223372036854775807LL - 1, 18, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFMTBcd bcd;
    std::memset(&bcd, 0xAA, sizeof bcd);
    EXPECT_FALSE(CurrToFMTBCD(Currency{c.value}, bcd, c.precision, c.decimals));
    // A refusal clears the whole structure, so the caller finds neither its old bytes nor half a
    // number.
    EXPECT_EQ(Hex(bcd), std::string(68, '0'));
  }
  TFMTBcd bcd;
  EXPECT_TRUE(CurrToFMTBCD(Currency{-9223372036854775807LL - 1}, bcd, 19, 4));
  // 0x13 is the precision 19, and 0x84 the sign with 4 decimals. Nineteen digits end in the middle
  // of a byte, hence the closing 0; these are the first 12 of the 34 bytes.
  EXPECT_EQ(Hex(bcd).substr(0, 24),
            "1384"
            "9223372036854775808"
            "0");
}

}  // namespace
