// The published properties and the form data of TLineStore: what a form
// file holds for a table, and what reading it back restores (rows and field
// names kept in the form, FileName against KeepData, a streamed Active).
#include "LineStoreTestSupport.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Filer.h"
#include "host/classes/PropInfo.h"

using testing::ElementsAre;

namespace {

// A form "Form1" that owns the table "Table1"; forms are read with the
// table's class registered for the test's duration.
class LineStoreFormTest : public LineStoreTest {
 public:
  void SetUp() override {
    LineStoreTest::SetUp();
    FForm = NewForm();
    FStored = &MakeComponent<TLineStore>(*FForm);
    FStored->SetName("Table1");
  }
  void TearDown() override {
    FReadForm.reset();
    FForm.reset();
    LineStoreTest::TearDown();
  }

  // The form text with CR LF line ends, as the writer lays it out.
  static std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
  }
  static std::unique_ptr<TComponent> NewForm() {
    auto form = std::make_unique<TComponent>(nullptr);
    form->SetName("Form1");
    return form;
  }
  TLineStore& Stored() { return *FStored; }
  // Reads `text` into a new form kept in FReadForm; answers its table.
  TLineStore& ReadBack(const std::string& text) {
    FReadForm = NewForm();
    ReadFormText(text, *FReadForm);
    auto* table = dynamic_cast<TLineStore*>(FReadForm->FindComponent("Table1"));
    if (table == nullptr) throw Exception("no table read");
    return *table;
  }
  // Every record in view, field by field.
  static TRows Records(TLineStore& t) {
    TRows rows;
    for (t.First(); !t.GetEof(); t.Next()) {
      rows.emplace_back();
      for (int f = 0; f < t.GetFieldCount(); ++f)
        rows.back().push_back(t.GetFields().GetField(f)->GetAsString());
    }
    return rows;
  }
  static TRows Cells(TLineStore& t) {
    TStrGrid& g = TLineStoreProbe::Grid(t);
    TRows rows;
    for (int r = 0; r < g.GetRowCount(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < g.GetColCount(); ++c) rows.back().push_back(g.GetCells(c, r));
    }
    return rows;
  }
  static std::vector<std::string> Names(TLineStore& t) {
    TStringList& names = TLineStoreProbe::Names(t);
    std::vector<std::string> texts;
    for (int i = 0; i < names.GetCount(); ++i) texts.push_back(names.Get(i));
    return texts;
  }
  // Opens the file, keeps its data in memory and closes the table again.
  void KeepFile(TLineStore& t, const std::vector<std::string>& lines) {
    t.SetFileName(WriteLines(lines));
    t.Open();
    t.SetKeepDataInMem(true);
    t.Close();
  }

  TClassRegistration FRegistration{"TLineStore", ComponentFactory<TLineStore>()};
  std::unique_ptr<TComponent> FForm;
  TLineStore* FStored = nullptr;  // owned by FForm
  std::unique_ptr<TComponent> FReadForm;
};

}  // namespace

TEST_F(LineStoreFormTest, PublishesItsPropertiesInDeclarationOrder) {
  std::vector<std::string> names;
  for (const TPropInfo& p : Stored().GetPropList()) names.push_back(p.Name);
  EXPECT_THAT(
      names,
      ElementsAre("Name", "Tag", "DivChar", "SepChar", "WinText", "HeaderLine", "LineEnd",
                  "CommentChar", "EscapeChar", "PreserveText", "QuotedLineBreaks", "BlankDivider",
                  "TrimBlanks", "KeepData", "FileName", "ColumnNames", "FieldTypes", "InferTypes",
                  "Filtered", "Filter", "ApplyFilterOptions", "ExtendedFilters", "IndexFieldNames",
                  "IndexCaseInsensitive", "IndexNaturalOrder", "Active", "BeforeOpen", "AfterOpen",
                  "BeforeClose", "AfterClose", "BeforeInsert", "AfterInsert", "BeforeEdit",
                  "AfterEdit", "BeforePost", "AfterPost", "BeforeCancel", "AfterCancel",
                  "BeforeDelete", "AfterDelete", "BeforeScroll", "AfterScroll", "OnCalcFields",
                  "OnDeleteError", "OnEditError", "OnNewRecord", "OnPostError"));
  // The table's entries reach its own setters.
  SetPropText(Stored(), "DivChar", ";");
  EXPECT_EQ(Stored().GetDChar(), ';');
  SetPropText(Stored(), "KeepData", "True");
  EXPECT_EQ(TLineStoreProbe::GridSrc(Stored()), gsResource);
}

