// A grid that keeps its file's text (PreserveText): untouched rows, comments
// and empty lines are written back byte for byte, rows that were set go
// through the writer; and quoted fields that hold line breaks
// (QuotedLineBreaks), read and written, on one thread and in parts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "grid/internal/FileLoader.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Parallelism.h"
#include "tests/GeneratedTables.h"

namespace {

void Configure(TStrGrid& grid, const TTableDialect& d) {
  grid.SetDivChar(d.Divider);
  grid.SetSepChar(d.Quote);
  grid.SetCommentChar(d.Comment);
  grid.SetWinText(!d.Oem);
  grid.SetHeaderLine(d.HeaderLine);
  grid.SetQuotedLineBreaks(d.LineBreaks);
  grid.SetEscapeChar(d.Escape);
  grid.SetBlankDivider(d.Blanks.Runs);
  grid.SetTrimBlanks(d.Blanks.Trim);
  grid.SetPreserveText(true);
}

// The cells of `file` as the reference reader gives them: the header's and
// each record's fields, padded or cut to the columns (without a header, as
// wide as the widest record).
TRows ModelRows(const std::string& file, const TTableDialect& d) {
  TRows rows;
  std::size_t columns = 0;
  const std::vector<TFileUnit> units = UnitsOf(file, d);
  for (const TFileUnit& unit : units)
    if (unit.Kind != TFileUnit::ukSide) {
      const std::size_t n = FieldsOf(file, unit, d).size();
      if (unit.Kind == TFileUnit::ukHeader || !d.HeaderLine) columns = std::max(columns, n);
    }
  for (const TFileUnit& unit : units) {
    if (unit.Kind == TFileUnit::ukSide) continue;
    std::vector<std::string> row = FieldsOf(file, unit, d);
    row.resize(columns);
    rows.push_back(std::move(row));
  }
  return rows;
}

class GridPreserveTextTest : public GridFileTest {
 protected:
  void SetUp() override {
    GridFileTest::SetUp();
    FSaved = GetParallelism();
  }
  void TearDown() override {
    SetParallelism(FSaved);
    GridFileTest::TearDown();
  }
  TParallelism FSaved;
};

// Every dialect, every line end the writer may write, on one thread and cut
// into parts (any work is worth a part: a part boundary falls inside quoted
// fields that span lines): the grid holds what the reference reader reads,
// and saving it unedited gives the file back byte for byte.
TEST_F(GridPreserveTextTest, AnUneditedGridIsWrittenBackByteForByte) {
  const unsigned seed = std::random_device{}();
  for (const unsigned s : {1u, 2u, 3u, 4u, 5u, seed}) {
    std::mt19937 random(s);
    for (const TTableDialect& d : kTableDialects) {
      for (const TLineEnd lineEnd : {leAsRead, leCRLF, leLF}) {
        const std::string file = GenerateTable(d, 60, random);
        for (const bool parts : {false, true}) {
          SCOPED_TRACE(std::string(d.Name) + ", seed " + std::to_string(s) + ", line end " +
                       std::to_string(lineEnd) + (parts ? ", in parts" : ", one thread"));
          SetParallelism(parts ? TParallelism{4, 1} : TParallelism{1, 0});
          TStrGrid grid;
          Configure(grid, d);
          grid.SetLineEnd(lineEnd);
          Load(grid, file);
          ASSERT_EQ(RowsOf(grid), ModelRows(file, d)) << file;
          ASSERT_EQ(Save(grid), file);
        }
      }
    }
  }
}

// An ordinary table costs nothing: only a row the writer would not give back
// the same from its cells keeps its text.
TEST_F(GridFileTest, OnlyRowsTheWriterWouldChangeKeepTheirText) {
  TStrGrid grid;
  grid.SetPreserveText(true);
  grid.SetLineEnd(leAsRead);
  Load(grid,
       "a\tb\n"
       "plain\tline\n"               // written back the same: nothing kept
       "\"quoted\"\tline\n"          // the writer drops the quotes
       "other\tend\r\n"              // not the file's line end
       "short\n"                     // a short record: its field count is enough
       "\tsurplus\tx\n"              // kept by its After text
       "last\twithout a line end");  // no line end
  std::vector<bool> raw;
  for (int r = 0; r < grid.GetRowCount(); ++r) raw.push_back(grid.GetRowText(r).HasRaw);
  EXPECT_EQ(raw, (std::vector<bool>{false, false, true, true, false, false, true}));
  EXPECT_EQ(grid.GetRowText(2).Raw, "\"quoted\"\tline\n");
  EXPECT_EQ(grid.GetRowText(3).Raw, "other\tend\r\n");
  EXPECT_EQ(grid.GetRowText(6).Raw, "last\twithout a line end");
}

// The writer escapes a zero byte and a TAB that is no divider; an escaped
// text may hold them as they are, and such a line, untouched, keeps them so.
TEST_F(GridFileTest, AnEscapedTextKeepsAZeroByteOrTabItHoldsAsItIs) {
  TStrGrid grid;
  grid.SetDivChar(',');
  grid.SetSepChar('\0');
  grid.SetEscapeChar('\\');
  grid.SetPreserveText(true);
  grid.SetLineEnd(leAsRead);
  constexpr char kText[] = "n\0ame,b\r\nx\ty,z\r\nplain,line\r\n";
  const std::string file(kText, sizeof kText - 1);
  Load(grid, file);
  EXPECT_EQ(grid.GetView(0), std::string_view("n\0ame", 5));
  EXPECT_TRUE(grid.GetRowText(1).HasRaw);
  EXPECT_FALSE(grid.GetRowText(2).HasRaw);
  EXPECT_EQ(Save(grid), file);
}

// A line ended by a lone CR and an LF that begins the text after it would
// read as one CR LF once the row between them goes, or a new row begins
// with an LF: an empty line, or an escaped text's empty record, was lost.
TEST_F(GridFileTest, ALoneCRLineEndDoesNotJoinTheLFOfTheLineAfterIt) {
  struct Case {
    const char* name;
    char comment;
    char escape;
    std::string file;
    bool insert;  // an empty row in front of row 2, else row 2 deleted
    std::string saved;
  };
  const Case cases[] = {
      {"a row deleted before an empty line", '\0', '\0', "h\na\rb\n\nc\n", false, "h\na\r\n\nc\n"},
      {"a row deleted before an empty record", '\0', '\\', "h\na\rb\n\nc\n", false,
       "h\na\r\n\nc\n"},
      {"an empty record put in after the line", '\0', '\\', "h\na\rb\n\nc\n", true,
       "h\na\r\n\nb\n\nc\n"},
      {"a row deleted between a comment and an empty line", '#', '\0', "h\na\n#c\rb\n\nc\n", false,
       "h\na\n#c\r\n\nc\n"},
      {"the last row deleted between a comment and an empty line", '#', '\0', "h\na\n#c\rb\n\n",
       false, "h\na\n#c\r\n\n"},
  };
  // On one thread the rows are encoded into one buffer; with any work a
  // part, each row is a buffer of its own, written after the one before.
  const TParallelism saved = GetParallelism();
  struct TRestore {
    const TParallelism& Saved;
    ~TRestore() { SetParallelism(Saved); }
  } restore{saved};
  for (const bool parts : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (parts ? ", in parts" : ", one thread"));
      SetParallelism(parts ? TParallelism{4, 1} : TParallelism{1, 0});
      const auto configure = [&c](TStrGrid& grid) {
        grid.SetCommentChar(c.comment);
        grid.SetEscapeChar(c.escape);
        if (c.escape != '\0') grid.SetSepChar('\0');  // an empty record is an empty line
        grid.SetPreserveText(true);
        grid.SetLineEnd(leLF);
      };
      TStrGrid grid;
      configure(grid);
      Load(grid, c.file);
      if (c.insert)
        grid.InsertRow(2, "", nullptr);
      else
        grid.DeleteRow(2);
      const int rows = grid.GetRowCount();
      EXPECT_EQ(Save(grid), c.saved);
      TStrGrid again;
      configure(again);
      Load(again, c.saved);
      EXPECT_EQ(again.GetRowCount(), rows);
      EXPECT_EQ(Save(again), c.saved);
    }
}

