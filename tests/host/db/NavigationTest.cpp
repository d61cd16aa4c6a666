// Navigation through the framework: both ends, MoveBy across a ring of more
// than one buffer, record numbers, Resync centring, bookmarks, Locate and
// Lookup.
#include <gtest/gtest.h>

#include "host/db/Dbconsts.h"
#include "tests/host/db/DbTestUtil.h"

using Names = std::vector<std::string>;

// Eof turns true only when a Next finds no further record, not on arrival at the last one. After C
// is pushed, Next fails, sets Eof and leaves C current, so the loop sees each row once.
TEST_F(MemTable, WalksBothEndsAndStopsThere) {
  OpenWith({"A", "B", "C"});
  EXPECT_EQ(Cur(), "A");
  EXPECT_TRUE(ds->GetBof());
  EXPECT_FALSE(ds->GetEof());
  Names seen;
  while (!ds->GetEof()) {
    seen.push_back(Cur());
    ds->Next();
  }
  EXPECT_EQ(seen, (Names{"A", "B", "C"}));
  EXPECT_EQ(Cur(), "C");
  EXPECT_EQ(ds->MoveBy(1), 0);
  // Last sets Eof at once, without a failing Next, and clears Bof, which lets the backward loop
  // start.
  ds->Last();
  EXPECT_TRUE(ds->GetEof());
  seen.clear();
  while (!ds->GetBof()) {
    seen.push_back(Cur());
    ds->Prior();
  }
  EXPECT_EQ(seen, (Names{"C", "B", "A"}));
  EXPECT_EQ(ds->MoveBy(-1), 0);
  EXPECT_EQ(Cur(), "A");
}

// With no rows both end flags are true together, and reads give neutral answers instead of
// raising: record number 0, a null field and an empty bookmark.
TEST_F(MemTable, EmptyTableIsAtBothEnds) {
  OpenWith({});
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->GetBof());
  EXPECT_TRUE(ds->GetEof());
  EXPECT_EQ(ds->MoveBy(1), 0);
  EXPECT_EQ(ds->GetRecNo(), 0);
  EXPECT_TRUE(ds->FieldByName("Name")->GetIsNull());
  EXPECT_EQ(ds->GetBookmark(), "");
}

