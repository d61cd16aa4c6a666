// The grid inside a component's form stream: cell texts, then "RowCount" and
// "ColCount".
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/Filer.h"
#include "host/rtl/Exceptions.h"

namespace {

// A component that streams a grid as its defined properties, as the dataset
// does.
class TGridHolder : public TComponent {
 public:
  using TComponent::TComponent;
  // Must match the name registered in the fixture and the class name in the "object" lines of the
  // form texts below.
  [[nodiscard]] std::string GetClassName() const override { return "TGridHolder"; }
  // Serves both directions: WriteFormText and ReadFormText reach the grid through this one
  // override, so what it writes is also what it can read back.
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    Grid.DefineProperties(filer);
  }
  TStrGrid Grid;
};

class GridStreamingTest : public GridFileTest {
 protected:
  // As a fixture member it is built anew before each test body and destroyed after it.
  TClassRegistration FRegistration{"TGridHolder", ComponentFactory<TGridHolder>()};
};

TEST_F(GridStreamingTest, EmptyGridWritesNothing) {
  TGridHolder holder(nullptr);
  holder.SetName("Table1");
  EXPECT_EQ(WriteFormText(holder), "object Table1: TGridHolder\r\nend\r\n");
}

TEST_F(GridStreamingTest, FilledGridRoundTripsTextsAndCountsButNotObjects) {
  TGridHolder holder(nullptr);
  holder.SetName("Table1");
  FillGrid(holder.Grid, {{"a", "b"}, {"c", "\xE9"}});
  // Set so that the null check at the end shows the stream dropping the object, not a grid that
  // never had one.
  holder.Grid.PutRObject(1, &holder);
  const std::string text = WriteFormText(holder);
  EXPECT_EQ(text,
            "object Table1: TGridHolder\r\n"
            "  Strings = (\r\n"
            "    \"a\"\r\n"
            "    \"b\"\r\n"
            "    \"c\"\r\n"
            "    \"\\xE9\"\r\n"
            "  )\r\n"
            "  RowCount = 2\r\n"
            "  ColCount = 2\r\n"
            "end\r\n");

  TGridHolder back(nullptr);
  ReadFormText(text, back);
  EXPECT_EQ(RowsOf(back.Grid), (TRows{{"a", "b"}, {"c", "\xE9"}}));
  EXPECT_EQ(back.Grid.GetRObject(1), nullptr);
}

// One text stands against counts that promise 3 * 2 = 6 cells, and all three numbers are kept as
// read. RowsOf can't be used here, since it expects the cell count to equal rows times columns.
TEST_F(GridStreamingTest, CountsAreStoredAsRead) {
  TGridHolder back(nullptr);
  ReadFormText(
      "object Table1: TGridHolder\n  Strings = (\"x\")\n  RowCount = 3\n  ColCount = 2\nend\n",
      back);
  EXPECT_EQ(back.Grid.GetCount(), 1);
  EXPECT_EQ(back.Grid.GetRowCount(), 3);
  EXPECT_EQ(back.Grid.GetColCount(), 2);
}

// Side text goes beside the cells, only when a row has some or there is
// tail text; a row that the cells do not hold is damage.
TEST_F(GridStreamingTest, RowTextsAreStoredOnlyWhenThereAreAny) {
  TGridHolder holder(nullptr);
  holder.SetName("Table1");
  FillGrid(holder.Grid, {{"a", "b"}, {"1", "2"}, {"4", "5"}});
  EXPECT_EQ(WriteFormText(holder).find("RowTexts"), std::string::npos);
  holder.Grid.SetCommentChar('#');
  holder.Grid.SetRowText(1, "", "\t3");
  holder.Grid.SetTailText("# end\r\n");
  const std::string text = WriteFormText(holder);
  EXPECT_NE(text.find("  ColCount = 2\r\n  RowTexts = (\r\n    1\r\n    \"\"\r\n    \"\\t3\"\r\n"
                      "    3\r\n    \"# end\\r\\n\"\r\n    \"\"\r\n  )\r\n"),
            std::string::npos)
      << text;

  TGridHolder back(nullptr);
  back.Grid.SetCommentChar('#');
  ReadFormText(text, back);
  EXPECT_EQ(RowsOf(back.Grid), (TRows{{"a", "b"}, {"1", "2"}, {"4", "5"}}));
  EXPECT_EQ(back.Grid.GetRowText(1).After, "\t3");
  EXPECT_EQ(back.Grid.GetRowText(2).After, "");
  EXPECT_EQ(back.Grid.GetTailText(), "# end\r\n");

  try {
    TGridHolder damaged(nullptr);
    ReadFormText(
        "object T: TGridHolder\n  Strings = (\"a\")\n  RowCount = 1\n  ColCount = 1\n"
        "  RowTexts = (5 \"\" \"x\")\nend\n",
        damaged);
    FAIL() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(std::string(e.what()), "line 5, column 23: row text for row 5 of a grid of 1 rows");
  }
}

