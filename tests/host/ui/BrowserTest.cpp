// TBrowser over the in-memory dataset: the status and help lines, the keys
// that ask (delete, quit), writing back and what happens when it fails,
// marks, finding and locating, and the screen's other states.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/rtl/Exceptions.h"
#include "host/ui/Browser.h"
#include "host/ui/CellText.h"
#include "tests/host/ui/UiTestSupport.h"

namespace {

// Records what the browser asks of its host; a close that fails with "close
// failed" can be taken as another program's change.
class TTestHost : public TBrowseHost {
 public:
  // Keeps a reference, so the dataset must outlive the host.
  explicit TTestHost(TMemDataSet& data) : FData(data) {}
  std::vector<std::string> Calls;
  // Off by default, so a failed close takes the plain error path unless a test turns this on.
  bool ChangedElsewhere = false;

  // Records the call and still runs the base behaviour, so the browser's quit without writing goes
  // its normal way.
  void CancelChanges(TDataSet& table) override {
    Calls.push_back("CancelChanges");
    TBrowseHost::CancelChanges(table);
  }
  [[nodiscard]] bool IsChangedElsewhere(const std::exception& e) const override {
    return ChangedElsewhere && std::string(e.what()) == "close failed";
  }
  // Writes nothing itself. It clears the simulated failure so that a close made afterwards can
  // succeed.
  void ForceWriteBack(TDataSet&) override {
    Calls.push_back("ForceWriteBack");
    FData.FailClose = false;
  }

 private:
  TMemDataSet& FData;
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillNumbered(FData, 5);
    FData.Open();
    FBrowser.Resize(100, 6);  // three record rows
  }
  // Takes key names separated by spaces and hands them to the browser one by one.
  void Keys(const std::string& keys) {
    Press([this](const TKey& k) { FBrowser.HandleKey(k); }, keys);
  }
  // Redraws before reading, so the text matches the present state. Style checks read the screen as
  // last drawn, so they must follow a call to this.
  std::string Line(int row) {
    FBrowser.Draw(FScreen);
    return FScreen.GetLine(row);
  }
  std::string Status() { return Line(4); }
  std::string Bottom() { return Line(5); }
  std::string Current() { return FData.FieldByName("Name")->GetAsString(); }

  // Declaration order matters: the host and the browser take references to FData, so it must be
  // constructed before them and destroyed after them.
  TMemDataSet FData;
  TTestHost FHost{FData};
  TBrowser FBrowser{FData, FHost, "people"};
  TMemoryScreen FScreen{100, 6};
};

TEST_F(BrowserTest, StatusLineShowsTheTableThePositionAndTheState) {
  EXPECT_EQ(Line(0), "Name     City");
  EXPECT_EQ(Line(1), "R1       Oslo");
  EXPECT_EQ(Status(), " people  record 1 of 5  browse");
  // The status text is 30 cells long, so cell 39 shows that the style runs on past its end.
  EXPECT_EQ(FScreen.GetStyle(4, 39), tsStatus);
  EXPECT_EQ(Bottom().substr(0, 14), "? help  q quit");
  Keys("Down e");
  EXPECT_EQ(Status(), " people  record 2 of 5  edit");
  EXPECT_EQ(Bottom().substr(0, 10), "Enter post");
  // Esc drops the edit first, then a appends; the unposted record has no number to show.
  Keys("Esc a");
  EXPECT_EQ(Status(), " people  new record  insert");
}

TEST_F(BrowserTest, DeleteAsksFirst) {
  Keys("Down d");
  EXPECT_EQ(Bottom(), "Delete record 2? (y/n)");
  Keys("x n");  // another key leaves the question; n answers it
  EXPECT_EQ(FData.GetRecordCount(), 5);
  Keys("d y");
  EXPECT_EQ(FData.Names(), (std::vector<std::string>{"R1", "R3", "R4", "R5"}));
  // The record after the deleted one becomes current: R3 now stands as number 2 of 4.
  EXPECT_EQ(Status(), " people  record 2 of 4  browse  modified  Deleted record 2");
}

