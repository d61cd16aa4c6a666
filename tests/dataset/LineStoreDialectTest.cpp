// Tables of files nobody here wrote: without a header line, with a
// byte-order mark, with LF or CR line ends, escaped text, written back in
// their own layout after an edit.
#include "LineStoreTestSupport.h"
#include "grid/DelimitedWriter.h"

using testing::ElementsAre;

namespace {

class LineStoreDialectTest : public LineStoreTest {
 protected:
  // Opens `bytes` as t.txt with `setup` applied first, sets the first
  // field of record `recNo` to `value`, closes the table and answers the file.
  std::string EditFile(const std::string& bytes, const std::function<void(TLineStore&)>& setup,
                       int recNo, const std::string& value) {
    const std::string path = WriteFile(bytes);
    setup(Table());
    Table().SetFileName(path);
    Table().Open();
    Table().SetRecNo(recNo);
    Table().Edit();
    Table().GetFields().GetField(0)->SetAsString(value);
    Table().Post();
    Table().Close();
    return ReadFile(path);
  }
};

// /etc/passwd's shape: colon-divided, no quoting, no header line.
TEST_F(LineStoreDialectTest, HeaderlessFileHasNumberedFieldsAndKeepsNoHeader) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
      "\"q:x:2:2:\"quoted\":/:\n";
  const auto headerless = [](TLineStore& t) {
    t.SetDChar(':');
    t.SetSChar('\0');
    t.SetHeaderLine(false);
    t.SetLineEnd(leAsRead);
  };
  headerless(Table());
  Table().SetFileName(WriteFile(passwd));
  Table().Open();
  std::vector<std::string> names;
  for (int f = 0; f < Table().GetFieldCount(); ++f)
    names.push_back(Table().GetFields().GetField(f)->GetFieldName());
  EXPECT_THAT(names,
              ElementsAre("Field1", "Field2", "Field3", "Field4", "Field5", "Field6", "Field7"));
  EXPECT_EQ(Table().GetRecordCount(), 3);
  EXPECT_EQ(Field("Field6").GetAsString(), "/root");
  Table().Last();
  EXPECT_EQ(Field("Field1").GetAsString(), "\"q");
  Table().Close();

  EXPECT_EQ(EditFile(passwd, headerless, 2, "nobody"),
            "root:x:0:0:root:/root:/bin/bash\n"
            "nobody:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
            "\"q:x:2:2:\"quoted\":/:\n");
}

// ColumnNames names a headerless table's fields: the first ones, the rest
// (and an empty name) stay numbered; more names than columns fail the open;
// a file with a header line keeps its own names. Nothing of it is written.
TEST_F(LineStoreDialectTest, ColumnNamesNameTheFieldsOfAHeaderlessFile) {
  const auto names = [&] {
    std::vector<std::string> out;
    for (int f = 0; f < Table().GetFieldCount(); ++f)
      out.push_back(Table().GetFields().GetField(f)->GetFieldName());
    return out;
  };
  const auto given = [&](const char* lines) {
    TStringList list;
    list.SetText(lines);
    Table().SetColumnNames(list);
  };
  const std::string path = WriteFile("root:x:0\ndaemon:x:1\n");
  Table().SetDChar(':');
  Table().SetHeaderLine(false);
  Table().SetFileName(path);
  given("user\n\nuid\n");
  Table().Open();
  EXPECT_THAT(names(), ElementsAre("user", "Field2", "uid"));
  EXPECT_EQ(Field("uid").GetAsString(), "0");
  EXPECT_EQ(RaisedMessage([&] { given("a\n"); }), SLstpkgActive);
  Table().Edit();
  Field("user").SetAsString("admin");
  Table().Post();
  Table().Close();
  EXPECT_EQ(ReadFile(path), "admin:x:0\r\ndaemon:x:1\r\n");

  given("user\n");
  Table().Open();
  EXPECT_THAT(names(), ElementsAre("user", "Field2", "Field3"));
  Table().Close();
  given("a\nb\nc\nd\n");
  EXPECT_EQ(RaisedMessage([&] { Table().Open(); }),
            "ColumnNames names 4 fields, but '" + path + "' has 3");
  EXPECT_FALSE(Table().GetActive());
  Table().SetHeaderLine(true);
  Table().Open();
  EXPECT_THAT(names(), ElementsAre("admin", "x", "0"));
}