// A set row goes through the writer with the table's line end; a cell set
// to the text it has changes nothing; the other rows, the comments and the
// empty lines keep their bytes; the missing line end at the file's end
// stays with the line that had it.
TEST_F(GridFileTest, ASetRowIsWrittenFromItsCellsAndNothingElseChanges) {
  const std::string file =
      "name\tsummary\r\n"
      "a\t\"Quoted summary\"\r\n"
      "\r\n"
      "b\t\"AGENT\" K is here\r"
      "c\tplain\r\n"
      "\r\n"
      "d\t\"last\"";
  struct Case {
    const char* name;
    int row;
    const char* text;  // set into column 1, or null: delete the row
    std::string saved;
  };
  const Case cases[] = {
      {"a cell set to its own text", 1, "Quoted summary", file},
      {"a quoted row set", 2, "AGENT K",
       "name\tsummary\r\na\t\"Quoted summary\"\r\n\r\nb\tAGENT K\r\nc\tplain\r\n\r\nd\t\"last\""},
      {"the last row set: the table's line end", 4, "end",
       "name\tsummary\r\na\t\"Quoted summary\"\r\n\r\nb\t\"AGENT\" K is here\rc\tplain\r\n\r\nd\t"
       "end\r\n"},
      {"the last row deleted: the row before it keeps its line end", 4, nullptr,
       "name\tsummary\r\na\t\"Quoted summary\"\r\n\r\nb\t\"AGENT\" K is here\rc\tplain\r\n\r\n"},
      {"a row deleted: the empty line before it stays", 3, nullptr,
       "name\tsummary\r\na\t\"Quoted summary\"\r\n\r\nb\t\"AGENT\" K is here\r\r\nd\t\"last\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetPreserveText(true);
    grid.SetLineEnd(leAsRead);
    Load(grid, file);
    if (c.text != nullptr)
      grid.SetCells(1, c.row, c.text);
    else
      grid.DeleteRow(c.row);
    EXPECT_EQ(Save(grid), c.saved);
  }
  // A row appended after a last line without a line end gives it one.
  TStrGrid grid;
  grid.SetPreserveText(true);
  grid.SetLineEnd(leAsRead);
  Load(grid, file);
  grid.InsertRow(grid.GetRowCount(), "e", nullptr);
  EXPECT_EQ(Save(grid), file + "\r\ne\t\r\n");
}

// A text as read stands for its row in the format it was read in: another
// divider (or quote, comment character, code page, quoted line breaks)
// writes every row from its cells.
TEST_F(GridFileTest, TextsAsReadAreNotWrittenInAnotherFormat) {
  TStrGrid grid;
  grid.SetPreserveText(true);
  grid.SetLineEnd(leAsRead);
  Load(grid, "a\tb\n\"x\"\t1\n\"y\tz\"\t2\n");
  grid.SetDivChar(';');
  EXPECT_EQ(Save(grid), "a;b\nx;1\ny\tz;2\n");
  grid.SetDivChar('\t');
  EXPECT_EQ(Save(grid), "a\tb\n\"x\"\t1\n\"y\tz\"\t2\n");
}

// Without PreserveText every row goes through the writer as it always has.
TEST_F(GridFileTest, WithoutPreserveTextEveryRowIsWrittenFromItsCells) {
  TStrGrid grid;
  Load(grid, "a\tb\n\"q\"\tx\n\n\"y\"\tz\n");
  EXPECT_FALSE(grid.GetRowText(1).HasRaw);
  EXPECT_EQ(Save(grid), "a\tb\r\nq\tx\r\ny\tz\r\n");
}

// ---- quoted line breaks ------------------------------------------------------

// The case of a CSV file whose summary holds a line break: three records,
// not four, and written back as a CSV reader reads it.
TEST_F(GridFileTest, QuotedLineBreaksKeepAFieldThatSpansLinesOneRecord) {
  const std::string file =
      "name,summary\n"
      "libuseful,\"line one\nline two\"\n"
      "libravore,\"Misspelling of \"\"librovore\"\". See X.\"\n"
      "libutils,Libutils\n";
  TStrGrid grid;
  grid.SetDivChar(',');
  grid.SetQuotedLineBreaks(true);
  grid.SetLineEnd(leAsRead);
  Load(grid, file);
  EXPECT_EQ(RowsOf(grid), (TRows{{"name", "summary"},
                                 {"libuseful", "line one\nline two"},
                                 {"libravore", "Misspelling of \"librovore\". See X."},
                                 {"libutils", "Libutils"}}));
  // The writer quotes a value that holds a line break and keeps the break.
  grid.SetCells(1, 3, "two\r\nlines");
  EXPECT_EQ(Save(grid),
            "name,summary\n"
            "libuseful,\"line one\nline two\"\n"
            "libravore,Misspelling of \"librovore\". See X.\n"
            "libutils,\"two\r\nlines\"\n");
  // Without it the break is a space, as the line-based format writes it.
  grid.SetQuotedLineBreaks(false);
  EXPECT_EQ(Save(grid),
            "name,summary\n"
            "libuseful,line one line two\n"
            "libravore,Misspelling of \"librovore\". See X.\n"
            "libutils,two  lines\n");
}

TEST_F(GridFileTest, AQuotedFieldTheFileDoesNotCloseFailsTheLoadNamingItsLine) {
  struct Case {
    const char* name;
    std::string file;
    std::string where;
  };
  const Case cases[] = {
      {"a record", "a,b\n1,2\n3,\"open\nstill open\n", "line 3 (record 2)"},
      {"the header", "a,\"b\n1,2\n", "line 1 (the header)"},
      {"after a record that spans lines", "a,b\n1,\"x\ny\"\n\n2,\"\"\"z\n", "line 5 (record 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetDivChar(',');
    grid.SetQuotedLineBreaks(true);
    const std::string path = WriteFile(c.file);
    try {
      grid.LoadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.GetMessage(), "Cannot read file '" + path +
                                    "': the quoted field that begins on " + c.where +
                                    " is not closed before the end of the file");
    }
    EXPECT_EQ(grid.GetRowCount(), 0);  // no part of the file
    EXPECT_EQ(grid.GetCount(), 0);
  }
}

// Line numbers in the loader's messages are the file's lines as read: a
// record that spans lines moves them on by each CR, LF or CR LF in its
// quoted fields (a lone CR too, as the reference reader and the stream count
// it), on one thread and in parts. They were counted over text already packed
// in place, where a field's stale bytes (its CR or LF among them) were taken
// for line ends too, and named a later line.
TEST_F(GridPreserveTextTest, ALineNumberAfterAQuotedLineBreakIsTheFilesLine) {
  struct Case {
    const char* name;
    std::string file;
    long long surplusLine;  // 0: the load fails with `error`
    std::string error;
  };
  const Case cases[] = {
      {"surplus after a lone CR", "a,b\n\"a,b\",\"lone\rcr\"\n1,2,3\n", 4, ""},
      {"surplus after an LF", "a,b\n\"x\n\",2\n1,2,3\n", 4, ""},
      {"surplus after a CR LF", "a,b\n\"x\r\n\",2\n1,2,3\n", 4, ""},
      {"surplus after breaks in several records",
       "a,b\n\"x\n\",\"\r\"\n\n\"\r\n\r\n\",1\n1,2,3\n3,4,5\n", 9, ""},
      {"a header that spans lines", "\"a\r\n\",\"b\r\"\n1,2,3\n", 4, ""},
      {"an unclosed quote after an LF", "a,b\n\"x\n\",2\n3,\"open\n", 0, "line 4 (record 2)"},
      {"an unclosed quote after a lone CR", "a,b\n\"a,b\",\"lone\rcr\"\n\"open\n", 0,
       "line 4 (record 2)"},
      {"an unclosed quote after a CR LF", "a,b\r\n\"x\r\n\",2\r\n1,\"\r\nopen\r\n", 0,
       "line 4 (record 2)"},
  };
  for (const Case& c : cases) {
    for (const bool parts : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (parts ? ", in parts" : ", one thread"));
      SetParallelism(parts ? TParallelism{4, 1} : TParallelism{1, 0});
      TStrGrid grid;
      grid.SetDivChar(',');
      grid.SetQuotedLineBreaks(true);
      const std::string path = WriteFile(c.file);
      try {
        grid.LoadFromFile(path);
        EXPECT_EQ(grid.GetSurplusSummary().FirstLine, c.surplusLine);
        EXPECT_EQ(c.error, "") << "loaded";
      } catch (const EInOutError& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot read file '" + path +
                                      "': the quoted field that begins on " + c.error +
                                      " is not closed before the end of the file");
      }
    }
  }
}