TEST_F(BrowserTest, QuittingAnUnchangedTableClosesIt) {
  Keys("q");
  EXPECT_TRUE(FBrowser.GetDone());
  EXPECT_FALSE(FData.GetActive());
}

TEST_F(BrowserTest, QuittingAChangedTableAsksWhetherToWriteItBack) {
  struct Case {
    const char* Answer;
    bool Done;
    bool CancelledChanges;
  } cases[] = {{"Esc", false, false}, {"y", true, false}, {"n", true, true}};
  // Each answer gets its own dataset, since y and n both close it. Deleting a record supplies the
  // change that makes q ask.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    TMemDataSet data;
    FillNumbered(data, 2);
    data.Open();
    TTestHost host(data);
    TBrowser browser(data, host, "people");
    browser.Resize(100, 6);
    Press([&](const TKey& k) { browser.HandleKey(k); }, "d y q");
    TMemoryScreen screen(100, 6);
    browser.Draw(screen);
    EXPECT_EQ(screen.GetLine(5),
              "people changed: write it back? (y writes it, n quits without writing, Esc stays)");
    browser.HandleKey(KeyNamed(c.Answer));
    EXPECT_EQ(browser.GetDone(), c.Done);
    EXPECT_EQ(data.GetActive(), !c.Done);
    // Only n reaches the host, through CancelChanges; an ordinary write with y never calls
    // ForceWriteBack.
    EXPECT_EQ(host.Calls.size(), c.CancelledChanges ? 1u : 0u);
  }
}

TEST_F(BrowserTest, AFailedWriteBackShowsItsErrorAndKeepsTheTableOpen) {
  Keys("d y");
  // Makes the close throw, which is how a failed write reaches the browser here.
  FData.FailClose = true;
  Keys("q y");
  EXPECT_FALSE(FBrowser.GetDone());
  EXPECT_TRUE(FData.GetActive());
  EXPECT_EQ(FBrowser.GetMessage(), "close failed");
  EXPECT_TRUE(FBrowser.GetMessageIsError());
  EXPECT_EQ(Status(), " people  record 1 of 4  browse  modified  close failed");
  // The message starts at cell 42, so cell 45 lies inside it and must have the error style.
  EXPECT_EQ(FScreen.GetStyle(4, 45), tsError);
  FData.FailClose = false;
  // Once the failure is lifted, writing with ^s succeeds: "modified" goes away and the table stays
  // open, unlike after q.
  Keys("^s");
  EXPECT_TRUE(FData.GetActive());
  EXPECT_EQ(Status(), " people  record 1 of 4  browse  Wrote people");
}

TEST_F(BrowserTest, AChangeByAnotherProgramIsOverwrittenOnlyWhenAsked) {
  FHost.ChangedElsewhere = true;
  Keys("d y");
  FData.FailClose = true;
  Keys("q y");
  EXPECT_EQ(Bottom(), "Overwrite the other program's change? (y/n)");
  EXPECT_EQ(FBrowser.GetMessage(), "close failed");
  Keys("n");
  EXPECT_TRUE(FData.GetActive());
  EXPECT_EQ(FBrowser.GetMessage(), "Not written");
  // FailClose is still set, so the first y fails again and brings back the overwrite question,
  // which the second y accepts.
  Keys("q y y");
  // Exactly one entry: neither the failed closes nor the earlier answer n forced a write.
  EXPECT_EQ(FHost.Calls, std::vector<std::string>{"ForceWriteBack"});
  EXPECT_TRUE(FBrowser.GetDone());
  EXPECT_FALSE(FData.GetActive());
}

