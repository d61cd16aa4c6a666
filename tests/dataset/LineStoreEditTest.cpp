// Where posts, inserts, appends and deletes put their rows, the row ids they
// hand out, where the cursor ends, and how an active filter's list follows.
#include "LineStoreTestSupport.h"

using testing::ElementsAre;

namespace {

const std::vector<std::string> kFive = {"N", "r0", "r1", "r2", "r3", "r4"};

}  // namespace

TEST_F(LineStoreTest, EditsLandWhereTheCursorStands) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::function<void(LineStoreTest&)> edit;
    TRows grid;
    std::vector<int> ids;
    std::string current;  // first field of the current record afterwards
  };
  auto post = [](LineStoreTest& t, const std::string& value) {
    t.Field("N").SetAsString(value);
    t.Table().Post();
  };
  const Case cases[] = {
      {"insert into an empty table",
       {"N"},
       [&](LineStoreTest& t) {
         t.Table().Insert();
         post(t, "new");
       },
       {{"new"}},
       {1},
       "new"},
      {"append after the last",
       kFive,
       [&](LineStoreTest& t) {
         t.Table().Append();
         post(t, "new");
       },
       {{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}, {"new"}},
       {1, 2, 3, 4, 5, 6},
       "new"},
      {"insert at row 3",
       kFive,
       [&](LineStoreTest& t) {
         t.Table().SetRecNo(4);
         t.Table().Insert();
         post(t, "new");
       },
       {{"r0"}, {"r1"}, {"r2"}, {"new"}, {"r3"}, {"r4"}},
       {1, 2, 3, 6, 4, 5},
       "new"},
      {"edit keeps the row id",
       kFive,
       [&](LineStoreTest& t) {
         t.Table().SetRecNo(2);
         t.Table().Edit();
         post(t, "changed");
       },
       {{"r0"}, {"changed"}, {"r2"}, {"r3"}, {"r4"}},
       {1, 2, 3, 4, 5},
       "changed"},
      {"delete in the middle",
       kFive,
       [](LineStoreTest& t) {
         t.Table().SetRecNo(2);
         t.Table().Delete();
       },
       {{"r0"}, {"r2"}, {"r3"}, {"r4"}},
       {1, 3, 4, 5},
       "r2"},
      {"delete the last",
       kFive,
       [](LineStoreTest& t) {
         t.Table().Last();
         t.Table().Delete();
       },
       {{"r0"}, {"r1"}, {"r2"}, {"r3"}},
       {1, 2, 3, 4},
       "r3"},
      {"delete the only one",
       {"N", "r0"},
       [](LineStoreTest& t) {
         t.Table().First();
         t.Table().Delete();
       },
       {},
       {},
       ""},
      // Row ids are never handed out twice while the table is open.
      {"delete the last, then append",
       kFive,
       [&](LineStoreTest& t) {
         t.Table().Last();
         t.Table().Delete();
         t.Table().Append();
         post(t, "new");
       },
       {{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"new"}},
       {1, 2, 3, 4, 6},
       "new"},
      {"insert a record by values",
       kFive,
       [](LineStoreTest& t) {
         t.Table().SetRecNo(2);
         t.Table().InsertRecord({"new"});
       },
       {{"r0"}, {"new"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}},
       {1, 6, 2, 3, 4, 5},
       "new"},
      // With the cursor before the first record the added record becomes
      // the first one, as a posted one does.
      {"insert a record by values into an empty table",
       {"N"},
       [](LineStoreTest& t) { t.Table().InsertRecord({"new"}); },
       {{"new"}},
       {1},
       "new"},
      {"append a record by values",
       {"N", "r0"},
       [](LineStoreTest& t) {
         t.Table().First();
         t.Table().AppendRecord({"new"});
       },
       {{"r0"}, {"new"}},
       {1, 2},
       "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLines(c.lines);
    c.edit(*this);
    EXPECT_EQ(GridRows(), c.grid);
    EXPECT_EQ(Ids(), c.ids);
    EXPECT_EQ(Table().IsEmpty() ? "" : Current(), c.current);
    EXPECT_EQ(Table().GetRecordCount(), static_cast<int>(c.grid.size()));
    EXPECT_TRUE(TLineStoreProbe::Modified(Table()));
    Table().Close();
  }
}

