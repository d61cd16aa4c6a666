// The blob builder: exact bytes for filters, field sets and options; typed
// constants with their conversions and range checks; the checks that refuse
// a filter; and the limits on hostile input.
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

// With this bit, = or <> against a non-empty string constant becomes a Compare node with 1 in its
// first slot: "Name = 'x'" gives Compare(opEqual, 1, 0, 16, 28). An empty constant, an ordering
// such as > or a comparison of two fields keeps the plain Binary node.
constexpr TFilterOptions CI = FilterOptionBit(foCaseInsensitive);
// Without this bit, = and <> drop one trailing star and store the remaining length as the partial
// length, so 'ab*' compares 2 characters and 'a**' compares the 2 characters of 'a*'. With it the
// star stays in the constant, which for 'ab*' then takes 4 bytes with its terminator.
constexpr TFilterOptions NoPartial = FilterOptionBit(foNoPartialCompare);

// Compiles the text in a parser that lives only for this call, and copies the bytes out before it
// goes, so the result doesn't depend on the parser's lifetime.
std::vector<std::uint8_t> BlobOf(TDataSet& ds, const std::string& text, TFilterOptions options) {
  TFakeExprParser parser(&ds, text, options);
  const std::uint8_t* p = parser.GetFilterBlob();
  return {p, p + parser.GetFilterBlobSize()};
}

struct BlobCase {
  const char* Name;
  std::string Text;
  TFilterOptions Options;
  std::vector<std::uint8_t> Expected;
};

