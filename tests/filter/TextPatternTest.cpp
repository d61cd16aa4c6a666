// Text patterns: LIKE and star patterns against texts, one character of
// each code page for '_', the escape character, the spellings a pattern can
// be written back in, and the piece-by-piece matching against a plain
// backtracking reference on every short pattern and text.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filter/TextPattern.h"
#include "host/rtl/Locale.h"

namespace {

constexpr int kNone = TTextPattern::kNoEscape;

struct MatchCase {
  const char* Pattern;
  int Escape;
  const char* Text;
  bool Matches;
};

void ExpectLike(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.Pattern) + " / " + c.Text);
    EXPECT_EQ(TTextPattern::Like(c.Pattern, c.Escape).Matches(c.Text), c.Matches);
  }
}

TEST(TextPattern, LikeMatchesWholeTexts) {
  ExpectLike({
      {"py%", kNone, "python", true},
      {"py%", kNone, "Python", false},  // bytes: case counts
      {"py%", kNone, "py", true},
      {"%on", kNone, "python", true},
      {"%th%", kNone, "python", true},
      {"%th%", kNone, "pyhton", false},
      {"", kNone, "", true},
      {"", kNone, "a", false},
      {"%", kNone, "", true},
      {"%%", kNone, "abc", true},
      {"_", kNone, "", false},
      {"_", kNone, "a", true},
      {"_", kNone, "ab", false},
      {"a_c", kNone, "abc", true},
      {"a_c", kNone, "ac", false},
      {"%a%b%", kNone, "xaxb", true},
      {"%a%b%", kNone, "xbxa", false},
      {"a%a", kNone, "a", false},  // the two a's may not be one
      {"a%a", kNone, "aa", true},
      {"%aa%aa%", kNone, "aaa", false},
      {"%aa%aa%", kNone, "aaaa", true},
      {"%b_", kNone, "abab", false},
      {"%b_", kNone, "abbab", false},
      {"%b_", kNone, "aba", true},
      {"_%_", kNone, "a", false},
      {"_%_", kNone, "ab", true},
  });
}

TEST(TextPattern, EscapeMakesTheNextCharacterPlain) {
  ExpectLike({
      {"a!%", '!', "a%", true},
      {"a!%", '!', "ab", false},
      {"!_", '!', "_", true},
      {"!_", '!', "x", false},
      {"!!%", '!', "!x", true},
      {"!a", '!', "a", true},      // an escaped ordinary character is itself
      {"a!", '!', "a!", true},     // in the last place it escapes nothing
      {"a\\%", '\\', "a%", true},  // any byte may be the escape
      {"a\\%", kNone, "a\\xyz", true},
  });
  EXPECT_TRUE(TTextPattern::LikeEndsInEscape("a!", '!'));
  EXPECT_FALSE(TTextPattern::LikeEndsInEscape("a!!", '!'));
  EXPECT_TRUE(TTextPattern::LikeEndsInEscape("a!!!", '!'));
  EXPECT_FALSE(TTextPattern::LikeEndsInEscape("a!", kNone));
}

TEST(TextPattern, OneCharacterOfTheCodePage) {
  {
    TCodePageScope utf8(65001);
    ExpectLike({
        {"_", kNone, "\xC3\xA9", true},  // é
        {"__", kNone, "\xC3\xA9", false},
        {"_x", kNone, "\xC3\xA9x", true},
        {"_", kNone, "\xF0\x9F\x98\x80", true},  // a four-byte character
        {"_", kNone, "\xE9", true},              // not UTF-8: one byte
        {"__", kNone, "\xC3(", true},            // a lead byte without its trail
        {"%\xC3\xA9_", kNone, "caf\xC3\xA9s", true},
    });
  }
  {
    TCodePageScope japanese(932);
    ExpectLike({
        {"_", kNone, "\x83\x41", true},
        {"a_", kNone, "a\x83\x41", true},
        {"__", kNone, "\x83\x41", false},
    });
  }
  ExpectLike({{"_", kNone, "\xC3\xA9", false}, {"__", kNone, "\xC3\xA9", true}});
}

