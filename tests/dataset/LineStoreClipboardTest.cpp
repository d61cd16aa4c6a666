// Appending clipboard rows to a table, reopening a table from the
// clipboard, and the helpers of hosts that write a table whole.
#include <sys/stat.h>

#include "LineStoreTestSupport.h"
#include "grid/ClipboardImport.h"

using testing::ElementsAre;
using testing::IsEmpty;

TEST_F(LineStoreTest, PasteAppendsRowsWithTheirOwnRowIds) {
  struct Case {
    const char* name;
    std::string clip;
    TRows grid;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"same column count",
       "x\t1\ry\t2\r",
       {{"b", "2"}, {"c", "3"}, {"x", "1"}, {"y", "2"}},
       {2, 3, 4, 5}},
      {"a later line shorter",
       "x\t1\ry\r",
       {{"b", "2"}, {"c", "3"}, {"x", "1"}, {"y", ""}},
       {2, 3, 4, 5}},
      {"empty clipboard", "", {{"b", "2"}, {"c", "3"}}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenLines({"Name\tQty", "a\t1", "b\t2", "c\t3"});
    Table().First();
    Table().Delete();  // row id 1 is gone for good
    Clip(c.clip);
    Table().PasteFromClipboard();
    EXPECT_EQ(GridRows(), c.grid);
    EXPECT_EQ(Ids(), c.ids);
    EXPECT_EQ(TLineStoreProbe::LastRowId(Table()), c.ids.back());
    EXPECT_EQ(Current(), c.grid.back()[0]);  // moved to the last record
    Table().Close();
  }
}

// A paste that the table cannot take whole is refused with the line at
// fault, nothing appended and the cursor where it was. A line longer than
// the first (`7<TAB>8<TAB>9` under two fields) once arrived cut, as `7<TAB>8`.
TEST_F(LineStoreTest, PasteOfALineLongerThanTheTableIsRefusedNotCut) {
  struct Case {
    const char* name;
    bool headerLine;
    std::string clip;
    std::string message;
  };
  const Case cases[] = {
      {"a later line longer", true, "5\t6\r\n7\t8\t9\r\n",
       "Clipboard line 2 has 3 fields, the table 2; nothing appended"},
      {"the first line longer", true, "x\t1\t0\r",
       "Clipboard line 1 has 3 fields, the table 2; nothing appended"},
      {"the first line shorter", true, "x\r\ny\t2\r\n",
       "Clipboard line 1 has 1 field, the table 2; nothing appended"},
      {"without header line, any line longer", false, "x\r\ny\t2\t3\r\n",
       "Clipboard line 2 has 3 fields, the table 2; nothing appended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FTable = std::make_unique<TLineStore>(nullptr);
    Table().SetHeaderLine(c.headerLine);
    OpenLines({"a\t1", "b\t2"});
    Table().First();
    Clip(c.clip);
    EXPECT_EQ(RaisedMessage([&] { Table().PasteFromClipboard(); }), c.message);
    EXPECT_EQ(GridRows().size(), c.headerLine ? 1u : 2u);
    EXPECT_EQ(TLineStoreProbe::LastRowId(Table()), c.headerLine ? 1 : 2);
    EXPECT_EQ(Current(), c.headerLine ? "b" : "a");  // not moved
    EXPECT_FALSE(TLineStoreProbe::Modified(Table()));
    Table().Close();
  }
  // A table without fields takes no line at all.
  FTable = std::make_unique<TLineStore>(nullptr);
  Table().SetFileName(PathOf("missing.txt"));
  Table().Open();
  Clip("x\r\n");
  EXPECT_EQ(RaisedMessage([&] { Table().PasteFromClipboard(); }),
            "Clipboard line 1 has 1 field, the table 0; nothing appended");
}

// A headerless table shaped like the zone tables (a first line of 3 fields,
// later ones of 4) refused a paste of two lines of its own shape: the paste
// counted the clipboard's columns from its first line alone. It takes every
// line up to the table's width now, and a short one stays short in the file.
TEST_F(LineStoreTest, HeaderlessPasteTakesLinesOfTheFilesOwnShape) {
  Table().SetHeaderLine(false);
  Table().SetLineEnd(leAsRead);
  OpenLines({"AD\t+4230+00131\tEurope/Andorra", "AE,OM\t+2518+05518\tAsia/Dubai\tCrozet"});
  ASSERT_EQ(Table().GetFieldCount(), 4);
  Clip("AF\t+3431+06912\tAsia/Kabul\r\nAQ\t-6617+11031\tAntarctica/Casey\tCasey\r\n");
  Table().PasteFromClipboard();
  EXPECT_EQ(Table().GetRecordCount(), 4);
  EXPECT_EQ(Current(), "AQ");
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")),
            "AD\t+4230+00131\tEurope/Andorra\r\nAE,OM\t+2518+05518\tAsia/Dubai\tCrozet\r\n"
            "AF\t+3431+06912\tAsia/Kabul\r\nAQ\t-6617+11031\tAntarctica/Casey\tCasey\r\n");
}