TEST_F(BrowserTest, CtrlSWritesBackAndReopensAtTheSameRecordNumber) {
  Keys("^s");
  EXPECT_EQ(FBrowser.GetMessage(), "No changes to write");
  // Goes to R4 and deletes it, which makes R5 current; Up then reaches R3, record 3, which is
  // marked before writing.
  Keys("Down Down Down d y Up m ^s");
  EXPECT_EQ(FData.GetRecNo(), 3);
  EXPECT_EQ(Current(), "R3");
  // Reopening numbers the bookmarks afresh: the mark is gone.
  Keys("'");
  EXPECT_EQ(FBrowser.GetMessage(), "No mark: m marks the current record");
  // One close in all: the first ^s had nothing to write and must not have closed the table.
  EXPECT_EQ(std::count(FData.Calls.begin(), FData.Calls.end(), "Close"), 1);
}

TEST_F(BrowserTest, AMarkTakesYouBack) {
  Keys("Down Down m G");
  EXPECT_EQ(Current(), "R5");
  Keys("'");
  EXPECT_EQ(Current(), "R3");
  EXPECT_EQ(FBrowser.GetMessage(), "Back at the mark, record 3");
  // The jump back made R3 current, so this deletes the marked record itself, and the mark no
  // longer leads anywhere.
  Keys("d y '");
  EXPECT_EQ(FBrowser.GetMessage(),
            "The marked record is not in view (deleted, or outside the filter)");
}

TEST_F(BrowserTest, FindAndLocate) {
  Keys("f");
  EXPECT_EQ(Bottom(), "find key in Name:");
  Keys("R 4 Enter");
  EXPECT_EQ(Current(), "R4");
  EXPECT_EQ(FBrowser.GetMessage(), "Found the key 'R4' at record 4");
  Keys("f End BS 9 Enter");  // the prompt offers the last key; End edits on
  EXPECT_EQ(FBrowser.GetMessage(), "No record has the key 'R9'");
  Keys("f R 2 Enter");  // typing replaces it
  EXPECT_EQ(FBrowser.GetMessage(), "Found the key 'R2' at record 2");
  Keys("f R 4 Enter");
  EXPECT_EQ(Current(), "R4");
  Keys("Right n r o Enter");  // the first City that begins with "ro", case ignored
  EXPECT_EQ(Current(), "R2");
  Keys("n ^u x Enter");
  EXPECT_EQ(FBrowser.GetMessage(), "No record's City begins with 'x'");
  Keys("n Esc");
  EXPECT_EQ(Bottom().substr(0, 6), "? help");
}

TEST_F(BrowserTest, TheOtherStatesOfTheScreen) {
  Keys("?");
  EXPECT_EQ(Line(0), "Keys");
  EXPECT_EQ(Bottom(), "Up Down PgUp PgDn Home End scroll  any other key returns");
  Keys("Down Down");  // four rows of a longer help: it scrolls
  EXPECT_EQ(Line(0), "  Up Down           previous, next record");
  Keys("End");
  EXPECT_EQ(Line(3).substr(0, 11), "  ?        ");
  Keys("x");
  EXPECT_EQ(Line(0), "Name     City");
  Keys("p");
  EXPECT_EQ(FBrowser.GetMessage(), "There is no clipboard to paste from");
  Keys("[");
  EXPECT_EQ(FBrowser.GetMessage(), "Sorting by a column is not available");
  Keys("z");
  EXPECT_EQ(FBrowser.GetMessage(), "No key z: ? lists the keys");
  FBrowser.Resize(10, 3);
  TMemoryScreen small(10, 3);
  FBrowser.Draw(small);
  EXPECT_EQ(small.GetLine(0), "The windo" + std::string(kEllipsis));
}

// A sheet of three rows whose Enter goes to the field the row names, or
// names why it cannot.
class TFieldSheet final : public TSheet {
 public:
  [[nodiscard]] std::string GetTitle() const override { return "fields"; }
  [[nodiscard]] std::string GetEnterHelp() const override { return "go to the field"; }
  [[nodiscard]] const std::vector<TSheetColumn>& GetColumns() const override { return FColumns; }
  [[nodiscard]] std::size_t GetRowCount() const override { return FRows.size(); }
  void GetRow(std::size_t row, std::vector<std::string>& cells) const override {
    cells = {FRows[row], std::to_string(row * 1000)};
  }
  [[nodiscard]] TSheetChoice Choose(std::size_t row) const override {
    if (row == 2) return {sckNone, "No such field"};
    return {sckField, FRows[row]};
  }

