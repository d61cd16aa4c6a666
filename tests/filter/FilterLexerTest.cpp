// The tokenizer on its own: token kinds, token texts and scan positions,
// including texts that end inside a token and far-east words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Locale.h"

namespace {

// Every token up to the end as "kind:text", plus the scan position at the end.
std::vector<std::string> Tokens(const std::string& text) {
  TFilterLexer lexer(text);
  std::vector<std::string> out;
  // The kind is read after a first NextToken, so an empty text gives just the end entry.
  for (lexer.NextToken(); lexer.GetTokenKind() != tokEnd; lexer.NextToken()) {
    out.push_back(std::to_string(lexer.GetTokenKind()) + ":" + lexer.GetTokenText());
    // Stops after 21 tokens, since a word can come back empty without moving the scan position and
    // tokEnd would then not be reached.
    if (out.size() > 20) break;  // a scan that stops advancing
  }
  out.push_back("end@" + std::to_string(lexer.GetScanPos()));
  return out;
}

// Text is a std::string so that a case can hold a zero byte, given with an explicit length.
struct TokenCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Expected;
};

// Signs take the longest match, so "<>" is one token while "< >" is two. Texts come out decoded:
// quotes are dropped and a doubled quote becomes one. The 300-letter literal is cut to 256 in the
// token text, yet the scan passes all of it and both quotes, ending at 302.
TEST(FilterLexer, SplitsTexts) {
  // Kinds: 1 word, 2 bracket name, 3 literal, 4 ( 5 ) 6 = 7 <> 8 >= 9 <= 10 > 11 <
  const std::vector<TokenCase> cases = {
      {"signs",
       "(=<><=>=<>)< >",
       {"4:", "6:", "7:", "9:", "8:", "7:", "5:", "11:", "10:", "end@14"}},
      {"no blanks needed", "A='x'", {"1:A", "6:", "3:x", "end@5"}},
      {"control bytes are blanks", "\t\r\n\x01 A \x1F", {"1:A", "end@8"}},
      {"doubled quote", "'it''s'", {"3:it's", "end@7"}},
      {"quote then quote at the end", "''''", {"3:'", "end@4"}},
      {"empty string", "''", {"3:", "end@2"}},
      {"number as written", "-1.5E+3 1-2", {"3:-1.5E+3", "3:1-2", "end@11"}},
      {"lone minus", "-", {"3:-", "end@1"}},
      {"number stops at a letter", "12ab", {"3:12", "1:ab", "end@4"}},
      {"bracket keeps blanks", "[First Name]", {"2:First Name", "end@12"}},
      {"empty brackets", "[]", {"2:", "end@2"}},
      {"word chars", "_a1 Z_9", {"1:_a1", "1:Z_9", "end@7"}},
      {"high byte starts a word only", "A\xE9x", {"1:A", "1:\xE9x", "end@3"}},
      {"text ends at a zero byte", std::string("A\0= 1", 5), {"1:A", "end@1"}},
      {"quote of 300 keeps 256",
       "'" + std::string(300, 'q') + "'",
       {"3:" + std::string(256, 'q'), "end@302"}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Tokens(c.Text), c.Expected);
  }
}

TEST(FilterLexer, EndRepeatsAndTokenNameQuotesTheWrittenText) {
  TFilterLexer lexer("  'a''b'  ");
  lexer.NextToken();
  // TokenName puts quotes around the token as written, inner quotes still doubled, where
  // GetTokenText would give a'b. At the end it gives SExprNothing without quotes.
  EXPECT_EQ(lexer.TokenName(), "''a''b''");
  lexer.NextToken();
  EXPECT_EQ(lexer.GetTokenKind(), tokEnd);
  EXPECT_EQ(lexer.TokenName(), SExprNothing);
  lexer.NextToken();
  EXPECT_EQ(lexer.GetTokenKind(), tokEnd);
  // The trailing blanks are consumed too: 2 + 6 + 2 = 10, and asking again at the end does not
  // move further.
  EXPECT_EQ(lexer.GetScanPos(), 10u);
}

TEST(FilterLexer, FarEastWords) {
  // The code page must be set before the lexer runs, because it decides which bytes are lead
  // bytes.
  TCodePageScope japanese(932);
  const std::vector<TokenCase> cases = {
      // 0x83 0x5D is one character whose trail byte is "]".
      {"double-byte word takes trail bytes",
       "\x83\x41\x83\x5D=1",
       {"1:\x83\x41\x83\x5D", "6:", "3:1", "end@6"}},
      {"bracket skips a trail byte ]", "[\x83\x5D]", {"2:\x83\x5D", "end@4"}},
      {"katakana word", "\xB1\xB2 x", {"1:\xB1\xB2", "1:x", "end@4"}},
      {"mixed", "a\xB1\x83\x41_1", {"1:a\xB1\x83\x41_1", "end@6"}},
      {"lead byte last ends the word", "AB\x83", {"1:AB\x83", "end@3"}},
      {"lead byte before a zero byte", std::string("A\x83\0B", 4), {"1:A\x83", "end@2"}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Tokens(c.Text), c.Expected);
  }
  // Both edges of the range, 0xA1 to 0xDF, and the byte just outside each.
  EXPECT_TRUE(IsHalfWidthKana(0xA1));
  EXPECT_TRUE(IsHalfWidthKana(0xDF));
  EXPECT_FALSE(IsHalfWidthKana(0xA0));
  EXPECT_FALSE(IsHalfWidthKana(0xE0));
}

// 0xA0 lies just below the katakana range. The token is a word with no text, so a caller that
// loops until tokEnd needs its own way out.
TEST(FilterLexer, FarEastByteThatIsNoCharacterGivesAnEmptyWord) {
  TCodePageScope japanese(932);
  TFilterLexer lexer("\xA0x");
  for (int i = 0; i < 2; ++i) {  // it does not advance
    lexer.NextToken();
    EXPECT_EQ(lexer.GetTokenKind(), tokWord);
    EXPECT_EQ(lexer.GetTokenText(), "");
    EXPECT_EQ(lexer.GetScanPos(), 0u);
    EXPECT_EQ(lexer.TokenName(), SExprNothing);
  }
}

TEST(FilterLexer, KatakanaIsOnlyJapanese) {
  TCodePageScope korean(949);  // far-east, every high byte a lead byte
  // The same byte is katakana under 932. Here 0xB1 0xB2 form a pair, and 0xB3, a lead byte with
  // nothing after it, still joins the word.
  EXPECT_FALSE(IsHalfWidthKana(0xB1));
  EXPECT_EQ(Tokens("\xB1\xB2\xB3"), (std::vector<std::string>{"1:\xB1\xB2\xB3", "end@3"}));
}

}  // namespace
