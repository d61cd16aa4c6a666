// The sorted view's order against a plain comparison sort, on texts made to
// reach every path of its radix build: zero bytes, bytes above 0x7f, texts
// that begin others, long shared prefixes (several key widths deep), runs of
// equal keys just below and above the size sorted by comparisons, several
// fields and descending ones; each on one thread and shared out to helper
// threads (which split the view first, so a view where every text shares a
// prefix or every value is one takes paths of its own). Then the searches
// it answers while its order holds and after an edit broke it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dataset/internal/SortedView.h"
#include "grid/StrGrid.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/SysStrings.h"

using lst_dataset_detail::TIndexField;
using lst_dataset_detail::TIndexKey;
using lst_dataset_detail::TRowList;
using lst_dataset_detail::TSortedView;

namespace {

// An index with the list it sorts into, over a grid.
class TView {
 public:
  TView(const TStrGrid& grid, std::vector<TIndexField> fields)
      : FGrid(grid), FIndex(grid, FList, std::move(fields)) {}
  void Build(const std::vector<std::int32_t>& rows) { FIndex.Build(rows, FGrid.GetRowCount()); }
  [[nodiscard]] std::vector<std::int32_t> Rows() const { return FList.Rows(); }
  [[nodiscard]] bool InOrder() const { return FIndex.InOrder(); }
  [[nodiscard]] int FindKey(const std::vector<TIndexKey>& keys) const {
    return FIndex.FindKey(keys);
  }
  [[nodiscard]] int PositionOf(int row) const { return FIndex.PositionOf(row); }
  void Changed(int position) { FIndex.Changed(position); }
  TRowList& List() { return FList; }
  TSortedView& Index() { return FIndex; }

 private:
  const TStrGrid& FGrid;
  TRowList FList;
  TSortedView FIndex;
};

// A grid of `cols` columns whose cells come from `cell(row, col)`.
template <class Cell>
void Fill(TStrGrid& grid, int rows, int cols, Cell cell) {
  grid.ClearAll(cols);
  for (int r = 0; r < rows; ++r) {
    grid.InsertRow(r, {}, nullptr);
    for (int c = 0; c < cols; ++c) grid.SetCells(c, r, cell(r, c));
  }
}

// The order the view promises, by comparisons: each field's text
// (descending reversed), then the grid row.
std::vector<std::int32_t> ReferenceOrder(const TStrGrid& grid,
                                         const std::vector<TIndexField>& fields,
                                         std::vector<std::int32_t> rows) {
  std::stable_sort(rows.begin(), rows.end(), [&](std::int32_t a, std::int32_t b) {
    for (const TIndexField& f : fields) {
      const int c = grid.GetCellView(f.Column, a).compare(grid.GetCellView(f.Column, b));
      if (c != 0) return f.Descending ? c > 0 : c < 0;
    }
    return false;
  });
  return rows;
}

std::vector<std::int32_t> AllRows(int n) {
  std::vector<std::int32_t> rows(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) rows[static_cast<std::size_t>(r)] = r;
  return rows;
}

// Texts from a small alphabet with a zero byte and a high byte, built on a
// few long prefixes so that many share 7, 14 or 21 bytes.
std::string RandomText(std::mt19937& rng) {
  static const std::string kPrefixes[] = {
      "", "abcdefg", "abcdefgabcdefg", "abcdefgabcdefgabcdefg", "abcdef", "abcdefgh"};
  static const char kAlphabet[] = {'a', 'b', '\0', '\xe9', 'B'};
  std::string text = kPrefixes[rng() % std::size(kPrefixes)];
  const std::size_t extra = rng() % 4 == 0 ? 0 : rng() % 10;
  for (std::size_t i = 0; i < extra; ++i) text += kAlphabet[rng() % std::size(kAlphabet)];
  return text;
}

// The builds run with the policy of the parameter: one thread, or any work
// worth a part of its own on three threads.
class SortedViewBuildTest : public testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { SetParallelism({GetParam(), GetParam() > 1 ? 1u : 0u}); }
  void TearDown() override { SetParallelism(FSaved); }

 private:
  TParallelism FSaved = GetParallelism();
};

INSTANTIATE_TEST_SUITE_P(Threads, SortedViewBuildTest, testing::Values(1u, 3u),
                         [](const testing::TestParamInfo<unsigned>& setting) {
                           return setting.param == 1 ? "OneThread" : "HelperThreads";
                         });

