// The readable listings: the tree and the decoded blob of real filters, and
// damaged blobs, which must be reported without reading outside them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FilterTestDataSet.h"
#include "FilterTestSupport.h"

namespace {

using ::testing::HasSubstr;

// The bytes are little-endian: a 10-byte header, then nodes of 16, 12 and 14 bytes, which end at
// 10 + 42 = 52, then the literals "Name" and "ab" with their zeros, 5 + 3 = 8 bytes, giving the
// size 60 (3C) in the header. Node offsets count from byte 10 and literal offsets from byte 52, so
// the constant's data #5 is byte 57. A change of any length must be carried into all of these
// numbers.
std::vector<std::uint8_t> WorkedExample() {
  return Hex(
      "02 00 3C 00 FF FF 0A 00 34 00"
      " 03 00 00 00 03 00 00 00 00 00 02 00 10 00 1C 00"
      " 04 00 00 00 0D 00 00 00 01 00 00 00"
      " 05 00 00 00 0E 00 00 00 01 00 03 00 05 00"
      " 4E 61 6D 65 00 61 62 00");
}

TEST(FilterExplain, ListsTheWorkedExample) {
  TFilterTestDataSet ds;
  TFakeExprParser parser(&ds, "Name = 'ab*'", 0);
  EXPECT_EQ(ExplainTree(parser.GetNodes()),
            "nkOperator opEqual\n"
            "  nkField opNone Name\n"
            "  nkConst opNone 'ab*'\n");
  // The tree keeps the star, but the blob holds only 'ab' and marks the star by partial 2, the
  // number of characters to compare. Size 3 counts the terminating zero as well.
  EXPECT_EQ(
      ExplainBlob(parser.GetFilterBlob(), static_cast<std::size_t>(parser.GetFilterBlobSize())),
      "header: version 2, size 60, node count 65535, node area 10, literal area 52\n"
      "node 0: ncCompare opEqual case-sensitive, partial 2, field @16, const @28\n"
      "node 16: ncField opField field 1, name #0\n"
      "node 28: ncConst opConst type 1 (string), size 3, data #5\n"
      "literal 0: name 'Name'\n"
      "literal 5: string 'ab'\n");
}

TEST(FilterExplain, ListsEveryKindOfNodeAndConstant) {
  TFilterTestDataSet ds;
  // AND binds tighter than OR, and NOT takes only the comparison after it, so the OR with Small
  // becomes the root and the parentheses keep the inner OR below the AND.
  TFakeExprParser parser(&ds, "NOT A = 'it''s' AND (Flag = true OR Name = NULL) OR Small < -2", 0);
  EXPECT_EQ(ExplainTree(parser.GetNodes()),
            "nkOperator opOr\n"
            "  nkOperator opAnd\n"
            "    nkOperator opNot\n"
            "      nkOperator opEqual\n"
            "        nkField opNone A\n"
            "        nkConst opNone 'it''s'\n"
            "    nkOperator opOr\n"
            "      nkOperator opEqual\n"
            "        nkField opNone Flag\n"
            "        nkConst opNone 1\n"
            "      nkOperator opEqual\n"
            "        nkField opNone Name\n"
            "        nkConst opNone NULL\n"
            "  nkOperator opLess\n"
            "    nkField opNone Small\n"
            "    nkConst opNone '-2'\n");
  const std::string listing =
      ExplainBlob(parser.GetFilterBlob(), static_cast<std::size_t>(parser.GetFilterBlobSize()));
  EXPECT_THAT(listing, HasSubstr("node 0: ncBinary opOr left @12, right @"));
  // Nodes are written parent first, then the left operand. The OR takes 12 bytes, so the AND
  // starts at 12, the NOT at 24, and its operand at 34, after the 10 bytes of a unary node.
  EXPECT_THAT(listing, HasSubstr("node 24: ncUnary opNot operand @34\n"));
  // The comparison with NULL is opEqual in the tree, but a unary node without a constant in the
  // blob.
  EXPECT_THAT(listing, HasSubstr(": ncUnary opIsBlank operand @"));
  EXPECT_THAT(listing, HasSubstr("string 'it''s'\n"));
  EXPECT_THAT(listing, HasSubstr("Boolean true\n"));
  EXPECT_THAT(listing, HasSubstr("int16 -2\n"));
  EXPECT_THAT(listing, HasSubstr("name 'Small'\n"));
}

// Dates and times show their calendar form beside the number the blob holds.
TEST(FilterExplain, ShowsTypedConstantsAsValues) {
  TFilterTestDataSet ds;
  const std::string filter =
      "Date = '2000-01-01' and Time = '12:00:00' and Stamp = '2000-01-01 12:00:00'"
#if LST_HOST_VERSION >= 4
      " and Big = -2"
#endif
      ;
  TFakeExprParser parser(&ds, filter, 0);
  const std::string listing =
      ExplainBlob(parser.GetFilterBlob(), static_cast<std::size_t>(parser.GetFilterBlobSize()));
  // The date counts days with 0001-01-01 as day 1, and the time counts milliseconds, 12 * 3600 *
  // 1000. The date-time joins them: 730120 * 86400000 + 43200000 = 63082411200000.
  EXPECT_THAT(listing, HasSubstr("date 730120 (2000-01-01)\n"));
  EXPECT_THAT(listing, HasSubstr("time 43200000 (12:00:00)\n"));
  EXPECT_THAT(listing, HasSubstr("date-time 63082411200000 (2000-01-01 12:00:00)\n"));
#if LST_HOST_VERSION >= 4
  EXPECT_THAT(listing, HasSubstr("int64 -2\n"));
#endif
}

struct DamageCase {
  const char* Name;
  std::vector<std::uint8_t> Bytes;
  std::string Expected;  // a line of the listing
};

// The edits come before the cut, so each position must lie inside the 60 bytes of the worked
// example, whatever keep is. The size in the header stays 60 unless an edit changes it, which is
// how a shortened copy contradicts itself.
std::vector<std::uint8_t> Damaged(std::initializer_list<std::pair<std::size_t, std::uint8_t>> edits,
                                  std::size_t keep = 60) {
  std::vector<std::uint8_t> b = WorkedExample();
  for (const auto& [pos, value] : edits) b[pos] = value;
  b.resize(keep);
  return b;
}

TEST(FilterExplain, ReportsDamagedBlobs) {
  // Offsets in the worked example: literal-area offset at 8; the compare
  // node at 10; the const node's size at 48 and data offset at 50; the
  // literals at 52 ("Name" and its zero at 56, "ab" and its zero at 59).
  const std::vector<DamageCase> cases = {
      {"shorter than a header", Damaged({}, 5), "blob too short: 5 bytes, the header needs 10\n"},
      {"cut short", Damaged({}, 40), "! the blob has 40 bytes\n"},
      {"areas outside", Damaged({{8, 100}}), "! the areas do not fit the blob\n"},
      {"unknown class", Damaged({{10, 9}}), "node 0: ! unknown node class 9\n"},
      {"node cut by the literal area", Damaged({{8, 20}}),
       "node 0: ncCompare ! cut short by the literal area\n"},
      {"literal outside", Damaged({{50, 64}}), "literal 64: ! outside the blob\n"},
      {"data runs past the end", Damaged({{48, 16}}),
       "literal 5: string ! 16 bytes run past the blob\n"},
      {"name without a zero", Damaged({{56, 'X'}, {59, 'Y'}}),
       "literal 0: name 'NameXabY' ! no terminating zero\n"},
      {"string without a zero", Damaged({{59, 'Y'}}),
       "literal 5: string 'abY' (no terminating zero)\n"},
  };
  // Each case breaks one bound. Data offset 64 points to byte 52 + 64 = 116, and size 16 from byte
  // 57 would end at 73, both past 60. The name case overwrites both zeros, since with byte 56
  // alone the name would still end at the zero at 59.
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THAT(ExplainBlob(c.Bytes.data(), c.Bytes.size()), HasSubstr(c.Expected));
  }
  // A null pointer counts as an empty blob, whatever size comes with it.
  EXPECT_EQ(ExplainBlob(nullptr, 60), "blob too short: 0 bytes, the header needs 10\n");
}

