// The plain text forms of typed values: what each reader accepts and what
// the writer makes of the value, as one table in both directions, and the
// round trip of the written text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/rtl/ValueText.h"

namespace {

// Runs text through the readers and writers of typed values and checks both directions.
// ReadThenWrite is the path of the table test: TKind picks a reader and its writer, and the answer
// is the rewritten text, or a dash on refusal. The other tests stand apart: doubles compared bit
// for bit, ReadableKinds compared with what the readers themselves accept on some 300,000
// generated texts, and the marks that stand for a missing value.
enum TKind { kInt, kInt64, kFloat, kBool, kDate, kDateTime };

// Reads `text` as `kind`; on success answers the written form of the value
// read, else "-". The round trip (the written form reads back as the same
// value) is checked on the way.
std::string ReadThenWrite(TKind kind, const std::string& text) {
  // The writers return a length, so the text is passed on as out with n and no terminator is
  // relied on. A refused text returns before the round trip is tried.
  char out[kValueTextMax];
  std::size_t n = 0;
  bool same = true;
  switch (kind) {
    case kInt: {
      std::int32_t v = 0, back = 0;
      if (!ReadIntText(text, v)) return "-";
      n = WriteIntText(v, out);
      same = ReadIntText({out, n}, back) && back == v;
      break;
    }
    case kInt64: {
      std::int64_t v = 0, back = 0;
      if (!ReadInt64Text(text, v)) return "-";
      n = WriteIntText(v, out);
      same = ReadInt64Text({out, n}, back) && back == v;
      break;
    }
    case kFloat: {
      double v = 0, back = 0;
      if (!ReadFloatText(text, v)) return "-";
      n = WriteFloatText(v, out);
      // Compared as bytes because == holds between 0.0 and -0.0, and a lost sign would go unseen.
      same = ReadFloatText({out, n}, back) && std::memcmp(&back, &v, sizeof v) == 0;
      break;
    }
    case kBool: {
      bool v = false, back = false;
      if (!ReadBoolText(text, v)) return "-";
      n = WriteBoolText(v, out);
      same = ReadBoolText({out, n}, back) && back == v;
      break;
    }
    case kDate: {
      std::int32_t v = 0, back = 0;
      if (!ReadDateText(text, v)) return "-";
      n = WriteDateText(v, out);
      same = ReadDateText({out, n}, back) && back == v;
      break;
    }
    case kDateTime: {
      TTimeStamp v{}, back{};
      if (!ReadDateTimeText(text, v)) return "-";
      n = WriteDateTimeText(v, out);
      same = ReadDateTimeText({out, n}, back) && back.Date == v.Date && back.Time == v.Time;
      break;
    }
  }
  EXPECT_TRUE(same) << "the written form does not read back: " << std::string(out, n);
  return std::string(out, n);
}

TEST(ValueTextTest, ReadsThePlainFormsAndWritesTheCanonicalOnes) {
  struct Case {
    TKind kind;
    const char* text;
    const char* written;  // "-": the text does not read
  };
  // Spaces at both ends are skipped, but a tab, or a space inside a number, refuses the text. A
  // value out of range is refused, not clamped: 2147483648 is no kInt but reads as kInt64. Floats
  // differ at the small end, where 1e-400 becomes 0 while 1e309 is refused. Fractions of a second
  // are read by place, so .5 is written as .500; a fourth digit refuses.
  const Case cases[] = {
      {kInt, "42", "42"},
      {kInt, "+42", "42"},
      {kInt, "-0", "0"},
      {kInt, "007", "7"},
      {kInt, "  -12 ", "-12"},
      {kInt, "2147483647", "2147483647"},
      {kInt, "-2147483648", "-2147483648"},
      {kInt, "2147483648", "-"},
      {kInt, "-2147483649", "-"},
      {kInt, "12abc", "-"},
      {kInt, "NA", "-"},
      {kInt, "", "-"},
      {kInt, "   ", "-"},
      {kInt, "1.0", "-"},
      {kInt, "1e3", "-"},
      {kInt, "1 000", "-"},
      {kInt, "1,000", "-"},
      {kInt, "$10", "-"},
      {kInt, "+-1", "-"},
      {kInt, "--1", "-"},
      {kInt, "-", "-"},
      {kInt, "\t1", "-"},
      {kInt64, "9223372036854775807", "9223372036854775807"},
      {kInt64, "-9223372036854775808", "-9223372036854775808"},
      {kInt64, "9223372036854775808", "-"},
      {kInt64, "2147483648", "2147483648"},
      {kFloat, "1.50", "1.5"},
      {kFloat, "-0", "-0"},
      {kFloat, "0.1", "0.1"},
      {kFloat, ".5", "0.5"},
      {kFloat, "5.", "5"},
      {kFloat, "+2.5E3", "2500"},
      {kFloat, " 3 ", "3"},
      {kFloat, "1e308", "1e+308"},
      {kFloat, "1e309", "-"},
      {kFloat, "1e-400", "0"},
      {kFloat, "0.30000000000000004", "0.30000000000000004"},
      {kFloat, "1,5", "-"},
      {kFloat, "1e", "-"},
      {kFloat, ".", "-"},
      {kFloat, "NaN", "-"},
      {kFloat, "inf", "-"},
      {kFloat, "0x1p3", "-"},
      {kFloat, "n/a", "-"},
      {kBool, "true", "true"},
      {kBool, "FALSE", "false"},
      {kBool, "Yes", "true"},
      {kBool, " no ", "false"},
      {kBool, "1", "true"},
      {kBool, "0", "false"},
      {kBool, "y", "-"},
      {kBool, "2", "-"},
      {kBool, "truex", "-"},
      {kBool, "", "-"},
      {kDate, "2024-02-29", "2024-02-29"},
      {kDate, " 0001-01-01 ", "0001-01-01"},
      {kDate, "9999-12-31", "9999-12-31"},
      {kDate, "2023-02-29", "-"},
      {kDate, "2024-02-30", "-"},
      {kDate, "2024-13-01", "-"},
      {kDate, "0000-01-01", "-"},
      {kDate, "2024-1-5", "-"},
      {kDate, "24-01-05", "-"},
      {kDate, "2024/01/05", "-"},
      {kDate, "2024-01-05 10:00", "-"},
      {kDateTime, "2024-01-05 10:11", "2024-01-05 10:11:00"},
      {kDateTime, "2024-01-05T10:11:12", "2024-01-05 10:11:12"},
      {kDateTime, "2024-01-05", "2024-01-05 00:00:00"},
      {kDateTime, "2024-01-05 23:59:59.5", "2024-01-05 23:59:59.500"},
      {kDateTime, "2024-01-05 00:00:00.007", "2024-01-05 00:00:00.007"},
      {kDateTime, "2024-01-05 24:00", "-"},
      {kDateTime, "2024-01-05 10:60", "-"},
      {kDateTime, "2024-01-05 10:11:60", "-"},
      {kDateTime, "2024-01-05 1:11", "-"},
      {kDateTime, "2024-01-05  10:11", "-"},
      {kDateTime, "2024-01-05 10:11:12.1234", "-"},
      {kDateTime, "2024-01-05 10:11:12.", "-"},
      {kDateTime, "2024-01-05 10:11Z", "-"},
      {kDateTime, "2024-02-30 10:11", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("kind ") + std::to_string(c.kind) + ": '" + c.text + "'");
    EXPECT_EQ(ReadThenWrite(c.kind, c.text), c.written);
  }
}

// Every double the writer is given reads back bit for bit, the extremes and
// the values that a 15-digit form would round included.
TEST(ValueTextTest, FloatsReadBackExactly) {
  // 0.1 + 0.2 is 0.30000000000000004, which 15 digits would round to 0.3. The last literal lies
  // halfway between two doubles and is already 9007199254740992 when the writer sees it.
  // DBL_TRUE_MIN must not be lost to underflow.
  const double values[] = {0.1 + 0.2, 1.0 / 3,      DBL_MAX,           -DBL_MAX,
                           DBL_MIN,   DBL_TRUE_MIN, -DBL_TRUE_MIN,     123456789012345678.0,
                           1e-5,      -0.0,         9007199254740993.0};
  for (double v : values) {
    char out[kValueTextMax];
    const std::size_t n = WriteFloatText(v, out);
    ASSERT_LE(n, kValueTextMax);
    double back = 0;
    SCOPED_TRACE(std::string(out, n));
    ASSERT_TRUE(ReadFloatText({out, n}, back));
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
  }
}

// ReadableKinds answers what the readers answer, for texts near every edge
// of the forms: random strings over the characters the forms use, and long
// numbers around the widths where it stops counting digits.
TEST(ValueTextTest, ReadableKindsAgreesWithTheReaders) {
  // The reference answer: each reader is asked and only its yes or no is kept. Kinds overlap, so
  // "1" sets vkInt, vkInt64, vkFloat and vkBool together.
  const auto kinds = [](const std::string& t) {
    std::int32_t i = 0;
    std::int64_t j = 0;
    double d = 0;
    bool b = false;
    std::int32_t day = 0;
    TTimeStamp stamp{};
    return (ReadIntText(t, i) ? vkInt : 0u) | (ReadInt64Text(t, j) ? vkInt64 : 0u) |
           (ReadFloatText(t, d) ? vkFloat : 0u) | (ReadDateText(t, day) ? vkDate : 0u) |
           (ReadDateTimeText(t, stamp) ? vkDateTime : 0u) | (ReadBoolText(t, b) ? vkBool : 0u);
  };
  std::vector<std::string> texts = {"",    " ",     "1",    "-",  "+",          ".",
                                    "1e5", "1e400", "true", "No", "2024-02-29", "2024-02-29T10:00",
                                    "NaN", "0x1"};
  // The largest 32-bit integer has 10 digits, the largest 64-bit one 19, and doubles end near
  // 1.8e308, so the lengths fall on both sides of each limit. Leading zeros must not count as
  // width: 00000 and nine nines make 14 characters that still fit 32 bits.
  for (const std::size_t digits : {9u, 10u, 18u, 19u, 20u, 300u, 301u, 320u}) {
    for (const char* head : {"", "-", "0", "9", "00000"}) {
      texts.push_back(head + std::string(digits, '9'));
      texts.push_back(head + std::string(digits, '1') + ".5");
    }
  }
  const std::string alphabet = "0123456789+-.eE :Ttrufalsyno2";
  // The fixed start gives the same texts on each run, so a failure can be repeated. The unsigned
  // products below wrap modulo 2^64, and choices use shifted bits because the lowest bits of such
  // a generator repeat quickly.
  std::uint64_t state = 12345;
  for (int n = 0; n < 200000; ++n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::string t;
    // The top five bits give 0 to 31; modulo 24 that makes lengths 0 to 23, with 0 to 7 twice as
    // likely.
    for (std::size_t len = (state >> 59) % 24; len > 0; --len) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      t += alphabet[(state >> 33) % alphabet.size()];
    }
    texts.push_back(t);
  }
  // Valid texts with one character changed, dropped or doubled.
  const std::string seeds[] = {
      "2024-02-29 10:11:12.5", "2024-12-31", "-1.5e3", "2147483647", " false ",
      "9223372036854775807"};
  // Random strings hardly ever form a whole date, so these near misses cover what lies just beside
  // a valid form. One state supplies the seed, place, edit and new character from different bits.
  // No seed is empty, so the modulo by t.size() is defined.
  for (int n = 0; n < 100000; ++n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::string t = seeds[(state >> 40) % std::size(seeds)];
    const std::size_t at = (state >> 20) % t.size();
    switch ((state >> 10) % 3) {
      case 0:
        t[at] = alphabet[(state >> 33) % alphabet.size()];
        break;
      case 1:
        t.erase(at, 1);
        break;
      default:
        t.insert(at, 1, t[at]);
        break;
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    ASSERT_EQ(ReadableKinds(t, vkAllKinds), kinds(t)) << "'" << t << "'";
    // Asking for fewer kinds must not change the answer for those asked: "1" gives vkFloat and
    // vkBool here, without the integer bits.
    ASSERT_EQ(ReadableKinds(t, vkFloat | vkBool), kinds(t) & (vkFloat | vkBool)) << t;
  }
}

// The whole text has to match, so a mark with something before or after it is ordinary text.
// Unlike the number readers, IsMissingMark skips no spaces: " NA" is no mark. An empty text is
// none either.
TEST(ValueTextTest, MissingMarksAreTheCommonSpellingsOnly) {
  for (const char* mark : {"NA", "na", "N/A", "#N/A", "NaN", "null", "NULL", "None", "<NA>"})
    EXPECT_TRUE(IsMissingMark(mark)) << mark;
  for (const char* text : {"", "N", "Nancy", "nan1", "n/a/", "#NA", "<na", " NA", "-"})
    EXPECT_FALSE(IsMissingMark(text)) << "'" << text << "'";
}

}  // namespace