// Field numbers in the test dataset: Name 1, A 2, B 3, Flag 4, P 5, Q 6.
TEST(FilterBlob, CompilesToTheseBytes) {
  // Operand offsets count from the first node, right after the 10-byte header; text offsets count
  // from the start of the literals. Binary takes 12 bytes, Compare 16, Unary 10, Field 12 and
  // Const 14. In the AND row the left comparison starts at 12 and takes 12 + 12 + 14 = 38 bytes,
  // so the right one starts at 50 with its operands at 62 and 74. Its literals A, x, B and y, each
  // with a terminator, lie at 0, 2, 4 and 6.
  const std::vector<BlobCase> cases = {
      {"worked example: prefix match", "Name = 'ab*'", 0,
       Hex("02 00 3C 00 FF FF 0A 00 34 00"
           " 03 00 00 00 03 00 00 00 00 00 02 00 10 00 1C 00"
           " 04 00 00 00 0D 00 00 00 01 00 00 00"
           " 05 00 00 00 0E 00 00 00 01 00 03 00 05 00"
           " 4E 61 6D 65 00 61 62 00")},
      {"prefix match, not equal", "Name <> 'ab*'", 0,
       Blob({Compare(opNotEqual, 0, 2, 16, 28), Field(1, 0), Const(1, 3, 5)},
            {Text("Name"), Text("ab")})},
      {"lone star is a value", "Name = '*'", 0,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 2, 5)}, {Text("Name"), Text("*")})},
      {"only one star removed", "Name = 'a**'", 0,
       Blob({Compare(opEqual, 0, 2, 16, 28), Field(1, 0), Const(1, 3, 5)},
            {Text("Name"), Text("a*")})},
      {"no partial compare keeps the star", "Name = 'ab*'", NoPartial,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 4, 5)}, {Text("Name"), Text("ab*")})},
      {"case-insensitive equal", "Name = 'x'", CI,
       Blob({Compare(opEqual, 1, 0, 16, 28), Field(1, 0), Const(1, 2, 5)},
            {Text("Name"), Text("x")})},
      {"case-insensitive and no partial", "Name = 'ab*'", CI | NoPartial,
       Blob({Compare(opEqual, 1, 0, 16, 28), Field(1, 0), Const(1, 4, 5)},
            {Text("Name"), Text("ab*")})},
      {"case-insensitive, empty constant", "Name = ''", CI,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 1, 5)}, {Text("Name"), Text("")})},
      {"case-insensitive, greater", "Name > 'x'", CI,
       Blob({Binary(opGreater, 12, 24), Field(1, 0), Const(1, 2, 5)}, {Text("Name"), Text("x")})},
      {"star ignored for greater", "Name >= 'x*'", 0,
       Blob({Binary(opGreaterEqual, 12, 24), Field(1, 0), Const(1, 3, 5)},
            {Text("Name"), Text("x*")})},
      {"constant first: swapped", "'abc' < Name", 0,
       Blob({Binary(opGreater, 12, 24), Field(1, 0), Const(1, 4, 5)}, {Text("Name"), Text("abc")})},
      {"is blank", "Name = NULL", 0, Blob({Unary(opIsBlank, 10), Field(1, 0)}, {Text("Name")})},
      {"not blank", "Name <> NULL", 0, Blob({Unary(opNotBlank, 10), Field(1, 0)}, {Text("Name")})},
      {"NULL first", "NULL = Name", 0, Blob({Unary(opIsBlank, 10), Field(1, 0)}, {Text("Name")})},
      {"two fields, options ignored", "A = B", CI,
       Blob({Binary(opEqual, 12, 24), Field(2, 0), Field(3, 2)}, {Text("A"), Text("B")})},
      {"two fields keep their order", "B < A", 0,
       Blob({Binary(opLess, 12, 24), Field(3, 0), Field(2, 2)}, {Text("B"), Text("A")})},
      {"NOT", "NOT A = 'x'", 0,
       Blob({Unary(opNot, 10), Binary(opEqual, 22, 34), Field(2, 0), Const(1, 2, 2)},
            {Text("A"), Text("x")})},
      {"AND: pre-order, literals in order", "A = 'x' AND B = 'y'", 0,
       Blob({Binary(opAnd, 12, 50), Binary(opEqual, 24, 36), Field(2, 0), Const(1, 2, 2),
             Binary(opEqual, 62, 74), Field(3, 4), Const(1, 2, 6)},
            {Text("A"), Text("x"), Text("B"), Text("y")})},
      {"Boolean fields alone", "P or Q", 0,
       Blob({Binary(opOr, 12, 50), Binary(opNotEqual, 24, 36), Field(5, 0), Const(4, 2, 2),
             Binary(opNotEqual, 62, 74), Field(6, 4), Const(4, 2, 6)},
            {Text("P"), W16(0), Text("Q"), W16(0)})},
      {"Boolean constant", "Flag = true", 0,
       Blob({Binary(opEqual, 12, 24), Field(4, 0), Const(4, 2, 5)}, {Text("Flag"), W16(1)})},
      {"constant text names the field", "'Name' = 'x'", 0,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 2, 5)}, {Text("Name"), Text("x")})},
      {"comparison as operand: constant without value", "Name = (A = 'x')", 0,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 1, 5)}, {Text("Name"), Text("")})},
      {"field name as the dataset spells it", "name = 'x'", 0,
       Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 2, 5)}, {Text("Name"), Text("x")})},
  };
  TFilterTestDataSet ds;
  for (const BlobCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both sides are compared as hex text, so a failure shows the differing bytes in the same
    // notation as the worked example.
    EXPECT_EQ(HexOf(BlobOf(ds, c.Text, c.Options)), HexOf(c.Expected));
  }
}

TEST(FilterBlob, MirrorsTheOperatorWhenTheConstantComesFirst) {
  struct Case {
    const char* Sign;
    CANOp Op;
  };
  // Swapping the operands turns an ordering sign round, as 'a' > Name means Name < 'a'. Equality
  // and inequality are symmetric and keep their operator.
  const std::vector<Case> cases = {{"=", opEqual},   {"<>", opNotEqual},  {">", opLess},
                                   {"<", opGreater}, {">=", opLessEqual}, {"<=", opGreaterEqual}};
  TFilterTestDataSet ds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Sign);
    EXPECT_EQ(HexOf(BlobOf(ds, std::string("'a' ") + c.Sign + " Name", NoPartial)),
              HexOf(Blob({Binary(c.Op, 12, 24), Field(1, 0), Const(1, 2, 5)},
                         {Text("Name"), Text("a")})));
  }
}