TEST_P(SortedViewBuildTest, BuildsTheOrderOfAComparisonSort) {
  struct Case {
    const char* name;
    int rows;
    std::vector<TIndexField> fields;
    std::string prefix = "";  // in front of every text of column 0
    bool oneValue = false;    // column 0 holds the prefix alone
  };
  const std::string longPrefix = "every text begins so, for more than one key";
  const Case cases[] = {
      {"one field, few rows (comparisons only)", 40, {{0, ftString, false}}},
      {"one field, radix passes", 3000, {{0, ftString, false}}},
      {"one field descending", 3000, {{0, ftString, true}}},
      {"two fields, the second descending", 3000, {{0, ftString, false}, {1, ftString, true}}},
      {"three fields, ties in all",
       2000,
       {{1, ftString, true}, {0, ftString, false}, {1, ftString, false}}},
      {"a prefix every text shares", 3000, {{0, ftString, false}}, longPrefix},
      {"a shared prefix, descending",
       3000,
       {{0, ftString, true}, {1, ftString, false}},
       longPrefix},
      {"one value in the first field",
       3000,
       {{0, ftString, false}, {1, ftString, true}},
       longPrefix,
       true},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    Fill(grid, c.rows, 2, [&](int, int col) {
      if (col == 0 && c.oneValue) return c.prefix;
      return (col == 0 ? c.prefix : std::string()) + RandomText(rng);
    });
    // Filtered views give rows with gaps: every third row is left out.
    std::vector<std::int32_t> rows;
    for (int r = 0; r < c.rows; ++r)
      if (r % 3 != 1) rows.push_back(r);
    TView view(grid, c.fields);
    view.Build(rows);
    EXPECT_EQ(view.Rows(), ReferenceOrder(grid, c.fields, rows));
    EXPECT_TRUE(view.InOrder());
  }
}

// Runs of equal texts of every length around the radix's key width and the
// comparison sort's size, and a column where every text is the same long one.
TEST_P(SortedViewBuildTest, EqualRunsKeepTheGridOrder) {
  for (const int runLength : {2, 63, 64, 65, 200}) {
    SCOPED_TRACE(runLength);
    TStrGrid grid;
    const int rows = runLength * 6;
    Fill(grid, rows, 1, [&](int r, int) {
      // 6 texts of lengths 0, 6, 7, 8, 14 and 15, interleaved.
      static const std::string kTexts[] = {"",         "aaaaaa",         "aaaaaaa",
                                           "aaaaaaaa", "aaaaaaaaaaaaaa", "aaaaaaaaaaaaaaa"};
      return kTexts[(r * 5) % 6];
    });
    const std::vector<TIndexField> fields = {{0, ftString, false}};
    TView view(grid, fields);
    view.Build(AllRows(rows));
    EXPECT_EQ(view.Rows(), ReferenceOrder(grid, fields, AllRows(rows)));
  }
  TStrGrid grid;
  const std::string longText(5000, 'x');
  Fill(grid, 300, 1, [&](int, int) { return longText; });
  TView view(grid, {{0, ftString, true}});
  view.Build(AllRows(300));
  EXPECT_EQ(view.Rows(), AllRows(300));
}

// Typed fields against a comparison of the values the filter compares
// (TypedValues.h), null first: texts of every form, with nulls among them,
// extremes of each width, -0 beside 0, and spaces around.
TEST_P(SortedViewBuildTest, TypedFieldsOrderAsTheirValuesCompare) {
  using lst_dataset_detail::CompareValues;
  using lst_dataset_detail::ReadCompareValue;
  using lst_dataset_detail::TCompareValue;
  struct Case {
    TFieldType type;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
    {ftInteger, {"0", "-1", "2147483647", "-2147483648", " 12 ", "007", "", "NA", "2147483648"}},
    {ftFloat, {"0", "-0", "1e308", "-1e308", "1e-300", "-1e-300", "2.5", "", "x", ".5"}},
    {ftDate, {"2024-02-29", "0001-01-01", "9999-12-31", "2024-02-30", "", "1999-12-31"}},
    {ftDateTime, {"2024-01-01", "2024-01-01 00:00:01", "2023-12-31T23:59:59.999", "bad"}},
    {ftBoolean, {"true", "no", "1", "0", "YES", "maybe", ""}},
    {ftInteger, {"", "NA"}},      // nulls only
    {ftInteger, {"5", " 5"}},     // one value
    {ftFloat, {"2.5", "", "x"}},  // one value and nulls
#if LST_HOST_VERSION >= 4
    {ftLargeint, {"9223372036854775807", "-9223372036854775808", "0", "-1", "", "1e3"}},
#endif
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    for (const bool descending : {false, true}) {
      SCOPED_TRACE(std::to_string(c.type) + (descending ? " descending" : ""));
      TStrGrid grid;
      const int rows = 400;  // radix passes, and runs of equal values
      Fill(grid, rows, 2, [&](int, int col) {
        return col == 0 ? c.texts[rng() % c.texts.size()] : std::string(1, "ab"[rng() % 2]);
      });
      const std::vector<TIndexField> fields = {{0, c.type, descending}, {1, ftString, false}};
      TView view(grid, fields);
      view.Build(AllRows(rows));
      std::vector<std::int32_t> expected = AllRows(rows);
      std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
        TCompareValue x, y;
        const bool hasX = ReadCompareValue(c.type, grid.GetCellView(0, a), x);
        const bool hasY = ReadCompareValue(c.type, grid.GetCellView(0, b), y);
        int order = hasX != hasY ? (hasX ? 1 : -1) : (hasX ? CompareValues(x, y) : 0);
        if (descending) order = -order;
        if (order != 0) return order < 0;
        return grid.GetCellView(1, a) < grid.GetCellView(1, b);
      });
      EXPECT_EQ(view.Rows(), expected);
    }
  }
}