// The rows run in order on one open dataset, so each distance starts where the row before ended.
// The number in the event is how far the window slid over the records, not how far the cursor
// moved. From B, MoveBy(2) ends on D, and the window goes from A-B-C to B-C-D, giving scrolled:1.
// An end flag needs an attempt to pass the end: -5 from F lands exactly on A with Bof still false,
// and the following -1 sets it.
TEST_F(MemTable, MoveByScrollsTheRingAndTheLinkWindow) {
  TDataSource src(nullptr);
  TLogLink link;
  link.SetDataSource(&src);
  src.SetDataSet(ds.get());
  link.SetBufferCount(3);
  OpenWith({"A", "B", "C", "D", "E", "F"});
  ASSERT_EQ(ds->BufferCount(), 3);
  struct Case {
    int distance;
    int moved;
    std::string current;
    Names window;
    int activeInWindow;
    bool bof, eof;
    std::string event;  // what the link heard
  } cases[] = {
      {1, 1, "B", {"A", "B", "C"}, 1, false, false, "scrolled:0"},
      {2, 2, "D", {"B", "C", "D"}, 2, false, false, "scrolled:1"},
      {10, 2, "F", {"D", "E", "F"}, 2, false, true, "scrolled:2"},
      {-5, -5, "A", {"A", "B", "C"}, 0, false, false, "scrolled:-3"},
      {-1, 0, "A", {"A", "B", "C"}, 0, true, false, "scrolled:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("MoveBy(" + std::to_string(c.distance) + ") to " + c.current);
    // Drops what opening the table or the previous row logged, so the comparison below sees this
    // move alone.
    link.Log.clear();
    EXPECT_EQ(ds->MoveBy(c.distance), c.moved);
    EXPECT_EQ(Cur(), c.current);
    EXPECT_EQ(Window(link), c.window);
    EXPECT_EQ(link.GetActiveRecord(), c.activeInWindow);
    EXPECT_EQ(ds->GetBof(), c.bof);
    EXPECT_EQ(ds->GetEof(), c.eof);
    EXPECT_EQ(link.Log, (Names{"browse", c.event}));  // MoveBy asks to finish edits first
  }
}

TEST_F(MemTable, BufferCountFollowsTheLargestLink) {
  OpenWith({"A", "B", "C", "D", "E"});
  ds->MoveBy(3);
  TDataSource src(nullptr);
  src.SetDataSet(ds.get());
  {
    // The inner scope matters: the link's destruction is what lets the ring shrink. The source is
    // declared outside so that it outlives the link.
    TLogLink big;
    big.SetDataSource(&src);
    big.SetBufferCount(4);
    EXPECT_EQ(ds->BufferCount(), 4);
    // From the single record D, growing to four first reads E behind it, then fills the two slots
    // left with C and B in front.
    EXPECT_EQ(Window(big), (Names{"B", "C", "D", "E"}));  // grown at the end, then the front
    EXPECT_EQ(Cur(), "D");
  }
  // The link is gone: the ring shrinks around the current record.
  EXPECT_EQ(ds->BufferCount(), 1);
  EXPECT_EQ(Cur(), "D");
  ds->Next();
  EXPECT_EQ(Cur(), "E");
  // Counted after the shrink, so buffers kept from the four-record ring would show up here.
  EXPECT_EQ(*ds->LiveBuffers, 2);
}

TEST_F(MemTable, RecNoReadsAndSetsWithinRange) {
  OpenWith({"A", "B", "C", "D"});
  EXPECT_EQ(ds->GetRecNo(), 1);
  EXPECT_EQ(ds->GetRecordCount(), 4);
  ds->SetRecNo(3);
  EXPECT_EQ(Cur(), "C");
  EXPECT_EQ(ds->GetRecNo(), 3);
  // Record numbers run from 1 to the record count. With four rows, 0, 5 and -1 are ignored without
  // an error, and C stays current.
  for (int ignored : {0, 5, -1}) {
    ds->SetRecNo(ignored);
    EXPECT_EQ(Cur(), "C");
  }
}

// Going to a bookmark refills the ring around the record found, with as many neighbours on each
// side as the table can give.
TEST_F(MemTable, BookmarkCentresTheRing) {
  TDataSource src(nullptr);
  TLogLink link;
  link.SetDataSource(&src);
  src.SetDataSet(ds.get());
  link.SetBufferCount(5);
  OpenWith({"A", "B", "C", "D", "E", "F", "G", "H", "I"});
  ds->MoveBy(6);
  const TBookmarkStr g = ds->GetBookmark();
  ds->MoveBy(1);
  const TBookmarkStr h = ds->GetBookmark();
  // Moves away from G first, so that the ring has to be filled again around the bookmark.
  ds->First();
  ds->SetBookmark(g);
  EXPECT_EQ(Cur(), "G");
  EXPECT_EQ(Window(link), (Names{"E", "F", "G", "H", "I"}));
  EXPECT_EQ(link.GetActiveRecord(), 2);
  ds->SetBookmark(h);
  EXPECT_EQ(Window(link), (Names{"E", "F", "G", "H", "I"}));
  EXPECT_EQ(link.GetActiveRecord(), 3);
}

TEST_F(MemTable, BookmarksGoBackAndKnowTheirValidity) {
  OpenWith({"A", "B", "C", "D"});
  EXPECT_EQ(ds->GetBookmarkSize(), 4);
  ds->MoveBy(2);
  const TBookmarkStr c = ds->GetBookmark();
  ASSERT_EQ(c.size(), 4u);
  TBookmark ptr = ds->GetBookmarkPtr();
  ds->Last();
  ds->GotoBookmark(ptr);
  EXPECT_EQ(Cur(), "C");
  ds->First();
  ds->SetBookmark(c);
  EXPECT_EQ(Cur(), "C");

  EXPECT_TRUE(ds->BookmarkValid(ptr));
  EXPECT_EQ(ds->CompareBookmarks(ptr, TBookmark(c)), 0);
  ds->First();
  const TBookmark a = ds->GetBookmarkPtr();
  // The test fixes no direction for two different records, only that the result is nonzero and
  // changes sign when the arguments are swapped. A null bookmark does have a fixed place, before a
  // set one.
  EXPECT_NE(ds->CompareBookmarks(a, ptr), 0);
  EXPECT_EQ(ds->CompareBookmarks(a, ptr), -ds->CompareBookmarks(ptr, a));
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), a), -1);
  EXPECT_EQ(ds->CompareBookmarks(TBookmark(), TBookmark()), 0);

  // Validity checks leave the position alone.
  EXPECT_EQ(Cur(), "A");
  ds->GotoBookmark(ptr);
  ds->Delete();
  EXPECT_EQ(Cur(), "D");
  // Three ways to be invalid: the record is deleted, the bookmark is null, or its length differs
  // from the bookmark size of 4.
  EXPECT_FALSE(ds->BookmarkValid(ptr));
  EXPECT_FALSE(ds->BookmarkValid(TBookmark()));
  EXPECT_FALSE(ds->BookmarkValid(TBookmark("xy")));
  EXPECT_EQ(Cur(), "D");
  ds->Next();  // the cursor is placed again after the validity scans
  EXPECT_EQ(Cur(), "D");
  EXPECT_TRUE(ds->GetEof());

  try {
    // This bookmark has the right length but its record is gone, so the search itself fails. A
    // wrong length, tried next, gives a different message that carries the dataset name. The
    // failed search leaves D current.
    ds->SetBookmark(c);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Bookmark not found");
  }
  EXPECT_EQ(Cur(), "D");
  try {
    ds->SetBookmark("xy");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), std::string("Mem1: ") + SInvalidBookmark);
  }
  ds->FreeBookmark(ptr);
  EXPECT_TRUE(ptr.IsNull());
}