// The constant of a blob whose root compares a field with a constant:
// "type:size:data".
std::string RootConstant(const std::vector<std::uint8_t>& b) {
  // Reads a 16-bit little-endian word; at() throws if the blob is too short to hold it.
  auto w = [&](std::size_t pos) { return static_cast<int>(b.at(pos) | (b.at(pos + 1) << 8)); };
  // The root follows the 10-byte header, and the right operand's offset is the word at byte 10 of
  // the root. For a plain comparison it is 24, which puts the constant node at 34. This holds only
  // for a Binary root: in a Compare node the same word is the partial length.
  const std::size_t constNode = 10 + static_cast<std::size_t>(w(10 + 10));
  const int type = w(constNode + 8);
  const int size = w(constNode + 10);
  // The header word at 8 is where the literals start, and the constant's own offset is added to
  // it. For "Name = 5" that is 48 + 5 = 53, just past the field name and its terminator.
  const std::size_t data = static_cast<std::size_t>(w(8) + w(constNode + 12));
  return std::to_string(type) + ":" + std::to_string(size) + ":" +
         HexOf(b.data() + data, static_cast<std::size_t>(size));
}

struct ConstCase {
  std::string Text;
  std::string Expected;  // type:size:data
};

TEST(FilterBlob, ConvertsConstantTextToTheFieldType) {
  // Numbers are little-endian and string sizes include the terminator. A date is a day count in
  // which 0001-01-01 is day 1, so 2000-01-01 is 730120, or 0B2408 in hex. A time is milliseconds
  // since midnight, 43200000 for noon. A timestamp is a double holding days * 86400000 plus those
  // milliseconds. In a Bcd value the second byte holds the decimal places, with the high bit set
  // for a negative number: 02 becomes 82 for -0.5.
  const std::vector<ConstCase> cases = {
    {"Name = 5", "1:2:35 00"},
    {"Small = -32768", "5:2:00 80"},
    {"Small = 32767", "5:2:FF 7F"},
    {"Int = -2", "6:4:FE FF FF FF"},
    {"Int = '$10'", "6:4:10 00 00 00"},
    {"Auto = 70000", "6:4:70 11 01 00"},
    {"Word = 0", "12:2:00 00"},
    {"Word = 65535", "12:2:FF FF"},
    {"Flag = False", "4:2:00 00"},
    {"Flag = 'true'", "4:2:01 00"},
    {"Float = 1.5", "7:8:00 00 00 00 00 00 F8 3F"},
    {"Float = 1E3", "7:8:00 00 00 00 00 40 8F 40"},
    {"Money = -2", "7:8:00 00 00 00 00 00 00 C0"},
    // Two decimal places (the field's size) of 32 digits.
    {"Bcd = 12.5", "8:18:20 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 50"},
    {"Bcd = -0.5", "8:18:20 82 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 50"},
    {"Date = '2000-01-01'", "2:4:08 24 0B 00"},
    {"Time = '12:00:00'", "10:4:00 2E 93 02"},
    {"Stamp = '2000-01-01 12:00:00'", "11:8:00 00 07 5B C2 AF CC 42"},
#if LST_HOST_VERSION >= 4
    {"Big = -2", "18:8:FE FF FF FF FF FF FF FF"},
    {"Big = 9223372036854775807", "18:8:FF FF FF FF FF FF FF 7F"},
#endif
  };
  TFilterTestDataSet ds;
  for (const ConstCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Options 0 and constants without a star keep the root a plain Binary node, which RootConstant
    // relies on.
    EXPECT_EQ(RootConstant(BlobOf(ds, c.Text, 0)), c.Expected);
  }
}

