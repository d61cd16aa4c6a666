// Text of a file that belongs to a row but is none of its cells: the fields
// beyond the header's count (kept and written back after the row's cells),
// lines that stand before a row, and the text after the last row. (Their
// streaming is in GridStreamingTest.cpp.)
#include <gtest/gtest.h>

#include <random>

#include "GridTestSupport.h"
#include "host/rtl/CodePage.h"

namespace {

// The file after one edit of a row without surplus: every row is written
// again, so the surplus must come from the grid.
TEST_F(GridFileTest, SurplusFieldsAreKeptAndWrittenBackAfterTheirRowsCells) {
  struct Case {
    const char* name;
    std::string file;
    int row;            // the row whose After text is checked
    std::string after;  // its surplus, as read
    std::string saved;  // after SetCells(0, 1, "E")
    bool oem = false;
    TLineEnd lineEnd = leCRLF;
  };
  const std::string oemSurplus = "\t\x80\xA0";  // CP866 letters
  std::string ansiSurplus = oemSurplus;
  OemToAnsi(ansiSurplus.data(), ansiSurplus.size());
  const Case cases[] = {
      {"two surplus fields", "id\tname\r\n1\ta\r\n2\tb\textra1\textra2\r\n", 2, "\textra1\textra2",
       "id\tname\r\nE\ta\r\n2\tb\textra1\textra2\r\n"},
      {"quoted fields around the cut stay as they were",
       "a\tb\r\n1\tx\r\n2\t\"b\tc\"\t\"x\"\"y\"\t\r\n", 2, "\t\"x\"\"y\"\t",
       "a\tb\r\nE\tx\r\n2\t\"b\tc\"\t\"x\"\"y\"\t\r\n"},
      {"one empty surplus field", "a\tb\r\n1\t2\r\n3\t4\t\r\n", 2, "\t",
       "a\tb\r\nE\t2\r\n3\t4\t\r\n"},
      {"LF line ends", "a\tb\n1\t2\n3\t4\t5\n", 2, "\t5", "a\tb\r\nE\t2\r\n3\t4\t5\r\n"},
      {"a short row keeps none, and its own fields", "a\tb\tc\r\n1\r\n2\t3\t4\t5\r\n", 1, "",
       "a\tb\tc\r\nE\r\n2\t3\t4\t5\r\n"},
      {"OEM text comes back in its code page", "a\tb\r\n1\t2\r\n3\t4" + oemSurplus + "\r\n", 2,
       ansiSurplus, "a\tb\r\nE\t2\r\n3\t4" + oemSurplus + "\r\n", true},
      {"the file's own line ends, the last line without one", "a\tb\n1\t2\n3\t4\t5", 2, "\t5",
       "a\tb\nE\t2\n3\t4\t5", false, leAsRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetWinText(!c.oem);
    grid.SetLineEnd(c.lineEnd);
    Load(grid, c.file);
    EXPECT_EQ(grid.GetRowText(c.row).After, c.after);
    EXPECT_EQ(grid.GetRowText(c.row).Before, "");
    EXPECT_EQ(grid.GetCount(), grid.GetRowCount() * grid.GetColCount());  // they are no cells
    grid.SetCells(0, 1, "E");
    EXPECT_EQ(Save(grid), c.saved);
  }
}

// What a host says of the surplus fields it does not show: how many records
// have them, from which line of the file on (every line counts, the header,
// comments and skipped empty lines too), and how many columns would show
// them; and the fields themselves, split as the reader splits fields.
TEST_F(GridFileTest, SurplusFieldsAreSummedUpAndSplitAsFields) {
  struct Case {
    const char* name;
    std::string file;
    TSurplusSummary summary;
    std::vector<std::string> last;  // the fields of the last row's surplus
    char comment = '\0';
    bool header = true;
  };
  std::string wide;  // a headerless file whose widest line comes after the first 1,000
  for (int i = 0; i < TStrGrid::kWidthSampleRecords; ++i) wide += "a\tb\n";
  wide += "c\td\t\"e\tf\"\n";
  const Case cases[] = {
      {"none", "id\tv\n1\ta\n", {0, 0, 0}, {}},
      {"two records, the widest with a quoted field",
       "id\tv\n1\ta\n2\tb\tx\n3\tc\tx\t\"y\tz\"\n",
       {2, 3, 2},
       {"x", "y\tz"}},
      {"skipped empty lines count", "id\tv\r\n\r\n\r1\ta\tb\r\n", {1, 4, 1}, {"b"}},
      {"comment lines count", "# c\nid\tv\n\n1\ta\n# d\n2\tb\t\t\n", {1, 6, 2}, {"", ""}, '#'},
      {"without a header line", wide, {1, 1001, 1}, {"e\tf"}, '\0', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    grid.SetCommentChar(c.comment);
    grid.SetHeaderLine(c.header);
    Load(grid, c.file);
    const TSurplusSummary& found = grid.GetSurplusSummary();
    EXPECT_EQ(found.Records, c.summary.Records);
    EXPECT_EQ(found.FirstLine, c.summary.FirstLine);
    EXPECT_EQ(found.MostFields, c.summary.MostFields);
    EXPECT_EQ(grid.SplitSurplus(grid.GetRowText(grid.GetRowCount() - 1).After), c.last);
  }
  // The escape character is the table's too; a grid emptied forgets the summary.
  TStrGrid grid;
  grid.SetEscapeChar('\\');
  grid.SetSepChar('\0');
  Load(grid, "a\n1\tC:\\\\x\t\\t\t\"q\n");
  EXPECT_EQ(grid.SplitSurplus(grid.GetRowText(1).After),
            (std::vector<std::string>{"C:\\x", "\t", "\"q"}));
  grid.ClearAll();
  EXPECT_EQ(grid.GetSurplusSummary().Records, 0);
}

// Rows with surplus fields and short records among many others, spread over
// many blocks: random inserts, deletes, cell and row edits against a model
// of rows, their surplus and their own field counts; a row's surplus goes
// only with the row's own delete, and a short record is written as short as
// it was, but with every later field that got a value.
TEST_F(GridFileTest, SurplusFieldsAndShortRecordsFollowTheirRowsThroughEdits) {
  struct TModelRow {
    std::vector<std::string> Cells;
    std::string After;
    std::size_t Fields = 0;  // of a short record's line
    [[nodiscard]] std::string Line() const {
      std::size_t n = Cells.size();
      if (Fields != 0) {
        std::size_t valued = n;
        while (valued > Fields && Cells[valued - 1].empty()) --valued;
        n = std::max(Fields, valued);
      }
      std::string line;
      for (std::size_t c = 0; c < n; ++c) line += (c ? "\t" : "") + Cells[c];
      if (line.empty()) line = "\"\"";  // a line of one empty field, quoted: no empty line
      return line + After + "\r\n";
    }
  };
  std::vector<TModelRow> model{{{"a", "b", "c"}, ""}};
  for (int r = 1; r <= 6000; ++r) {
    TModelRow row{{std::to_string(r), "v" + std::to_string(r % 13), r % 5 ? "w" : ""}, ""};
    if (r % 7 == 0) row.After = "\tx" + std::to_string(r) + (r % 3 ? "\tmore" : "");
    if (r % 11 == 0) {  // "r"
      row = TModelRow{{std::to_string(r), "", ""}, "", 1};
    } else if (r % 17 == 0) {  // "r\t": a trailing empty field of its own
      row = TModelRow{{std::to_string(r), "", ""}, "", 2};
    }
    model.push_back(row);
  }
  std::string file;
  for (const TModelRow& row : model) file += row.Line();
  TStrGrid grid;
  Load(grid, file);
  std::mt19937 random(17);
  const auto pick = [&](std::size_t bound) { return static_cast<int>(random() % bound); };
  for (int step = 0; step < 3000; ++step) {
    const int rows = grid.GetRowCount();
    switch (pick(4)) {
      case 0: {  // a new row carries no surplus, and is no short record
        const int r = 1 + pick(static_cast<std::size_t>(rows));
        grid.InsertRow(r, "n" + std::to_string(step), nullptr);
        model.insert(model.begin() + r, TModelRow{{"n" + std::to_string(step), "", ""}, ""});
        break;
      }
      case 1: {
        if (rows < 3) break;
        const int r = 1 + pick(static_cast<std::size_t>(rows - 1));
        grid.DeleteRow(r);
        model.erase(model.begin() + r);
        break;
      }
      case 2: {  // one cell, or the whole row at once
        const int r = 1 + pick(static_cast<std::size_t>(rows - 1));
        const std::string text = step % 3 ? "e" + std::to_string(step) : "";
        TModelRow& row = model[static_cast<std::size_t>(r)];
        if (pick(2)) {
          const int c = 1 + pick(2);
          grid.SetCells(c, r, text);
          row.Cells[static_cast<std::size_t>(c)] = text;
        } else {
          const std::string_view texts[] = {text, grid.GetCellView(2, r), ""};
          row.Cells = {text, std::string(texts[1]), ""};
          grid.SetRowCells(r, texts, 3);
        }
        break;
      }
      default: {
        const int r = pick(static_cast<std::size_t>(rows));
        const TModelRow& row = model[static_cast<std::size_t>(r)];
        ASSERT_EQ(grid.GetRowText(r).After, row.After) << "step " << step;
        ASSERT_EQ(grid.GetRowText(r).Fields, row.Fields) << "step " << step;
        break;
      }
    }
  }
  std::string expected;
  for (const TModelRow& row : model) expected += row.Line();
  EXPECT_EQ(Save(grid), expected);
}

TEST_F(GridFileTest, BeforeTextMovesToTheNextRowWhenItsRowIsDeleted) {
  TStrGrid grid;
  Load(grid, "h\r\n1\r\n2\r\n3\r\n");
  grid.SetRowText(1, "# one\r\n", "");
  grid.SetRowText(2, "# two\r\n", "\tkept");
  grid.SetRowText(3, "# three\r\n", "");
  grid.SetTailText("# end\r\n");
  EXPECT_EQ(Save(grid), "h\r\n# one\r\n1\r\n# two\r\n2\tkept\r\n# three\r\n3\r\n# end\r\n");

  grid.DeleteRow(2);  // its After goes with it, its Before stays before the next row
  EXPECT_EQ(grid.GetRowText(2).Before, "# two\r\n# three\r\n");
  grid.DeleteRow(2);  // the last row: its lines go to the end
  EXPECT_EQ(grid.GetTailText(), "# two\r\n# three\r\n# end\r\n");
  grid.SetCells(0, 1, "one");  // edits keep them
  EXPECT_EQ(Save(grid), "h\r\n# one\r\none\r\n# two\r\n# three\r\n# end\r\n");

  TStrGrid copy;  // appended rows bring theirs along
  Load(copy, "h\r\nx\r\n");
  copy.AddGrid(grid);
  EXPECT_EQ(copy.GetRowText(3).Before, "# one\r\n");
  grid.SetRowText(1, "", "");
  EXPECT_EQ(grid.GetRowText(1).Before, "");
}

}  // namespace
