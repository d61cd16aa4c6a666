// The extended filter language: the trees of LIKE, IN and "]]", the errors
// of its own, every extended text refused by the classic language exactly
// as before, the blobs it compiles to (in the layout's own codes, or the
// reason it cannot), and the place in the text that every error carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestDataSet.h"
#include "FilterTestSupport.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Convert.h"
#include "host/rtl/Format.h"

namespace {

using namespace blob;

// An option set is a bit mask, so the cases below pass one of these or 0 for no options.
constexpr TFilterOptions CI = FilterOptionBit(foCaseInsensitive);
constexpr TFilterOptions NoPartial = FilterOptionBit(foNoPartialCompare);

// A refused text comes back as a string beginning with "error: ", so a table case that fails to
// parse shows its message in the mismatch. The shape is taken inside the lambda because the parser
// lives only there.
std::string Tree(TDataSet& ds, const std::string& text, TFilterLanguage language = flExtended) {
  std::string tree;
  const std::string error = RaisedMessage([&] {
    TFakeExprParser parser(&ds, text, 0, language);
    tree = Shape(parser.GetNodes());
  });
  return error == kNoError ? tree : "error: " + error;
}

// Constructing the parser is enough, since parsing and the checks of the tree both run in the
// constructor. A text that is accepted gives kNoError.
std::string Error(TDataSet& ds, const std::string& text, TFilterLanguage language = flExtended) {
  return RaisedMessage([&] { TFakeExprParser parser(&ds, text, 0, language); });
}

std::vector<std::uint8_t> BlobOf(TDataSet& ds, const std::string& text, TFilterOptions options,
                                 TFilterLanguage language = flExtended) {
  TFakeExprParser parser(&ds, text, options, language);
  const std::uint8_t* p = parser.GetFilterBlob();
  // The bytes are copied because the parser ends with this function. The braces choose the
  // vector's range constructor, as pointers are no list of bytes, and a filter without a blob
  // (null, size 0) gives an empty vector.
  return {p, p + parser.GetFilterBlobSize()};
}

// Expected holds a tree in one test and an error message in others.
struct TextCase {
  const char* Name;
  std::string Text;
  std::string Expected;
};

TEST(FilterExtended, BuildsTreesOfLikeAndIn) {
  const std::vector<TextCase> cases = {
      {"LIKE", "Name like 'py%'", "(like [Name] 'py%')"},
      {"NOT LIKE is NOT of LIKE", "Name NOT LIKE 'py%'", "(not (like [Name] 'py%'))"},
      {"ESCAPE", "Name LIKE 'a!%' ESCAPE '!'", "(like [Name] 'a!%' escape '!')"},
      {"a number is a pattern", "Name LIKE 12", "(like [Name] '12')"},
      {"IN", "Name in ('US', 'CA')", "(in [Name] 'US' 'CA')"},
      {"NOT IN", "Name NOT IN ('US')", "(not (in [Name] 'US'))"},
      {"IN's constants", "Name IN (1, -2, NULL, True, 'x')", "(in [Name] '1' '-2' NULL #1 'x')"},
      {"with AND and NOT around", "NOT Name LIKE 'a%' AND A IN ('x') OR B NOT LIKE '_'",
       "(or (and (not (like [Name] 'a%')) (in [A] 'x')) (not (like [B] '_')))"},
      {"keywords are names elsewhere", "LIKE = 'x' AND [IN] LIKE 'y' AND IN IN ('z')",
       "(and (and (= [LIKE] 'x') (like [IN] 'y')) (in [IN] 'z'))"},
      {"]] in brackets is one ]", "[a]]b] = 'x]]' OR [a]]b] IN ('y')",
       "(or (= [a]b] 'x]]') (in [a]b] 'y'))"},
      {"the classic language is unchanged", "A = 'x*y' AND NOT (B <> '*')",
       "(and (= [A] 'x*y') (not (<> [B] '*')))"},
  };
  std::vector<TTestField> fields = DefaultTestFields();
  // These fields make the keyword and bracket cases resolve: in "IN IN ('z')" the first IN must be
  // found as a field, and [a]]b] must find the field a]b. In the shapes, numbers stay quoted
  // texts, True is #1 and NULL stands bare.
  fields.insert(fields.end(), {{"LIKE", ftString, 5}, {"IN", ftString, 5}, {"a]b", ftString, 5}});
  TFilterTestDataSet ds(fields);
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Tree(ds, c.Text), c.Expected);
  }
}

