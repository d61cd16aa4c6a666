// Values are kept whole: a value longer than its field's slot widens the
// slot, and a post of an edit leaves every cell it did not set as it was.
#include "LineStoreTestSupport.h"
#include "host/db/DataLink.h"

using testing::ElementsAre;

namespace {

// A link that keeps `count` records of the table in the framework's ring.
class TWindow : public TDataLink {
 public:
  TWindow(TDataSource& source, int count) {
    SetDataSource(&source);
    SetBufferCount(count);
  }
  ~TWindow() override { SetDataSource(nullptr); }
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  // The records of the window as their fields show them; the active record
  // is put back.
  TRows Records(TDataSet& table) {
    const int active = GetActiveRecord();
    TRows rows;
    for (int w = 0; w < GetRecordCount(); ++w) {
      SetActiveRecord(w);
      rows.emplace_back();
      for (int f = 0; f < table.GetFieldCount(); ++f)
        rows.back().push_back(table.GetFields().GetField(f)->GetAsString());
    }
    SetActiveRecord(active);
    return rows;
  }
};

}  // namespace

// A value longer than its slot (the longest value at the open + 5) was cut
// to the slot: set through a field, or pasted and cut the first time its
// record was posted. It is stored, shown and written whole.
TEST_F(LineStoreTest, ValueLongerThanItsSlotIsNotCut) {
  const std::string longName = "Maximilianus Augustus of the Long Names";  // slot 12
  struct Case {
    const char* name;
    std::function<void(LineStoreTest&)> edit;
    TRows rows;
  };
  const Case cases[] = {
      {"set while editing",
       [&](LineStoreTest& t) {
         t.Table().First();
         t.Table().Edit();
         t.Field("Name").SetAsString(longName);
         t.Field("City").SetAsString("Bergen");  // after the new layout
         EXPECT_EQ(t.Field("Name").GetAsString(), longName);
         t.Table().Post();
       },
       {{longName, "Bergen"}, {"Barbara", "Oslo"}}},
      {"set in a new record",
       [&](LineStoreTest& t) {
         t.Table().Append();
         t.Field("City").SetAsString("Bern");
         t.Field("Name").SetAsString(longName);
         t.Table().Post();
       },
       {{"Al", "Rome"}, {"Barbara", "Oslo"}, {longName, "Bern"}}},
      {"grown twice in one edit",
       [&](LineStoreTest& t) {
         t.Table().Last();
         t.Table().Edit();
         t.Field("Name").SetAsString(longName.substr(0, 14));
         t.Field("Name").SetAsString(longName + longName);
         t.Table().Post();
       },
       {{"Al", "Rome"}, {longName + longName, "Oslo"}}},
      {"pasted, then posted",
       [&](LineStoreTest& t) {
         t.Clip(longName + "\tBern\r");
         t.Table().PasteFromClipboard();  // moves to the pasted record
         EXPECT_EQ(t.Field("Name").GetAsString(), longName);
         t.Table().Edit();
         t.Field("City").SetAsString("Genf");
         t.Table().Post();
       },
       {{"Al", "Rome"}, {"Barbara", "Oslo"}, {longName, "Genf"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLines(kPeople);
    c.edit(*this);
    EXPECT_EQ(FieldSizeOf(Field("Name")), TLineStoreProbe::SlotSizes(Table())[0]);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(GridRows(), c.rows);
    Table().Close();
    std::string file = "Name\tCity\r\n";
    for (const auto& row : c.rows) file += row[0] + "\t" + row[1] + "\r\n";
    EXPECT_EQ(ReadFile(PathOf("t.txt")), file);
  }
}

// The new layout replaces every buffer of the framework's ring while an edit
// is pending: the other records in the ring, the edit itself, bookmarks and
// the filter in force must come through it.
TEST_F(LineStoreTest, WideningASlotKeepsTheRingBookmarksAndFilter) {
  OpenLines({"Name\tCity", "Al\tRome", "Barbara\tOslo", "Chris\tRiga", "Dora\tx"});
  Table().SetFilterText("City <> 'x'");
  Table().SetFiltered(true);
  TDataSource source(nullptr);
  source.SetDataSet(&Table());
  TWindow window(source, 3);
  Table().Last();
  const TBookmark chris = Table().GetBookmarkPtr();
  Table().First();
  ASSERT_EQ(window.Records(Table()),
            (TRows{{"Al", "Rome"}, {"Barbara", "Oslo"}, {"Chris", "Riga"}}));

  Table().Edit();
  const std::string wide(100, 'w');
  Field("City").SetAsString(wide);
  EXPECT_EQ(window.Records(Table()), (TRows{{"Al", wide}, {"Barbara", "Oslo"}, {"Chris", "Riga"}}));
  Table().Post();
  EXPECT_THAT(TLineStoreProbe::FilterRows(Table()), ElementsAre(0, 1, 2));
  EXPECT_EQ(Table().GetRecNo(), 1);
  Table().GotoBookmark(chris);
  EXPECT_EQ(Current(), "Chris");
  EXPECT_EQ(window.Records(Table()), (TRows{{"Al", wide}, {"Barbara", "Oslo"}, {"Chris", "Riga"}}));
  source.SetDataSet(nullptr);
}

// A post used to rewrite every field of the record from its slot, and a slot
// read stops at a zero byte: a cell holding one lost the rest of its bytes
// when another field of its record was edited. A cell the edit did not set
// keeps its bytes; a value that was set is stored as the field gives it.
TEST_F(LineStoreTest, ZeroByteInAnUntouchedCellIsKept) {
  const std::string nul("x\0y", 3);
  Table().SetFileName(WriteFile("A\tB\r\n1\t" + nul + "\r\n2\t" + nul + "\r\n"));
  Table().Open();
  EXPECT_EQ(Field("B").GetAsString(), "x");  // a field shows the value up to the zero byte
  Table().Edit();
  Field("A").SetAsString("9");
  Table().Post();
  Table().Next();
  Table().Edit();
  Field("B").SetAsString("z");
  Table().Post();
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "A\tB\r\n9\t" + nul + "\r\n2\tz\r\n");
}

// A field definition's size is 16-bit: the field of a column whose longest
// value passed 65,535 bytes read it as its first 65,535, so a host printed
// those and an edit in browse stored them plus what was typed (70,004 bytes
// became 65,536). The field is as wide as its slot: it reads, edits and
// writes back the whole value.
TEST_F(LineStoreTest, ValueLongerThan65535BytesIsReadAndEditedWhole) {
  const std::string value = std::string(70000, 'v') + "tail";
  OpenLines({"Long\tB", value + "\tb", "short\tc"});
  EXPECT_EQ(FieldSizeOf(Field("Long")), 70004 + 5);
  EXPECT_EQ(Field("Long").GetAsString(), value);
  Table().Edit();
  Field("Long").SetAsString(Field("Long").GetAsString() + "!");  // as the editor gives it back
  Table().Post();
  EXPECT_EQ(Field("Long").GetAsString(), value + "!");
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Long\tB\r\n" + value + "!\tb\r\nshort\tc\r\n");
}