TEST_F(LineStoreDialectTest, HeaderlessEmptyFileAndClipboard) {
  Table().SetHeaderLine(false);
  // An empty file is a table of one field, and stays without a header.
  const std::string path = WriteFile("");
  Table().SetFileName(path);
  Table().Open();
  EXPECT_EQ(Table().GetFieldCount(), 1);
  EXPECT_EQ(Table().GetRecordCount(), 0);
  Table().AppendRecord({"first"});
  Table().Close();
  EXPECT_EQ(ReadFile(path), "first\r\n");

  // The clipboard's first line is a record too.
  Clip("a\tb\r\nc\r\n");
  Table().CreateFromClipboard();
  EXPECT_EQ(Rows(), (TRows{{"a", "b"}, {"c", ""}}));
  EXPECT_EQ(Table().FieldByName("Field2")->GetAsString(), "");
  Table().Close();
  EXPECT_EQ(ReadFile(path), "first\r\n");  // unchanged: nothing was edited

  Clip("");
  Table().CreateFromClipboard();
  EXPECT_EQ(Table().GetFieldCount(), 0);
}

// Regression: the mark was part of the first field's name, so a filter on
// it said the field was not found.
TEST_F(LineStoreDialectTest, ByteOrderMarkIsNotPartOfTheFirstName) {
  const std::string bom(kByteOrderMark);
  Table().SetFilterText("a = '1'");
  Table().SetFiltered(true);
  OpenLines({bom + "a\tb", "1\tx", "2\ty"});
  EXPECT_EQ(Rows(), (TRows{{"1", "x"}}));
  Table().Close();
  Table().SetFiltered(false);
  EXPECT_EQ(EditFile(
                bom + "a\tb\r\n1\tx\r\n", [](TLineStore&) {}, 1, "9"),
            bom + "a\tb\r\n9\tx\r\n");
}

// Regression: a one-cell edit of an LF file rewrote every line with CR LF.
TEST_F(LineStoreDialectTest, LineEndAsReadKeepsTheFilesLineEnds) {
  const std::string lf = "Name\tCity\nAl\tRome\nBarbara\tOslo\n";
  const auto asRead = [](TLineStore& t) { t.SetLineEnd(leAsRead); };
  EXPECT_EQ(EditFile(lf, asRead, 1, "Cy"), "Name\tCity\nCy\tRome\nBarbara\tOslo\n");
  EXPECT_EQ(EditFile("Name\rAl\rBo", asRead, 2, "Cy"), "Name\rAl\rCy");
  // The default is the format's CR LF.
  Table().SetLineEnd(leCRLF);
  EXPECT_EQ(EditFile(
                lf, [](TLineStore&) {}, 1, "Cy"),
            "Name\tCity\r\nCy\tRome\r\nBarbara\tOslo\r\n");

  // What the write-back would use, for a host that writes the same format.
  Table().SetLineEnd(leAsRead);
  OpenLines({"a"});
  EXPECT_EQ(Table().GetLineBreak(), "\r\n");
  Table().Close();
  Table().SetFileName(WriteFile("a\rb\r"));
  Table().Open();
  EXPECT_EQ(Table().GetLineBreak(), "\r");
  Table().Close();
  Table().SetLineEnd(leLF);
  EXPECT_EQ(Table().GetLineBreak(), "\n");
}