TEST(FilterExtended, RejectsBadExtendedTexts) {
  TFilterTestDataSet ds;
  // A message quotes the token where the parse stopped, and a string token brings its own quotes,
  // so 'x' appears as ''x''. At the end of the text there is no token, and this word stands in its
  // place.
  const std::string nothing = SExprNothing;
  const std::vector<TextCase> cases = {
      {"NOT after an operand", "Name NOT = 'x'", Format(SExprLikeOrIn, {"'='"})},
      {"NOT at the end", "Name NOT", Format(SExprLikeOrIn, {nothing})},
      {"LIKE after a constant", "'x' LIKE 'y'", Format(SExprNeedsField, {"'LIKE'"})},
      {"IN after a comparison", "(A = 'x') IN ('y')", Format(SExprNeedsField, {"'IN'"})},
      {"LIKE without a pattern", "Name LIKE", Format(SExprPatternExpected, {nothing})},
      {"LIKE a field", "Name LIKE A", Format(SExprPatternExpected, {"'A'"})},
      {"LIKE NULL", "Name LIKE NULL", SExprBadNullTest},
      {"ESCAPE of two", "Name LIKE 'a' ESCAPE '!!'", Format(SExprEscapeChar, {"''!!''"})},
      {"ESCAPE of none", "Name LIKE 'a' ESCAPE ''", Format(SExprEscapeChar, {"''''"})},
      {"ESCAPE a number", "Name LIKE 'a' ESCAPE 1", Format(SExprEscapeChar, {"'1'"})},
      {"escape at the end", "Name LIKE 'a!' ESCAPE '!'", Format(SExprEscapeAtEnd, {"''a!''"})},
      {"IN without a list", "Name IN 'x'", Format(SExprListExpected, {"''x''"})},
      {"empty list", "Name IN ()", Format(SExprConstExpected, {"')'"})},
      {"a field in the list", "Name IN ('x', A)", Format(SExprConstExpected, {"'A'"})},
      {"trailing comma", "Name IN ('x',)", Format(SExprConstExpected, {"')'"})},
      {"unclosed list", "Name IN ('x' 'y')", Format(SExprNoRParen, {"''y''"})},
      {"a comma elsewhere", "Name = 'x', 'y'", SExprTermination},
      {"typed IN: the constant that does not convert", "Int IN (1, 'x2')",
       RaisedMessage<EConvertError>([] { (void)StrToInt("x2"); })},
  };
  // The typed case takes its expected message from StrToInt itself. Its first constant, 1,
  // converts, so the case also shows that the later constants of a list are converted.
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RaisedMessage([&] { TFakeExprParser parser(&ds, c.Text, 0, flExtended); }),
              c.Expected);
  }
}

// Every text the extended language adds is refused by the classic one with
// the message it always had.
TEST(FilterExtended, ClassicLanguageRefusesEveryExtendedTextAsBefore) {
  TFilterTestDataSet ds;
  const std::vector<TextCase> cases = {
      {"LIKE", "Name LIKE 'py%'", SExprTermination},
      {"NOT LIKE", "Name NOT LIKE 'py%'", SExprTermination},
      {"LIKE with ESCAPE", "Name LIKE 'a!%' ESCAPE '!'", SExprTermination},
      {"IN", "Name IN ('US', 'CA')", SExprTermination},
      {"NOT IN", "Name NOT IN ('US')", SExprTermination},
      {"a comma", "Name IN ('US',", SExprTermination},
      {"]] in brackets", "[a]]b] = 1", Format(SExprInvalidChar, {"]"})},
      {"]] at the end", "[a]]", Format(SExprInvalidChar, {"]"})},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The classic parser reads LIKE, NOT or IN after a complete operand as text left over, so it
    // stops there and never reaches the comma or the ESCAPE. In brackets it ends the name at the
    // first ], and the second one is an invalid character.
    EXPECT_EQ(Error(ds, c.Text, flClassic), c.Expected);
    // This asks only for a different outcome, not for success: "Name IN ('US'," ends inside its
    // list and is wrong in both languages, for different reasons.
    EXPECT_NE(Error(ds, c.Text, flExtended), c.Expected);
  }
}

// Expected is built from nodes and literals in the order they are written, so the offsets in the
// nodes must be worked out by hand.
struct BlobCase {
  const char* Name;
  std::string Text;
  TFilterOptions Options;
  std::vector<std::uint8_t> Expected;
};

