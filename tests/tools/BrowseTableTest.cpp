// The browse screen over the component itself (TLineStore): a large table
// scrolled to its end, filters set from the keys (a bad one leaves the view
// as it was), edits written back on quitting or not, and a write-back that
// fails keeping everything open. Drawn into a screen in memory; the same in
// a real terminal is BrowseTerminalTest.
#include <gtest/gtest.h>

#include <filesystem>

#include "dataset/LnStore.h"
#include "filter/FilterError.h"
#include "filter/FilterHint.h"
#include "host/db/IndexFields.h"
#include "host/rtl/Exceptions.h"
#include "host/ui/Browser.h"
#include "host/ui/MemoryScreen.h"
#include "tests/FolderTest.h"
#include "tests/host/ui/UiTestSupport.h"
#include "tools/lstore/browse/Sheets.h"

namespace {

// The component's own methods, called directly (lstore reaches the same
// through the package's entry points).
class TTableHost : public TBrowseHost {
 public:
  bool FindKey(TDataSet& table, const std::string& key) override {
    return static_cast<TLineStore&>(table).FindKey({Variant(key)});
  }
  [[nodiscard]] std::optional<bool> GetModified(TDataSet& table) override {
    return static_cast<TLineStore&>(table).GetModified();
  }
  void CancelChanges(TDataSet& table) override { static_cast<TLineStore&>(table).CancelChanges(); }
  bool WriteBack(TDataSet& table) override {
    static_cast<TLineStore&>(table).WriteBack();
    return true;
  }
  [[nodiscard]] bool IsChangedElsewhere(const std::exception& error) const override {
    return dynamic_cast<const EFileChanged*>(&error) != nullptr;
  }
  void ForceWriteBack(TDataSet& table) override {
    static_cast<TLineStore&>(table).ForceWriteBack();
  }
  bool Sort(TDataSet& table, const TField* field, bool descending) override {
    static_cast<TLineStore&>(table).SetIndexFieldNames(
        field == nullptr ? "" : field->GetFieldName() + (descending ? " DESC" : ""));
    return true;
  }
  [[nodiscard]] std::vector<TSortField> GetSortOrder(TDataSet& table) override {
    std::vector<TSortField> order;
    for (const TIndexFieldName& entry :
         SplitIndexFieldNames(static_cast<TLineStore&>(table).GetIndexFieldNames()))
      order.push_back({entry.Name, entry.Descending});
    return order;
  }
  [[nodiscard]] std::unique_ptr<TSheet> FrequencySheet(TDataSet& table, TField& field) override {
    return MakeFrequencySheet(&LstReadRecordCells, table, field);
  }
  [[nodiscard]] std::unique_ptr<TSheet> DescribeSheet(TDataSet& table) override {
    return MakeDescribeSheet(&LstReadRecordCells, table);
  }
};

class BrowseTable : public TFolderTest {
 protected:
  // Opens `bytes` as the table t.txt in a browser of 80 x 8 cells (five
  // record rows).
  void Open(const std::string& bytes) {
    FPath = WriteFile(bytes);
    FTable.SetFileName(FPath);
    FTable.Open();
    FBrowser = std::make_unique<TBrowser>(FTable, FHost, "t.txt");
    FBrowser->Resize(80, 8);
  }
  // A table a test left changed is closed without writing, before its
  // folder goes.
  void TearDown() override {
    FBrowser.reset();
    FTable.CancelChanges();
    FTable.Close();
    TFolderTest::TearDown();
  }
  void Keys(const std::string& keys) {
    Press([this](const TKey& k) { FBrowser->HandleKey(k); }, keys);
  }
  // The screen as drawn now.
  std::string Screen() {
    FBrowser->Draw(FScreen);
    return FScreen.GetText();
  }
  std::string Line(int row) {
    FBrowser->Draw(FScreen);
    return FScreen.GetLine(row);
  }
  std::string Status() { return Line(6); }
  // The records rows (header and rows), without the status line.
  std::string Records() {
    const std::string all = Screen();
    return all.substr(0, all.find("\n t.txt"));
  }