TEST_F(MemTable, LocateFindsByKeyWithOptions) {
  ds->AddRow({"Alice", "Rome"});
  ds->AddRow({"bob", "Oslo"});
  ds->AddRow({"Bobby", "Paris"});
  ds->AddRow({"Carl", "Rome"});
  ds->Open();
  const TLocateOptions ci = LocateOptionBit(loCaseInsensitive);
  const TLocateOptions partial = LocateOptionBit(loPartialKey);
  // The first match in table order wins, searched from the top: Rome finds Alice although the
  // cursor stands on Carl, who also lives there. A partial key must be a prefix of the value, so
  // Bobby2 does not match Bobby, and Bob without the case option skips bob. Field names are
  // matched without regard to case or surrounding blanks.
  struct Case {
    const char* fields;
    std::vector<Variant> keys;
    TLocateOptions options;
    const char* found;  // nullptr: not found, position kept
  } cases[] = {
      {"Name", {"bob"}, 0, "bob"},
      {"Name", {"BOB"}, 0, nullptr},
      {"Name", {"BOB"}, ci, "bob"},
      {"Name", {"Bob"}, partial, "Bobby"},
      {"Name", {"BOB"}, static_cast<TLocateOptions>(ci | partial), "bob"},
      {"Name", {"Bobby2"}, partial, nullptr},
      {"City", {"Rome"}, 0, "Alice"},
      {"name ; CITY", {"Carl", "Rome"}, ci, "Carl"},
      {"Name;City", {"Carl", "Oslo"}, 0, nullptr},
  };
  int scrolls = 0;
  ds->SetAfterScroll({[&](TDataSet&) { ++scrolls; }, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " = " + VarToStr(c.keys[0]));
    // Starting from the last row makes Carl the expected record after a miss. Last may scroll too,
    // so the counter is cleared after it.
    ds->Last();
    scrolls = 0;
    EXPECT_EQ(ds->Locate(c.fields, c.keys, c.options), c.found != nullptr);
    EXPECT_EQ(Cur(), c.found != nullptr ? c.found : "Carl");
    EXPECT_EQ(scrolls, c.found != nullptr ? 1 : 0);
  }
  EXPECT_TRUE(ds->Locate("City", Variant("Paris"), 0));
  EXPECT_EQ(Cur(), "Bobby");
  // A key count that differs from the field count raises an error instead of returning false.
  try {
    (void)ds->Locate("Name;City", Variant("x"), 0);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), "Mem1: 1 key values given for 2 key fields");
  }
}

// A trailing ';' (or two in a row) once asked for a field named ''.
TEST_F(MemTable, EmptyEntriesOfAFieldListNameNoField) {
  ds->AddRow({"Alice", "Rome"});
  ds->AddRow({"Carl", "Oslo"});
  ds->Open();
  for (const char* fields : {"Name;City;", ";Name;;City", " Name ; ; City ;"}) {
    SCOPED_TRACE(fields);
    ds->First();
    EXPECT_TRUE(ds->Locate(fields, {Variant("Carl"), Variant("Oslo")}, 0));
    EXPECT_EQ(Cur(), "Carl");
    EXPECT_EQ(VarToStr(ds->Lookup(fields, {Variant("Alice"), Variant("Rome")}, "City")), "Rome");
  }
  try {
    (void)ds->Locate(";", Variant("x"), 0);
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), "Mem1: 1 key values given for 0 key fields");
  }
}

// Lookup reads another record's field while B stays current, and a miss gives Null. The scroll
// handler is set after Next, so the zero covers the lookups alone.
TEST_F(MemTable, LookupAnswersWithoutMoving) {
  OpenWith({"A", "B", "C"});
  ds->Next();
  int scrolls = 0;
  ds->SetBeforeScroll({[&](TDataSet&) { ++scrolls; }, ""});
  EXPECT_EQ(VarToStr(ds->Lookup("Name", Variant("C"), "City")), "Cville");
  EXPECT_TRUE(VarIsNull(ds->Lookup("Name", Variant("Z"), "City")));
  EXPECT_EQ(Cur(), "B");
  EXPECT_EQ(scrolls, 0);
  ds->Next();  // the cursor is placed again after the scan
  EXPECT_EQ(Cur(), "C");
}
