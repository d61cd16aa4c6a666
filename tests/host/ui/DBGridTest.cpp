// TDBGrid over the framework's in-memory dataset: what it shows, that its
// window is the buffer ring (so it reads the records on screen only), the
// moves and column scrolling of its keys, and editing through the
// framework's Edit, Insert, Append, Post and Cancel.
#include <gtest/gtest.h>

#include "host/rtl/Exceptions.h"
#include "tests/host/ui/UiTestSupport.h"

namespace {

class DBGridTest : public ::testing::Test {
 protected:
  // A grid of `rows` record rows, `width` cells wide, on the dataset as
  // filled so far, then opened.
  void Open(int width, int rows) {
    FSource.SetDataSet(&FData);
    FGrid.SetDataSource(&FSource);
    FGrid.SetBounds(0, width, rows + 1);
    FScreen.Resize(width, rows + 1);
    FData.Open();
  }
  void Keys(const std::string& keys) {
    Press([this](const TKey& k) { FGrid.HandleKey(k); }, keys);
  }
  std::string Line(int row) {
    FGrid.Draw(FScreen);
    return FScreen.GetLine(row);
  }
  std::string Current(const char* field = "Name") {
    return FData.FieldByName(field)->GetAsString();
  }

  TCountingDataSet FData;
  TDataSource FSource{nullptr};
  TDBGrid FGrid;
  TMemoryScreen FScreen{1, 1};
};

TEST_F(DBGridTest, ShowsTheFieldNamesOverTheFirstRecords) {
  FillNumbered(FData, 5);
  Open(20, 3);
  EXPECT_EQ(FData.BufferCount(), 3);  // one record buffer per row
  FGrid.Draw(FScreen);
  EXPECT_EQ(FScreen.GetText(),
            "Name     City\n"
            "R1       Oslo\n"
            "R2       Rome\n"
            "R3       Oslo");
  EXPECT_EQ(FScreen.GetStyle(0, 0), tsHeader);
  EXPECT_EQ(FScreen.GetStyle(1, 0), tsCurrentCell);
  EXPECT_EQ(FScreen.GetStyle(1, 9), tsCurrentRow);
  EXPECT_EQ(FScreen.GetStyle(2, 0), tsNormal);
  EXPECT_EQ(FScreen.GetCursorRow(), -1);  // no cursor outside an editor
}

TEST_F(DBGridTest, MovesReadTheRecordsOnScreenOnlyWhateverTheTableSize) {
  // Fetches per key at two table sizes: the same, and never more than a page.
  std::vector<std::vector<int>> fetches;
  for (const int size : {1000, 100000}) {
    SCOPED_TRACE(size);
    TCountingDataSet data;
    FillNumbered(data, size);
    TGridOn on(data, 20, 10);
    TDBGrid& grid = on.Grid;
    TMemoryScreen screen(20, 11);
    std::vector<int> counts;
    for (const char* key : {"PgDn", "PgDn", "G", "PgUp", "Up", "g"}) {
      data.Fetches = 0;
      grid.HandleKey(KeyNamed(key));
      grid.Draw(screen);
      counts.push_back(data.Fetches);
      EXPECT_LE(data.Fetches, 10) << key;
    }
    EXPECT_EQ(screen.GetLine(1), "R1       Oslo");
    fetches.push_back(counts);
  }
  EXPECT_EQ(fetches[0], fetches[1]);
}

TEST_F(DBGridTest, PagesKeepTheCurrentRowsPlaceOnScreen) {
  struct Case {
    const char* Keys;
    const char* Top;      // the first record row
    const char* Current;  // the current record
  } cases[] = {
      {"PgDn", "R11", "R11"},
      {"Down Down PgDn", "R11", "R13"},
      {"PgDn PgDn PgDn PgDn", "R41", "R41"},
      {"PgDn PgDn PgDn PgDn PgDn", "R41", "R50"},  // the last page: to the last record
      {"G PgUp", "R31", "R40"},
      {"Down PgUp", "R1", "R1"},  // the first page: to the first record
      {"PgDn Up", "R10", "R10"},
      {"G", "R41", "R50"},
      {"End Home", "R1", "R1"},
      {"PgDn PgDn g", "R1", "R1"},
  };
  FillNumbered(FData, 50);
  Open(20, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    FData.First();
    Keys(c.Keys);
    EXPECT_EQ(Line(1).substr(0, std::string(c.Top).size() + 1), std::string(c.Top) + " ");
    EXPECT_EQ(Current(), c.Current);
  }
}

TEST_F(DBGridTest, ColumnsAreAsWideAsTheFieldUpToTheCap) {
  FData.AddColumn("Identifier", ftString, 2);  // the name is wider than the values
  FData.AddColumn("Note", ftString, 50);       // wider than the cap
  FData.AddColumn("Qty", ftInteger);           // a number: right-aligned
  FData.AddRow({"A1", std::string(40, 'x')});
  Open(80, 2);
  FData.Edit();
  FData.FieldByName("Qty")->SetAsInteger(42);
  FData.Post();
  EXPECT_EQ(FGrid.GetColumnWidth(0), 10);
  EXPECT_EQ(FGrid.GetColumnWidth(1), 32);
  EXPECT_EQ(FGrid.GetColumnWidth(2), 11);
  EXPECT_EQ(Line(0), "Identifier Note" + std::string(29, ' ') + "        Qty");
  EXPECT_EQ(Line(1),
            "A1         " + std::string(31, 'x') + std::string(kEllipsis) + "          42");
}

#if LST_HOST_VERSION >= 4
TEST_F(DBGridTest, ALargeintStandsRightAlignedInItsColumn) {
  FData.AddColumn("Big", ftLargeint);
  FData.AddRow({});
  Open(30, 1);
  FData.Edit();
  FData.FieldByName("Big")->SetAsString("9000000000");
  FData.Post();
  EXPECT_EQ(FGrid.GetColumnWidth(0), 20);
  EXPECT_EQ(Line(0), std::string(17, ' ') + "Big");
  EXPECT_EQ(Line(1), std::string(10, ' ') + "9000000000");
}
#endif

TEST_F(DBGridTest, ColumnsScrollSidewaysToKeepTheCurrentOneInView) {
  for (const char* name : {"A", "B", "C", "D", "E"}) FData.AddColumn(name, ftString, 8);
  FData.AddRow({"a", "b", "c", "d", "e"});
  Open(20, 1);  // two columns of 8, and two cells of the third
  EXPECT_EQ(Line(0), "A        B        C");
  Keys("Right Right");
  EXPECT_EQ(FGrid.GetCol(), 2);
  EXPECT_EQ(FGrid.GetLeftCol(), 1);
  EXPECT_EQ(Line(1), "b        c        d");
  Keys("Right Right Right");  // stops at the last
  EXPECT_EQ(FGrid.GetCol(), 4);
  EXPECT_EQ(Line(0), "D        E");
  Keys("Tab");  // round to the first
  EXPECT_EQ(FGrid.GetCol(), 0);
  EXPECT_EQ(Line(0), "A        B        C");
  Keys("BTab");
  EXPECT_EQ(FGrid.GetCol(), 4);
  Keys("Left Left Left Left Left");
  EXPECT_EQ(FGrid.GetCol(), 0);
  EXPECT_EQ(FGrid.GetLeftCol(), 0);
}

TEST_F(DBGridTest, KeysForTheFirstAndLastColumnAndPinnedColumns) {
  for (const char* name : {"A", "B", "C", "D", "E"}) FData.AddColumn(name, ftString, 8);
  FData.AddRow({"a", "b", "c", "d", "e"});
  Open(30, 1);  // three columns of 8 and three cells of the fourth
  Keys("}");
  EXPECT_EQ(FGrid.GetCol(), 4);
  EXPECT_EQ(Line(0), "C        D        E");
  Keys("{");
  EXPECT_EQ(FGrid.GetCol(), 0);
  EXPECT_EQ(Line(0), "A        B        C        D");
  // Pinned: A stays, a line after it, while the others scroll behind.
  Keys("! Right Right Right");
  EXPECT_EQ(FGrid.GetPinnedCount(), 1);
  EXPECT_EQ(Line(0), "A       \u2502C        D        E");
  EXPECT_EQ(Line(1), "a       \u2502c        d        e");
  Keys("{ !");  // again on the last pinned column: unpinned
  EXPECT_EQ(FGrid.GetPinnedCount(), 0);
  // Pins that would leave no room for the current column give way to it.
  Keys("Right Right ! Right");
  EXPECT_EQ(FGrid.GetPinnedCount(), 3);
  EXPECT_EQ(Line(0), "D        E");
  Keys("Left");
  EXPECT_EQ(Line(0), "A        B        C       \u2502D");
}

TEST_F(DBGridTest, KeysWidenNarrowAndFitTheCurrentColumn) {
  FillNumbered(FData, 3);  // Name of size 8, City of size 6
  Open(40, 3);
  struct Case {
    const char* Keys;
    int Width;
  } cases[] = {
      {"+", 12}, {"+ +", 20}, {"-", 16}, {"- - - - -", 1}, {"_", 4},  // "Name" and R1..R3 on screen
      {"_", 8},  // again: the field's own width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Keys);
    Keys(c.Keys);
    EXPECT_EQ(FGrid.GetColumnWidth(0), c.Width);
  }
  Keys("+ + + + + + + + + + + +");  // no wider than the grid
  EXPECT_EQ(FGrid.GetColumnWidth(0), 40);
  Keys("Right -");
  EXPECT_EQ(FGrid.GetColumnWidth(1), 2);
  EXPECT_EQ(FGrid.GetColumnWidth(0), 40);  // each column keeps its own
  FGrid.SetColumnWidth(0, 0);
  Keys("{");
  EXPECT_EQ(Line(1), "R1       O\u2026");
}

TEST_F(DBGridTest, EditsThroughTheFrameworksEditPostAndCancel) {
  struct Case {
    const char* Name;
    const char* Keys;
    std::vector<std::string> Names;  // the first field of every record afterwards
    bool Posted;
  } cases[] = {
      {"edit, Enter posts", "e ^u x Enter", {"x", "R2", "R3"}, true},
      {"Enter edits too", "Down Enter BS 9 Enter", {"R1", "R9", "R3"}, true},
      {"Esc cancels", "e ^u x Esc", {"R1", "R2", "R3"}, false},
      {"nothing typed: no post", "e Enter", {"R1", "R2", "R3"}, false},
      {"insert before the current record", "Down i N Enter", {"R1", "N", "R2", "R3"}, true},
      {"append at the end", "a N Enter", {"R1", "R2", "R3", "N"}, true},
      {"an insert cancelled", "i N Esc", {"R1", "R2", "R3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemDataSet data;
    FillNumbered(data, 3);
    TGridOn on(data, 20, 4);
    TDBGrid& grid = on.Grid;
    Press([&](const TKey& k) { grid.HandleKey(k); }, c.Keys);
    EXPECT_EQ(data.Names(), c.Names);
    EXPECT_EQ(data.GetState(), dsBrowse);
    EXPECT_FALSE(grid.GetEditing());
    EXPECT_EQ(grid.GetPostCount(), c.Posted ? 1 : 0);
    const bool anyPost = std::any_of(data.Calls.begin(), data.Calls.end(),
                                     [](const std::string& s) { return s.rfind("Post@", 0) == 0; });
    EXPECT_EQ(anyPost, c.Posted);
  }
}

TEST_F(DBGridTest, TabPostsAndEditsTheNextField) {
  FillNumbered(FData, 1);
  Open(20, 3);
  Keys("a A Tab B Enter");
  EXPECT_EQ(FData.RowText(1, 0), "A");
  EXPECT_EQ(FData.RowText(1, 1), "B");
  EXPECT_EQ(FGrid.GetPostCount(), 2);
}

TEST_F(DBGridTest, TheEditorShowsInTheCellWithTheCursor) {
  FillNumbered(FData, 2);
  Open(20, 2);
  Keys("Down Right e ^u Z");
  EXPECT_TRUE(FGrid.GetEditing());
  EXPECT_EQ(FData.GetState(), dsEdit);
  EXPECT_EQ(Line(2), "R2       Z");
  EXPECT_EQ(FScreen.GetStyle(2, 9), tsEditor);
  EXPECT_EQ(FScreen.GetCursorRow(), 2);
  EXPECT_EQ(FScreen.GetCursorCol(), 10);
  EXPECT_EQ(Line(1), "R1       Oslo");  // the other rows read their own buffers
}

TEST_F(DBGridTest, AFailedPostLeavesTheEditorOpenToMendTheText) {
  FData.AddColumn("Qty", ftInteger);
  FData.AddRow({});
  Open(20, 2);
  Keys("e a b c");
  EXPECT_THROW(FGrid.HandleKey(KeyNamed("Enter")), EConvertError);
  EXPECT_TRUE(FGrid.GetEditing());
  EXPECT_EQ(FData.GetState(), dsEdit);
  Keys("^u 7 Enter");
  EXPECT_FALSE(FGrid.GetEditing());
  EXPECT_EQ(Current("Qty"), "7");
}

TEST_F(DBGridTest, AnEmptyTableShowsItsHeaderAndEditingInserts) {
  FData.AddColumn("Name", ftString, 8);
  Open(20, 2);
  EXPECT_EQ(Line(0), "Name");
  EXPECT_EQ(Line(1), "");
  Keys("e F i r s t Enter");
  EXPECT_EQ(FData.Names(), std::vector<std::string>{"First"});
}

TEST_F(DBGridTest, ResizingChangesTheRing) {
  FillNumbered(FData, 30);
  Open(20, 10);
  Keys("PgDn Down");  // R12, the second row
  FGrid.SetBounds(0, 20, 4);
  EXPECT_EQ(FData.BufferCount(), 3);
  EXPECT_EQ(Current(), "R12");
  FScreen.Resize(20, 4);
  FGrid.Draw(FScreen);
  EXPECT_NE(FScreen.GetText().find("R12"), std::string::npos);
}

}  // namespace