// Field numbers in the test dataset: Name 1, A 2, B 3; Int 8.
TEST(FilterExtended, CompilesToTheLayoutsOwnCodes) {
  // Binary nodes take 12 bytes, unary 10, compare 16 and field 12. Under a binary root the field
  // is therefore at 12 and the constant at 24; a NOT in front moves all by 10, to 10, 22 and 34;
  // under a compare root they are at 16 and 28. Constant sizes and literal offsets include the
  // zero: "Name" takes 5 bytes, so "py%" is at 5 with size 4. The compare form is used when a case
  // flag or a prefix length must be kept, as in 'a**', which becomes 'a' with partial 1.
  const std::vector<BlobCase> cases = {
      {"LIKE", "Name LIKE 'py%'", 0,
       Blob({Binary(opLike, 12, 24), Field(1, 0), Const(1, 4, 5)}, {Text("Name"), Text("py%")})},
      {"LIKE, case-insensitive", "Name LIKE 'py%'", CI,
       Blob({Compare(opLike, 1, 0, 16, 28), Field(1, 0), Const(1, 4, 5)},
            {Text("Name"), Text("py%")})},
      {"NOT LIKE", "NOT Name LIKE '_'", 0,
       Blob({Unary(opNot, 10), Binary(opLike, 22, 34), Field(1, 0), Const(1, 2, 5)},
            {Text("Name"), Text("_")})},
      {"ESCAPE of a plain character: written without it", "Name LIKE 'a!b%' ESCAPE '!'", 0,
       Blob({Binary(opLike, 12, 24), Field(1, 0), Const(1, 4, 5)}, {Text("Name"), Text("ab%")})},
      {"contains", "Name = '*dia*'", 0,
       Blob({Binary(opLike, 12, 24), Field(1, 0), Const(1, 6, 5)}, {Text("Name"), Text("%dia%")})},
      {"suffix, not equal", "Name <> '*lts'", 0,
       Blob({Unary(opNot, 10), Binary(opLike, 22, 34), Field(1, 0), Const(1, 5, 5)},
            {Text("Name"), Text("%lts")})},
      {"infix, case-insensitive", "Name = 'a*b'", CI,
       Blob({Compare(opLike, 1, 0, 16, 28), Field(1, 0), Const(1, 4, 5)},
            {Text("Name"), Text("a%b")})},
      {"stars only at the end: a prefix", "Name = 'a**'", 0,
       Blob({Compare(opEqual, 0, 1, 16, 28), Field(1, 0), Const(1, 2, 5)},
            {Text("Name"), Text("a")})},
      {"a lone star is still a value", "Name = '*'", 0,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 2, 5)}, {Text("Name"), Text("*")})},
      {"no partial compare: the stars are text", "Name = '*x*'", NoPartial,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 4, 5)}, {Text("Name"), Text("*x*")})},
      {"one constant: one comparison", "A IN ('x')", 0,
       Blob({Binary(opEqual, 12, 24), Field(2, 0), Const(1, 2, 2)}, {Text("A"), Text("x")})},
  };
  TFilterTestDataSet ds;
  for (const BlobCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both sides are compared as hex text, so a mismatch prints readable bytes.
    EXPECT_EQ(HexOf(BlobOf(ds, c.Text, c.Options)), HexOf(c.Expected));
  }
}

// IN's blob is that of its comparisons joined by OR, byte for byte, with
// every rule of "=": options, stars, NULL, typed constants.
TEST(FilterExtended, InIsWrittenAsItsComparisonsJoinedByOr) {
  // NOT IN negates the whole chain, so its counterpart needs the parentheses; without them NOT
  // would take only the first comparison.
  const struct {
    std::string In, Or;
    TFilterOptions Options;
  } cases[] = {
      {"A IN ('x', 'y', 'z')", "A = 'x' OR A = 'y' OR A = 'z'", 0},
      {"A IN ('x', 'y*', NULL)", "A = 'x' OR A = 'y*' OR A = NULL", CI},
      {"Int IN (1, 2, True)", "Int = 1 OR Int = 2 OR Int = True", 0},
      {"Date IN ('2000-01-01', '2001-01-01')", "Date = '2000-01-01' OR Date = '2001-01-01'", 0},
      {"A NOT IN ('x', 'y')", "NOT (A = 'x' OR A = 'y')", 0},
  };
  TFilterTestDataSet ds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.In);
    // The OR form is compiled by the classic language, so the expected bytes come from a parse in
    // which IN has no meaning.
    EXPECT_EQ(HexOf(BlobOf(ds, c.In, c.Options)), HexOf(BlobOf(ds, c.Or, c.Options, flClassic)));
  }
  // A long list is written without recursion and without the depth limit of
  // a chain of ORs the parser would make.
  std::string many = "A IN ('0'";
  // With the '0' already in the list this makes 2 * kMaxFilterTreeDepth constants. A chain of ORs
  // nests one level deeper for each further comparison, so the same list written out would pass
  // the limit.
  for (int i = 1; i < 2 * kMaxFilterTreeDepth; ++i) many += ",'" + std::to_string(i) + "'";
  EXPECT_EQ(Error(ds, many + ")"), kNoError);
}

