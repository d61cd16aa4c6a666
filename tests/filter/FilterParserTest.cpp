// The parser: the tree each filter text gives, the error each bad text
// raises, the nesting limit, and far-east names. Every parse also compiles
// the blob, so the texts name fields of the test dataset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestDataSet.h"
#include "FilterTestSupport.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Format.h"
#include "host/rtl/Locale.h"

namespace {

// One accepted text and the tree Shape() writes for it. Text is a std::string because one case
// holds a zero byte in its middle, which a const char* would lose along with everything after it.
struct TreeCase {
  const char* Name;
  std::string Text;
  std::string Tree;
};

// Gives the tree as text, or "error: " and the message when the parse raises. A text rejected by
// mistake thus fails its comparison with the parser's own reason in the output.
std::string TreeOf(TDataSet& ds, const std::string& text) {
  std::string tree;
  // The parser lives only inside the lambda, so its nodes are turned into text there, before it is
  // destroyed.
  const std::string error = RaisedMessage<EDatabaseError>([&] {
    TFakeExprParser parser(&ds, text, 0);
    tree = Shape(parser.GetNodes());
  });
  return error == kNoError ? tree : "error: " + error;
}

TEST(FilterParser, BuildsTrees) {
  // AND binds tighter than OR, and a comparison tighter than NOT: in "p or Q and NoT a = 1" the
  // comparison is built first, then NOT, then AND with Q, and OR comes last, at the root. Names
  // keep the case they were written in, although the dataset's fields are P and A. Numbers are
  // expected as quoted strings, while TRUE and FALSE become the integers #1 and #0.
  const std::vector<TreeCase> cases = {
      {"comparison", "A = 'x'", "(= [A] 'x')"},
      {"written order kept", "'x' = A", "(= 'x' [A])"},
      {"no blanks", "A='x'", "(= [A] 'x')"},
      {"keywords in any case, precedence", "p or Q and NoT a = 1",
       "(or [p] (and [Q] (not (= [a] '1'))))"},
      {"OR groups from the left", "P or Q or Flag", "(or (or [P] [Q]) [Flag])"},
      {"AND groups from the left", "P and Q and Flag", "(and (and [P] [Q]) [Flag])"},
      {"every comparison sign", "(A >= 1) and (A <= 2) or (A > 3) and (A < 4) or A <> 5",
       "(or (or (and (>= [A] '1') (<= [A] '2')) (and (> [A] '3') (< [A] '4'))) (<> [A] '5'))"},
      {"doubled quote", "A = 'it''s'", "(= [A] 'it's')"},
      {"bracketed name with a blank", "[First Name] = 'x'", "(= [First Name] 'x')"},
      {"keyword in brackets is a name", "[OR] = 1", "(= [OR] '1')"},
      {"keyword as a primary is a name", "OR = 1", "(= [OR] '1')"},
      {"number stays text", "A = -1.5E+3", "(= [A] '-1.5E+3')"},
      {"lone minus", "A = -", "(= [A] '-')"},
      {"one literal", "A = 1-2", "(= [A] '1-2')"},
      {"NULL word", "A = null", "(= [A] NULL)"},
      {"quoted NULL is text", "A = 'NULL'", "(= [A] 'NULL')"},
      {"true word", "Flag = TRUE", "(= [Flag] #1)"},
      {"false word", "Flag = false", "(= [Flag] #0)"},
      {"field alone", "Flag", "[Flag]"},
      {"NOT of a group", "NOT (NOT A = 1)", "(not (not (= [A] '1')))"},
      {"high byte in brackets", "[A\xE9] = 'x'", "(= [A\xE9] 'x')"},
      {"comparison as an operand", "Name = (A = 'x')", "(= [Name] (= [A] 'x'))"},
      {"control bytes around", "\t\r\n A = 'x' \x01", "(= [A] 'x')"},
      {"text ends at a zero byte", std::string("Flag\0 and )(", 12), "[Flag]"},
  };
  TFilterTestDataSet ds;
  for (const TreeCase& c : cases) {
    // Names the case in a failure message. EXPECT_EQ does not stop the loop, so one run shows each
    // case that fails.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TreeOf(ds, c.Text), c.Tree);
  }
}

struct ErrorCase {
  const char* Name;
  std::string Text;
  std::string Message;
};

// Constructing the parser is enough to raise, since the constructor parses and compiles. An
// accepted text gives kNoError, which LimitsNesting relies on.
std::string ErrorOf(TDataSet& ds, const std::string& text, TFilterOptions options = 0) {
  return RaisedMessage<EDatabaseError>([&] { TFakeExprParser parser(&ds, text, options); });
}

TEST(FilterParser, RejectsBadTexts) {
  TFilterTestDataSet ds;
  // The end of the text has no token to quote, so the messages carry this word in the token's
  // place.
  const std::string nothing = SExprNothing;
  // SExprTermination means that a whole expression was read and something follows it. In "NOT NOT
  // A = 1" the second NOT stands where an operand belongs and is taken as a name, which leaves A
  // over. In "A = 1 = 2" the second sign is left over, because comparisons do not chain without
  // parentheses.
  const std::vector<ErrorCase> cases = {
      {"empty", "", Format(SExprExpected, {nothing})},
      {"blanks only", " \t ", Format(SExprExpected, {nothing})},
      {"unclosed string", "A = 'x", SExprStringError},
      {"string cut by a zero byte", std::string("A = 'x\0'", 8), SExprStringError},
      {"unclosed bracket", "[A = 1", SExprNameError},
      {"invalid character", "A # 1", Format(SExprInvalidChar, {"#"})},
      {"starts with a full stop", ".5 = A", Format(SExprInvalidChar, {"."})},
      {"starts with a plus", "+1 = A", Format(SExprInvalidChar, {"+"})},
      {"tokens left over", "A = 1 B", SExprTermination},
      {"closing paren left over", "A = 1)", SExprTermination},
      {"second comparison", "A = 1 = 2", SExprTermination},
      {"NOT does not repeat", "NOT NOT A = 1", SExprTermination},
      {"high byte ends a bare word", "A\xE9 = 'x'", SExprTermination},
      {"no closing paren at the end", "(A = 1", Format(SExprNoRParen, {nothing})},
      {"no closing paren before a word", "(A = 1 B", Format(SExprNoRParen, {"'B'"})},
      {"doubled equals", "A = = 1", Format(SExprExpected, {"'='"})},
      {"=< is two signs", "A =< 1", Format(SExprExpected, {"'<'"})},
      {"operand missing at the end", "A = 'x' AND", Format(SExprExpected, {nothing})},
      {"empty parentheses", "()", Format(SExprExpected, {"')'"})},
      {"token named as written: literal", "(A = 1 'it''s'", Format(SExprNoRParen, {"''it''s''"})},
      {"token named as written: brackets", "(A = 1 [B]", Format(SExprNoRParen, {"'[B]'"})},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ErrorOf(ds, c.Text), c.Message);
  }
}