 private:
  std::vector<TSheetColumn> FColumns{{"field", taLeftJustify}, {"number", taRightJustify}};
  std::vector<std::string> FRows{"Name", "City", "Nowhere"};
};

class TSheetHost : public TBrowseHost {
 public:
  [[nodiscard]] std::unique_ptr<TSheet> DescribeSheet(TDataSet&) override {
    return std::make_unique<TFieldSheet>();
  }
};

TEST_F(BrowserTest, ASheetOverTheGridAndItsChoice) {
  TSheetHost host;
  TBrowser browser(FData, host, "people");
  browser.Resize(100, 6);
  const auto line = [&](int row) {
    browser.Draw(FScreen);
    return FScreen.GetLine(row);
  };
  const auto keys = [&](const std::string& k) {
    Press([&](const TKey& key) { browser.HandleKey(key); }, k);
  };
  keys("F");  // this host has no frequency sheet
  EXPECT_EQ(browser.GetMessage(), "No sheet of this kind here");
  keys("D Down");
  EXPECT_EQ(line(0), "field    number");
  EXPECT_EQ(line(1), "Name          0");
  EXPECT_EQ(line(2), "City       1000");
  EXPECT_EQ(line(4), " people  fields  row 2 of 3");
  EXPECT_EQ(line(5), "Enter go to the field  q back  Up Down PgUp PgDn Home End move");
  keys("x");
  EXPECT_EQ(browser.GetMessage(), "No key x in a sheet: Enter chooses, q goes back");
  keys("Enter");  // back in the grid, on City
  EXPECT_EQ(line(0), "Name     City");
  EXPECT_EQ(browser.GetGrid().GetCol(), 1);
  keys("D End Enter");
  EXPECT_EQ(browser.GetMessage(), "No such field");
  keys("q");
  EXPECT_EQ(line(0), "Name     City");
  EXPECT_FALSE(browser.GetDone());
}

// The help's lines are written for a wide screen, and an 80-column one cut
// them with an ellipsis mid-word ("they stay whil…"); a narrower screen
// wraps each key's text again under its own column, and scrolls further.
TEST_F(BrowserTest, TheHelpWasCutOnANarrowScreen) {
  TBrowser browser(FData, FHost, "people");
  browser.Resize(60, 80);
  TMemoryScreen screen(60, 80);
  browser.HandleKey(TKey::Char("?"));
  browser.Draw(screen);
  std::vector<std::string> lines;
  for (int row = 0; row < 78; ++row) lines.push_back(screen.GetLine(row));
  for (const std::string& line : lines) EXPECT_EQ(line.find(kEllipsis), std::string::npos) << line;
  const auto pin = std::find(lines.begin(), lines.end(),
                             "  !                 pin the current column and those left");
  ASSERT_NE(pin, lines.end());
  EXPECT_EQ(pin[1], "                    of it: they stay while the others");
  EXPECT_EQ(pin[2], "                    scroll sideways; ! on the last pinned");
  EXPECT_EQ(pin[3], "                    column unpins them");
  EXPECT_EQ(pin[4].substr(0, 20), "  + - _             ");
  const auto help = std::find(lines.begin(), lines.end(),
                              "  ?                 this help: Up Down PgUp PgDn scroll it,");
  ASSERT_NE(help, lines.end());
  EXPECT_EQ(help[1], "                    any other key returns");
  EXPECT_EQ(help[2], "");  // the last line

  // Too narrow for two columns: the keys stand above their text.
  TBrowser narrow(FData, FHost, "people");
  narrow.Resize(30, 8);
  TMemoryScreen small(30, 8);
  Press([&](const TKey& k) { narrow.HandleKey(k); }, "? Down Down");
  narrow.Draw(small);
  EXPECT_EQ(small.GetLine(0), "  Up Down");
  EXPECT_EQ(small.GetLine(1), "previous, next record");
}