// Inserts and deletes keep every entry of the list naming the same row; a
// new record is in view at the cursor whether or not it would pass.
TEST_F(LineStoreTest, FilterListFollowsInsertsAndDeletes) {
  const std::vector<std::string> lines = {"N", "r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};
  {
    SCOPED_TRACE("delete at position 1");
    OpenLines(lines);
    TLineStoreProbe::Filter(Table(), {2, 5, 7});
    Table().SetRecNo(2);
    Table().Delete();
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(2, 6));
    EXPECT_EQ(TLineStoreProbe::Grid(Table()).GetRowCount(), 7);
    EXPECT_EQ(Rows(), (TRows{{"r2"}, {"r7"}}));
    Table().SetFiltered(false);  // a probe list has no Filter text to reopen with
    Table().Close();
  }
  {
    SCOPED_TRACE("insert at position 1");
    OpenLines(lines);
    TLineStoreProbe::Filter(Table(), {2, 5, 7});
    Table().SetRecNo(2);
    Table().Insert();
    Field("N").SetAsString("new");
    Table().Post();
    EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(2, 5, 6, 8));
    EXPECT_EQ(TLineStoreProbe::Cursor(Table()), 1);
    EXPECT_EQ(Current(), "new");
    EXPECT_EQ(GridRows()[5][0], "new");
    EXPECT_EQ(Rows(), (TRows{{"r2"}, {"new"}, {"r5"}, {"r7"}}));
    Table().SetFiltered(false);  // a probe list has no Filter text to reopen with
    Table().Close();
  }
}