TEST(FilterBlob, ConvertsConstantVariantsToTheFieldType) {
  struct Case {
    const char* Field;
    Variant Value;
    std::string Expected;
  };
  // Variant dates count days from another origin than the blob: 36526 + 693594 = 730120. The
  // fraction .5 is 43200000 milliseconds.
  const TDateTime noon = 36526.5;  // 2000-01-01 12:00
  // A date field drops the fraction of noon, a time field drops the day, and a timestamp keeps
  // both. Currency counts ten-thousandths, so 125000 is 12.5 and gives the same Bcd bytes as the
  // text "12.5".
  const std::vector<Case> cases = {
      {"Name", Variant(12), "1:3:31 32 00"},
      {"Small", Variant(5), "5:2:05 00"},
      {"Int", Variant(2.5), "6:4:02 00 00 00"},  // halves to even
      {"Float", Variant(3), "7:8:00 00 00 00 00 00 08 40"},
      {"Bcd", Variant(Currency{125000}),
       "8:18:20 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 50"},
      {"Flag", Variant(0), "4:2:00 00"},
      {"Date", Variant(36526.0), "2:4:08 24 0B 00"},
      {"Date", Variant::FromDate(noon), "2:4:08 24 0B 00"},
      {"Time", Variant::FromDate(noon), "10:4:00 2E 93 02"},
      {"Stamp", Variant::FromDate(noon), "11:8:00 00 07 5B C2 AF CC 42"},
  };
  TFilterTestDataSet ds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field);
    // Building the node directly bypasses the parser, so the value reaches the conversion as a
    // typed variant and not as token text.
    TFakeFilterExpr builder(&ds, 0);
    const std::uint8_t* p =
        builder.GetFilterData(builder.NewCompareNode(ds.FieldByName(c.Field), opEqual, c.Value));
    // The size is read after GetFilterData has built the blob, and the bytes are copied while the
    // builder is alive.
    EXPECT_EQ(RootConstant({p, p + builder.GetBlobSize()}), c.Expected);
  }
}

TEST(FilterBlob, RejectsWhatTheFieldsDoNotAllow) {
  TFilterTestDataSet ds;
  // The expected text is taken from the dataset's own lookup, so these rows follow its wording.
  const std::string notFound = RaisedMessage<EDatabaseError>([&] { (void)ds.FieldByName("Nope"); });
  struct Case {
    std::string Text;
    std::string Message;
  };
  // NULL is accepted only with = and <>. A field standing alone must be Boolean, and the message
  // spells its name as the dataset does: "Flag and name" reports Name. The range rows hold numbers
  // that convert but lie one past what the field can store, such as 32768 for Small.
  const std::vector<Case> cases = {
      {"Nope = 1", notFound},
      {"'Nope' = 'x'", notFound},
      {"Name = Nope", notFound},
      {"Calc = 'x'", Format(SExprBadField, {"Calc"})},
      {"Look = 'x'", Format(SExprBadField, {"Look"})},
      {"Calc", Format(SExprBadField, {"Calc"})},
      {"Name = Look", Format(SExprBadField, {"Look"})},
      {"Bytes = 'x'", Format(SExprBadField, {"Bytes"})},
      {"VarBytes = 1", Format(SExprBadField, {"VarBytes"})},
      {"Name", Format(SExprNotBoolean, {"Name"})},
      {"Flag and name", Format(SExprNotBoolean, {"Name"})},
      {"'x'", SExprIncorrect},
      {"NULL", SExprIncorrect},
      {"NOT 'x'", SExprIncorrect},
      {"Flag AND 1", SExprIncorrect},
      {"Name > NULL", SExprBadNullTest},
      {"NULL <= Name", SExprBadNullTest},
      {"Small = 32768", SExprRangeError},
      {"Small = -32769", SExprRangeError},
      {"Word = -1", SExprRangeError},
      {"Word = 65536", SExprRangeError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Constructing the parser is enough to raise the error; no blob has to be requested.
    EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { TFakeExprParser parser(&ds, c.Text, 0); }),
              c.Message);
  }
}