// ---- files larger than a piece -------------------------------------------------

class GridPiecesTest : public GridFileTest {
 protected:
  // Loads `bytes` in pieces of about 1 MiB (lines or records of at most 1
  // MiB) into FCells and answers its rows, or the error's message in
  // `error`; the grid, which loads the file whole, must hold the same rows,
  // and `saved` is what it writes.
  TRows LoadInPieces(const std::string& bytes, const TLoadFormat& format, std::string& error,
                     std::string* saved = nullptr) {
    const std::string path = WriteFile(bytes);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    FCells.Clear();
    int rows = 0;
    int columns = 0;
    TTextLayout layout;
    error.clear();
    try {
      TFileLoader(fd, path, format).Run(FCells, rows, columns, layout);
    } catch (const EInOutError& e) {
      error = e.GetMessage();
    }
    ::close(fd);
    if (!error.empty()) return {};
    TRows pieces;
    for (int r = 0; r < rows; ++r) {
      pieces.emplace_back();
      for (int c = 0; c < columns; ++c) pieces.back().emplace_back(FCells.View(r * columns + c));
    }
    TStrGrid grid;
    grid.SetDivChar(format.Divider);
    grid.SetSepChar(format.Quote);
    grid.SetCommentChar(format.Comment);
    grid.SetHeaderLine(format.HeaderLine);
    grid.SetQuotedLineBreaks(format.QuotedLineBreaks);
    grid.SetPreserveText(format.Preserve);
    grid.SetLineEnd(format.LineEnd);
    Load(grid, bytes);
    EXPECT_EQ(RowsOf(grid), pieces);
    if (saved != nullptr) *saved = Save(grid);
    return pieces;
  }
  static TLoadFormat InPieces() {
    TLoadFormat format;
    format.MaxLine = std::size_t{1} << 20;
    format.Preserve = true;
    format.LineEnd = leAsRead;
    return format;
  }
  TCellStore FCells;
};