TEST(TextPattern, StarsAreRunsAndNothingElseIsSpecial) {
  struct Case {
    const char* Text;
    const char* Cell;
    bool Matches;
  };
  const Case cases[] = {
      {"*lts", "22.04 lts", true}, {"*lts", "22.04 LTS", false},
      {"*ind*", "Indiana", false}, {"*ndia*", "Indiana", true},
      {"a*b", "ab", true},         {"a*b", "axxb", true},
      {"a*b", "ba", false},        {"5%_*", "5%_ off", true},
      {"5%_*", "55 off", false},   {"*", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " / " + c.Cell);
    EXPECT_EQ(TTextPattern::Stars(c.Text).Matches(c.Cell), c.Matches);
  }
}

TEST(TextPattern, TellsItsShapeAndHowToWriteItBack) {
  struct Case {
    TTextPattern Pattern;
    TTextPattern::TShape Shape;
    std::optional<std::string> Plain;
    std::string Escaped;
  };
  const Case cases[] = {
      {TTextPattern::Stars("ab*"), TTextPattern::psPrefix, "ab%", "ab%"},
      {TTextPattern::Stars("*ab"), TTextPattern::psSuffix, "%ab", "%ab"},
      {TTextPattern::Stars("*ab*"), TTextPattern::psContains, "%ab%", "%ab%"},
      {TTextPattern::Stars("a**"), TTextPattern::psPrefix, "a%", "a%"},
      {TTextPattern::Stars("**"), TTextPattern::psAny, "%", "%"},
      {TTextPattern::Stars("a*b"), TTextPattern::psGeneral, "a%b", "a%b"},
      {TTextPattern::Stars("*5%*"), TTextPattern::psContains, std::nullopt, "%5\\%%"},
      {TTextPattern::Like("a!%b", '!'), TTextPattern::psExact, std::nullopt, "a\\%b"},
      {TTextPattern::Like("a!bc", '!'), TTextPattern::psExact, "abc", "abc"},
      {TTextPattern::Like("a_\\", kNone), TTextPattern::psGeneral, "a_\\", "a_\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Escaped);
    EXPECT_EQ(c.Pattern.GetShape(), c.Shape);
    EXPECT_EQ(c.Pattern.PlainLike(), c.Plain);
    EXPECT_EQ(c.Pattern.LikeWithEscape('\\'), c.Escaped);
  }
}

// The textbook matcher, one byte a character, trying every split of a run.
bool Reference(const std::string& p, std::size_t i, const std::string& t, std::size_t j) {
  if (i == p.size()) return j == t.size();
  if (p[i] == '%') {
    for (std::size_t k = j; k <= t.size(); ++k)
      if (Reference(p, i + 1, t, k)) return true;
    return false;
  }
  if (j == t.size()) return false;
  return (p[i] == '_' || p[i] == t[j]) && Reference(p, i + 1, t, j + 1);
}

// Every pattern of up to five of a, b, %, _ against every text of up to
// five a's and b's: placing each piece leftmost never loses a match the
// reference finds, nor finds one it does not.
TEST(TextPattern, PiecesPlacedLeftmostMatchAsEverySplitWould) {
  const std::string patternBytes = "ab%_";
  const std::string textBytes = "ab";
  std::vector<std::string> patterns{""}, texts{""};
  for (std::size_t n = 0; patterns[n].size() < 5; ++n)
    for (const char c : patternBytes) patterns.push_back(patterns[n] + c);
  for (std::size_t n = 0; texts[n].size() < 5; ++n)
    for (const char c : textBytes) texts.push_back(texts[n] + c);
  int checked = 0;
  for (const std::string& p : patterns) {
    const TTextPattern pattern = TTextPattern::Like(p, kNone);
    for (const std::string& t : texts) {
      ASSERT_EQ(pattern.Matches(t), Reference(p, 0, t, 0)) << "'" << p << "' / '" << t << "'";
      ++checked;
    }
  }
  EXPECT_GT(checked, 50000);
}

}  // namespace
