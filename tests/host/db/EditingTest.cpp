// Editing through the framework: where new records go, where the cursor is
// placed before InternalPost / InternalDelete / InternalAddRecord, the
// bookmark flags of new buffers, the order of events, data links, and the
// open/close paths (streamed Active, a failing close, the destructor).
#include <gtest/gtest.h>

#include <functional>

#include "host/app/Application.h"
#include "host/db/Dbconsts.h"
#include "tests/host/db/DbTestUtil.h"

using Names = std::vector<std::string>;

namespace {

// The call that placed the cursor and the operation itself: the entry
// starting with `op` and the one before it.
std::pair<std::string, std::string> Placement(const Names& calls, const std::string& op) {
  // rfind with start position 0 can match only at the beginning, which makes it a prefix test. The
  // first match wins: for "SetTo:2", "Post@1" and op "Post@" the result is that pair. A match in
  // the first entry has no predecessor and gets an empty string.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].rfind(op, 0) == 0) return {i > 0 ? calls[i - 1] : "", calls[i]};
  }
  // The fallback text makes a mismatch readable, and one row below expects it in order to prove
  // that no post happened.
  return {"", "(no " + op + ")"};
}

}  // namespace

TEST_F(MemTable, NewAndChangedRecordsGoWhereTheCursorIsPlaced) {
  // A row gives the table before, the steps, the two logged calls and the table after. The number
  // after SetTo: identifies a record and the one after @ is a zero-based position, so in these
  // rows SetTo:2 goes with position 1.
  struct Case {
    const char* name;
    Names rows;
    int moveBy;  // from the first record
    std::function<void(MemTable&, TMemDataSet&)> act;
    const char* op;
    std::pair<std::string, std::string> placement;
    Names after;
    const char* current;
  } cases[] = {
      {"insert in front of the current record",
       {"A", "B", "C"},
       1,
       [](MemTable& t, TMemDataSet& d) {
         // The current record is B, so the cursor must stand on B when the post happens for X to
         // land between A and B.
         d.Insert();
         t.SetName("X");
         d.Post();
       },
       "Post@",
       {"SetTo:2", "Post@1"},
       {"A", "X", "B", "C"},
       "X"},
      {"insert into an empty table",
       {},
       0,
       [](MemTable& t, TMemDataSet& d) {
         // There is no record to stand on, so the cursor goes to First and the position is -1.
         d.Insert();
         t.SetName("X");
         d.Post();
       },
       "Post@",
       {"First", "Post@-1"},
       {"X"},
       "X"},
      {"append",
       {"A", "B"},
       0,
       [](MemTable& t, TMemDataSet& d) {
         // The cursor is placed by Last, and position 2 is one past the final row of a table of
         // two.
         d.Append();
         t.SetName("X");
         d.Post();
       },
       "Post@",
       {"Last", "Post@2"},
       {"A", "B", "X"},
       "X"},
      {"edit",
       {"A", "B", "C"},
       1,
       [](MemTable& t, TMemDataSet& d) {
         // The cursor returns to the edited row itself, and the row is replaced instead of a new
         // one being added.
         d.Edit();
         t.SetName("Y");
         d.Post();
       },
       "Post@",
       {"SetTo:2", "Post@1"},
       {"A", "Y", "C"},
       "Y"},
      {"edit of an empty table inserts",
       {},
       0,
       [](MemTable& t, TMemDataSet& d) {
         // Edit on an empty table has nothing to change, so the trace must equal that of the
         // insert into an empty table.
         d.Edit();
         t.SetName("Y");
         d.Post();
       },
       "Post@",
       {"First", "Post@-1"},
       {"Y"},
       "Y"},
      {"delete in the middle",
       {"A", "B", "C"},
       1,
       [](MemTable&, TMemDataSet& d) { d.Delete(); },
       "Delete@",
       {"SetTo:2", "Delete@1"},
       {"A", "C"},
       "C"},
      {"delete the last record",
       {"A", "B", "C"},
       2,
       [](MemTable&, TMemDataSet& d) { d.Delete(); },
       "Delete@",
       {"SetTo:3", "Delete@2"},
       {"A", "B"},
       "B"},
      {"insert record",
       {"A", "B"},
       1,
       [](MemTable&, TMemDataSet& d) {
         // The values go in with a single call that is logged as Add@ instead of Post@, yet the
         // placement is the same as for Insert followed by Post.
         d.InsertRecord({"X", "Xc"});
       },
       "Add@",
       {"SetTo:2", "Add@1"},
       {"A", "X", "B"},
       "X"},
      {"append record",
       {"A"},
       0,
       [](MemTable&, TMemDataSet& d) { d.AppendRecord({"X"}); },
       "Add@",
       {"Last", "Add@1"},
       {"A", "X"},
       "X"},
      {"cancelled insert",
       {"A", "B"},
       1,
       [](MemTable& t, TMemDataSet& d) {
         // The expected predecessor is empty, so moving back to B must be the very first logged
         // call of the whole sequence.
         d.Insert();
         t.SetName("X");
         d.Cancel();
       },
       "SetTo:",
       {"", "SetTo:2"},
       {"A", "B"},
       "B"},
      {"unchanged edit left by Next is cancelled",
       {"A", "B", "C"},
       0,
       [](MemTable&, TMemDataSet& d) {
         // Nothing was assigned, so leaving the record drops the edit without a post and Next
         // still reaches B.
         d.Edit();
         d.Next();
       },
       "Post@",
       {"", "(no Post@)"},
       {"A", "B", "C"},
       "B"},
      {"changed edit left by Next is posted",
       {"A", "B", "C"},
       0,
       [](MemTable& t, TMemDataSet& d) {
         // The post has to come before the move: the changed row 0 is stored first, and only then
         // does B become current.
         d.Edit();
         t.SetName("Z");
         d.Next();
       },
       "Post@",
       {"SetTo:1", "Post@0"},
       {"Z", "B", "C"},
       "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest runs SetUp once per test, not per row, so every row builds a new dataset and calls
    // SetUp by hand to add the columns again.
    ds = std::make_unique<TMemDataSet>();
    SetUp();
    OpenWith(c.rows);
    ds->MoveBy(c.moveBy);
    // Opening and moving log calls as well, so the log is emptied just before the action;
    // otherwise Placement could pick up an entry from the preparation.
    ds->Calls.clear();
    c.act(*this, *ds);
    EXPECT_EQ(Placement(ds->Calls, c.op), c.placement);
    EXPECT_EQ(ds->Names(), c.after);
    EXPECT_EQ(Cur(), c.current);
    // Whichever way a row ends, by post, cancel, delete or move, the dataset must be back in
    // browse state.
    EXPECT_EQ(ds->GetState(), dsBrowse);
  }
}

TEST_F(MemTable, NewBuffersCarryTheirBookmarkFlag) {
  OpenWith({"A", "B"});
  // This makes B current, so the new record has a neighbour whose id can be compared.
  ds->Next();
  ds->Insert();
  EXPECT_EQ(ds->ActiveFlag(), bfInserted);
  EXPECT_EQ(ds->ActiveId(), ds->RowId(1));  // the record it stands in front of
  EXPECT_TRUE(ds->FieldByName("Name")->GetIsNull());
  ds->Cancel();
  ds->Append();
  // An appended record stands in front of no record, which its flag shows; cancelling returns to
  // B, the last row.
  EXPECT_EQ(ds->ActiveFlag(), bfEOF);
  ds->Cancel();
  EXPECT_EQ(Cur(), "B");

  auto empty = std::make_unique<TMemDataSet>();
  empty->AddColumn("Name", ftString, 4);
  empty->Open();
  // An empty table offers no record to stand in front of, so the buffer gets the flag for the
  // beginning instead of bfInserted.
  empty->Insert();
  EXPECT_EQ(empty->ActiveFlag(), bfBOF);
}

TEST_F(MemTable, InsertRecordRejectsTooManyValues) {
  OpenWith({"A"});
  try {
    // The fixture defines two columns, so three values are one too many. The checks below make
    // sure the refusal leaves neither a half-made record nor an insert state behind.
    ds->AppendRecord({"X", "Y", "Z"});
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), "Mem1: 3 values given for a record of 2 fields");
  }
  EXPECT_EQ(ds->GetState(), dsBrowse);
  EXPECT_EQ(ds->Names(), (Names{"A"}));
  EXPECT_EQ(Cur(), "A");
}