// A pattern the layout's LIKE cannot say leaves the filter without a blob,
// saying why; the checks of the whole tree still run.
TEST(FilterExtended, KeepsAFilterWhoseBlobTheLayoutCannotHold) {
  TFilterTestDataSet ds;
  // The layout's LIKE has no escape, so a % or _ meant literally would act as a wildcard. In
  // '*5%*' the stars would become %, and the % of the text could no longer be told from them. The
  // reason quotes only the comparison at fault, which is why the third one leaves out "Flag AND".
  const struct {
    std::string Text, Reason;
  } cases[] = {
      {"Name LIKE 'a!%' ESCAPE '!'", "Name LIKE 'a!%' ESCAPE '!'"},
      {"A = '*5%*'", "A = '*5%*'"},
      {"Flag AND B <> 'it''s*_*'", "B <> 'it''s*_*'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TFakeExprParser parser(&ds, c.Text, 0, flExtended);
    // Nothing is raised here: the parser stays usable with its tree, and a caller learns of the
    // gap from the null blob and the blob error.
    EXPECT_EQ(parser.GetFilterBlob(), nullptr);
    EXPECT_EQ(parser.GetFilterBlobSize(), 0);
    EXPECT_EQ(parser.GetBlobError(), Format(SExprNoBlobForm, {c.Reason}));
  }
  // The unknown field stands after the LIKE that has no blob form, so its error shows that the
  // checks went on past that point. It also wins over the missing blob, as does the operand that
  // is not Boolean below.
  EXPECT_EQ(Error(ds, "Name LIKE 'a!%' ESCAPE '!' OR Nope = 1"),
            RaisedMessage([&] { (void)ds.FieldByName("Nope"); }));
  EXPECT_EQ(Error(ds, "A = '*5%*' AND Name"), Format(SExprNotBoolean, {"Name"}));
}

// Where each error stops: the token the parser could not take, or the
// name, constant or operator the checks refused.
TEST(FilterExtended, ErrorsCarryThePlaceTheParseStopped) {
  // Position counts from 0. Token is the text as written, with its quotes or brackets, so [No pe]
  // has length 7.
  struct Case {
    std::string Text;
    std::size_t Position;
    std::string Token;
    TFilterFault Fault;
  };
  // At the end of the text the token is empty and the position is the text's length, 6 for "(A =
  // 1". An unclosed quote or bracket is reported at its opening character alone, not at the end
  // where it was missed. In "Int = 1 OR Int = 'x2'" the constant begins at 7 + 4 + 6 = 17.
  const std::vector<Case> cases = {
      {"City != 'Oslo'", 5, "!", ffSyntax},
      {"A = 'x' && B = 'y'", 8, "&", ffSyntax},
      {"A = = 1", 4, "=", ffSyntax},
      {"eol-lts < '2020'", 3, "-", ffSyntax},
      {"A = 'x", 4, "'", ffSyntax},
      {"[A = 1", 0, "[", ffSyntax},
      {"(A = 1", 6, "", ffSyntax},
      {"A = 'x' AND", 11, "", ffSyntax},
      {"A = 'x' AND Nope = 1", 12, "Nope", ffUnknownField},
      {"A = 'x' OR [No pe] = 1", 11, "[No pe]", ffUnknownField},
      {"Int = 1 OR Int = 'x2'", 17, "'x2'", ffConstant},
      {"Int IN (1, 2, 'x2')", 14, "'x2'", ffConstant},
      {"A = 'x' OR Name", 11, "Name", ffCheck},
      {"A > NULL", 2, ">", ffCheck},
      {"Name LIKE 'a!' ESCAPE '!'", 10, "'a!'", ffSyntax},
      {"Name NOT IN 5", 12, "5", ffSyntax},
  };
  TFilterTestDataSet ds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      TFakeExprParser parser(&ds, c.Text, 0, flExtended);
      // Without this a text that is wrongly accepted would pass unnoticed, since the checks are in
      // the handler.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      const TFilterErrorPlace* place = FilterErrorPlace(e);
      // The place is dereferenced below, so a missing one has to end the test here, not just be
      // recorded.
      ASSERT_NE(place, nullptr) << e.GetMessage();
      EXPECT_EQ(place->Position, c.Position);
      EXPECT_EQ(place->Token, c.Token);
      EXPECT_EQ(place->Length, c.Token.size());
      EXPECT_EQ(place->Fault, c.Fault);
    }
  }
  // The classes callers catch stay: a syntax error is an EDatabaseError, a
  // constant that does not convert an EConvertError.
  EXPECT_NE(RaisedMessage<EDatabaseError>([&] { TFakeExprParser p(&ds, "A # 1", 0); }), kNoError);
  EXPECT_NE(RaisedMessage<EConvertError>([&] { TFakeExprParser p(&ds, "Int = 'x'", 0); }),
            kNoError);
}