// v shows the current cell's whole value, wrapped at the screen's width, its
// line breaks kept and control characters visible; it scrolls, and any
// other key goes back to the grid.
TEST_F(BrowserTest, ViewShowsTheWholeValueOfTheCell) {
  TMemDataSet data;
  data.AddColumn("Id", ftString, 4);
  data.AddColumn("Note", ftString, 100);
  data.AddRow({"1", "The quick brown fox jumps over the lazy dog.\nSecond\tline."});
  data.Open();
  TBrowser browser(data, FHost, "notes");
  browser.Resize(40, 5);  // a title and two lines of the value
  TMemoryScreen screen(40, 5);
  const auto line = [&](int row) {
    browser.Draw(screen);
    return screen.GetLine(row);
  };
  Press([&](const TKey& k) { browser.HandleKey(k); }, "Right v");
  EXPECT_EQ(line(0), "Note of record 1: lines 1-2 of 3");
  EXPECT_EQ(screen.GetStyle(0, 0), tsHeader);
  EXPECT_EQ(line(1), "The quick brown fox jumps over the lazy");
  EXPECT_EQ(line(2), "dog.");
  EXPECT_EQ(line(4).substr(0, 14), "Up Down PgUp P");
  Press([&](const TKey& k) { browser.HandleKey(k); }, "Down Down");  // no further than the end
  EXPECT_EQ(line(0), "Note of record 1: lines 2-3 of 3");
  EXPECT_EQ(line(2), "Second\\tline.");
  Press([&](const TKey& k) { browser.HandleKey(k); }, "q");
  EXPECT_EQ(line(0), "Id   Note");
  EXPECT_FALSE(browser.GetDone());  // q left the view, not the browser
  data.Close();

  TMemDataSet none;
  none.AddColumn("Id", ftString, 4);
  none.Open();
  TBrowser empty(none, FHost, "none");
  empty.HandleKey(TKey::Char("v"));
  EXPECT_EQ(empty.GetMessage(), "No value to view");
}

// A host's question at the start: only its answers (or Esc) end it, and the
// answer's text, or its error, stands on the status line.
TEST_F(BrowserTest, AnOfferWaitsForOneOfItsAnswers) {
  std::string heard;
  const auto answer = [&heard](char c) -> std::string {
    heard += c;
    if (c == 'd') throw Exception("cannot discard");
    return c == 'a' ? "applied" : "later";
  };
  FBrowser.Offer("Found x", "Apply? (a, d, Esc)", "ad", answer);
  EXPECT_EQ(Status(), " people  record 1 of 5  browse  Found x");
  EXPECT_EQ(Bottom(), "Apply? (a, d, Esc)");
  Keys("q Down A");  // not answers: they wait; upper case counts
  EXPECT_EQ(heard, "a");
  EXPECT_EQ(Current(), "R1");
  EXPECT_EQ(FBrowser.GetMessage(), "applied");
  EXPECT_EQ(Bottom().substr(0, 6), "? help");
  FBrowser.Offer("Found x", "Apply?", "ad", answer);
  Keys("d");
  EXPECT_EQ(FBrowser.GetMessage(), "cannot discard");
  EXPECT_TRUE(FBrowser.GetMessageIsError());
  FBrowser.Offer("Found x", "Apply?", "ad", answer);
  Keys("Esc");
  EXPECT_EQ(heard, "ad\x1b");
  EXPECT_EQ(FBrowser.GetMessage(), "later");
}

// The deletion leaves unsaved changes, yet a closed terminal ends the session without asking, as
// nobody is left to answer.
TEST_F(BrowserTest, AClosedTerminalEndsTheSessionLeavingTheTableAsItIs) {
  Keys("d y");
  FBrowser.HandleKey(TKey(kcClosed));
  EXPECT_TRUE(FBrowser.GetDone());
  EXPECT_TRUE(FData.GetActive());  // its owner decides
}

}  // namespace