// The import (the open from the clipboard) refuses a line it would cut too,
// and leaves no table to write back.
TEST_F(LineStoreTest, ImportOfALineLongerThanTheHeaderIsRefusedNotCut) {
  OpenLines(kPeople);
  Clip("Name\tQty\rx\t1\ry\t2\t3\r");
  try {
    Table().CreateFromClipboard();
    ADD_FAILURE() << "no exception";
  } catch (const EClipboardLineError& e) {
    EXPECT_EQ(e.GetMessage(), "Clipboard line 3 has 3 fields, more than the 2 of its first line");
  }
  EXPECT_FALSE(Table().GetActive());
  EXPECT_THAT(GridRows(), IsEmpty());
  EXPECT_EQ(TLineStoreProbe::GridSrc(Table()), gsFile);
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Name\tCity\r\nAl\tRome\r\nBarbara\tOslo\r\n");
}

// Pasted rows alone must reach the file: nothing else changed the table.
TEST_F(LineStoreTest, PastedRowsAloneMarkTheTableChanged) {
  OpenLines(kPeople);
  Clip("Cy\tBern\r");
  Table().PasteFromClipboard();
  EXPECT_TRUE(TLineStoreProbe::Modified(Table()));
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Name\tCity\r\nAl\tRome\r\nBarbara\tOslo\r\nCy\tBern\r\n");
}

TEST_F(LineStoreTest, CreateFromClipboardReopensWithTheClipboardTable) {
  struct Case {
    bool keepData;
    TGridSrc after;
  };
  for (const Case c : {Case{false, gsFile}, Case{true, gsResource}}) {
    SCOPED_TRACE(c.keepData);
    FTable = std::make_unique<TLineStore>(nullptr);
    OpenLines(kPeople);
    Table().SetKeepDataInMem(c.keepData);
    Clip("Name\tQty\rx\t1\ry\t2\r");
    Table().CreateFromClipboard();
    EXPECT_EQ(TLineStoreProbe::GridSrc(Table()), c.after);
    EXPECT_EQ(Table().GetFileName(), PathOf("t.txt"));
    ASSERT_EQ(Table().GetFieldCount(), 2);
    EXPECT_EQ(Table().GetFields().GetField(1)->GetFieldName(), "Qty");
    EXPECT_EQ(Rows(), (TRows{{"x", "1"}, {"y", "2"}}));
    EXPECT_THAT(Ids(), ElementsAre(1, 2));

    // The next open reads the file again, or takes the kept rows.
    Table().Close();
    Table().Open();
    EXPECT_EQ(Rows(), c.keepData ? (TRows{{"x", "1"}, {"y", "2"}})
                                 : (TRows{{"Al", "Rome"}, {"Barbara", "Oslo"}}));
    Table().Close();
  }
}

// An empty clipboard gives no header: the table keeps the names it has with
// KeepData (and no records), and has no fields without.
TEST_F(LineStoreTest, CreateFromAnEmptyClipboard) {
  for (const bool keepData : {false, true}) {
    SCOPED_TRACE(keepData);
    FTable = std::make_unique<TLineStore>(nullptr);
    OpenLines(kPeople);
    Table().SetKeepDataInMem(keepData);
    Clip("");
    Table().CreateFromClipboard();
    EXPECT_TRUE(Table().GetActive());
    EXPECT_EQ(Table().GetRecordCount(), 0);
    EXPECT_EQ(Table().GetFieldCount(), keepData ? 2 : 0);
    EXPECT_THAT(GridRows(), IsEmpty());
  }
}

