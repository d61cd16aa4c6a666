// Format, comparison, trimming and the double-byte aware scan, with the
// locale selection they depend on.
#include <gtest/gtest.h>

#include <string>

#include "host/rtl/Format.h"
#include "host/rtl/Locale.h"
#include "host/rtl/SysStrings.h"

namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

TEST(FormatTest, ReplacesPlaceholdersInOrder) {
  struct Case {
    const char* fmt;
    std::initializer_list<std::string_view> args;
    std::string expected;
  };
  const Case cases[] = {
      {"Field '%s' not found", {"Name"}, "Field 'Name' not found"},
      {"%s-%s", {"a", "b", "c"}, "a-b"},   // surplus argument ignored
      {"%s and %s", {"one"}, "one and "},  // missing argument gives nothing
      {"100%% of %s", {"x"}, "100% of x"},
      {"%d %", {"x"}, "%d %"},  // other '%' copied
      {"%s", {std::string_view("a\0b", 3)}, std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmt);
    EXPECT_EQ(Format(c.fmt, c.args), c.expected);
  }
}

TEST(FormatTest, IntToStrCoversTheRange) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
}

TEST(CompareTest, ByteWiseAndCaseInsensitive) {
  struct Case {
    std::string a, b;
    int str, text;  // expected signs of CompareStr and CompareText
  };
  const Case cases[] = {
      {"abc", "abc", 0, 0},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      {"", "a", -1, -1},
      {"ABC", "abc", -1, 0},
      {"a", "B", 1, -1},
      {"\x80", "\x7f", 1, 1},  // bytes are unsigned
      {"\xE0", "\xC0", 1, 1},  // only ASCII letters fold
      {"[", "a", -1, 1},       // '[' sorts after 'Z' once 'a' folds to 'A'
      {std::string("a\0b", 3), std::string("a\0c", 3), -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(Sign(CompareStr(c.a, c.b)), c.str);
    EXPECT_EQ(Sign(CompareStr(c.b, c.a)), -c.str);
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.text);
    EXPECT_EQ(SameText(c.a, c.b), c.text == 0);
  }
}

TEST(CompareTest, TrimAndCase) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCase("abz\xE0"), "ABZ\xE0");
  EXPECT_EQ(LowerCase("ABZ\xC0"), "abz\xC0");
}

TEST(LocaleTest, DefaultsAndScopedSelection) {
  EXPECT_EQ(SysLocale().PriLangID, 0x09);
  EXPECT_FALSE(SysLocale().FarEast);
  EXPECT_TRUE(LeadBytes().none());
  {
    TCodePageScope japanese(932);
    EXPECT_EQ(SysLocale().PriLangID, 0x11);
    EXPECT_TRUE(SysLocale().FarEast);
    EXPECT_EQ(LeadBytes().count(), (0x9Fu - 0x81 + 1) + (0xFCu - 0xE0 + 1));
    EXPECT_TRUE(IsLeadByte(0x81));
    EXPECT_TRUE(IsLeadByte(0xFC));
    EXPECT_FALSE(IsLeadByte(0xA0));
    EXPECT_FALSE(IsLeadByte(0xFD));
    {
      TCodePageScope russian(1251);
      EXPECT_FALSE(SysLocale().FarEast);
      EXPECT_FALSE(IsLeadByte(0x81));
    }
    EXPECT_TRUE(IsLeadByte(0x81));
  }
  EXPECT_EQ(CurrentCodePage(), 1252);
  EXPECT_FALSE(IsLeadByte(0x81));
}

// Index of AnsiStrScan's result in text, or -1.
int ScanIndex(const std::string& text, char c) {
  const char* p = AnsiStrScan(text.data(), text.data() + text.size(), c);
  return p ? static_cast<int>(p - text.data()) : -1;
}