// More comment lines before the header than a piece holds: the header is
// found where it stands (it was taken for a record of one field named "",
// and the comments after the cut for records), and the comments are kept.
TEST_F(GridPiecesTest, CommentLinesBeyondAPieceBeforeTheHeaderLeaveTheHeaderTheHeader) {
  std::string comments;
  while (comments.size() < (std::size_t{3} << 20)) comments += "# a comment line\tof text\n";
  const std::string file = comments + "id\tname\n1\ta\n2\tb\n";
  for (const bool header : {true, false}) {
    SCOPED_TRACE(header ? "a header line" : "no header line");
    TLoadFormat format = InPieces();
    format.Comment = '#';
    format.HeaderLine = header;
    std::string error;
    std::string saved;
    EXPECT_EQ(LoadInPieces(file, format, error, &saved),
              (TRows{{"id", "name"}, {"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(error, "");
    EXPECT_EQ(FCells.GetRowText(0).Before, comments);
    EXPECT_EQ(saved, file);
  }
}

// Records that span lines across the cuts between pieces, and one longer
// than a piece may be.
TEST_F(GridPiecesTest, RecordsThatSpanLinesAreWholeAcrossPieces) {
  std::string file = "id,note\n";
  std::mt19937 random(7);
  for (int r = 0; file.size() < (std::size_t{3} << 20); ++r) {
    file += std::to_string(r) + ",";
    if (random() % 4 == 0) {
      file += "\"";
      for (int l = 0, lines = 1 + static_cast<int>(random() % 40); l < lines; ++l)
        file += "a line, \"\"quoted\"\" " + std::to_string(l) + "\n";
      file += "\"\n";
    } else {
      file += "plain\n";
    }
  }
  TLoadFormat format = InPieces();
  format.Divider = ',';
  format.QuotedLineBreaks = true;
  std::string error;
  std::string saved;
  const TRows rows = LoadInPieces(file, format, error, &saved);
  EXPECT_EQ(error, "");
  const TTableDialect csv{"csv", ',', '"', '\0', false, true, true};
  EXPECT_EQ(rows, ModelRows(file, csv));
  EXPECT_EQ(saved, file);
  // A record over the limit is named by its number and the line it begins on.
  std::string longRecord = "id,note\n1,a\n2,\"";
  while (longRecord.size() < (std::size_t{2} << 20)) longRecord += "a line\n";
  longRecord += "\"\n";
  (void)LoadInPieces(longRecord, format, error);
  EXPECT_EQ(error, "Cannot read file '" + PathOf("t.txt") +
                       "': record 2 (from line 3) is longer than 1048576 bytes");
}

// The lines of the pieces before are counted as read too: records whose
// quoted fields end with a line break, a piece before a record over the
// limit, once named a later line for it.
TEST_F(GridPiecesTest, ALineNumberAfterQuotedLineBreaksInAnEarlierPieceIsTheFilesLine) {
  std::string file = "a,b\n";
  const char* const twoLines[] = {"\"x\n\",2\n", "\"x\r\",2\n", "\"x\r\n\",2\n"};
  for (int r = 0; r < 1000; ++r) file += twoLines[r % 3];
  int plain = 0;
  for (; file.size() < (std::size_t{3} << 19); ++plain) file += "1,2\n";
  file += "3,\"";
  while (file.size() < (std::size_t{7} << 19)) file += "a line\n";
  file += "\"\n";
  TLoadFormat format = InPieces();
  format.Divider = ',';
  format.QuotedLineBreaks = true;
  const TParallelism saved = GetParallelism();
  for (const bool parts : {false, true}) {
    SCOPED_TRACE(parts ? "in parts" : "one thread");
    SetParallelism(parts ? TParallelism{4, 1} : TParallelism{1, 0});
    std::string error;
    (void)LoadInPieces(file, format, error);
    EXPECT_EQ(error, "Cannot read file '" + PathOf("t.txt") + "': record " +
                         std::to_string(1000 + plain + 1) + " (from line " +
                         std::to_string(1 + 2 * 1000 + plain + 1) +
                         ") is longer than 1048576 bytes");
  }
  SetParallelism(saved);
}

}  // namespace