// The helpers of hosts that write a table whole.

TEST_F(LineStoreTest, CreateTableIsTheClipboardsHeaderLineWithoutTheClipboard) {
  OpenLines(kPeople);
  Clip("Untouched\r");
  Table().CreateTable({"Id", "Culmen Length (mm)", ""});
  EXPECT_EQ(Clipboard().GetAsText(), "Untouched\r");
  EXPECT_EQ(TLineStoreProbe::GridSrc(Table()), gsFile);
  ASSERT_EQ(Table().GetFieldCount(), 3);
  EXPECT_EQ(Table().GetFields().GetField(1)->GetFieldName(), "Culmen Length (mm)");
  EXPECT_EQ(Table().GetRecordCount(), 0);
  // No record was added, and the new table is still written: it was asked for.
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "Id\tCulmen Length (mm)\t\r\n");

  struct Case {
    std::vector<std::string> Names;
    const char* Message;
  } refused[] = {
      {{}, "CreateTable needs the field names"},
      {{"a", "b\tc"}, "The field name 'b\tc' holds a TAB or a line end"},
      {{"a\r\nb"}, "The field name 'a\r\nb' holds a TAB or a line end"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.Message);
    EXPECT_EQ(RaisedMessage<ELstpkgError>([&] { Table().CreateTable(c.Names); }), c.Message);
  }
}

TEST_F(LineStoreTest, MarkModifiedWritesAnUnchangedTableBack) {
  const std::string file = WriteLines({"Name", "Al"}, "t.txt", "\n");
  Table().SetFileName(file);
  Table().MarkModified();  // closed: nothing to write
  EXPECT_FALSE(TLineStoreProbe::Modified(Table()));
  Table().Open();
  Table().MarkModified();
  EXPECT_TRUE(Table().GetModified());
  Table().Close();
  EXPECT_EQ(ReadFile(file), "Name\r\nAl\r\n");  // written with LineEnd's CR LF
}

// The row ids in the table's own order, whatever the filter and the sort: a
// new record takes the next id where it stands, a deleted one takes its id
// with it.
TEST_F(LineStoreTest, ReadRowIdsGivesTheIdsInTheFilesOrder) {
  Table().SetFileName(WriteLines({"Name", "Al", "Bo", "Cy"}, "t.txt"));
  std::int32_t ids[8] = {};
  EXPECT_EQ(Table().ReadRowIds(0, 8, ids), 0);  // closed
  Table().Open();
  Table().Next();
  Table().Insert();
  Table().FieldByName("Name")->SetAsString("Di");
  Table().Post();
  Table().Last();
  Table().Delete();
  Table().SetIndexFieldNames("Name DESC");
  Table().SetFilterText("Name <> 'Al'");
  Table().SetFiltered(true);
  EXPECT_EQ(Table().ReadRowIds(0, 8, ids), 3);
  EXPECT_EQ(std::vector<std::int32_t>(ids, ids + 3), (std::vector<std::int32_t>{1, 4, 2}));
  std::int32_t part[2] = {};
  EXPECT_EQ(Table().ReadRowIds(1, 5, part), 3);  // as many as there are
  EXPECT_EQ(std::vector<std::int32_t>(part, part + 2), (std::vector<std::int32_t>{4, 2}));
  Table().CancelChanges();
}

TEST_F(LineStoreTest, RequireReadableFileSaysWhatTheOpenWouldNot) {
  std::filesystem::create_directory(PathOf("folder"));
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0);
  WriteLines({"Name"}, "t.txt");
  struct Case {
    const char* File;
    std::string Message;
  } cases[] = {
      {"t.txt", kNoError},
      {"fifo", kNoError},  // asked, not opened: its writer keeps its reader
      {"missing.txt", "Cannot open '" + PathOf("missing.txt") + "': No such file or directory"},
      {"folder", "Cannot open '" + PathOf("folder") + "': Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    Table().SetFileName(PathOf(c.File));
    EXPECT_EQ(RaisedMessage<EInOutError>([&] { Table().RequireReadableFile(); }), c.Message);
  }
}