// Which properties a form holds: the four settings always, the rest when
// set; the field names and the grid only when there are some.
TEST_F(LineStoreFormTest, AFormHoldsWhatIsSet) {
  struct Case {
    const char* name;
    std::function<void(LineStoreFormTest&)> setup;
    std::string form;
  };
  const Case cases[] = {
      {"a new table", [](LineStoreFormTest&) {},
       "object Form1: TComponent\n"
       "  object Table1: TLineStore\n"
       "    DivChar = '\\t'\n"
       "    SepChar = '\"'\n"
       "    WinText = true\n"
       "    KeepData = false\n"
       "  end\n"
       "end\n"},
      {"every property set",
       [](LineStoreFormTest& t) {
         TLineStore& s = t.Stored();
         s.SetDChar(';');
         s.SetSChar('\'');
         s.SetWT(false);
         s.SetHeaderLine(false);
         s.SetLineEnd(leAsRead);
         s.SetCommentChar('#');
         s.SetEscapeChar('\\');
         s.SetBlankDivider(true);
         s.SetTrimBlanks(true);
         s.SetFileName("t.txt");
         s.SetFilterText("K = 'y'");
         s.SetFiltered(true);
         s.SetFilterOptions(FilterOptionBit(foCaseInsensitive));  // not published
         TStringList names;
         names.SetText("Id\nPrice\n");
         s.SetColumnNames(names);
         TStringList types;
         types.SetText("Id=Integer\nPrice=Float\n");
         s.SetFieldTypes(types);
         s.SetInferTypes(true);
         s.SetApplyFilterOptions(true);
         s.SetExtendedFilters(true);
         s.SetIndexFieldNames("K DESC;Name");
         s.SetIndexCaseInsensitive(true);
         s.SetIndexNaturalOrder(true);
         s.SetBeforeOpen({{}, "Form1BeforeOpen"});
         s.SetOnPostError({{}, "Form1PostError"});
       },
       "object Form1: TComponent\n"
       "  object Table1: TLineStore\n"
       "    DivChar = ';'\n"
       "    SepChar = '\\''\n"
       "    WinText = false\n"
       "    HeaderLine = false\n"
       "    LineEnd = leAsRead\n"
       "    CommentChar = '#'\n"
       "    EscapeChar = '\\\\'\n"
       "    BlankDivider = true\n"
       "    TrimBlanks = true\n"
       "    KeepData = false\n"
       "    FileName = \"t.txt\"\n"
       "    ColumnNames = (\n"
       "      \"Id\"\n"
       "      \"Price\"\n"
       "    )\n"
       "    FieldTypes = (\n"
       "      \"Id=Integer\"\n"
       "      \"Price=Float\"\n"
       "    )\n"
       "    InferTypes = true\n"
       "    Filtered = true\n"
       "    Filter = \"K = 'y'\"\n"
       "    ApplyFilterOptions = true\n"
       "    ExtendedFilters = true\n"
       "    IndexFieldNames = \"K DESC;Name\"\n"
       "    IndexCaseInsensitive = true\n"
       "    IndexNaturalOrder = true\n"
       "    BeforeOpen = Form1BeforeOpen\n"
       "    OnPostError = Form1PostError\n"
       "  end\n"
       "end\n"},
      {"data kept in the form",
       [](LineStoreFormTest& t) {
         t.KeepFile(t.Stored(), {"Name\tCity", "Al\tRome", "Barbara\tOslo"});
         t.Stored().SetFileName("");
       },
       "object Form1: TComponent\n"
       "  object Table1: TLineStore\n"
       "    DivChar = '\\t'\n"
       "    SepChar = '\"'\n"
       "    WinText = true\n"
       "    KeepData = true\n"
       "    FldNames = (\n"
       "      \"Name\"\n"
       "      \"City\"\n"
       "    )\n"
       "    Strings = (\n"
       "      \"Al\"\n"
       "      \"Rome\"\n"
       "      \"Barbara\"\n"
       "      \"Oslo\"\n"
       "    )\n"
       "    RowCount = 2\n"
       "    ColCount = 2\n"
       "  end\n"
       "end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FStored = &MakeComponent<TLineStore>(*(FForm = NewForm()));
    FStored->SetName("Table1");
    c.setup(*this);
    EXPECT_EQ(WriteFormText(*FForm), WithCrLf(c.form));
  }
}

// Rows and names kept in the form come back exactly, cells of every byte
// value too; the next open uses them as they are.
TEST_F(LineStoreFormTest, KeptDataRoundTripsThroughTheForm) {
  std::string everyByte;
  for (int b = 1; b < 256; ++b) everyByte += static_cast<char>(b);
  everyByte += '\0';
  KeepFile(Stored(), {"Name\tCity", "Al\tRome", "Barbara\tOslo"});
  Stored().SetFileName("");
  TLineStoreProbe::Grid(Stored()).SetCells(1, 1, everyByte);
  TLineStoreProbe::Grid(Stored()).SetCells(0, 0, std::string("\0\t\r\n\"'\\", 7));
  const std::string form = WriteFormText(*FForm);

  TLineStore& read = ReadBack(form);
  EXPECT_EQ(Cells(read), Cells(Stored()));
  EXPECT_EQ(Names(read), (std::vector<std::string>{"Name", "City"}));
  EXPECT_TRUE(read.GetKeepData());
  EXPECT_EQ(TLineStoreProbe::GridSrc(read), gsResource);
  EXPECT_EQ(WriteFormText(*FReadForm), form);

  read.Open();
  EXPECT_EQ(Records(read), (TRows{{"", "Rome"}, {"Barbara", everyByte.substr(0, 255)}}));
  EXPECT_EQ(TLineStoreProbe::SlotSizes(read), (std::vector<int>{12, 261}));
}

// FieldTypes, ApplyFilterOptions and ExtendedFilters read back as written,
// and the typed table opens from the kept data with its types.
TEST_F(LineStoreFormTest, FieldTypesRoundTripThroughTheForm) {
  KeepFile(Stored(), {"Name\tQty", "Al\t3"});
  Stored().SetFileName("");
  TStringList types;
  types.SetText("Qty=Integer\n");
  Stored().SetFieldTypes(types);
  Stored().SetApplyFilterOptions(true);
  Stored().SetExtendedFilters(true);
  const std::string form = WriteFormText(*FForm);

  TLineStore& read = ReadBack(form);
  EXPECT_EQ(read.GetFieldTypes().GetText(), "Qty=Integer\r\n");
  EXPECT_TRUE(read.GetApplyFilterOptions());
  EXPECT_TRUE(read.GetExtendedFilters());
  EXPECT_EQ(WriteFormText(*FReadForm), form);
  read.Open();
  EXPECT_EQ(read.FieldByName("Qty")->GetDataType(), ftInteger);
  EXPECT_EQ(read.FieldByName("Qty")->GetAsInteger(), 3);
}

// A table kept in the form keeps its rows' surplus fields there too, beside
// the cells ("RowTexts"), so that writing it to a file again loses none.
TEST_F(LineStoreFormTest, KeptDataKeepsTheSurplusFieldsOfItsRows) {
  KeepFile(Stored(), {"id\tname", "1\ta", "2\tb\textra1\textra2"});
  Stored().SetFileName("");
  const std::string form = WriteFormText(*FForm);
  EXPECT_NE(
      form.find(
          "    RowTexts = (\r\n      1\r\n      \"\"\r\n      \"\\textra1\\textra2\"\r\n    )\r\n"),
      std::string::npos)
      << form;

  TLineStore& read = ReadBack(form);
  read.SetFileName(PathOf("out.txt"));  // written out as `lstore form extract` does
  read.SetKeepDataInMem(true);
  read.Open();
  EXPECT_EQ(Records(read), (TRows{{"1", "a"}, {"2", "b"}}));
  read.First();
  read.Edit();
  read.FieldByName("name")->SetAsString("A");
  read.Post();
  read.Close();
  EXPECT_EQ(ReadFile(PathOf("out.txt")), "id\tname\r\n1\tA\r\n2\tb\textra1\textra2\r\n");
}

// KeepData is streamed before FileName, which switches it off: such a form
// reads back with KeepData off, and the next open loads the file. A streamed
// Active is applied once the whole form is read, so the open finds the data.
TEST_F(LineStoreFormTest, FileNameAndActiveActAfterKeepDataAndTheData) {
  {
    SCOPED_TRACE("KeepData and FileName");
    KeepFile(Stored(), {"Name", "kept"});
    EXPECT_TRUE(Stored().GetKeepData());
    const std::string form = WriteFormText(*FForm);
    WriteLines({"Name", "from file"});

    TLineStore& read = ReadBack(form);
    EXPECT_FALSE(read.GetKeepData());
    EXPECT_EQ(read.GetFileName(), PathOf("t.txt"));
    EXPECT_EQ(Cells(read), (TRows{{"kept"}}));  // in memory until the open
    read.Open();
    EXPECT_EQ(Records(read), (TRows{{"from file"}}));
  }
  {
    SCOPED_TRACE("saved while active");
    Stored().SetFileName("");
    Stored().Open();
    const std::string form = WriteFormText(*FForm);
    EXPECT_NE(form.find("    Active = true\r\n"), std::string::npos);

    TLineStore& read = ReadBack(form);
    EXPECT_TRUE(read.GetActive());
    EXPECT_FALSE(read.HasState(csLoading));
    EXPECT_EQ(Records(read), (TRows{{"kept"}}));
  }
}

// The comment lines before the header are the table's, not the grid's: with
// KeepData they go into the form ("HeaderText") beside the grid's side text,
// and a table written out of the form again has them all where they were.
TEST_F(LineStoreFormTest, CommentsGoIntoTheFormWithTheData) {
  Stored().SetCommentChar('#');
  Stored().SetLineEnd(leAsRead);
  KeepFile(Stored(), {"# head", "A", "# one", "1", "# end"});
  Stored().SetFileName("");
  const std::string form = WriteFormText(*FForm);
  EXPECT_NE(form.find("    HeaderText = \"# head\\r\\n\"\r\n"), std::string::npos) << form;

  TLineStore& read = ReadBack(form);
  read.SetFileName(PathOf("out.txt"));
  read.SetKeepDataInMem(true);
  read.Open();
  read.Append();  // a change, so that the close writes
  read.Post();
  read.Delete();
  read.Close();
  EXPECT_EQ(ReadFile(PathOf("out.txt")), "# head\r\nA\r\n# one\r\n1\r\n# end\r\n");
}

// A crafted form showed fields id and name and two records, but extracted
// to a file whose header read "x y" and that held four records, one an
// injected "EVIL row": its HeaderText and RowTexts were written out as they
// stood. Reading refuses such a form, naming the property; so does the end
// of the read when the format came after the texts it should have judged.
TEST_F(LineStoreFormTest, InjectedSideTextsInTheFormAreRefused) {
  const std::string head =
      "object Form1: TComponent\n  object Table1: TLineStore\n    CommentChar = '#'\n"
      "    KeepData = true\n    FldNames = (\"id\" \"name\")\n";
  const std::string cells =
      "    Strings = (\"1\" \"a\" \"2\" \"b\")\n    RowCount = 2\n    ColCount = 2\n";
  struct Case {
    const char* name;
    std::string form;
    std::string error;
  };
  const Case cases[] = {
      {"a header before the header",
       head + "    HeaderText = \"x\\ty\\r\\n\"\n" + cells + "  end\nend\n",
       "line 6, column 5: Error reading Table1.HeaderText: the text before the header holds a "
       "line that is not a comment: 'x\ty'"},
      {"a record before a record",
       head + cells + "    RowTexts = (1 \"EVIL\\trow\\r\\n\" \"\")\n  end\nend\n",
       "line 9, column 5: Error reading Table1.RowTexts: the text before row 1 holds a line that "
       "is "
       "not a comment: 'EVIL\trow'"},
      {"the comment character changed after the texts",
       head + cells + "    RowTexts = (1 \"# c\\r\\n\" \"\")\n    CommentChar = ';'\n  end\nend\n",
       "Error reading Table1 form data: the text before row 1 holds a line that is not a comment: "
       "'# c'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RaisedMessage([&] { ReadBack(c.form); }), c.error);
  }
  // Refused whole at the end of the read (the case above): the table keeps
  // none of the form's data.
  auto* table = dynamic_cast<TLineStore*>(FReadForm->FindComponent("Table1"));
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(table->GetActive());
  EXPECT_TRUE(Cells(*table).empty());
  EXPECT_TRUE(Names(*table).empty());
}

// Reading "FldNames" replaces the names, without slot sizes, and ends the
// list's update state also when the read fails part-way.
TEST_F(LineStoreFormTest, FieldNamesReadReplaceTheNames) {
  KeepFile(Stored(), {"A\tB\tC\tD\tE", "1\t2\t3\t4\t5"});
  ASSERT_EQ(Names(Stored()).size(), 5u);
  const std::string head =
      "object Form1: TComponent\n  object Table1: TLineStore\n    FldNames = (";
  ReadFormText(head + "\"x\" \"y\" \"z\")\n  end\nend\n", *FForm);
  EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(TLineStoreProbe::SlotSizes(Stored()), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(TLineStoreProbe::Names(Stored()).GetUpdateCount(), 0);

  EXPECT_THROW(ReadFormText(head + "\"p\" \"q\" 5)\n  end\nend\n", *FForm), EReadError);
  EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(TLineStoreProbe::Names(Stored()).GetUpdateCount(), 0);
}

// A form whose table keeps data, read into that table while it is open on
// another file, put the form's names and rows under the open table (two
// columns under one field), and its close wrote them into the open table's
// file. The read is refused at the first property that would replace the
// data or the format; the open table is as it was and usable.
TEST_F(LineStoreFormTest, FormReadIntoAnOpenTableIsRefused) {
  struct Case {
    const char* name;
    std::string properties;  // of Table1 in the form
    std::string refused;     // the property that refuses
  };
  const Case cases[] = {
      {"a table that keeps data",
       "    DivChar = ';'\n    KeepData = true\n"
       "    FldNames = (\n      \"X\"\n    )\n    Strings = (\n      \"1\"\n      \"2\"\n    )\n"
       "    RowCount = 1\n    ColCount = 2\n",
       "line 3, column 5: Error reading Table1.DivChar"},
      {"names and cells alone",
       "    FldNames = (\n      \"X\"\n    )\n    Strings = (\n      \"1\"\n    )\n",
       "line 3, column 5: Error reading Table1.FldNames"},
      {"cells alone", "    Strings = (\n      \"1\"\n    )\n",
       "line 3, column 5: Error reading Table1.Strings"},
  };
  const std::string file = WriteLines({"Name\tCity", "Al\tRome"}, "open.txt");
  const std::string bytes = ReadFile(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stored().SetFileName(file);
    Stored().Open();
    try {
      ReadFormText(
          "object Form1: TComponent\n  object Table1: TLineStore\n" + c.properties + "  end\nend\n",
          *FForm);
      ADD_FAILURE() << "the form was read";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.GetMessage(), c.refused + ": Cannot read form data into Table1 while it is open");
    }
    EXPECT_EQ(ReadFile(file), bytes);
    EXPECT_EQ(Stored().GetDChar(), '\t');
    EXPECT_FALSE(Stored().GetKeepData());
    EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"Name", "City"}));
    EXPECT_EQ(Records(Stored()), (TRows{{"Al", "Rome"}}));
    Stored().Edit();  // usable: an edit goes to its own file
    Stored().FieldByName("City")->SetAsString("Roma");
    Stored().Post();
    Stored().Close();
    EXPECT_EQ(ReadFile(file), "Name\tCity\r\nAl\tRoma\r\n");
    WriteLines({"Name\tCity", "Al\tRome"}, "open.txt");
  }

  // Closed, the same table takes the form.
  ReadFormText("object Form1: TComponent\n  object Table1: TLineStore\n" + cases[0].properties +
                   "  end\nend\n",
               *FForm);
  EXPECT_EQ(Names(Stored()), (std::vector<std::string>{"X"}));
}

