// People-facing text: control characters shown as escapes, UTF-8 checked,
// text that is not UTF-8 read as Latin-1.
#include <gtest/gtest.h>

#include "host/rtl/VisibleText.h"

namespace {

TEST(VisibleText, Utf8Validity) {
  struct Case {
    const char* Text;
    bool Valid;
  } cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC", true},       // euro sign
      {"\xF0\x9F\x98\x80", true},   // U+1F600
      {"caf\xE9", false},           // Latin-1 byte
      {"\xC3", false},              // cut at the end
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // a lone continuation byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsValidUtf8(c.Text), c.Valid);
  }
}

TEST(VisibleText, ControlCharactersBecomeEscapes) {
  struct Case {
    const char* Name;
    std::string Text;
    std::string Shown;
  } cases[] = {
      {"plain ASCII", "Oslo 22", "Oslo 22"},
      {"UTF-8 letters", "Z\xC3\xBCrich \xE2\x82\xAC", "Z\xC3\xBCrich \xE2\x82\xAC"},
      {"TSV's four", "a\\b\tc\nd\re", "a\\\\b\\tc\\nd\\re"},
      {"title sequence", "\x1B]0;pwned\x07", "\\e]0;pwned\\x07"},
      {"clear screen", "\x1B[2J", "\\e[2J"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7f"},
      {"UTF-8 C1 control (CSI)", "x\xC2\x9By", "x\\u009by"},
      {"UTF-8 no-break space kept", "x\xC2\xA0y", "x\xC2\xA0y"},
      {"Latin-1 letter", "Z\xFCrich", "Z\xC3\xBCrich"},
      {"Latin-1 C1 control",
       "a\x9B"
       "b\xE9",
       "a\\x9bb\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(VisibleText(c.Text), c.Shown);
    EXPECT_TRUE(IsValidUtf8(VisibleText(c.Text)));
    EXPECT_EQ(IsVisibleAsIs(c.Text), c.Shown == c.Text);
  }
}

TEST(VisibleText, DisplayWidthCountsTerminalCells) {
  struct Case {
    const char* Name;
    std::string Text;
    std::size_t Width;
  } cases[] = {
      {"ASCII", "Oslo 22", 7},
      {"accented letters", "Z\xC3\xBCrich", 6},
      {"CJK, two cells each", "\xE4\xB8\xAD\xE6\x96\x87", 4},
      {"an emoji", "\xF0\x9F\x98\x80", 2},
      {"a combining mark takes none", "e\xCC\x81", 1},
      {"a zero-width space",
       "a\xE2\x80\x8B"
       "b",
       2},
      {"bytes that are no UTF-8, one each", "Z\xFCrich", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DisplayWidth(c.Text), c.Width);
  }
}

TEST(VisibleText, FitWidthNeverSplitsACharacter) {
  const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87";
  std::size_t used = 99;
  EXPECT_EQ(FitWidth(cjk, 3, &used), 3u);  // one character: the second needs two cells
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(FitWidth(cjk, 4), 6u);
  EXPECT_EQ(FitWidth("abc", 0, &used), 0u);
  EXPECT_EQ(used, 0u);
  // The combining mark stays with its letter.
  EXPECT_EQ(FitWidth("e\xCC\x81x", 1), 3u);
  EXPECT_EQ(FitWidth("\xC3", 5), 1u);  // a cut sequence: one byte, one cell
}

}  // namespace

namespace {

// Messages keep their own backslashes (a path, an escape they name); their
// control characters still show visibly.
TEST(VisibleText, MessagesKeepTheirBackslashes) {
  EXPECT_EQ(VisibleMessage("Field 'C:\\x' not found"), "Field 'C:\\x' not found");
  EXPECT_EQ(VisibleMessage("key '\x1b[2J\\t'"), "key '\\e[2J\\t'");
  EXPECT_EQ(VisibleMessage("a\tb\\"), "a\\tb\\");
}

// Lines a program lays out keep their TABs and line ends; every other
// control character shows, a CR too (it would let a line be drawn over),
// and text already shown visibly comes out as it is.
TEST(VisibleText, LinesKeepTheirLayout) {
  EXPECT_EQ(VisibleLines("a\tb\nc\\d"), "a\tb\nc\\d");
  EXPECT_EQ(VisibleLines("x\x1b]2;PWNED\x07\ty\rz"), "x\\e]2;PWNED\\x07\ty\\rz");
  const std::string shown = VisibleText("\x1b[2J\\");
  EXPECT_EQ(VisibleLines(shown + "\t" + shown), shown + "\t" + shown);
}

}  // namespace