// A form is outside input: side text written out as it stands could hold
// records, a header or fields of its own (a form that shows two records
// once extracted to four, one of them an injected "EVIL row"). Reading
// refuses a side text that is not what it claims, naming it.
TEST_F(GridStreamingTest, SideTextThatIsNotWhatItClaimsIsRefused) {
  struct Case {
    const char* name;
    char comment;
    std::string rowTexts;  // the list's items
    std::string error;     // "" when it reads
  };
  const std::string evil = "the text before row 1 holds a line that is not a comment: ";
  const Case cases[] = {
      {"comment and empty lines", '#', "1 \"# a\\r\\n\\r\\n#b\\n\" \"\\tx\\ty\"", ""},
      {"a record among the comments", '#', "1 \"# a\\r\\nEVIL\\trow\\r\\n\" \"\"",
       evil + "'EVIL\trow'"},
      {"no comment character", '\0', "1 \"# a\\r\\n\" \"\"", evil + "'# a'"},
      {"a lone CR ends a line too", '#', "1 \"# a\\rEVIL\\n\" \"\"", evil + "'EVIL'"},
      {"no line end at the end", '#', "1 \"# a\" \"\"",
       "the text before row 1 does not end with a line end"},
      {"the tail may end the file without one", '#', "2 \"# a\\n# end\" \"\"", ""},
      {"the tail", '#', "2 \"x\\r\\n\" \"\"",
       "the text after the last row holds a line that is not a comment: 'x'"},
      {"surplus fields with a line end", '#', "0 \"\" \"\\tx\\r\\nEVIL\"",
       "the text after the cells of row 0 holds a line end"},
      {"surplus fields without the divider", '#', "0 \"\" \"x\\ty\"",
       "the text after the cells of row 0 does not begin with the divider: 'x\ty'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGridHolder back(nullptr);
    back.Grid.SetCommentChar(c.comment);
    const std::string form =
        "object T: TGridHolder\n  Strings = (\"a\" \"b\" \"1\" \"2\")\n  RowCount = 2\n"
        "  ColCount = 2\n  RowTexts = (" +
        c.rowTexts + ")\nend\n";
    try {
      ReadFormText(form, back);
      EXPECT_EQ(c.error, "");
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.what()), "line 5, column 3: Error reading T.RowTexts: " + c.error);
    }
  }
}

// With quoted line breaks a surplus field may hold a line break inside its
// quotes, and nowhere else.
TEST_F(GridStreamingTest, SurplusFieldsMayHoldQuotedLineBreaks) {
  for (const bool quoted : {true, false}) {
    SCOPED_TRACE(quoted ? "inside quotes" : "outside quotes");
    TGridHolder back(nullptr);
    back.Grid.SetDivChar(',');
    back.Grid.SetQuotedLineBreaks(true);
    const std::string after = quoted ? ",\\\"x\\ny\\\"" : ",x\\ny";
    const std::string form =
        "object T: TGridHolder\n  Strings = (\"a\" \"b\" \"1\" \"2\")\n  RowCount = 2\n"
        "  ColCount = 2\n  RowTexts = (1 \"\" \"" +
        after + "\")\nend\n";
    try {
      ReadFormText(form, back);
      EXPECT_TRUE(quoted);
      EXPECT_EQ(back.Grid.GetRowText(1).After, ",\"x\ny\"");
    } catch (const EReadError& e) {
      EXPECT_FALSE(quoted);
      EXPECT_EQ(std::string(e.what()),
                "line 5, column 3: Error reading T.RowTexts: the text after the cells of row 1 "
                "holds a line end outside quotes");
    }
  }
}