// iso3166.tab's shape through the table: comments before the header,
// between records and at the end stay where they stand; a deleted record
// takes none with it (its comments stay before the next record, or at the
// end).
TEST_F(LineStoreDialectTest, CommentsStayInPlaceThroughEditsAndDeletes) {
  const std::string file =
      "# iso3166.tab\n#\nCode\tName\n# Nordic\nNO\tNorway\n# about Sweden\nSE\tSweden\n# end\n";
  const auto comments = [](TLineStore& t) {
    t.SetCommentChar('#');
    t.SetLineEnd(leAsRead);
  };
  EXPECT_EQ(EditFile(file, comments, 2, "SV"),
            "# iso3166.tab\n#\nCode\tName\n# Nordic\nNO\tNorway\n# about Sweden\nSV\tSweden\n"
            "# end\n");
  struct Case {
    const char* name;
    int recNo;  // the record deleted
    std::string saved;
  };
  const Case cases[] = {
      {"the first record", 1,
       "# iso3166.tab\n#\nCode\tName\n# Nordic\n# about Sweden\nSE\tSweden\n# end\n"},
      {"the last record", 2,
       "# iso3166.tab\n#\nCode\tName\n# Nordic\nNO\tNorway\n# about Sweden\n# end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(file);
    Table().SetFileName(path);
    Table().Open();
    EXPECT_EQ(Rows(), (TRows{{"NO", "Norway"}, {"SE", "Sweden"}}));
    Table().SetRecNo(c.recNo);
    Table().Delete();
    Table().Close();
    EXPECT_EQ(ReadFile(path), c.saved);
  }
  // Without a CommentChar the comment lines are records, as they always were.
  Table().SetCommentChar('\0');
  OpenLines({"# x", "a"});
  EXPECT_EQ(Rows(), (TRows{{"a"}}));
  EXPECT_EQ(Table().GetFields().GetField(0)->GetFieldName(), "# x");
}

// /etc/services came out as 7 mostly empty fields: with BlankDivider each
// run of spaces and TABs divides once, and the blanks that begin or end a
// line divide nothing. With the text kept, an edit changes its record's
// line only, written with one DivChar between fields and a value with a
// blank quoted; without a quote character such a value is refused.
TEST_F(LineStoreDialectTest, BlankDividerReadsAFileAlignedInColumns) {
  const std::string services =
      "# Network services\n"
      "ftp\t\t21/tcp\n"
      "ssh\t\t22/tcp\t\t\t# SSH Remote Login Protocol\n"
      "  telnet   23/tcp\n";
  const auto aligned = [](TLineStore& t) {
    t.SetBlankDivider(true);
    t.SetHeaderLine(false);
    t.SetCommentChar('#');
    t.SetPreserveText(true);
    t.SetLineEnd(leAsRead);
  };
  aligned(Table());
  Table().SetFileName(WriteFile(services));
  Table().Open();
  EXPECT_EQ(Rows(), (TRows{{"ftp", "21/tcp", "", "", "", "", ""},
                           {"ssh", "22/tcp", "#", "SSH", "Remote", "Login", "Protocol"},
                           {"telnet", "23/tcp", "", "", "", "", ""}}));
  EXPECT_EQ(RaisedMessage([&] { Table().SetBlankDivider(false); }), SLstpkgActive);
  Table().Close();
  EXPECT_EQ(EditFile(services, aligned, 3, "tel net"),
            "# Network services\n"
            "ftp\t\t21/tcp\n"
            "ssh\t\t22/tcp\t\t\t# SSH Remote Login Protocol\n"
            "\"tel net\"\t23/tcp\n");
  const auto unquoted = [&](TLineStore& t) {
    aligned(t);
    t.SetSChar('\0');
  };
  const std::string path = WriteFile(services);
  EXPECT_EQ(RaisedMessage([&] { EditFile(services, unquoted, 1, "f tp"); }),
            "Cannot post field 'Field1' of '" + path + "': its value " + kCannotHoldBlank);
  Table().Cancel();
  Table().Close();
  EXPECT_EQ(ReadFile(path), services);
}

// Without quotes, runs of blanks cannot write an empty field before a value:
// a value set beyond a short record's end, or a last field set empty before
// the record's surplus text, was written so and read back shifted.
TEST_F(LineStoreDialectTest, ABlanksDividedRecordRefusesAnEmptyFieldBeforeAValue) {
  const std::string file = "a b c\nshort\nx y z extra\n";
  struct Case {
    int recNo;
    const char* field;
    const char* value;
    const char* refused;  // the field named by the refusal
  };
  const Case cases[] = {{1, "c", "v", "b"}, {2, "c", "", "c"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + std::string(" of record ") + std::to_string(c.recNo));
    FTable = std::make_unique<TLineStore>(nullptr);
    const std::string path = WriteFile(file);
    Table().SetBlankDivider(true);
    Table().SetSChar('\0');
    Table().SetPreserveText(true);
    Table().SetLineEnd(leAsRead);
    Table().SetFileName(path);
    Table().Open();
    Table().SetRecNo(c.recNo);
    Table().Edit();
    Table().FieldByName(c.field)->SetAsString(c.value);
    EXPECT_EQ(RaisedMessage([&] { Table().Post(); }),
              "Cannot post field '" + std::string(c.refused) + "' of '" + path + "': its value " +
                  kCannotHoldEmptyBetween);
    Table().Cancel();
    Table().Close();
    EXPECT_EQ(ReadFile(path), file);
  }
}

// Blocks.txt's values kept a leading blank: with TrimBlanks the blanks
// around a field are no part of its value, so it compares, filters and
// sorts without them; a quoted value keeps its own, and a value set with
// blanks at its ends is written as given, quoted.
TEST_F(LineStoreDialectTest, TrimBlanksDropsTheBlanksAroundValues) {
  const std::string blocks =
      "Range ; Name\n"
      "0080..00FF; Latin-1 Supplement\n"
      "0000..007F; Basic Latin \n"
      "0100..017F;\" Latin Extended-A\"\n";
  const auto trimmed = [](TLineStore& t) {
    t.SetDChar(';');
    t.SetTrimBlanks(true);
    t.SetPreserveText(true);
    t.SetLineEnd(leAsRead);
  };
  trimmed(Table());
  Table().SetIndexFieldNames("Name");
  Table().SetFileName(WriteFile(blocks));
  Table().Open();
  EXPECT_EQ(Rows(), (TRows{{"0100..017F", " Latin Extended-A"},
                           {"0000..007F", "Basic Latin"},
                           {"0080..00FF", "Latin-1 Supplement"}}));
  Table().Close();
  Table().SetIndexFieldNames("");
  Table().SetFilterText("Name = 'Basic Latin'");
  Table().SetFiltered(true);
  Table().Open();
  EXPECT_EQ(Rows(), (TRows{{"0000..007F", "Basic Latin"}}));
  Table().Close();
  Table().SetFiltered(false);
  EXPECT_EQ(EditFile(blocks, trimmed, 1, " 0080 "),
            "Range ; Name\n"
            "\" 0080 \";Latin-1 Supplement\n"
            "0000..007F; Basic Latin \n"
            "0100..017F;\" Latin Extended-A\"\n");
}

}  // namespace