// With no row in view at the cursor (after the last record in view, or an
// empty view) a new record goes to the end of the grid and of the view.
TEST_F(LineStoreTest, AddingUnderAFilterWithoutARowAtTheCursorAppends) {
  struct Case {
    const char* name;
    std::vector<int> view;
    std::function<void(LineStoreTest&)> add;
    std::vector<int> list;
  };
  const Case cases[] = {
      {"append",
       {0, 2},
       [](LineStoreTest& t) {
         t.Table().Append();
         t.Field("N").SetAsString("new");
         t.Table().Post();
       },
       {0, 2, 4}},
      {"append a record by values",
       {0, 2},
       [](LineStoreTest& t) { t.Table().AppendRecord({"new"}); },
       {0, 2, 4}},
      {"insert into an empty view",
       {},
       [](LineStoreTest& t) {
         t.Table().Insert();
         t.Field("N").SetAsString("new");
         t.Table().Post();
       },
       {4}},
      {"insert a record by values into an empty view",
       {},
       [](LineStoreTest& t) { t.Table().InsertRecord({"new"}); },
       {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLines({"N", "r0", "r1", "r2", "r3"});
    TLineStoreProbe::Filter(Table(), c.view);
    c.add(*this);
    EXPECT_EQ(GridRows().back()[0], "new");
    EXPECT_EQ(Ids().back(), 5);
    EXPECT_EQ(TLineStoreProbe::FilterRows(Table()), c.list);
    EXPECT_EQ(Current(), "new");
    Table().SetFiltered(false);  // a probe list has no Filter text to reopen with
    Table().Close();
  }
}

// SetRecNo and FindKey moved the cursor with an edit or insert pending: the
// new record was lost and another got a second copy, or the edit stayed
// pending on another record. They post it first, as every other move does.
TEST_F(LineStoreTest, SetRecNoAndFindKeyPostThePendingRecordFirst) {
  struct Pending {
    const char* name;
    std::function<void(LineStoreTest&)> start;
    TRows grid;
  };
  const Pending pendings[] = {
      {"edit",
       [](LineStoreTest& t) {
         t.Table().First();
         t.Table().Edit();
       },
       {{"x"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}}},
      {"insert",
       [](LineStoreTest& t) {
         t.Table().First();
         t.Table().Insert();
       },
       {{"x"}, {"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}}},
      {"append",
       [](LineStoreTest& t) { t.Table().Append(); },
       {{"r0"}, {"r1"}, {"r2"}, {"r3"}, {"r4"}, {"x"}}},
  };
  struct Move {
    const char* name;
    std::function<void(LineStoreTest&)> move;
  };
  const Move moves[] = {
      {"SetRecNo", [](LineStoreTest& t) { t.Table().SetRecNo(4); }},
      {"FindKey", [](LineStoreTest& t) { EXPECT_TRUE(t.Table().FindKey({"r3"})); }},
  };
  for (const Pending& p : pendings) {
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(p.name) + ", " + m.name);
      OpenLines(kFive);
      p.start(*this);
      Field("N").SetAsString("x");
      m.move(*this);
      EXPECT_EQ(Table().GetState(), dsBrowse);
      EXPECT_EQ(GridRows(), p.grid);
      // Record 4 after the post, or the key's record.
      EXPECT_EQ(Current(), std::string(m.name) == "FindKey" ? "r3" : p.grid[3][0]);
      Table().Close();
    }
  }

  // A post that fails raises from the move and leaves the pending record
  // where it was.
  for (const Move& m : moves) {
    SCOPED_TRACE(std::string("failing post, ") + m.name);
    OpenLines(kFive);
    Table().SetBeforePost({[](TDataSet&) { throw Exception("not now"); }, {}});
    Table().SetRecNo(2);
    Table().Edit();
    Field("N").SetAsString("x");
    EXPECT_THROW(m.move(*this), Exception);
    EXPECT_EQ(Table().GetState(), dsEdit);
    EXPECT_EQ(Current(), "x");
    Table().Cancel();
    EXPECT_EQ(Current(), "r1");
    EXPECT_EQ(Table().GetRecNo(), 2);
    Table().SetBeforePost({});
    Table().Close();
  }
}

// Regression: fields beyond the header's count are no fields of the table,
// and a write-back after an edit of another record wrote their row without
// them. They stay on their row's line through every change around it, and
// go only with the row's own delete.
TEST_F(LineStoreTest, SurplusFieldsSurviveEditsOfOtherRecords) {
  const auto post = [](LineStoreTest& t, const char* field, const char* value) {
    t.Field(field).SetAsString(value);
    t.Table().Post();
  };
  struct Case {
    const char* name;
    std::function<void(LineStoreTest&)> edit;
    std::vector<std::string> lines;  // the file after the close
  };
  const Case cases[] = {
      {"an edit of another record",
       [&](LineStoreTest& t) {
         t.Table().Edit();
         post(t, "name", "A");
       },
       {"id\tname", "1\tA", "2\tb\textra1\textra2", "3\tc"}},
      {"an edit of the record itself keeps them after its new cells",
       [&](LineStoreTest& t) {
         t.Table().SetRecNo(2);
         t.Table().Edit();
         post(t, "name", "B");
       },
       {"id\tname", "1\ta", "2\tB\textra1\textra2", "3\tc"}},
      {"an insert in front of it",
       [&](LineStoreTest& t) {
         t.Table().SetRecNo(2);
         t.Table().Insert();
         post(t, "id", "new");
       },
       {"id\tname", "1\ta", "new\t", "2\tb\textra1\textra2", "3\tc"}},
      {"an append and a paste",
       [&](LineStoreTest& t) {
         t.Table().Append();
         post(t, "id", "4");
         t.Clip("5\te\r\n");
         t.Table().PasteFromClipboard();
       },
       {"id\tname", "1\ta", "2\tb\textra1\textra2", "3\tc", "4\t", "5\te"}},
      {"deletes of the records before and after it",
       [&](LineStoreTest& t) {
         t.Table().Delete();
         t.Table().SetRecNo(2);
         t.Table().Delete();
       },
       {"id\tname", "2\tb\textra1\textra2"}},
      {"its own delete takes them",
       [&](LineStoreTest& t) {
         t.Table().SetRecNo(2);
         t.Table().Delete();
       },
       {"id\tname", "1\ta", "3\tc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLines({"id\tname", "1\ta", "2\tb\textra1\textra2", "3\tc"});
    EXPECT_EQ(Table().GetFieldCount(), 2);
    c.edit(*this);
    Table().Close();
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\r\n";
    EXPECT_EQ(ReadFile(Table().GetFileName()), expected);
  }
}
