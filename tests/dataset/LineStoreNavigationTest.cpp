// Fetching records into buffers, field values and their slots, record
// numbers, bookmarks and FindKey, with and without a filter in force.
#include <functional>
#include <utility>

#include "LineStoreTestSupport.h"
#include "host/db/DBErrors.h"

using testing::ElementsAre;

namespace {

const std::vector<std::string> kCities = {"Name\tCity", "Rome\tx", "Oslo\ty", "Rome\tz", "Riga\tw"};

}  // namespace

TEST_F(LineStoreTest, GetRecordAtBothEndsAndOnAnEmptyTable) {
  using P = TLineStoreProbe;
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    void (*place)(TLineStore&);
    TGetMode mode;
    TGetResult result;
    int rowId;  // of the record fetched, for grOK
  };
  auto first = [](TLineStore& t) { P::InternalFirst(t); };
  auto last = [](TLineStore& t) { P::InternalLast(t); };
  const Case cases[] = {
      {"empty, current", {"A"}, first, gmCurrent, grEOF, 0},
      {"empty, next", {"A"}, first, gmNext, grEOF, 0},
      {"empty, prior", {"A"}, last, gmPrior, grEOF, 0},
      {"first, next", kPeople, first, gmNext, grOK, 1},
      {"first, prior", kPeople, first, gmPrior, grBOF, 0},
      {"first, current", kPeople, first, gmCurrent, grError, 0},
      {"last, next", kPeople, last, gmNext, grEOF, 0},
      {"last, prior", kPeople, last, gmPrior, grOK, 2},
      {"last, current", kPeople, last, gmCurrent, grError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLines(c.lines);
    P::TBuffer buffer(Table());
    c.place(Table());
    EXPECT_EQ(P::GetRecord(Table(), buffer, c.mode, false), c.result);
    if (c.result == grOK) {
      EXPECT_EQ(P::BufferRowId(Table(), buffer), c.rowId);
    }
    if (c.result == grError) {
      try {
        (void)P::GetRecord(Table(), buffer, c.mode, true);
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.GetMessage(), "No Records");
      }
    }
    if (c.lines.size() == 1) {
      EXPECT_EQ(P::GetRecord(Table(), buffer, c.mode, true), grEOF);  // never raises
      EXPECT_EQ(Table().GetRecordCount(), 0);
      EXPECT_EQ(Table().GetRecNo(), 0);
    }
    Table().Close();
  }
}

// A value of exactly the slot size fills the slot without a zero byte and
// must come back whole, with the next field untouched.
TEST_F(LineStoreTest, SlotsHoldValuesUpToTheirSize) {
  OpenLines(kPeople);  // Name: slot 12
  for (const std::string value : {"Abcdefghijkl", ""}) {
    SCOPED_TRACE(value);
    Table().First();
    Table().Edit();
    Field("Name").SetAsString(value);
    Table().Post();
    EXPECT_EQ(Field("Name").GetAsString(), value);
    EXPECT_EQ(Field("Name").GetIsNull(), value.empty());
    EXPECT_EQ(Field("City").GetAsString(), "Rome");
    EXPECT_EQ(GridRows()[0], (std::vector<std::string>{value, "Rome"}));
  }
  EXPECT_THAT(TLineStoreProbe::SlotSizes(Table()), ElementsAre(12, 9));  // no new layout
  EXPECT_FALSE(Field("City").GetData(nullptr));  // no value buffer: no value
}

// The data part of a record of 64 KiB and more is wider than the 16-bit
// record size: a new record must still start with every field empty.
TEST_F(LineStoreTest, NewRecordIsEmptyInRecordsOfSixtyFourKiBAndMore) {
  OpenLines({"Long\tB", std::string(70000, 'a') + "\tyy"});
  EXPECT_EQ(TLineStoreProbe::RecordSize(Table()), 70005 + 7);
  EXPECT_EQ(Field("B").GetAsString(), "yy");
  EXPECT_EQ(Field("Long").GetAsString(), std::string(70000, 'a'));
  Table().Append();
  EXPECT_TRUE(Field("B").GetIsNull());
  EXPECT_EQ(Field("Long").GetAsString(), "");
  Table().Cancel();
}

TEST_F(LineStoreTest, RecordNumbersFollowTheCursor) {
  OpenLines(kCities);
  struct Case {
    int set;
    int expected;  // RecNo afterwards, from RecNo 2
  };
  const Case cases[] = {{4, 4}, {1, 1}, {0, 2}, {5, 2}, {-1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    Table().SetRecNo(2);
    Table().SetRecNo(c.set);
    EXPECT_EQ(Table().GetRecNo(), c.expected);
    EXPECT_EQ(Current(), kCities[static_cast<std::size_t>(c.expected)].substr(0, 4));
  }
  Table().First();
  EXPECT_EQ(Table().GetRecNo(), 1);
  Table().Last();
  EXPECT_EQ(Table().GetRecNo(), 4);
}

TEST_F(LineStoreTest, BookmarksFindTheirRecordUntilItIsDeleted) {
  OpenLines(kCities);
  Table().SetRecNo(3);
  const TBookmark third = Table().GetBookmarkPtr();
  Table().SetRecNo(2);
  const TBookmark second = Table().GetBookmarkPtr();
  Table().First();
  Table().Insert();  // moves every later row down one place
  Field("Name").SetAsString("Kiev");
  Table().Post();

  Table().GotoBookmark(third);
  EXPECT_EQ(Current(), "Rome");
  EXPECT_EQ(Table().GetRecNo(), 4);
  Table().GotoBookmark(second);
  Table().Delete();
  EXPECT_FALSE(Table().BookmarkValid(second));
  try {
    Table().GotoBookmark(second);
    ADD_FAILURE() << "went to a deleted record";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), "Bookmark not found");
  }
  EXPECT_EQ(Current(), "Rome");  // the record after the deleted one, unmoved
  EXPECT_THAT(Ids(), ElementsAre(5, 1, 3, 4));
}

