// Column statistics where the parts of one job keep their columns in
// different forms: a column of many distinct values is counted from its
// values at the end, one of few in a hash table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analysis/AnalysisTestSupport.h"

namespace {

// 12,000 rows read in three parts: the first and last of all-distinct
// values (those parts spread their columns), the middle one of ten values
// (it keeps its table). One thread spreads at another row; the figures must
// be the same.
TEST(ColumnStats, SpreadAndTabledPartsGiveOneResult) {
  const TSpreadFrom spreadFrom(1024);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 12000; ++i) {
    const int v = i >= 4000 && i < 8000 ? i % 10 : i;
    rows.push_back({"t" + std::to_string(v), std::to_string(v * 7 - 300000)});
  }
  const TRowsSource source({{"Text", ftString}, {"Number", ftInteger}}, rows, true);
  const auto lines = [&] { return StatsLines(ColumnStats(source)); };
  const std::vector<std::string> one = WithParallelism(kOneThread, lines);
  EXPECT_EQ(WithParallelism(kInParts, lines), one);
  EXPECT_NE(std::find(one.begin(), one.end(), "stats/Text/distinct\t8000"), one.end());
  EXPECT_NE(std::find(one.begin(), one.end(), "stats/Number/distinct\t8000"), one.end());
  EXPECT_NE(std::find(one.begin(), one.end(), "stats/Number/top/0\t-300000\t401"), one.end());
}

}  // namespace