// Escaped text (lstore's tsv): values with TABs, line breaks and backslashes
// read whole, a value set with a line break is written back escaped and
// reads back whole, and the property does not change under an open table.
TEST_F(LineStoreDialectTest, EscapedTextKeepsLineBreaksThroughAnEdit) {
  const auto escaped = [](TLineStore& t) {
    t.SetEscapeChar('\\');
    t.SetSChar('\0');
    t.SetLineEnd(leAsRead);
  };
  const std::string file = "Path\tNote\nC:\\\\dir\tone\\ntwo\n\"lead\t\\t\n";
  escaped(Table());
  Table().SetFileName(WriteFile(file));
  Table().Open();
  EXPECT_EQ(Field("Path").GetAsString(), "C:\\dir");
  EXPECT_EQ(Field("Note").GetAsString(), "one\ntwo");
  EXPECT_EQ(RaisedMessage([&] { Table().SetEscapeChar('\0'); }), SLstpkgActive);
  Table().Close();
  EXPECT_EQ(EditFile(file, escaped, 2, "a\tb\r\nc"),
            "Path\tNote\nC:\\\\dir\tone\\ntwo\na\\tb\\r\\nc\t\\t\n");
  Table().Open();
  EXPECT_EQ(Table().GetRecordCount(), 2);
  Table().Last();
  EXPECT_EQ(Field("Path").GetAsString(), "a\tb\r\nc");
  Table().Close();
}