// The fault: bookmarks compared as their four bytes, low byte first, so that
// record 256's came before record 1's. They compare by where their records
// stand in view: by position, one out of view after one in view, and two out
// of view (filtered out, deleted, or the table closed) by row id.
TEST_F(LineStoreTest, BookmarksCompareInViewOrderNotByTheirBytes) {
  std::vector<std::string> lines = {"N\tK"};
  for (int i = 1; i <= 300; ++i)
    lines.push_back("r" + std::to_string(i) + "\t" + (i % 2 != 0 ? "odd" : "even"));
  OpenLines(lines);
  // Record n has row id n.
  const auto mark = [&](int recNo) {
    Table().SetRecNo(recNo);
    return Table().GetBookmarkPtr();
  };
  const TBookmark r1 = mark(1), r2 = mark(2), r256 = mark(256), r257 = mark(257), none;
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<std::pair<const TBookmark*, const TBookmark*>> before;  // first < second
  };
  const Case cases[] = {
      {"grid order", [] {}, {{&r1, &r256}, {&r256, &r257}, {&r1, &r2}, {&none, &r1}}},
      {"sorted by N descending (r99 ... r1)",
       [&] { Table().SetIndexFieldNames("N DESC"); },
       {{&r256, &r1}, {&r257, &r256}, {&r2, &r1}}},
      {"filtered to the odd ones",
       [&] {
         Table().SetIndexFieldNames("");
         Table().SetFilterText("K = 'odd'");
         Table().SetFiltered(true);
       },
       {{&r1, &r257}, {&r257, &r2}, {&r2, &r256}}},
      {"r1 deleted",
       [&] {
         Table().SetFiltered(false);
         Table().First();
         Table().Delete();
       },
       {{&r256, &r1}, {&r2, &r1}}},
      {"closed", [&] { Table().Close(); }, {{&r1, &r2}, {&r2, &r256}, {&r256, &r257}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    for (const auto& [a, b] : c.before) {
      EXPECT_EQ(Table().CompareBookmarks(*a, *b), -1);
      EXPECT_EQ(Table().CompareBookmarks(*b, *a), 1);
      EXPECT_EQ(Table().CompareBookmarks(*a, *a), 0);
    }
  }
  EXPECT_EQ(Table().CompareBookmarks(none, none), 0);
}

TEST_F(LineStoreTest, FindKeyComparesTheFirstFieldExactly) {
  OpenLines(kCities);
  struct Case {
    const char* name;
    std::vector<Variant> keys;
    bool found;
    std::string city;  // of the current record afterwards
  };
  const Case cases[] = {
      {"first of two", {"Rome"}, true, "x"},
      {"case counts", {"rome"}, false, "w"},
      {"later keys ignored", {"Riga", "nothing"}, true, "w"},
      {"no keys", {}, false, "w"},
      {"a number by its text", {Variant(42)}, false, "w"},
      {"a string object", {Variant(std::string("Oslo"))}, true, "y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table().Last();
    EXPECT_EQ(Table().FindKey(c.keys), c.found);
    EXPECT_EQ(Field("City").GetAsString(), c.city);
  }
  Table().Append();
  Field("Name").SetAsString("42");
  Table().Post();
  Table().First();
  EXPECT_TRUE(Table().FindKey({Variant(42)}));
  EXPECT_EQ(Table().GetRecNo(), 5);
}

// Under a filter the cursor runs over the rows in view.
TEST_F(LineStoreTest, FilterListMapsPositionsToGridRows) {
  OpenLines({"N", "r0", "r1", "r2", "r3", "r4", "r5"});
  TLineStoreProbe::Filter(Table(), {2, 5});
  EXPECT_EQ(Table().GetRecordCount(), 2);
  EXPECT_EQ(Rows(), (TRows{{"r2"}, {"r5"}}));
  Table().SetRecNo(2);
  EXPECT_EQ(Current(), "r5");
  TLineStoreProbe::GotoRowId(Table(), 4);  // grid row 3: not in view
  EXPECT_EQ(TLineStoreProbe::Cursor(Table()), -1);
}

// A match outside the view must not count: the cursor could not show it.
TEST_F(LineStoreTest, FindKeyUnderAFilterTakesTheFirstMatchInView) {
  OpenLines({"Key", "k", "x", "k", "m"});
  TLineStoreProbe::Filter(Table(), {1, 2, 3});
  EXPECT_TRUE(Table().FindKey({"k"}));
  EXPECT_EQ(TLineStoreProbe::Cursor(Table()), 1);
  EXPECT_EQ(Table().GetRecNo(), 2);
  EXPECT_EQ(Current(), "k");

  TLineStoreProbe::Filter(Table(), {1, 3});
  Table().Last();
  EXPECT_FALSE(Table().FindKey({"k"}));  // only in grid rows 0 and 2
  EXPECT_EQ(Current(), "m");
}
