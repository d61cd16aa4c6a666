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
  [[nodiscard]] std::string GetClassName() const override { return "TGridHolder"; }
  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    Grid.DefineProperties(filer);
  }
  TStrGrid Grid;
};

class GridStreamingTest : public testing::Test {
 protected:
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

}  // namespace