// The text orders of a string field, against comparisons written out
// plainly: case ignored (the selected code page's upper case), and natural
// (runs of digits as whole numbers, leading zeros not counting, numbers
// longer than a key's count byte holds too), each alone and both, on a view
// large enough for the radix passes and the split on helper threads.
int NaturalCompare(const std::string& a, const std::string& b) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (!digit(a[i]) || !digit(b[j])) {
      if (a[i] != b[j])
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
      ++i, ++j;
      continue;
    }
    while (i < a.size() && a[i] == '0') ++i;
    while (j < b.size() && b[j] == '0') ++j;
    std::size_t ei = i, ej = j;
    while (ei < a.size() && digit(a[ei])) ++ei;
    while (ej < b.size() && digit(b[ej])) ++ej;
    if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
    if (const int c = a.compare(i, ei - i, b, j, ej - j); c != 0) return c < 0 ? -1 : 1;
    i = ei, j = ej;
  }
  return (i < a.size()) - (j < b.size());
}

TEST_P(SortedViewBuildTest, TextOrdersIgnoreCaseAndReadNumbers) {
  // The rule on a few texts, ascending.
  {
    const std::vector<std::string> texts = {"file10", "file2", "File1", "file02", "file",
                                            "10",     "9",     "",      "file2a", "FILE2"};
    TStrGrid grid;
    Fill(grid, static_cast<int>(texts.size()), 1,
         [&](int r, int) { return texts[static_cast<std::size_t>(r)]; });
    const auto order = [&](bool caseInsensitive, bool natural) {
      TView view(grid, {{0, ftString, false, caseInsensitive, natural}});
      view.Build(AllRows(static_cast<int>(texts.size())));
      std::vector<std::string> sorted;
      for (const std::int32_t r : view.Rows()) sorted.push_back(texts[static_cast<std::size_t>(r)]);
      return sorted;
    };
    EXPECT_EQ(order(false, true),
              (std::vector<std::string>{"", "9", "10", "FILE2", "File1", "file", "file2", "file02",
                                        "file2a", "file10"}));
    EXPECT_EQ(order(true, false),
              (std::vector<std::string>{"", "10", "9", "file", "file02", "File1", "file10", "file2",
                                        "FILE2", "file2a"}));
    EXPECT_EQ(order(true, true), (std::vector<std::string>{"", "9", "10", "file", "File1", "file2",
                                                           "file02", "FILE2", "file2a", "file10"}));
  }
  std::mt19937 rng(31);
  const auto randomText = [&] {
    static const char kAlphabet[] = {'a', 'B', 'b', '0', '1', '9', '.', '\xe9'};
    std::string text;
    const std::size_t n = rng() % 12;
    for (std::size_t i = 0; i < n; ++i) text += kAlphabet[rng() % std::size(kAlphabet)];
    // Now and then a number longer than eight digits, after leading zeros.
    if (rng() % 8 == 0)
      text += std::string(rng() % 3, '0') + std::to_string(rng()) + std::to_string(rng());
    return text;
  };
  for (const bool caseInsensitive : {false, true}) {
    for (const bool natural : {false, true}) {
      for (const bool descending : {false, true}) {
        if (!caseInsensitive && !natural) continue;
        SCOPED_TRACE(std::string(caseInsensitive ? "case ignored" : "") +
                     (natural ? " natural" : "") + (descending ? " descending" : ""));
        TStrGrid grid;
        const int rows = 3000;
        Fill(grid, rows, 2, [&](int, int col) {
          return col == 0 ? randomText() : std::string(1, "ab"[rng() % 2]);
        });
        const std::vector<TIndexField> fields = {
            {0, ftString, descending, caseInsensitive, natural}, {1, ftString, false, true, false}};
        TView view(grid, fields);
        view.Build(AllRows(rows));
        std::vector<std::int32_t> expected = AllRows(rows);
        std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
          std::string x(grid.GetCellView(0, a)), y(grid.GetCellView(0, b));
          if (caseInsensitive) x = AnsiUpperCase(x), y = AnsiUpperCase(y);
          int c = natural ? NaturalCompare(x, y) : x.compare(y);
          if (descending) c = -c;
          if (c != 0) return c < 0;
          return AnsiUpperCase(grid.GetCellView(1, a)) < AnsiUpperCase(grid.GetCellView(1, b));
        });
        EXPECT_EQ(view.Rows(), expected);
        EXPECT_TRUE(view.InOrder());
        const int last = rows - 1;
        EXPECT_EQ(view.PositionOf(view.Rows()[static_cast<std::size_t>(last)]), last);
      }
    }
  }
}