// A form made from a file and written out again (`lstore form save`, then
// `form extract`) did not give the file back: LF line ends came back as CR
// LF, short records padded with dividers. The form carries what the file's
// text needs beyond its cells (its layout, the short records' field counts,
// and with PreserveText the lines the writer would not give back and the
// header line as read), so an unedited table comes back byte for byte.
TEST_F(LineStoreFormTest, AFormSavedAndExtractedGivesTheFileBackByteForByte) {
  struct Case {
    const char* name;
    bool preserve;
    std::string file;
  };
  const Case cases[] = {
      {"LF line ends and short records", false, "id\tname\tcity\n1\n2\tb\n3\tc\tOslo\n"},
      {"kept as read", true,
       "\"id\"\tname\tcity\n\n1\t\"a\"\r\n2\tb\textra\n\n3\t\"c\"\"\"\tOslo\r4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FForm = NewForm();
    FStored = &MakeComponent<TLineStore>(*FForm);
    FStored->SetName("Table1");
    Stored().SetLineEnd(leAsRead);
    Stored().SetPreserveText(c.preserve);
    Stored().SetFileName(WriteFile(c.file));
    Stored().Open();
    Stored().SetKeepDataInMem(true);
    Stored().Close();
    Stored().SetFileName("");
    const std::string form = WriteFormText(*FForm);

    TLineStore& read = ReadBack(form);
    read.SetFileName(PathOf("out.txt"));
    read.SetKeepDataInMem(true);
    read.Open();
    read.Append();  // a change, so that the close writes
    read.Post();
    read.Delete();
    read.Close();
    EXPECT_EQ(ReadFile(PathOf("out.txt")), c.file) << form;
  }
}

// A header line as read that is not the names read before it is refused.
TEST_F(LineStoreFormTest, AHeaderLineAsReadThatIsNotTheNamesIsRefused) {
  const std::string form =
      "object Form1: TComponent\n  object Table1: TLineStore\n    DivChar = '\\t'\n"
      "    SepChar = '\"'\n    WinText = true\n    KeepData = true\n"
      "    FldNames = (\"a\" \"b\")\n    HeaderAsRead = \"a\\tb\\r\\nx\\ty\\r\\n\"\n  end\nend\n";
  EXPECT_EQ(RaisedMessage([&] { (void)ReadBack(form); }),
            "line 8, column 38: HeaderAsRead: the text is not the field names as a line of the "
            "file");
  // Nor is a line the header of no names (the read asked a reader for the
  // rest of a line it had not split).
  const std::string noNames =
      "object Form1: TComponent\n  object Table1: TLineStore\n    HeaderAsRead = \"a\"\n  end\n"
      "end\n";
  EXPECT_EQ(RaisedMessage([&] { (void)ReadBack(noNames); }),
            "line 3, column 23: HeaderAsRead: the text is not the field names as a line of the "
            "file");
}
