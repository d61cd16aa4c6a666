// The grid inside a component's form stream: cell texts, then "RowCount" and
// "ColCount".
#include <gtest/gtest.h>

#include "GridTestSupport.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/Filer.h"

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

}  // namespace