TEST(SortedViewTest, SearchesByHalvingOrInViewOrderOnceTheOrderBroke) {
  TStrGrid grid;
  // Names ascending, with duplicates: Ann (rows 2, 5), Bo, Cy (rows 0, 4), Di.
  const std::vector<std::string> names = {"Cy", "Bo", "Ann", "Di", "Cy", "Ann"};
  Fill(grid, static_cast<int>(names.size()), 1,
       [&](int r, int) { return names[static_cast<std::size_t>(r)]; });
  TView view(grid, {{0, ftString, false}});
  view.Build(AllRows(6));
  ASSERT_EQ(view.Rows(), (std::vector<std::int32_t>{2, 5, 1, 0, 4, 3}));
  EXPECT_EQ(view.FindKey({TIndexKey{"Cy"}}), 3);
  EXPECT_EQ(view.FindKey({TIndexKey{"Ann"}}), 0);
  EXPECT_EQ(view.FindKey({TIndexKey{"C"}}), -1);
  EXPECT_EQ(view.FindKey({TIndexKey{"Zed"}}), -1);
  const std::vector<std::int32_t> order = view.Rows();
  for (int r = 0; r < 6; ++r) EXPECT_EQ(order[static_cast<std::size_t>(view.PositionOf(r))], r);

  // Bo (position 2) becomes Zed: the order no longer holds, and the view
  // answers as it stands.
  grid.SetCells(0, 1, "Zed");
  view.Changed(2);
  EXPECT_FALSE(view.InOrder());
  EXPECT_EQ(view.FindKey({TIndexKey{"Zed"}}), 2);
  EXPECT_EQ(view.FindKey({TIndexKey{"Di"}}), 5);
  EXPECT_EQ(view.PositionOf(3), 5);
  // An edit that stays between its neighbours keeps the order.
  TView fresh(grid, {{0, ftString, false}});
  fresh.Build(AllRows(6));    // Ann Ann Cy Cy Di Zed: rows 2 5 0 4 3 1
  grid.SetCells(0, 4, "Cz");  // at position 3, between Cy and Di
  fresh.Changed(3);
  EXPECT_TRUE(fresh.InOrder());
  EXPECT_EQ(fresh.FindKey({TIndexKey{"Cz"}}), 3);
}