TEST(FilterParser, LimitsNesting) {
  TFilterTestDataSet ds;
  // Puts depth pairs of parentheses around one field: nested(2) is "((Flag))".
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '(') + "Flag" +
           std::string(static_cast<std::size_t>(depth), ')');
  };
  const std::string tooDeep = Format(SExprTooDeep, {std::to_string(kMaxFilterNesting)});
  // The limit itself is still allowed and one level more is not. Parentheses leave no node behind,
  // so the tree is the bare field.
  EXPECT_EQ(TreeOf(ds, nested(kMaxFilterNesting)), "[Flag]");
  EXPECT_EQ(ErrorOf(ds, nested(kMaxFilterNesting + 1)), tooDeep);
  // No parenthesis is ever closed here, yet the error is the depth and not a missing operand. The
  // limit must therefore be checked on the way down, before recursion can use up the stack.
  EXPECT_EQ(ErrorOf(ds, std::string(100000, '(')), tooDeep);
  // Sequential groups are not nested.
  std::string many = "Flag";
  // Each group closes before the next one opens, so the depth in parentheses stays at one. The AND
  // nodes still form a left-leaning chain of twice the limit, which shows that the limit does not
  // count the height of the tree.
  for (int i = 0; i < 2 * kMaxFilterNesting; ++i) many += " and (Flag)";
  EXPECT_EQ(ErrorOf(ds, many), kNoError);
}

TEST(FilterParser, FarEastNames) {
  // In code page 932 the byte 0x83 leads a two-byte character, so the 0x5D after it is a trail
  // byte and not the "]" it would be alone. The scope comes first so that every parse below runs
  // under it.
  TCodePageScope japanese(932);
  TFilterTestDataSet ds;
  const std::vector<TreeCase> trees = {
      {"double-byte word with a trail byte ]", "\x83\x41\x83\x5D = 'x'",
       "(= [\x83\x41\x83\x5D] 'x')"},
      {"trail byte ] inside brackets", "[\x83\x41\x83\x5D] = 'x'", "(= [\x83\x41\x83\x5D] 'x')"},
      {"katakana word", "\xB1\xB2 = 'x'", "(= [\xB1\xB2] 'x')"},
  };
  for (const TreeCase& c : trees) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TreeOf(ds, c.Text), c.Tree);
  }
  // A high byte that is no character reads as an empty word that does not
  // advance: the parse fails where the next token is needed.
  const std::vector<ErrorCase> errors = {
      {"after a complete expression", "A = 'x' AND \xA0", SExprTermination},
      {"inside parentheses", "(\xA0", Format(SExprNoRParen, {SExprNothing})},
  };
  for (const ErrorCase& c : errors) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ErrorOf(ds, c.Text), c.Message);
  }
}

TEST(FilterParser, SingleByteSystemSplitsWhatFarEastJoins) {
  // The same bytes as in FarEastNames, but with no code page scope, so the result depends on the
  // default code page having no lead bytes.
  TFilterTestDataSet ds;
  // Without lead bytes the first "]" closes the name; the second is left.
  EXPECT_EQ(ErrorOf(ds, "[\x83\x41\x83\x5D] = 'x'"), Format(SExprInvalidChar, {"]"}));
  // Here 0xB1 cannot be part of a bare word, so the bytes are left over instead of naming the
  // field.
  EXPECT_EQ(ErrorOf(ds, "\xB1\xB2 = 'x'"), SExprTermination);
}

TEST(FilterParser, KeepsTheBlobItCompiled) {
  TFilterTestDataSet ds;
  TFakeExprParser parser(&ds, "Flag", 0);
  // An ASSERT, because the last check reads through this pointer.
  ASSERT_NE(parser.GetFilterBlob(), nullptr);
  // The sizes of the blob helpers add up to this: a header of 10, a binary node of 12, a field
  // node of 12, a constant node of 14, "Flag" with its zero byte 5, and a two-byte Boolean.
  EXPECT_EQ(parser.GetFilterBlobSize(), 55);
  // The size is a 16-bit number at offset 2, low byte first. 55 fits in the low byte, so one byte
  // is enough to compare.
  EXPECT_EQ(parser.GetFilterBlob()[2], 55);  // the header's size
}

}  // namespace