// What a file's text needs beyond its cells goes into the form too, each
// only when there is some: the short records' field counts, the text of
// rows kept as read, and a layout that is not the default. Read back, the
// grid writes the file it was loaded from.
TEST_F(GridStreamingTest, WhatAFileNeedsBeyondItsCellsGoesIntoTheForm) {
  const std::string file = "a\tb\tc\n1\n\"q\"\t2\t3\n4\t5\t6";
  TGridHolder holder(nullptr);
  holder.SetName("Table1");
  holder.Grid.SetPreserveText(true);
  holder.Grid.SetLineEnd(leAsRead);
  holder.Grid.LoadFromFile(WriteFile(file));
  const std::string text = WriteFormText(holder);
  EXPECT_NE(text.find("  RowFields = (\r\n    1\r\n    1\r\n    1\r\n  )\r\n"
                      "  RowsAsRead = (\r\n    2\r\n    \"\\\"q\\\"\\t2\\t3\\n\"\r\n"
                      "    3\r\n    \"4\\t5\\t6\"\r\n  )\r\n"
                      "  FileLayout = (\r\n    false\r\n    \"\\n\"\r\n    false\r\n  )\r\n"),
            std::string::npos)
      << text;
  TGridHolder back(nullptr);
  back.Grid.SetPreserveText(true);
  back.Grid.SetLineEnd(leAsRead);
  ReadFormText(text, back);
  EXPECT_EQ(Save(back.Grid), file);

  // A grid of plain rows in CR LF needs none of them.
  TGridHolder plain(nullptr);
  plain.Grid.SetPreserveText(true);
  plain.Grid.LoadFromFile(WriteFile("a\tb\r\n1\t2\r\n"));
  const std::string none = WriteFormText(plain);
  for (const char* name : {"RowFields", "RowsAsRead", "FileLayout"})
    EXPECT_EQ(none.find(name), std::string::npos) << name;
}

// A form's row texts must be what they claim: a text as read that does not
// read as its row (another row, lines of its own, a comment), a field count
// of no short record, a line end that is none.
TEST_F(GridStreamingTest, RowTextsThatAreNotWhatTheyClaimAreRefused) {
  const std::string grid =
      "object T: TGridHolder\n  Strings = (\"a\" \"b\" \"1\" \"2\")\n  RowCount = 2\n"
      "  ColCount = 2\n";
  struct Case {
    const char* name;
    std::string property;
    std::string error;
  };
  const Case cases[] = {
      {"another row's text", "  RowsAsRead = (1 \"x\\ty\\r\\n\")\n",
       "line 5, column 29: RowsAsRead: the text of row 1 is not that row as a line of the file"},
      {"a line of its own after the row", "  RowsAsRead = (1 \"1\\t2\\r\\nEVIL\\trow\\r\\n\")\n",
       "line 5, column 42: RowsAsRead: the text of row 1 is not that row as a line of the file"},
      {"an empty line", "  RowsAsRead = (1 \"\\r\\n\")\n",
       "line 5, column 25: RowsAsRead: the text of row 1 is not that row as a line of the file"},
      {"a row the grid does not hold", "  RowsAsRead = (2 \"1\\t2\")\n",
       "line 5, column 25: RowsAsRead: the text of row 2 of a grid of 2 rows"},
      {"a field count of a full row", "  RowFields = (1 1 2)\n",
       "line 5, column 21: RowFields: 1 rows from row 1 of 2 fields, in a grid of 2 rows of 2 "
       "columns"},
      {"a line end that is none", "  FileLayout = (false \"x\" true)\n",
       "line 5, column 27: FileLayout: a first line end that is none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      TGridHolder damaged(nullptr);
      ReadFormText(grid + c.property + "end\n", damaged);
      ADD_FAILURE() << "no exception";
    } catch (const EReadError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

}  // namespace