// On views large enough to search through their fences: every key in the
// column, and keys between and beyond them, land where a walk down the view
// lands, for texts sharing long prefixes (the fences' bytes tell them
// apart only partly), descending ones, typed values with nulls, and a
// second key field; the same once an edit has dropped the fences.
TEST_P(SortedViewBuildTest, SearchOfALargeViewLandsWhereAWalkDownItLands) {
  using lst_dataset_detail::CompareValues;
  using lst_dataset_detail::OrderKey;
  using lst_dataset_detail::ReadCompareValue;
  using lst_dataset_detail::TCompareValue;
  struct Case {
    const char* name;
    std::vector<TIndexField> fields;
    bool integers;  // column 0 holds numbers (and nulls), else texts
  };
  const Case cases[] = {
      {"text", {{0, ftString, false}}, false},
      {"text descending", {{0, ftString, true}}, false},
      {"text, then a second field", {{0, ftString, false}, {1, ftString, false}}, false},
      {"Integer with nulls", {{0, ftInteger, false}}, true},
      {"Integer descending", {{0, ftInteger, true}, {1, ftString, false}}, true},
  };
  std::mt19937 rng(23);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    const int rows = 3000;
    Fill(grid, rows, 2, [&](int, int col) {
      if (col == 1) return std::string(1, "abc"[rng() % 3]);
      if (!c.integers) return RandomText(rng);
      return rng() % 10 == 0 ? std::string() : std::to_string(static_cast<int>(rng() % 400) - 200);
    });
    TView view(grid, c.fields);
    view.Build(AllRows(rows));
    const auto keyOf = [&](const std::string& text) {
      if (!c.integers) return TIndexKey{text};
      TCompareValue value;
      if (!ReadCompareValue(ftInteger, text, value)) return TIndexKey{"", true};
      return TIndexKey{"", false, OrderKey(value)};
    };
    const auto same = [&](int row, const std::string& text) {
      const std::string_view cell = grid.GetCellView(0, row);
      if (!c.integers) return cell == text;
      TCompareValue x, y;
      const bool hasX = ReadCompareValue(ftInteger, cell, x);
      const bool hasY = ReadCompareValue(ftInteger, text, y);
      return hasX == hasY && (!hasX || CompareValues(x, y) == 0);
    };
    std::vector<std::string> probes;
    for (int r = 0; r < rows; r += 7) probes.emplace_back(grid.GetCellView(0, r));
    for (int i = 0; i < 200; ++i)
      probes.push_back(c.integers ? std::to_string(static_cast<int>(rng() % 900) - 450)
                                  : RandomText(rng));
    const auto check = [&] {
      const std::vector<std::int32_t> order = view.Rows();
      for (const std::string& probe : probes) {
        std::vector<TIndexKey> keys = {keyOf(probe)};
        const bool both = c.fields.size() > 1;
        if (both) keys.push_back(TIndexKey{"b"});
        int expected = -1;
        for (std::size_t p = 0; p < order.size() && expected < 0; ++p) {
          const int row = order[p];
          if (same(row, probe) && (!both || grid.GetCellView(1, row) == "b"))
            expected = static_cast<int>(p);
        }
        ASSERT_EQ(view.FindKey(keys), expected) << "key '" << probe << "'";
      }
    };
    check();
    // An edit that keeps its record between its neighbours keeps the order
    // but drops the fences.
    const int row = view.Rows()[100];
    grid.SetCells(0, row, std::string(grid.GetCellView(0, row)));
    view.Changed(100);
    ASSERT_TRUE(view.InOrder());
    check();
  }
}

// Rows inserted and deleted in the grid through the list: the entries keep
// naming the same records, the new one stands where it was put, and the
// order is checked where a record arrives.
TEST(SortedViewTest, InsertAndRemoveKeepTheEntriesOnTheirRecords) {
  TStrGrid grid;
  const std::vector<std::string> names = {"d", "b", "c", "a"};
  Fill(grid, 4, 1, [&](int r, int) { return names[static_cast<std::size_t>(r)]; });
  TView view(grid, {{0, ftString, false}});
  view.Build(AllRows(4));
  ASSERT_EQ(view.Rows(), (std::vector<std::int32_t>{3, 1, 2, 0}));
  // A new row in front of grid row 1 ("b"), shown where "b" was.
  const int row = view.List().RowForNew(1);
  ASSERT_EQ(row, 1);
  grid.InsertRow(row, {}, nullptr);
  grid.SetCells(0, row, "bb");
  view.List().Insert(1);
  view.Index().Edited();
  EXPECT_EQ(view.Rows(), (std::vector<std::int32_t>{4, 1, 2, 3, 0}));
  view.Changed(1);
  EXPECT_FALSE(view.InOrder());  // "bb" before "b"
  // "c" (grid row 3) goes.
  grid.DeleteRow(3);
  view.List().Remove(3);
  EXPECT_EQ(view.Rows(), (std::vector<std::int32_t>{3, 1, 2, 0}));
  // A row appended at the grid's end joins the end of the view.
  grid.InsertRow(4, {}, nullptr);
  grid.SetCells(0, 4, "z");
  view.List().Append(1, true);
  view.Index().Appended(4);
  EXPECT_EQ(view.Rows(), (std::vector<std::int32_t>{3, 1, 2, 0, 4}));
}

}  // namespace
