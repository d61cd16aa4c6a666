// Variant kinds, VarType codes and the VarTo... conversions, as one table of
// outcomes per kind.
#include <gtest/gtest.h>

#include <string>

#include "host/rtl/Convert.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"

namespace {

// The result of f rendered as text, or the exception class and message.
template <typename F>
std::string Outcome(F f) {
  // Just these two conversion errors become text. Any other exception passes through Outcome, so
  // the test fails instead of matching a table entry by chance. The class name is put in front
  // because the tables check which class was thrown as well as its message.
  try {
    return f();
  } catch (const EVariantError& e) {
    return "EVariantError: " + e.GetMessage();
  } catch (const EConvertError& e) {
    return "EConvertError: " + e.GetMessage();
  }
}

// Renders a double as text so that a successful result and an error can be expected in the same
// string column.
std::string Show(double d) {
  return FloatToStr(d);
}

// Reads the type code through both the member and the free function, then checks that the null,
// empty and string queries hold for exactly the matching kinds.
TEST(VariantTest, KindsAndTypeCodes) {
  struct Case {
    const char* name;
    Variant v;
    // The expected code is a literal number, so renumbering varNull, varEmpty or varString fails
    // the checks below rather than moving both sides together.
    std::uint16_t type;
  };
  // The argument's C++ type picks the kind: an int16_t gives 0x0002 and an int gives 0x0003. A
  // date is also built from a double, so it needs FromDate; the plain constructor would give
  // 0x0005. The "const char*" row matters because C++ prefers converting a pointer to bool over
  // building a std::string, so without a suitable constructor a literal would come out as 0x000B.
  const Case cases[] = {
      {"default", Variant(), 0x0000},
      {"Unassigned", Variant::Unassigned(), 0x0000},
      {"Null", Variant::Null(), 0x0001},
      {"int16", Variant(std::int16_t{-5}), 0x0002},
      {"int", Variant(7), 0x0003},
      {"double", Variant(1.5), 0x0005},
      {"currency", Variant(Currency{10000}), 0x0006},
      {"date", Variant::FromDate(36526.0), 0x0007},
      {"bool", Variant(true), 0x000B},
      {"std::string", Variant(std::string("x")), 0x0100},
      {"const char*", Variant("x"), 0x0100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.v.VarType(), c.type);
    EXPECT_EQ(VarType(c.v), c.type);
    // Comparing two bools also checks the negative side: the Null row must answer true here and
    // false to VarIsEmpty, and the default row the other way round.
    EXPECT_EQ(VarIsNull(c.v), c.type == varNull);
    EXPECT_EQ(VarIsEmpty(c.v), c.type == varEmpty);
    EXPECT_EQ(c.v.GetStringPtr() != nullptr, c.type == varString);
  }
}

TEST(VariantTest, CopiesAndCompares) {
  // Nine characters and the byte E0 make the length of 10. That byte is not valid UTF-8 on its
  // own, so the test also shows that copying leaves raw bytes alone.
  Variant a(std::string("some text\xE0", 10));
  Variant b = a;
  // ASSERT stops the test here on null, because the pointer is dereferenced below.
  ASSERT_NE(b.GetStringPtr(), nullptr);
  EXPECT_NE(b.GetStringPtr(), a.GetStringPtr());  // a copy, not a share
  EXPECT_EQ(*b.GetStringPtr(), std::string("some text\xE0", 10));
  EXPECT_EQ(a, b);
  // Gives b another kind, from text to integer; the text held by a must survive that.
  b = Variant(3);
  EXPECT_EQ(*a.GetStringPtr(), std::string("some text\xE0", 10));
  EXPECT_EQ(b, Variant(3));
  EXPECT_NE(Variant(3), Variant(std::int16_t{3}));  // same value, different kind
  // Both sides hold 36526.0, so the kind alone makes them unequal.
  EXPECT_NE(Variant(36526.0), Variant::FromDate(36526.0));
  // Null equals Null here, unlike in SQL, yet it differs from an unassigned Variant.
  EXPECT_EQ(Variant::Null(), Variant::Null());
  EXPECT_NE(Variant::Null(), Variant());
  EXPECT_NE(Variant("a"), Variant("A"));
}

// Sends each Variant through six conversions and compares every outcome, value or error, as text.
TEST(VariantTest, ConversionTable) {
  struct Case {
    const char* name;
    Variant v;
    // Text comes back unchanged, even the leading space of " 42". A date at midnight shows no time
    // part, and Null gives an empty string instead of an error.
    const char* str;
    // Halves go to the even neighbour: 2.5 gives 2, -3.5 gives -4, and Currency 13.5 gives 14.
    // Values beyond 32 bits, such as 1e10, raise an overflow error. A string must itself be
    // integer text, so "1.5" is refused and not rounded.
    const char* toInt;
    const char* toDouble;
    // Currency counts ten-thousandths: Currency{125000} is 125000 / 10000 = 12.5. A double too
    // large for that scaled integer, such as 1e300, overflows.
    const char* toCurr;
    // Numbers are true unless zero, and are tested before any rounding: Currency -0.5 is True
    // although its integer is 0. Strings may be a number or true/false in any case; other text,
    // the empty string included, is an error.
    const char* toBool;
    // Numbers pass through as day counts. Strings must be written as a date or time, so "0" fails
    // although the integer 0 converts. The fraction is the part of the day: 18:00 gives .75, and
    // "06:00" alone gives 6 / 24 = 0.25.
    const char* toDate;
  };
  const char* nullInt =
      "EVariantError: Could not convert variant of type (Null) into type (Integer)";
  // Unassigned converts to an empty or zero value in every column, while Null converts to text
  // only and raises EVariantError elsewhere.
  const Case cases[] = {
      {"Unassigned", Variant(), "", "0", "0", "0", "False", "0"},
      {"Null", Variant::Null(), "", nullInt,
       "EVariantError: Could not convert variant of type (Null) into type (Double)",
       "EVariantError: Could not convert variant of type (Null) into type (Currency)",
       "EVariantError: Could not convert variant of type (Null) into type (Boolean)",
       "EVariantError: Could not convert variant of type (Null) into type (Date)"},
      {"SmallInt", Variant(std::int16_t{-32768}), "-32768", "-32768", "-32768", "-32768", "True",
       "-32768"},
      {"Integer 0", Variant(0), "0", "0", "0", "0", "False", "0"},
      {"Integer", Variant(2147483647), "2147483647", "2147483647", "2147483647", "2147483647",
       "True", "2147483647"},
      {"Double 2.5 rounds to even", Variant(2.5), "2.5", "2", "2.5", "2.5", "True", "2.5"},
      {"Double -3.5", Variant(-3.5), "-3.5", "-4", "-3.5", "-3.5", "True", "-3.5"},
      {"Double 1e10", Variant(1e10), "10000000000",
       "EVariantError: Overflow while converting variant of type (Double) into type (Integer)",
       "10000000000", "10000000000", "True", "10000000000"},
      {"Double 1e300", Variant(1e300), "1E300",
       "EVariantError: Overflow while converting variant of type (Double) into type (Integer)",
       "1E300",
       "EVariantError: Overflow while converting variant of type (Double) into type (Currency)",
       "True", "1E300"},
      {"Currency 12.5", Variant(Currency{125000}), "12.5", "12", "12.5", "12.5", "True", "12.5"},
      {"Currency 13.5", Variant(Currency{135000}), "13.5", "14", "13.5", "13.5", "True", "13.5"},
      {"Currency -0.5", Variant(Currency{-5000}), "-0.5", "0", "-0.5", "-0.5", "True", "-0.5"},
      {"Currency huge", Variant(Currency{100000000000000LL}), "10000000000",
       "EVariantError: Overflow while converting variant of type (Currency) into type (Integer)",
       "10000000000", "10000000000", "True", "10000000000"},
      {"Date", Variant::FromDate(36526.75), "2000-01-01 18:00:00", "36527", "36526.75", "36526.75",
       "True", "36526.75"},
      {"Date midnight", Variant::FromDate(36526.0), "2000-01-01", "36526", "36526", "36526", "True",
       "36526"},
      {"Boolean true", Variant(true), "True", "-1", "-1", "-1", "True",
       "EVariantError: Could not convert variant of type (Boolean) into type (Date)"},
      {"Boolean false", Variant(false), "False", "0", "0", "0", "False",
       "EVariantError: Could not convert variant of type (Boolean) into type (Date)"},
      {"String number", Variant(" 42"), " 42", "42", "42", "42", "True",
       "EConvertError: ' 42' is not a valid date and time"},
      {"String decimal", Variant("1.5"), "1.5", "EConvertError: '1.5' is not a valid integer value",
       "1.5", "1.5", "True", "EConvertError: '1.5' is not a valid date and time"},
      {"String zero", Variant("0"), "0", "0", "0", "0", "False",
       "EConvertError: '0' is not a valid date and time"},
      {"String true", Variant("tRUE"), "tRUE", "EConvertError: 'tRUE' is not a valid integer value",
       "EConvertError: 'tRUE' is not a valid floating point value",
       "EConvertError: 'tRUE' is not a valid floating point value", "True",
       "EConvertError: 'tRUE' is not a valid date and time"},
      {"String false", Variant("FALSE"), "FALSE",
       "EConvertError: 'FALSE' is not a valid integer value",
       "EConvertError: 'FALSE' is not a valid floating point value",
       "EConvertError: 'FALSE' is not a valid floating point value", "False",
       "EConvertError: 'FALSE' is not a valid date and time"},
      {"String date", Variant("2000-01-01 18:00"), "2000-01-01 18:00",
       "EConvertError: '2000-01-01 18:00' is not a valid integer value",
       "EConvertError: '2000-01-01 18:00' is not a valid floating point value",
       "EConvertError: '2000-01-01 18:00' is not a valid floating point value",
       "EConvertError: '2000-01-01 18:00' is not a valid boolean value", "36526.75"},
      {"String time", Variant("06:00"), "06:00",
       "EConvertError: '06:00' is not a valid integer value",
       "EConvertError: '06:00' is not a valid floating point value",
       "EConvertError: '06:00' is not a valid floating point value",
       "EConvertError: '06:00' is not a valid boolean value", "0.25"},
      {"String empty", Variant(""), "", "EConvertError: '' is not a valid integer value",
       "EConvertError: '' is not a valid floating point value",
       "EConvertError: '' is not a valid floating point value",
       "EConvertError: '' is not a valid boolean value",
       "EConvertError: '' is not a valid date and time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Variant& v = c.v;
    // Outcome catches the error of each conversion separately, so a row that fails in one column
    // is still checked in the rest.
    EXPECT_EQ(Outcome([&] { return VarToStr(v); }), c.str);
    EXPECT_EQ(Outcome([&] { return std::to_string(VarToInt(v)); }), c.toInt);
    EXPECT_EQ(Outcome([&] { return Show(VarToDouble(v)); }), c.toDouble);
    EXPECT_EQ(Outcome([&] { return CurrToStr(VarToCurr(v)); }), c.toCurr);
    EXPECT_EQ(Outcome([&] { return std::string(VarToBool(v) ? "True" : "False"); }), c.toBool);
    // Shows the day number, not a formatted date, so the time of day stays visible as a fraction.
    EXPECT_EQ(Outcome([&] { return Show(VarToDateTime(v)); }), c.toDate);
  }
}

// The 64-bit integer kind: its own conversions, and every other kind's
// conversion to it (texts through StrToInt64, doubles to the nearest).
TEST(VariantTest, Int64Conversions) {
  // This is 2^53 + 1, the first positive integer a double cannot hold. A conversion that went
  // through a double would give ...992 and fail the two checks that follow the type code.
  const Variant big = Variant::FromInt64(9007199254740993LL);
  EXPECT_EQ(VarType(big), varInt64);
  EXPECT_EQ(VarToStr(big), "9007199254740993");
  EXPECT_EQ(VarToInt64(big), 9007199254740993LL);
  EXPECT_EQ(Outcome([&] { return std::to_string(VarToInt(big)); }),
            "EVariantError: Overflow while converting variant of type (Int64) into type (Integer)");
  // The kind alone is no obstacle: an Int64 whose value fits in 32 bits converts to Integer.
  EXPECT_EQ(VarToInt(Variant::FromInt64(-7)), -7);
  EXPECT_EQ(Show(VarToDouble(Variant::FromInt64(-7))), "-7");
  EXPECT_EQ(CurrToStr(VarToCurr(Variant::FromInt64(12))), "12");
  EXPECT_TRUE(VarToBool(big));
  EXPECT_EQ(big, Variant::FromInt64(9007199254740993LL));
  EXPECT_NE(big, Variant(1));

  struct Case {
    const char* name;
    Variant v;
    const char* toInt64;
  };
  // The strings sit on the edge of the range: -2^63 is accepted, while 2^63 is one above the
  // maximum and fails as EConvertError, not as an overflow. 1e19 is also above the maximum but
  // comes from a double, so it reports an overflow. The Null row's message names Integer as the
  // target, not Int64.
  const Case cases[] = {
      {"Unassigned", Variant(), "0"},
      {"Integer", Variant(-5), "-5"},
      {"Boolean true", Variant(true), "-1"},
      {"Double 2.5 rounds to even", Variant(2.5), "2"},
      {"Double 1e19", Variant(1e19),
       "EVariantError: Overflow while converting variant of type (Double) into type (Int64)"},
      {"Currency 13.5", Variant(Currency{135000}), "14"},
      {"String", Variant("-9223372036854775808"), "-9223372036854775808"},
      {"String too large", Variant("9223372036854775808"),
       "EConvertError: '9223372036854775808' is not a valid integer value"},
      {"Null", Variant::Null(),
       "EVariantError: Could not convert variant of type (Null) into type (Integer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome([&] { return std::to_string(VarToInt64(c.v)); }), c.toInt64);
  }
}

}  // namespace