TEST(FilterExtended, ExplainShowsLikeAndInLists) {
  TFilterTestDataSet ds;
  // The LIKE has an escaped % and so no blob form, yet the tree is listed all the same. The escape
  // character appears on the operator's line, and each constant of the list hangs under an
  // opListElem of its own.
  TFakeExprParser parser(&ds, "Name LIKE 'a!%' ESCAPE '!' OR A NOT IN ('x', NULL)", 0, flExtended);
  EXPECT_EQ(ExplainTree(parser.GetNodes()),
            "nkOperator opOr\n"
            "  nkOperator opLike ESCAPE '!'\n"
            "    nkField opNone Name\n"
            "    nkConst opNone 'a!%'\n"
            "  nkOperator opNot\n"
            "    nkOperator opIn\n"
            "      nkField opNone A\n"
            "      nkOperator opListElem\n"
            "        nkConst opNone 'x'\n"
            "      nkOperator opListElem\n"
            "        nkConst opNone NULL\n");
}

}  // namespace

namespace {

TEST(FilterExtended, ExplainPlanSaysWhatTheTableCompares) {
  TFilterTestDataSet ds;
  const struct {
    std::string Text;
    TFilterOptions Options;
    std::string Plan;
  } cases[] = {
      {"A = 'x' AND NOT Int > 5", 0,
       "and\n  A = 'x': texts, byte by byte\n  not\n    Int > '5': Integer values (a cell "
       "that holds none passes nothing)\n"},
      {"Name = 'ab*' OR Name <> '*lts' OR Int = NULL", CI,
       "or\n  or\n    Name = 'ab*': begins with 'ab', case ignored\n    Name <> '*lts': not: ends "
       "with 'lts', case ignored\n  Int = NULL: the cell is empty\n"},
      {"Name = 'ab*'", NoPartial, "Name = 'ab*': texts, byte by byte\n"},
      {"Name LIKE 'a_%b' OR Int LIKE '1%'", 0,
       "or\n  Name LIKE 'a_%b': matches LIKE 'a_%b' (escape '\\')\n  Int LIKE '1%': begins with "
       "'1'; the cell's text\n"},
      {"[First Name] NOT IN ('x', 'y*', NULL) AND Date IN ('2000-01-01', NULL)", 0,
       "and\n  not\n    [First Name] IN (3 constants): one of a set of 2 texts, or 1 "
       "pattern\n  Date IN (2 constants): one of a set of Date values, or an empty cell\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TFakeExprParser parser(&ds, c.Text, c.Options, flExtended);
    // The options go in twice, to the parser and to the plan, and both must be the same set. The
    // argument true says that the table applies them.
    EXPECT_EQ(ExplainPlan(parser.GetNodes(), ds, c.Options, true, flExtended), c.Plan);
  }
  // Without ApplyFilterOptions the options change nothing the table does.
  TFakeExprParser parser(&ds, "Name = 'a*'", CI, flExtended);
  // The star is plain text here as well, although foNoPartialCompare is not set, so both the
  // prefix and the ignored case depend on that argument.
  EXPECT_EQ(ExplainPlan(parser.GetNodes(), ds, CI, false, flExtended),
            "Name = 'a*': texts, byte by byte\n");
}

}  // namespace