TEST(FilterExplain, NeverReadsOutsideTheBlob) {
  // Every prefix, and every byte set to each of a few values; the sanitizer
  // build catches any read outside the copy handed over.
  const std::vector<std::uint8_t> whole = WorkedExample();
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    // Each prefix gets a vector of its own length, because a read past the end of a view into the
    // whole blob would still hit valid memory and go unnoticed.
    const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<long>(n));
    EXPECT_FALSE(ExplainBlob(prefix.data(), prefix.size()).empty());
  }
  for (std::size_t pos = 0; pos < whole.size(); ++pos) {
    for (const std::uint8_t value :
         std::initializer_list<std::uint8_t>{0x00, 0x01, 0x05, 0x3C, 0x7F, 0xFF}) {
      std::vector<std::uint8_t> b = whole;
      b[pos] = value;
      // A changed byte may leave a blob that still lists normally, so the test asks only for some
      // text. The reading itself is what is tried here.
      EXPECT_FALSE(ExplainBlob(b.data(), b.size()).empty());
    }
  }
}

TEST(FilterExplain, TreeListsASharedNodeOnce) {
  TFakeFilterExpr builder(nullptr, 0);
  TExprNode* leaf = builder.NewNode(nkField, opNone, Variant("P"), nullptr, nullptr);
  TExprNode* both = builder.NewNode(nkOperator, opAnd, Variant(), leaf, leaf);
  leaf->Left = both;  // a cycle, only possible by hand
  // The leaf is listed in full as the left operand, its link back to the root is marked and not
  // followed, and the right operand is marked as a repeat. Without the marks the cycle would never
  // end.
  EXPECT_EQ(ExplainTree(both),
            "nkOperator opAnd\n"
            "  nkField opNone P\n"
            "    nkOperator opAnd (again)\n"
            "  nkField opNone P (again)\n");
  EXPECT_EQ(ExplainTree(nullptr), "");
}

}  // namespace
