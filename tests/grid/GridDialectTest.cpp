// The dialects of delimited text the grid reads and writes back as they
// were: line ends (CR LF, LF, CR, none at the end), a UTF-8 byte-order mark,
// files without a header line, comment lines, escaped text, the line end of
// clipboard text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "GridTestSupport.h"

namespace {

class GridDialectTest : public GridFileTest {
 protected:
  // Loads `bytes`, sets the last row's first cell to "X" (a one-cell edit:
  // the rest must come back as it was) and answers what the save writes.
  std::string EditAndSave(TStrGrid& grid, const std::string& bytes) const {
    Load(grid, bytes);
    if (grid.GetRowCount() > 0) grid.SetCells(0, grid.GetRowCount() - 1, "X");
    return Save(grid);
  }
  // Loads `bytes` through a pipe, which is read in pieces of unknown size.
  void LoadThroughPipe(TStrGrid& grid, const std::string& bytes) const {
    const std::string path = PathOf("pipe");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(path, std::ios::binary) << bytes; });
    grid.LoadFromFile(path);
    writer.join();
  }
};

TEST_F(GridDialectTest, LineEndsAreWrittenAsTheSettingSays) {
  struct Case {
    const char* name;
    TLineEnd lineEnd;
    std::string file, saved;
  };
  const Case cases[] = {
      {"CR LF kept", leAsRead, "h\tg\r\n1\t2\r\n3\t4\r\n", "h\tg\r\n1\t2\r\nX\t4\r\n"},
      {"LF kept", leAsRead, "h\tg\n1\t2\n3\t4\n", "h\tg\n1\t2\nX\t4\n"},
      {"CR kept", leAsRead, "h\tg\r1\t2\r3\t4\r", "h\tg\r1\t2\rX\t4\r"},
      {"the first line end decides", leAsRead, "h\tg\n1\t2\r\n3\t4\r", "h\tg\n1\t2\nX\t4\n"},
      {"no final line end kept", leAsRead, "h\tg\n1\t2\n3\t4", "h\tg\n1\t2\nX\t4"},
      {"one line without a line end stays so", leAsRead, "h\tg", "X\tg"},
      {"empty file: CR LF", leAsRead, "", "X\r\n"},
      {"CR LF by default", leCRLF, "h\tg\n1\t2\n3\t4", "h\tg\r\n1\t2\r\nX\t4\r\n"},
      {"LF", leLF, "h\tg\r\n1\t2\r3\t4", "h\tg\n1\t2\nX\t4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetLineEnd(c.lineEnd);
    EXPECT_EQ(EditAndSave(grid, c.file), c.saved);
  }
}

TEST_F(GridDialectTest, ByteOrderMarkIsNoTextAndIsWrittenBack) {
  const std::string bom(kByteOrderMark);
  struct Case {
    const char* name;
    std::string file;
    TRows rows;
    std::string saved;
  };
  const Case cases[] = {
      {"with",
       bom + "Name\tCity\r\nAl\tRome\r\n",
       {{"Name", "City"}, {"Al", "Rome"}},
       bom + "Name\tCity\r\nX\tRome\r\n"},
      {"without",
       "Name\tCity\r\nAl\tRome\r\n",
       {{"Name", "City"}, {"Al", "Rome"}},
       "Name\tCity\r\nX\tRome\r\n"},
      {"before a quoted name", bom + "\"a\tb\"\tc\n", {{"a\tb", "c"}}, bom + "X\tc\n"},
      {"alone", bom, {{""}}, bom + "X\r\n"},
      {"only at the start", "a\r\n" + bom + "\r\n", {{"a"}, {bom}}, "a\r\nX\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetLineEnd(leAsRead);
    Load(grid, c.file);
    EXPECT_EQ(RowsOf(grid), c.rows);
    EXPECT_EQ(EditAndSave(grid, c.file), c.saved);
  }
  // Regression: a first cell that begins with the mark's bytes (a headerless
  // file's record after an empty line) lost them when read back, the save
  // having put them at the file's start. It gets a mark in front now.
  TStrGrid headerless;
  headerless.SetHeaderLine(false);
  Load(headerless, "\n" + bom + ";\n");
  ASSERT_EQ(RowsOf(headerless), (TRows{{bom + ";"}}));
  const std::string saved = Save(headerless);
  EXPECT_EQ(saved, bom + bom + ";\r\n");
  Load(headerless, saved);
  EXPECT_EQ(RowsOf(headerless), (TRows{{bom + ";"}}));
  // An OEM file's mark is not converted: it is the file's, not the text's.
  TStrGrid oem;
  oem.SetWinText(false);
  EXPECT_EQ(EditAndSave(oem, bom + "a\r\nb\r\n"), bom + "a\r\nX\r\n");
  // A grid emptied, or filled from the clipboard, has no file's layout.
  oem.ClearAll();
  EXPECT_FALSE(oem.GetTextLayout().ByteOrderMark);
  Load(oem, bom + "a\r\n");
  FillGrid(oem, {{"a"}});
  EXPECT_FALSE(oem.GetTextLayout().ByteOrderMark);
}

TEST_F(GridDialectTest, WithoutHeaderLineEveryLineIsARecord) {
  struct Case {
    const char* name;
    std::string file;
    TRows rows;
  };
  const Case cases[] = {
      {"the widest record sets the columns",
       "a\nb\tc\td\n\ne\tf\n",
       {{"a", "", ""}, {"b", "c", "d"}, {"e", "f", ""}}},
      {"a quoted divider is no field's end",
       "\"a\tb\"\tc\n\"x\"\"y\tz\"\n",
       {{"a\tb", "c"}, {"x\"y\tz", ""}}},
      {"empty file: one column, no records", "", {}},
      {"empty lines hold no records", "\r\n\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetHeaderLine(false);
    Load(grid, c.file);
    EXPECT_EQ(RowsOf(grid), c.rows);
    EXPECT_EQ(grid.GetColCount(), c.rows.empty() ? 1 : static_cast<int>(c.rows[0].size()));
  }
}

// Only the first 1,000 records decide the columns, also when they are more
// than the first piece of a pipe holds; a wider record after them keeps
// the columns it was given.
TEST_F(GridDialectTest, FirstThousandRecordsDecideTheColumns) {
  std::string records;
  for (int i = 0; i < TStrGrid::kWidthSampleRecords - 1; ++i)
    records += std::string(2000, 'a') + "\tb\r\n";
  for (const bool widestInside : {true, false}) {
    SCOPED_TRACE(widestInside ? "the 1,000th record is the widest" : "the 1,001st is");
    const std::string file = records + (widestInside ? "1\t2\t3\r\nx\r\n" : "x\r\n1\t2\t3\r\n");
    TStrGrid fromFile, fromPipe;
    fromFile.SetHeaderLine(false);
    fromPipe.SetHeaderLine(false);
    Load(fromFile, file);
    LoadThroughPipe(fromPipe, file);
    ::unlink(PathOf("pipe").c_str());
    for (const TStrGrid* grid : {&fromFile, &fromPipe}) {
      EXPECT_EQ(grid->GetColCount(), widestInside ? 3 : 2);
      EXPECT_EQ(grid->GetRowCount(), TStrGrid::kWidthSampleRecords + 1);
      EXPECT_EQ(grid->GetCells(1, TStrGrid::kWidthSampleRecords - 1), widestInside ? "2" : "");
    }
  }
}

// A pipe is read in pieces: a CR LF whose LF starts the second piece is
// still one CR LF line end.
TEST_F(GridDialectTest, FirstLineEndAcrossTheFirstPieceOfAPipe) {
  const std::string header((std::size_t{1} << 20) - 1, 'h');
  TStrGrid grid;
  grid.SetLineEnd(leAsRead);
  LoadThroughPipe(grid, header + "\r\nx\r\n");
  EXPECT_EQ(grid.GetTextLayout().FirstLineEnd, "\r\n");
  EXPECT_EQ(grid.GetRowCount(), 2);
}

// The system tables' shape (zone1970.tab, iso3166.tab): a comment preamble,
// comments and empty lines between records, comments at the end. Every
// case comes back byte for byte but for its one edited cell.
TEST_F(GridDialectTest, CommentLinesStayWhereTheyStand) {
  struct Case {
    const char* name;
    std::string file;
    TRows rows;
    std::string saved;
    bool header = true;
    TLineEnd lineEnd = leAsRead;
  };
  const Case cases[] = {
      {"a preamble before the header",
       "# tzdb\n#\nA\tB\n1\t2\n3\t4\n",
       {{"A", "B"}, {"1", "2"}, {"3", "4"}},
       "# tzdb\n#\nA\tB\n1\t2\nX\t4\n"},
      {"comments and empty lines between records",
       "A\tB\n1\t2\n# two\n\n#\t3\n3\t4\n",
       {{"A", "B"}, {"1", "2"}, {"3", "4"}},
       "A\tB\n1\t2\n# two\n\n#\t3\nX\t4\n"},
      {"comments at the end, the last without a line end",
       "A\tB\n1\t2\n# end\n#",
       {{"A", "B"}, {"1", "2"}},
       "A\tB\nX\t2\n# end\n#"},
      {"a file of comments only", "# a\n\n# b\n", {{""}}, "# a\n\n# b\nX\n"},
      {"no header line",
       "# codes\tTZ\nNO\tEurope/Oslo\n# more\nSE\tEurope/Stockholm\n",
       {{"NO", "Europe/Oslo"}, {"SE", "Europe/Stockholm"}},
       "# codes\tTZ\nNO\tEurope/Oslo\n# more\nX\tEurope/Stockholm\n",
       false},
      {"comments take the line end written",
       "# c\r\nA\r\n\r\n1\r\n",
       {{"A"}, {"1"}},
       "# c\nA\n\nX\n",
       true,
       leLF},
      {"a quoted field that begins with the character is a record",
       "A\n\"#1\"\n#2\n",
       {{"A"}, {"#1"}},
       "A\nX\n#2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetCommentChar('#');
    grid.SetHeaderLine(c.header);
    grid.SetLineEnd(c.lineEnd);
    Load(grid, c.file);
    EXPECT_EQ(RowsOf(grid), c.rows);
    EXPECT_EQ(EditAndSave(grid, c.file), c.saved);
  }
  // A first field that begins with the character is quoted, so that it
  // reads back as a field, not as a comment; further fields need nothing.
  TStrGrid grid;
  grid.SetCommentChar('#');
  Load(grid, "A\tB\n1\t2\n");
  grid.SetCells(0, 1, "#1");
  grid.SetCells(1, 1, "#2");
  EXPECT_EQ(Save(grid), "A\tB\r\n\"#1\"\t#2\r\n");
  // OEM comments come back in their code page.
  TStrGrid oem;
  oem.SetCommentChar('#');
  oem.SetWinText(false);
  EXPECT_EQ(EditAndSave(oem, "# \x8c\xae\r\nA\r\n1\r\n"), "# \x8c\xae\r\nA\r\nX\r\n");
}

// Regression: a record with fewer fields than the header (zone1970.tab's
// three-field lines among four-field ones) came back padded with dividers.
// It keeps its own fields now, and gains one only when a later cell gets a
// value; a row appended from another grid keeps them too.
TEST_F(GridDialectTest, ShortRecordsAreWrittenBackAsShortAsTheyWere) {
  TStrGrid grid;
  grid.SetLineEnd(leAsRead);
  Load(grid, "a\tb\tc\n1\n2\t\n3\t4\t5\n6\t7\n");
  EXPECT_EQ(
      RowsOf(grid),
      (TRows{{"a", "b", "c"}, {"1", "", ""}, {"2", "", ""}, {"3", "4", "5"}, {"6", "7", ""}}));
  EXPECT_EQ(grid.GetRowText(1).Fields, 1u);
  EXPECT_EQ(grid.GetRowText(2).Fields, 2u);
  EXPECT_EQ(grid.GetRowText(3).Fields, 0u);
  grid.SetCells(0, 1, "one");  // an edit of its own fields
  grid.SetCells(2, 4, "x");    // a value after them
  EXPECT_EQ(Save(grid), "a\tb\tc\none\n2\t\n3\t4\t5\n6\t7\tx\n");
  TStrGrid copy;
  copy.SetLineEnd(leAsRead);
  Load(copy, "a\tb\tc\n");
  copy.AddGrid(grid);
  EXPECT_EQ(copy.GetRowText(2).Fields, 1u);
}

// A pipe is read in pieces: comments that run across the end of the first
// piece stay one run before the record after them.
TEST_F(GridDialectTest, CommentsAcrossThePiecesOfAPipe) {
  std::string file = "Id\tText\n";
  for (int r = 0; file.size() < (std::size_t{1} << 20) - 3000; ++r)
    file += std::to_string(r) + "\t" + std::string(90, 'a') + "\n";
  for (int r = 0; r < 60; ++r) file += "# comment " + std::string(90, 'c') + "\n";
  file += "last\tz\n";
  TStrGrid grid;
  grid.SetCommentChar('#');
  grid.SetLineEnd(leAsRead);
  LoadThroughPipe(grid, file);
  EXPECT_EQ(Save(grid), file);
}

// Escaped text (what lstore's tsv is): TAB, LF, CR and the backslash in a
// value are escapes, so every line is a record, an empty one too, and a
// write-back gives each value back as it was read.
TEST_F(GridDialectTest, EscapedTextReadsAndWritesEveryValueBack) {
  struct Case {
    const char* name;
    std::string file;
    TRows rows;
    char quote = '\0';
    char comment = '\0';
    std::string saved = "";  // empty: the file as it was
  };
  const Case cases[] = {
      {"escapes in values and names",
       "A\\tB\tC\n1\\t2\tC:\\\\dir\\\\\n\\r\\n\t\"lead\n",
       {{"A\tB", "C"}, {"1\t2", "C:\\dir\\"}, {"\r\n", "\"lead"}}},
      {"a backslash before another byte is itself, and is written escaped",
       "A\nC:\\x\n",
       {{"A"}, {"C:\\x"}},
       '\0',
       '\0',
       "A\nC:\\\\x\n"},
      {"an empty line is a record", "A\n\nx\n\n", {{"A"}, {""}, {"x"}, {""}}},
      {"quotes are taken first where they are on, and need not be written",
       "A\tB\n\"a\tb\"\t\"x\\ny\"\n",
       {{"A", "B"}, {"a\tb", "x\ny"}},
       '"',
       '\0',
       "A\tB\na\\tb\tx\\ny\n"},
      {"with comments an empty line is side text", "A\n\n#c\nx\n", {{"A"}, {"x"}}, '\0', '#'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetEscapeChar('\\');
    grid.SetSepChar(c.quote);
    grid.SetCommentChar(c.comment);
    grid.SetLineEnd(leAsRead);
    Load(grid, c.file);
    EXPECT_EQ(RowsOf(grid), c.rows);
    EXPECT_EQ(Save(grid), c.saved.empty() ? c.file : c.saved);
  }
  // Values set with every byte the escapes are for, and with neither quoting
  // nor escapes to carry them (a line break becomes a space).
  const TRows values = {
      {"A", "B"}, {"t\tab", "l\nf\rcr\r\n"}, {"\\", std::string("z\0", 2)}, {"\"q", "\"\"\""}};
  for (const char quote : {'\0', '"'}) {
    SCOPED_TRACE(quote == '\0' ? "no quoting" : "quoting");
    TStrGrid grid;
    grid.SetEscapeChar('\\');
    grid.SetSepChar(quote);
    FillGrid(grid, {{"", ""}, {"", ""}, {"", ""}, {"", ""}});
    for (std::size_t r = 0; r < values.size(); ++r)
      for (std::size_t c = 0; c < 2; ++c)
        grid.SetCells(static_cast<int>(c), static_cast<int>(r), values[r][c]);
    const std::string saved = Save(grid);
    EXPECT_EQ(saved, quote == '\0'
                         ? "A\tB\r\nt\\tab\tl\\nf\\rcr\\r\\n\r\n\\\\\tz\\0\r\n\"q\t\"\"\"\r\n"
                         : "A\tB\r\nt\\tab\tl\\nf\\rcr\\r\\n\r\n\\\\\tz\\0\r\n"
                           "\"\"\"q\"\t\"\"\"\"\"\"\"\"\r\n");
    TStrGrid again;
    again.SetEscapeChar('\\');
    again.SetSepChar(quote);
    Load(again, saved);
    EXPECT_EQ(RowsOf(again), values);
  }
  TStrGrid plain;
  Load(plain, "A\n1\n");
  plain.SetCells(0, 1, "l\nf\\t");
  EXPECT_EQ(Save(plain), "A\r\nl f\\t\r\n");
}

// Regression: a table made from LF clipboard text was written with CR LF,
// the clipboard's own line end, whatever the text had. The text's first
// line end is the layout's now, which LineEnd leAsRead writes.
TEST_F(GridDialectTest, ClipboardTextKeepsItsOwnLineEndsAsRead) {
  struct Case {
    std::string text;
    TLineEnd lineEnd;
    std::string saved;
  };
  const Case cases[] = {
      {"A\tB\n1\t2\n", leAsRead, "A\tB\n1\t2\n"},
      {"A\tB\r\n1\t2\r\n", leAsRead, "A\tB\r\n1\t2\r\n"},
      {"A\tB\r1\t2\r", leAsRead, "A\tB\r1\t2\r"},
      {"A\tB", leAsRead, "A\tB\r\n"},  // no line end: CR LF, as for a new file
      {"A\tB\n1\t2\n", leCRLF, "A\tB\r\n1\t2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    Clipboard().SetAsText(c.text);
    TStrGrid grid;
    grid.SetLineEnd(c.lineEnd);
    grid.PasteFromClipboard();
    EXPECT_EQ(Save(grid), c.saved);
  }
  Clipboard().SetAsText("");
}

TEST_F(GridDialectTest, ClipboardWithoutHeaderLineTakesTheWidestLine) {
  TStrGrid grid;
  grid.SetHeaderLine(false);
  Clipboard().SetAsText("a\r\nb\tc\r\nd\r\n");
  grid.PasteFromClipboard();
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", ""}, {"b", "c"}, {"d", ""}}));
  Clipboard().SetAsText("");
  grid.PasteFromClipboard();
  EXPECT_EQ(grid.GetRowCount(), 0);
}

}  // namespace