  std::string FPath;
  TLineStore FTable{nullptr};
  TTableHost FHost;
  std::unique_ptr<TBrowser> FBrowser;
  TMemoryScreen FScreen{80, 8};
};

const char* const kCities =
    "Id\tCity\n"
    "1\tOslo\n"
    "2\tRome\n"
    "3\tOslo\n"
    "4\tLima\n";

TEST_F(BrowseTable, ScrollsToTheLastRecordOfALargeTable) {
  std::string text = "Id\tName\n";
  for (int i = 1; i <= 100000; ++i)
    text += std::to_string(i) + "\tname " + std::to_string(i) + "\n";
  Open(text);
  Keys("G");
  EXPECT_EQ(Line(5), "100000      name 100000");
  EXPECT_EQ(Status(), " t.txt  record 100000 of 100000  browse");
  Keys("PgUp");
  EXPECT_EQ(Line(1), "99991       name 99991");
  Keys("g");
  EXPECT_EQ(Line(1), "1           name 1");
}

TEST_F(BrowseTable, AFilterFromTheKeysAndABadOnesError) {
  Open(kCities);
  Keys("Down Down");  // on record 3, which passes
  Keys("/ C i t y Space = Space ' O s l o ' Enter");
  EXPECT_EQ(Records(),
            "Id      City\n"
            "1       Oslo\n"
            "3       Oslo\n\n\n");
  EXPECT_EQ(Status(),
            " t.txt  record 2 of 2  browse  filter: City = 'Oslo'  2 records pass the filter");

  const std::string before = Records();
  Keys("/ ^u C i t y Space = Enter");  // does not parse
  EXPECT_TRUE(FBrowser->GetMessageIsError());
  EXPECT_EQ(Records(), before);
  EXPECT_TRUE(FTable.GetFiltered());
  EXPECT_EQ(FTable.GetFilterText(), "City = 'Oslo'");
  EXPECT_EQ(FTable.GetRecordCount(), 2);

  Keys("\\");  // cleared: all records, still on record 3
  EXPECT_EQ(Status(), " t.txt  record 3 of 4  browse  Filter cleared");
  Keys("/ ^u N o p e Space = Space ' x ' Enter");  // no such field, and no filter in force
  EXPECT_TRUE(FBrowser->GetMessageIsError());
  EXPECT_FALSE(FTable.GetFiltered());
  EXPECT_EQ(FTable.GetRecordCount(), 4);
  EXPECT_EQ(Line(0).substr(0, 2), "Id");
}

// A host that explains filter errors as lstore does: the browser shows the
// error and the hint, and asks for the filter again with the cursor where
// the parse stopped.
class TExplainingHost : public TTableHost {
 public:
  [[nodiscard]] std::optional<TFilterFault> DescribeFilterError(const std::exception& error,
                                                                const std::string& text,
                                                                TDataSet& table) const override {
    const TFilterErrorPlace* place = FilterErrorPlace(error);
    if (place == nullptr) return std::nullopt;
    std::vector<std::string> names;
    for (int i = 0; i < table.GetFieldCount(); ++i)
      names.push_back(table.GetFields().GetField(i)->GetFieldName());
    return TFilterFault{error.what(), place->Position, FilterHint(text, *place, names, flExtended)};
  }
};

TEST_F(BrowseTable, ARefusedFilterIsAskedForAgainWhereItWentWrong) {
  TExplainingHost host;
  FTable.SetExtendedFilters(true);
  Open(kCities);
  FBrowser = std::make_unique<TBrowser>(FTable, host, "t.txt");
  TMemoryScreen screen(140, 8);  // wide enough for the error and its hint
  FBrowser->Resize(140, 8);
  auto promptLine = [&] {
    FBrowser->Draw(screen);
    return screen.GetLine(7);
  };
  Keys("/ C i t y Space ! = Space ' O s l o ' Enter");
  EXPECT_EQ(FBrowser->GetMessage(),
            "Invalid character in filter expression: '!'; hint: 'not equal' is written <> in a "
            "filter");
  EXPECT_TRUE(FBrowser->GetMessageIsError());
  EXPECT_FALSE(FTable.GetFiltered());
  EXPECT_EQ(promptLine(), "filter: City != 'Oslo'");
  EXPECT_EQ(screen.GetCursorCol(), 8 + 5);  // under the '!'
  // Mended there: the '!' becomes '<>'.
  Keys("Del Del < > Enter");
  EXPECT_EQ(FTable.GetFilterText(), "City <> 'Oslo'");
  EXPECT_EQ(FBrowser->GetMessage(), "2 records pass the filter");
  // A host that cannot tell shows the message alone, as before.
  FBrowser = std::make_unique<TBrowser>(FTable, FHost, "t.txt");
  FBrowser->Resize(140, 8);
  Keys("/ ^u C i t y Space ! = Space ' x ' Enter");
  EXPECT_EQ(FBrowser->GetMessage(), "Invalid character in filter expression: '!'");
  EXPECT_NE(promptLine().substr(0, 7), "filter:");
}

TEST_F(BrowseTable, FindKeyFindsRecordsInView) {
  Open(kCities);
  Keys("f 4 Enter");
  EXPECT_EQ(FTable.GetRecNo(), 4);
  FTable.SetFilterText("City = 'Oslo'");
  FTable.SetFiltered(true);
  Keys("f ^u 2 Enter");
  EXPECT_EQ(FBrowser->GetMessage(), "No record in view has the key '2'");
}

// [ and ] sort by the current column and stay on the current record; the
// same key again goes back to the file's order; f then searches the column
// sorted by.
TEST_F(BrowseTable, SortsByTheCurrentColumn) {
  Open(kCities);
  Keys("Down Right ]");  // on 2 Rome, by City descending
  EXPECT_EQ(Records(),
            "Id      City\n"
            "2       Rome\n"
            "1       Oslo\n"
            "3       Oslo\n"
            "4       Lima\n");
  EXPECT_EQ(Status(), " t.txt  record 1 of 4  browse  sort: City desc  Sorted by City, descending");
  Keys("]");
  EXPECT_EQ(Status(), " t.txt  record 2 of 4  browse  In the table's own order");
  EXPECT_EQ(FTable.GetIndexFieldNames(), "");
  Keys("[");
  EXPECT_EQ(Status(), " t.txt  record 4 of 4  browse  sort: City  Sorted by City, ascending");
  Keys("f");
  EXPECT_EQ(Line(7).substr(0, 17), "find key in City:");
  Keys("O s l o Enter");
  EXPECT_EQ(FBrowser->GetMessage(), "Found the key 'Oslo' at record 2");
  EXPECT_EQ(Line(2).substr(0, 12), "1       Oslo");
  Keys("d y");  // an edit leaves the order as it was
  EXPECT_EQ(Records(),
            "Id      City\n"
            "4       Lima\n"
            "3       Oslo\n"
            "2       Rome\n"
            "\n");
}

TEST_F(BrowseTable, AnEditIsWrittenBackOnlyWhenTheUserSaysSo) {
  struct Case {
    const char* Answer;
    const char* File;
  } cases[] = {
      {"y", "Id\tCity\r\n1\tOslo\r\n2\tBern\r\n3\tOslo\r\n4\tLima\r\n"},  // CR LF, as it writes
      {"n", kCities},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    TLineStore table(nullptr);
    TTableHost host;
    const std::string path = WriteFile(kCities, std::string("t-") + c.Answer + ".txt");
    table.SetFileName(path);
    table.Open();
    TBrowser browser(table, host, path);
    browser.Resize(80, 8);
    Press([&](const TKey& k) { browser.HandleKey(k); }, "Down Right e ^u B e r n Enter q");
    EXPECT_FALSE(browser.GetDone());  // asked first
    EXPECT_EQ(ReadFile(path), kCities);
    browser.HandleKey(KeyNamed(c.Answer));
    EXPECT_TRUE(browser.GetDone());
    EXPECT_FALSE(table.GetActive());
    EXPECT_EQ(ReadFile(path), c.File);
  }
}

TEST_F(BrowseTable, AValueLongerThanItsFieldWidensTheColumn) {
  Open(kCities);
  EXPECT_EQ(FBrowser->GetGrid().GetColumnWidth(1), 9);  // "City" and 5 more
  Keys("Right e ^u R e y k j a v i k - S o u t h Enter");
  EXPECT_EQ(Line(1), "1       Reykjavik-South");
  EXPECT_EQ(FBrowser->GetGrid().GetColumnWidth(1), 20);  // widened as the open would size it
}

// A value longer than 65,535 bytes edited in browse was stored as its first
// 65,535 bytes plus what was typed (70,004 bytes became 65,536): the editor
// edits the whole value.
TEST_F(BrowseTable, AValueLongerThan65535BytesIsEditedWhole) {
  const std::string value = std::string(70000, 'v') + "tail";
  Open("Id\tLong\n1\t" + value + "\n");
  Keys("Right e ! Enter ^s");
  EXPECT_EQ(ReadFile(FPath), "Id\tLong\r\n1\t" + value + "!\r\n");
}

TEST_F(BrowseTable, AFailedWriteBackKeepsTheTableOpenAndChanged) {
  Open(kCities);
  Keys("d y");
  // The folder is gone, so the new text cannot be put beside the file.
  const std::string saved = FDir + ".away";
  std::filesystem::rename(FDir, saved);
  Keys("q y");
  std::filesystem::rename(saved, FDir);
  EXPECT_FALSE(FBrowser->GetDone());
  EXPECT_TRUE(FBrowser->GetMessageIsError());
  EXPECT_NE(FBrowser->GetMessage().find("t.txt"), std::string::npos) << FBrowser->GetMessage();
  EXPECT_TRUE(FTable.GetActive());
  EXPECT_EQ(FTable.GetRecordCount(), 3);
  EXPECT_TRUE(FTable.GetModified());
  // Once it can be written, Ctrl-S writes it; the table stays open where it
  // was, the mark still good.
  Keys("Down Down m ^s");
  EXPECT_EQ(ReadFile(FPath), "Id\tCity\r\n2\tRome\r\n3\tOslo\r\n4\tLima\r\n");
  EXPECT_EQ(Status(), " t.txt  record 3 of 3  browse  Wrote t.txt");
  Keys("g '");
  EXPECT_EQ(FTable.GetRecNo(), 3);
}

TEST_F(BrowseTable, AChangeByAnotherProgramIsOverwrittenOnlyWhenAsked) {
  Open(kCities);
  Keys("d y");
  const std::string theirs = std::string(kCities) + "5\tBern\n";
  WriteFileBytes(FPath, theirs);
  Keys("q y");
  EXPECT_EQ(Line(7), "Overwrite the other program's change? (y/n)");
  EXPECT_EQ(FBrowser->GetMessage(),
            "'" + FPath + "' was changed by another program since it was opened; not overwritten");
  Keys("n");
  EXPECT_EQ(ReadFile(FPath), theirs);
  EXPECT_EQ(FBrowser->GetMessage(), "Not written");
  EXPECT_TRUE(FTable.GetActive());
  Keys("^s y");  // Ctrl-S asks the same, and writes over it when told to
  EXPECT_EQ(ReadFile(FPath), "Id\tCity\r\n2\tRome\r\n3\tOslo\r\n4\tLima\r\n");
  EXPECT_TRUE(FTable.GetActive());
  Keys("q");  // nothing left to write
  EXPECT_TRUE(FBrowser->GetDone());
}

// F: the current column's values, the most frequent first; Enter filters
// the table to one. D: every column's figures; Enter goes to the column.
TEST_F(BrowseTable, FrequencyAndDescribeSheets) {
  Open(kCities);
  Keys("Right F");
  EXPECT_EQ(Records(),
            "City  count  percent\n"
            "Oslo      2    50.00\n"
            "Lima      1    25.00\n"
            "Rome      1    25.00\n\n");
  EXPECT_EQ(Status(), " t.txt  frequencies of City: 3 values  row 1 of 3");
  Keys("Enter");
  EXPECT_EQ(Status(),
            " t.txt  record 1 of 2  browse  filter: City = 'Oslo'  2 records pass the filter");
  Keys("Left F End Enter");  // the values of Id among the filter's records: 3
  EXPECT_EQ(FTable.GetFilterText(), "Id = '3'");
  EXPECT_EQ(FTable.GetRecordCount(), 1);
  Keys("\\ D");
  EXPECT_EQ(Line(0).substr(0, 44), "field  type    count  nulls  distinct  min  ");
  EXPECT_EQ(Line(2).substr(0, 44), "City   String      4      0         3  Lima ");
  Keys("Down Enter");
  EXPECT_EQ(FBrowser->GetGrid().GetCol(), 1);
  Keys("q");
  EXPECT_TRUE(FBrowser->GetDone());
}

TEST(FilterForValue, WritesTheValueAsTheFilterLanguageReadsIt) {
  const struct {
    const char* Field;
    std::string Value;
    const char* Filter;  // none: cannot be written
  } cases[] = {
      {"City", "Oslo", "City = 'Oslo'"},
      {"Name", "O'Neill", "Name = 'O''Neill'"},
      {"Unit Price", "1.5", "[Unit Price] = '1.5'"},
      {"City", "", "City = NULL"},
      {"Code", "A*", "Code >= 'A*' and Code <= 'A*'"},  // a '*' at the end makes no prefix
      {"a]b", "x", nullptr},
      {"Note", std::string(257, 'x'), nullptr},  // a quoted text keeps 256 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    std::string filter;
    EXPECT_EQ(FilterForValue(c.Field, c.Value, filter), c.Filter != nullptr);
    if (c.Filter != nullptr) {
      EXPECT_EQ(filter, c.Filter);
    }
  }
}

}  // namespace