TEST_F(MemTable, FieldValuesNeedEditOrInsert) {
  OpenWith({"A"});
  try {
    // Assigning a field in browse state must fail; it does not start an edit by itself. Post below
    // fails with the same message.
    SetName("X");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), std::string("Mem1: ") + SNotEditing);
  }
  try {
    ds->Post();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), std::string("Mem1: ") + SNotEditing);
  }
  ds->Close();
  try {
    // Once the dataset is closed, the error must name that condition rather than the missing edit.
    ds->Next();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.GetMessage(), std::string("Mem1: ") + SDataSetClosed);
  }
}

TEST_F(MemTable, EventsFireInTheClassicOrder) {
  Names log;
  // The handler keeps the name as a pointer, which is fine for the string literals passed in. It
  // holds log by reference, and log is local while ds belongs to the fixture and lives longer, so
  // no handler may fire after the test body ends.
  auto on = [&log](const char* name) {
    return TDataSetNotify{[&log, name](TDataSet&) { log.push_back(name); }, name};
  };
  ds->SetBeforeOpen(on("BeforeOpen"));
  ds->SetAfterOpen(on("AfterOpen"));
  ds->SetBeforeClose(on("BeforeClose"));
  ds->SetAfterClose(on("AfterClose"));
  ds->SetBeforeInsert(on("BeforeInsert"));
  ds->SetAfterInsert(on("AfterInsert"));
  ds->SetBeforeEdit(on("BeforeEdit"));
  ds->SetAfterEdit(on("AfterEdit"));
  ds->SetBeforePost(on("BeforePost"));
  ds->SetAfterPost(on("AfterPost"));
  ds->SetBeforeCancel(on("BeforeCancel"));
  ds->SetAfterCancel(on("AfterCancel"));
  ds->SetBeforeDelete(on("BeforeDelete"));
  ds->SetAfterDelete(on("AfterDelete"));
  ds->SetBeforeScroll(on("BeforeScroll"));
  ds->SetAfterScroll(on("AfterScroll"));
  ds->SetOnNewRecord(on("OnNewRecord"));
  Fill({"A", "B"});
  // The rows build on each other and must keep their order: each starts from the record and state
  // the previous one left. Opening stands on A, the first Next reaches B, the second runs onto the
  // end and still fires AfterScroll, and the third cannot move and fires BeforeScroll alone.
  struct Case {
    const char* name;
    std::function<void(MemTable&, TMemDataSet&)> act;
    Names events;
  } cases[] = {
      {"open",
       [](MemTable&, TMemDataSet& d) { d.Open(); },
       {"BeforeOpen", "AfterOpen", "AfterScroll"}},
      {"next", [](MemTable&, TMemDataSet& d) { d.Next(); }, {"BeforeScroll", "AfterScroll"}},
      {"next onto the end",
       [](MemTable&, TMemDataSet& d) { d.Next(); },
       {"BeforeScroll", "AfterScroll"}},
      {"next past the end", [](MemTable&, TMemDataSet& d) { d.Next(); }, {"BeforeScroll"}},
      {"edit and post",
       [](MemTable& t, TMemDataSet& d) {
         // The record stays the same, so editing and posting fire no scroll events.
         d.Edit();
         t.SetName("Q");
         d.Post();
       },
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}},
      {"insert and post",
       [](MemTable& t, TMemDataSet& d) {
         // Moving to the new buffer counts as a scroll, and OnNewRecord comes before AfterInsert,
         // so a handler for the latter already sees what the former filled in.
         d.Insert();
         t.SetName("I");
         d.Post();
       },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost",
        "AfterPost"}},
      {"append and cancel",
       [](MemTable&, TMemDataSet& d) {
         // Cancelling an append leaves the new buffer for an existing record, hence a second pair
         // of scroll events around AfterCancel.
         d.Append();
         d.Cancel();
       },
       {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
        "BeforeScroll", "AfterCancel", "AfterScroll"}},
      {"changed edit, then first",
       [](MemTable& t, TMemDataSet& d) {
         // The pending change is posted completely before the scroll to the first record begins.
         d.Edit();
         t.SetName("R");
         d.First();
       },
       {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}},
      {"delete",
       [](MemTable&, TMemDataSet& d) { d.Delete(); },
       {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {"append record",
       [](MemTable&, TMemDataSet& d) { d.AppendRecord({"N"}); },
       {"BeforeInsert", "BeforeScroll", "BeforePost", "AfterPost", "AfterScroll"}},
      {"close", [](MemTable&, TMemDataSet& d) { d.Close(); }, {"BeforeClose", "AfterClose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    c.act(*this, *ds);
    EXPECT_EQ(log, c.events);
  }
}

TEST_F(MemTable, DataLinksHearFieldChangesEditingAndState) {
  TDataSource src(nullptr);
  TLogLink link;
  // The chain runs from dataset to source to link and is complete before the dataset opens; that
  // is why the log can begin with "active:1".
  link.SetDataSource(&src);
  src.SetDataSet(ds.get());
  OpenWith({"A", "B"});
  ds->Edit();
  SetName("Z");
  ds->Post();
  ds->Close();
  // The entry "record:" without a name is a notification with a null field, while "record:Name"
  // comes from the assignment. The "update" entry precedes "editing:0", so a link can still hand
  // over its data while the dataset is in edit state.
  EXPECT_EQ(link.Log, (Names{"active:1", "browse", "editing:1", "record:", "record:Name", "update",
                             "browse", "editing:0", "changed", "active:0"}));
  EXPECT_FALSE(link.GetActive());

  ds->Open();
  link.Log.clear();
  // The two moves below must stay silent, and EnableControls then makes up for both with a single
  // "changed".
  ds->DisableControls();
  ds->Next();
  ds->First();
  EXPECT_TRUE(ds->ControlsDisabled());
  EXPECT_TRUE(link.Log.empty());
  ds->EnableControls();
  EXPECT_EQ(link.Log, (Names{"changed"}));

  link.Log.clear();
  // Disabling the source makes the link inactive although the dataset stays open, and the
  // following Next no longer reaches it.
  src.SetEnabled(false);
  ds->Next();
  EXPECT_EQ(link.Log, (Names{"active:0"}));
}

TEST_F(MemTable, StreamedActiveOpensOnlyInLoaded) {
  Fill({"A"});
  ds->BeginLoading();
  // While loading, the request is only remembered; Loaded carries it out once the component is set
  // up.
  ds->SetActive(true);
  EXPECT_FALSE(ds->GetActive());
  ds->Loaded();
  EXPECT_TRUE(ds->GetActive());
  EXPECT_EQ(Cur(), "A");
}

TEST_F(MemTable, FailedStreamedOpenGoesToInternalHandleExceptionWhileDesigning) {
  for (bool designing : {true, false}) {
    SCOPED_TRACE(designing ? "designing" : "running");
    ds = std::make_unique<TMemDataSet>();
    SetUp();
    // The failure has to be armed before Loaded, because that is where the open is attempted.
    ds->FailOpen = true;
    ds->SetDesigning(designing);
    ds->BeginLoading();
    ds->SetActive(true);
    if (designing) {
      // In design mode the error must not escape from Loaded; it ends up in Handled. Otherwise it
      // is thrown to the caller and Handled stays empty.
      ds->Loaded();
      EXPECT_EQ(ds->Handled, (Names{"open failed"}));
    } else {
      EXPECT_THROW(ds->Loaded(), EDatabaseError);
      EXPECT_TRUE(ds->Handled.empty());
    }
    EXPECT_FALSE(ds->GetActive());
    // The failed open was closed again and left no buffers behind.
    EXPECT_EQ(ds->Calls, (Names{"Open", "Close"}));
    EXPECT_EQ(*ds->LiveBuffers, 0);
  }
}

TEST_F(MemTable, FailingCloseLeavesTheDatasetOpenAndUnchanged) {
  OpenWith({"A", "B", "C"});
  ds->Next();
  ds->Edit();
  SetName("Z");
  // Taken while open and in edit state, this count shows afterwards that the failed close released
  // no buffer.
  const int buffers = *ds->LiveBuffers;
  ds->FailClose = true;
  try {
    ds->Close();
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "close failed");
  }
  EXPECT_TRUE(ds->GetActive());
  EXPECT_EQ(ds->GetState(), dsEdit);
  EXPECT_EQ(Cur(), "Z");
  EXPECT_EQ(*ds->LiveBuffers, buffers);
  // The edit that survived the failed close can still be posted, and the final list A, Z, C proves
  // that it was stored.
  ds->Post();
  ds->FailClose = false;
  ds->Close();
  EXPECT_FALSE(ds->GetActive());
  EXPECT_EQ(*ds->LiveBuffers, 0);
  EXPECT_EQ(ds->Names(), (Names{"A", "Z", "C"}));
}

TEST_F(MemTable, CloseFromTheDestructorReportsAFailureAndReleasesAll) {
  // The guard removes the handler even if the test leaves early. It is declared after the
  // variables its handler captures by reference, so it is destroyed before them and the handler
  // cannot outlive them.
  struct HandlerScope {
    explicit HandlerScope(TApplication::TExceptionHandler h) {
      Application().SetExceptionHandler(std::move(h));
    }
    ~HandlerScope() { Application().SetExceptionHandler({}); }
  };
  std::vector<std::string> reported;
  TComponent* sender = nullptr;
  HandlerScope scope([&](const std::exception_ptr& e, TComponent* s) {
    sender = s;
    // An exception_ptr gives no access to its message, so it is rethrown and caught to read it.
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported.push_back(x.what());
    }
  });
  OpenWith({"A", "B"});
  // The copied shared_ptr keeps the counter alive after the dataset is gone, so it can still be
  // read at the end.
  std::shared_ptr<int> live = ds->LiveBuffers;
  const TComponent* self = ds.get();
  ds->FailClose = true;
  // An exception leaving a destructor would normally end the program, so the failed close has to
  // arrive through the application's handler, with the dataset as sender and all buffers released.
  ds.reset();
  EXPECT_EQ(reported, (Names{"close failed"}));
  EXPECT_EQ(sender, self);
  EXPECT_EQ(*live, 0);
}