TEST(FilterBlob, RaisesTheConversionErrorOfTheFieldType) {
  struct Case {
    std::string Text;
    std::string Message;
  };
  // Each expected message comes from running the field type's converter on the same text. Text for
  // an integer field must be an integer, so "Int = 1.5" raises, although the variant 2.5 is
  // rounded to 2.
  const std::vector<Case> cases = {
      {"Int = 'abc'", RaisedMessage<EConvertError>([] { (void)StrToInt("abc"); })},
      {"Int = 1.5", RaisedMessage<EConvertError>([] { (void)StrToInt("1.5"); })},
      {"Int = 99999999999", RaisedMessage<EConvertError>([] { (void)StrToInt("99999999999"); })},
      {"Small = -", RaisedMessage<EConvertError>([] { (void)StrToInt("-"); })},
      {"Float = 'x'", RaisedMessage<EConvertError>([] { (void)StrToFloat("x"); })},
      {"Money = '1,5'", RaisedMessage<EConvertError>([] { (void)StrToFloat("1,5"); })},
      {"Bcd = 'x'", RaisedMessage<EConvertError>([] { (void)StrToCurr("x"); })},
      {"Date = '2000-13-01'", RaisedMessage<EConvertError>([] { (void)StrToDate("2000-13-01"); })},
      {"Time = '25:00'", RaisedMessage<EConvertError>([] { (void)StrToTime("25:00"); })},
      {"Stamp = 'x'", RaisedMessage<EConvertError>([] { (void)StrToDateTime("x"); })},
      {"Flag = 'maybe'", RaisedMessage<EConvertError>([] { (void)VarToBool(Variant("maybe")); })},
  };
  TFilterTestDataSet ds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // Had the converter accepted the text, the expected message would be kNoError and a parser
    // that raised nothing would pass, so such a row has to fail here.
    ASSERT_NE(c.Message, kNoError);
    EXPECT_EQ(RaisedMessage<EConvertError>([&] { TFakeExprParser parser(&ds, c.Text, 0); }),
              c.Message);
  }
}

TEST(FilterBlob, StringConstantOf300CharactersKeeps255) {
  TFilterTestDataSet ds;
  const std::string text = "Name = '" + std::string(300, 'q') + "'";
  TFakeExprParser parser(&ds, text, 0);
  // Two limits apply in turn: the token keeps 256 of the 300 characters, then the blob keeps 255
  // of those.
  EXPECT_EQ(VarToStr(parser.GetNodes()->Right->Value), std::string(256, 'q'));  // the token
  const std::uint8_t* p = parser.GetFilterBlob();
  // 255 characters and the terminator make the constant's size 256.
  EXPECT_EQ(HexOf({p, p + parser.GetFilterBlobSize()}),
            HexOf(Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 256, 5)},
                       {Text("Name"), Text(std::string(255, 'q'))})));
}

TEST(FilterBlob, FieldNameLongerThan255IsCutNotOverrun) {
  const std::string longName(300, 'F');
  TFilterTestDataSet ds({{longName, ftString, 10}});
  // The lookup needs the full 300-character name; only the copy among the literals is cut. That
  // copy takes 255 + 1 bytes, so the constant starts at 256.
  const std::vector<std::uint8_t> b = BlobOf(ds, "[" + longName + "] = 'x'", 0);
  EXPECT_EQ(HexOf(b), HexOf(Blob({Binary(opEqual, 12, 24), Field(1, 0), Const(1, 2, 256)},
                                 {Text(std::string(255, 'F')), Text("x")})));
}

TEST(FilterBlob, TextsGoThroughTheDatasetsTranslationToOem) {
  TFilterTestDataSet ds;
  ds.MapByte('a', '@');
  // The field is still found as Name, since only the text written to the blob is translated. The
  // left comparison takes 16 + 12 + 14 = 42 bytes, which puts the right one at 12 + 42 = 54. The
  // literals before A take 5 + 3 bytes, hence its offset 8.
  EXPECT_EQ(HexOf(BlobOf(ds, "Name = 'ab*' OR A = B", CI)),
            HexOf(Blob({Binary(opOr, 12, 54), Compare(opEqual, 1, 2, 28, 40), Field(1, 0),
                        Const(1, 3, 5), Binary(opEqual, 66, 78), Field(2, 8), Field(3, 10)},
                       {Text("N@me"), Text("@b"), Text("A"), Text("B")})));
  std::vector<std::string> calls;
  for (const auto& call : ds.GetTranslateCalls()) {
    calls.push_back(call.Source + (call.ToOem ? " to OEM" : " to ANSI"));
  }
  // Each text is translated once, in literal order, and the star is removed before the
  // translation. The dataset records its calls, so a second compilation on it would add to this
  // list.
  EXPECT_EQ(calls, (std::vector<std::string>{"Name to OEM", "ab to OEM", "A to OEM", "B to OEM"}));
}