// AnsiUpperCase maps the letters of the selected code page and keeps every
// other byte, so a text keeps its length.
TEST(AnsiUpperCaseTest, MapsTheLettersOfTheCodePage) {
  struct Case {
    int codePage;
    const char* text;
    const char* upper;
  };
  const Case cases[] = {
      {1252, "abc xyz 09", "ABC XYZ 09"},
      {1252, "\xE9t\xE9 \xFF \x9A \xDF \xF7",
       "\xC9T\xC9 \x9F \x8A \xDF \xF7"},  // sharp s, division sign stay
      {1251, "\xEC\xEE\xF1\xEA\xE2\xE0 \xB8 \xB3", "\xCC\xCE\xD1\xCA\xC2\xC0 \xA8 \xB2"},
      {1255, "a\xE0", "A\xE0"},  // Hebrew letters have no case
      // Shift JIS: the trail byte 0x61 of 0x81 0x61 is no 'a'.
      {932,
       "a\x81\x61"
       "a",
       "A\x81\x61"
       "A"},
      // UTF-8: Latin-1, Latin Extended-A, Greek and Cyrillic letters; a
      // three-byte character and a stray byte stay.
      {65001, "m\xC3\xBCnchen \xC3\xBF \xC5\xBE", "M\xC3\x9CNCHEN \xC5\xB8 \xC5\xBD"},
      {65001, "\xCE\xB1\xCF\x82 \xD0\xB4\xD1\x91", "\xCE\x91\xCE\xA3 \xD0\x94\xD0\x81"},
      {65001, "\xE2\x82\xAC a\xC3", "\xE2\x82\xAC A\xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " " + c.text);
    TCodePageScope scope(c.codePage);
    EXPECT_EQ(AnsiUpperCase(c.text), c.upper);
  }
  TCodePageScope utf8(65001);
  EXPECT_EQ(AnsiCompareText("M\xC3\x9Cnchen", "m\xC3\xBCNCHEN"), 0);
  EXPECT_LT(AnsiCompareText("apple", "BANANA"), 0);
}

TEST(AnsiStrScanTest, SkipsTrailBytesOfDoubleByteCharacters) {
  struct Case {
    const char* name;
    std::string text;
    char c;
    int single;  // index with the single-byte default
    int japan;   // index with code page 932
  };
  const Case cases[] = {
      {"plain", "ab|cd", '|', 2, 2},
      {"absent", "abcd", '|', -1, -1},
      {"empty", "", '|', -1, -1},
      // 0x81 0x7C is one character in 932: its trail byte is not a '|'.
      {"trail byte", "\x81|x|", '|', 1, 3},
      {"trail only", "\x81|", '|', 1, -1},
      {"lead searched", "a\x81", '\x81', 1, 1},
      {"two characters", "\xE0\x5C\x9F\x5C\\", '\\', 1, 4},
      // A lead byte in the last position has no trail byte: it stands alone.
      {"lead at end", "ab\x81", '|', -1, -1},
      {"NUL inside", std::string("a\0|", 3), '|', 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScanIndex(c.text, c.c), c.single);
    TCodePageScope japanese(932);
    EXPECT_EQ(ScanIndex(c.text, c.c), c.japan);
  }
}

TEST(AnsiStrScanTest, StopsAtTheEndOfTheRange) {
  TCodePageScope japanese(932);
  // The '|' after the range must not be found, and the lead byte at the end of
  // the range must not pull in the byte after it.
  const std::string text = "ab\x81|";
  EXPECT_EQ(AnsiStrScan(text.data(), text.data() + 3, '|'), nullptr);
  EXPECT_EQ(AnsiStrScan(text.data(), text.data(), 'a'), nullptr);
}

}  // namespace

TEST(Strings, EditDistanceCountsEditsAndSwaps) {
  struct Case {
    const char* A;
    const char* B;
    bool IgnoreCase;
    std::size_t Edits;
  } cases[] = {
      {"", "", false, 0},        {"City", "City", false, 0}, {"Ctiy", "City", false, 1},
      {"sho", "show", false, 1}, {"Cty", "City", false, 1},  {"city", "City", false, 1},
      {"city", "City", true, 0}, {"abc", "", false, 3},      {"Coutry", "County", false, 2},
      {"ca", "abc", false, 3},  // a swap is not counted twice with an insertion
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " / " + c.B);
    EXPECT_EQ(EditDistance(c.A, c.B, c.IgnoreCase), c.Edits);
    EXPECT_EQ(EditDistance(c.B, c.A, c.IgnoreCase), c.Edits);
  }
}