TEST(FilterBlob, HeaderKeepsTheLow16BitsOfALargeSize) {
  TFilterTestDataSet ds;
  std::string text = "A = 'x'";
  // These 300 operators must stay within kMaxFilterTreeDepth; with a lower limit the parser would
  // raise before any size is checked.
  for (int i = 0; i < 300; ++i) text += " OR A = '" + std::string(250, 'v') + "'";
  TFakeExprParser parser(&ds, text, 0);
  const std::int32_t size = parser.GetFilterBlobSize();
  // Proves that the size really exceeds 16 bits; otherwise the comparison below would hold without
  // any truncation.
  ASSERT_GT(size, 0xFFFF);
  const std::uint8_t* p = parser.GetFilterBlob();
  EXPECT_EQ(p[2] | (p[3] << 8), size & 0xFFFF);
}

TEST(FilterBlob, LimitsTheDepthOfOperators) {
  TFilterTestDataSet ds;
  const std::string tooComplex = Format(SExprTooComplex, {std::to_string(kMaxFilterTreeDepth)});
  // Builds the tree from the bottom up: a Boolean field wrapped in the given number of NOT
  // operators, each taking the previous node as its left operand.
  auto notChain = [&](TFakeFilterExpr& builder, int depth) {
    TExprNode* node = builder.NewNode(nkField, opNone, Variant("Flag"), nullptr, nullptr);
    for (int i = 0; i < depth; ++i)
      node = builder.NewNode(nkOperator, opNot, Variant(), node, nullptr);
    return node;
  };
  {
    TFakeFilterExpr builder(&ds, 0);
    builder.GetFilterData(notChain(builder, kMaxFilterTreeDepth));
    // A header of 10 bytes, 10 for each NOT, then the field expanded to Flag <> False: 12 + 12 +
    // 14 = 38 bytes of nodes, and 5 + 2 = 7 bytes of literals for the name and the Boolean word.
    EXPECT_EQ(builder.GetBlobSize(), 10 + kMaxFilterTreeDepth * 10 + 38 + 7);
  }
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] {
              TFakeFilterExpr builder(&ds, 0);
              builder.GetFilterData(notChain(builder, kMaxFilterTreeDepth + 1));
            }),
            tooComplex);
  // An OR chain is as deep as it is long.
  std::string chain = "Flag";
  // Adds one operator more than the limit allows.
  for (int i = 0; i < kMaxFilterTreeDepth + 1; ++i) chain += " OR Flag";
  EXPECT_EQ(RaisedMessage<EDatabaseError>([&] { TFakeExprParser parser(&ds, chain, 0); }),
            tooComplex);
}

TEST(FilterBlob, HandBuiltTreeWithoutOperandsIsIncorrect) {
  TFilterTestDataSet ds;
  const std::vector<CANOp> ops = {opAnd, opNot, opEqual};
  for (const CANOp op : ops) {
    SCOPED_TRACE(op);
    EXPECT_EQ(RaisedMessage<EDatabaseError>([&] {
                TFakeFilterExpr builder(&ds, 0);
                TExprNode* field =
                    builder.NewNode(nkField, opNone, Variant("Flag"), nullptr, nullptr);
                // The left operand is null and only the right one is set. NOT takes its operand
                // from the left, so the field on the right doesn't make up for it.
                builder.GetFilterData(builder.NewNode(nkOperator, op, Variant(), nullptr, field));
              }),
              SExprIncorrect);
  }
}

}  // namespace
