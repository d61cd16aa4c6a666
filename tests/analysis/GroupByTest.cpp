// Groups beyond the reference fixture: the aggregates' texts and their
// errors, the order of the rows, an Integer sum beyond 64 bits, and rows
// whose texts do not outlive their batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/AnalysisError.h"
#include "tests/RaisedMessage.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace {

// Name is the normal form of Text: the kind in lower case and the blanks around the parts gone,
// while the field keeps its case and inner blanks. Only the first colon divides, so min:a:b asks
// for the field a:b.
TEST(AggregateText, ReadsWhatItWrites) {
  struct TCase {
    const char* Text;
    TAggregateKind Kind;
    const char* Field;
    const char* Name;
  } const cases[] = {
      {"count", akCount, "", "count"},
      {" COUNT:Rep ", akCountValues, "Rep", "count:Rep"},
      {"sum:Qty", akSum, "Qty", "sum:Qty"},
      {"Mean: Unit Price", akMean, "Unit Price", "mean:Unit Price"},
      {"stdev:X", akStdDev, "X", "stdev:X"},
      {"min:a:b", akMin, "a:b", "min:a:b"},
      {"max:X", akMax, "X", "max:X"},
      {"distinct:City", akDistinct, "City", "distinct:City"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TAggregate a = ParseAggregate(c.Text);
    EXPECT_EQ(a.Kind, c.Kind);
    EXPECT_EQ(a.Field, c.Field);
    EXPECT_EQ(AggregateName(a), c.Name);
  }
  // A blank after a comma is allowed in the list.
  EXPECT_EQ(ParseAggregates("count,sum:Qty, mean:Price").size(), 3u);
}

TEST(AggregateText, ErrorsNameTheText) {
  const struct {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"avg:Qty",
       "Unknown aggregate 'avg:Qty': the aggregates are count, count:F, sum:F, mean:F, stdev:F, "
       "min:F, max:F, distinct:F"},
      {"sum", "The aggregate 'sum' needs a field: sum:F"},
      {"max: ", "The aggregate 'max:' needs a field: max:F"},
      {"count,,sum:Qty", "An empty aggregate in 'count,,sum:Qty'"},
      {"", "An empty aggregate in ''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // The list parser is called even for single texts, so an empty item between commas is covered
    // too. The message quotes the item trimmed ('max:' for 'max: ') but an empty item is reported
    // with the whole list.
    EXPECT_EQ(RaisedMessage([&] { (void)ParseAggregates(c.Text); }), c.Message);
  }
}

const std::vector<TSourceColumn> kColumns = {
    {"City", ftString}, {"Qty", ftInteger}, {"Name", ftString}};
// By city this gives Oslo 2 rows and sum 7, Rome 2 rows and sum 5 (one Qty is empty), Riga 1 and
// 5, and the empty city 1 and 1. The orders expected further down follow from these figures.
const std::vector<std::vector<std::string>> kRows = {
    {"Oslo", "3", "Anna"}, {"Rome", "5", "Bruno"}, {"Oslo", "4", "Carla"},
    {"", "1", "Dmitri"},   {"Rome", "", "Elena"},  {"Riga", "5", "Felix"},
};

TEST(GroupJob, ArgumentErrors) {
  const std::vector<std::string> city{"City"};
  const struct {
    const char* Name;
    std::vector<std::string> Keys;
    const char* Aggregates;
    const char* Message;
  } cases[] = {
      {"no key", {}, "count", "Grouping needs at least one key field"},
      {"unknown key", {"Town"}, "count", "Field 'Town' not found"},
      {"unknown field", city, "sum:Price", "Field 'Price' not found"},
      {"sum of text", city, "sum:Name", "sum:Name needs a number field; 'Name' is a String field"},
      {"mean of text", city, "mean:City",
       "mean:City needs a number field; 'City' is a String field"},
      {"stdev of text", city, "stdev:Name",
       "stdev:Name needs a number field; 'Name' is a String field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Constructing the job is enough to raise these errors; no row has been supplied yet.
    EXPECT_EQ(RaisedMessage(
                  [&] { TGroupJob(kColumns, c.Keys, ParseAggregates(c.Aggregates), {}, true); }),
              c.Message);
  }
  // An aggregate is sorted by its full name, sum:Qty, so the bare field name is refused. The
  // message drops the minus that asks for descending order.
  EXPECT_EQ(RaisedMessage(
                [] { (void)ParseGroupSort("-qty", {"City"}, ParseAggregates("count,sum:Qty")); }),
            "Cannot sort by 'qty': it is no group key or aggregate (City, count, sum:Qty)");
  EXPECT_EQ(RaisedMessage(
                [] { (void)ParseGroupSort("count,,City", {"City"}, ParseAggregates("count")); }),
            "An empty sort field in 'count,,City'");
}

TEST(GroupJob, SortsByAggregatesThenKeys) {
  const TRowsSource rows(kColumns, kRows, true);
  const std::vector<TAggregate> aggregates = ParseAggregates("count,sum:Qty");
  // Joins the keys of the sorted groups, each followed by a semicolon, so an empty key shows as a
  // semicolon with nothing before it.
  const auto order = [&](const char* sort) {
    TGroupOptions options;
    options.Sort = ParseGroupSort(sort, {"City"}, aggregates);
    const TGroups groups = GroupBy(rows, {"City"}, aggregates, options);
    std::string keys;
    for (std::size_t r = 0; r < groups.GetRowCount(); ++r)
      keys += CellValueText(groups.GetKey(r, 0)) + ";";
    return keys;
  };
  EXPECT_EQ(order(""), ";Oslo;Riga;Rome;");        // key order: the empty key first
  EXPECT_EQ(order("-count"), "Oslo;Rome;;Riga;");  // ties in key order
  // Rome and Riga tie at 5, and the second sort field, descending, puts Rome first. Names match
  // whatever their case.
  EXPECT_EQ(order("-SUM:qty,-City"), "Oslo;Rome;Riga;;");
  EXPECT_EQ(order("-city"), "Rome;Riga;Oslo;;");
}

#if LST_HOST_VERSION >= 4
TEST(GroupJob, IntegerSumBeyond64BitsIsOverflowNotAWrappedNumber) {
  const std::vector<TSourceColumn> columns = {{"Key", ftString}, {"Big", ftLargeint}};
  const std::vector<std::vector<std::string>> rows = {
      {"a", "9223372036854775807"}, {"a", "1"}, {"b", "9223372036854775807"}, {"b", "-1"}};
  const TRowsSource source(columns, rows, true);
  const TGroups groups = GroupBy(source, {"Key"}, ParseAggregates("sum:Big,mean:Big"));
  // Group a adds up to 2^63, one more than a signed 64-bit integer holds. Its mean is still 2^62,
  // as the next check shows.
  EXPECT_EQ(groups.GetAggregate(0, 0).Kind, cvOverflow);
  EXPECT_EQ(CellValueText(groups.GetAggregate(0, 1)), "4611686018427387904");  // from the exact sum
  // Group b holds the same large value but ends at 2^63 - 2, which fits, so the overflow is a
  // matter of each group's own sum.
  EXPECT_EQ(CellValueText(groups.GetAggregate(1, 0)), "9223372036854775806");
  const TStatsResult stats = ColumnStats(source);
  EXPECT_EQ(stats.Columns[1].Sum.Kind, cvOverflow);
  // Over all four rows the sum is 2^64 - 2 and the mean 2^62 - 0.5. Doubles just below 2^62 lie
  // 512 apart, so the nearest one is 2^62, the same text as for group a.
  EXPECT_EQ(CellValueText(stats.Columns[1].Mean), "4611686018427387904");
}
#endif

// Whatever a result keeps of the rows' texts is its own copy when the rows
// do not keep theirs: the same results as from rows that do.
TEST(TransientRows, ResultsKeepCopiesOfTheTexts) {
  // Runs statistics, frequencies and groups over the same rows and flattens them to lines, so that
  // one comparison covers them all. The flag says whether the source keeps its rows' texts.
  const auto lines = [](bool keeps) {
    return WithParallelism(kInParts, [&] {
      const TRowsSource source(kColumns, kRows, keeps);
      std::vector<std::string> out = StatsLines(ColumnStats(source));
      // The repeated Oslo row makes the frequency count meet a text again after the batch that
      // first brought it may be gone.
      const TRowsSource cities({kColumns[0], kColumns[2]},
                               {{"Oslo", "x"}, {"Rome", "y"}, {"Oslo", "x"}}, keeps);
      for (const std::string& l : FrequencyLines("freq", CountFrequencies(cities)))
        out.push_back(l);
      const TGroups groups =
          GroupBy(source, {"City"}, ParseAggregates("count,min:Name,max:Name,distinct:Name"));
      for (const std::string& l : GroupLines("group", groups)) out.push_back(l);
      return out;
    });
  };
  const std::vector<std::string> kept = lines(true);
  EXPECT_EQ(lines(false), kept);
  // Declared after the first comparison, so it affects only the run below, whose result must still
  // equal the one made without it.
  const TSpreadFrom spreadFrom(2);  // keys buffered between the batches' rows too
  EXPECT_EQ(lines(false), kept);
  // Guards against both runs being equally wrong. The empty city is group 0, so Oslo is group 1:
  // two rows, Anna the least name, Carla the greatest, two distinct.
  EXPECT_NE(std::find(kept.begin(), kept.end(), "group/1\tOslo\t2\tAnna\tCarla\t2"), kept.end());
}

TEST(TableRecords, NamesFieldsAsTheTableDoes) {
  TLineStore table(nullptr);
  table.SetName("Table1");
  EXPECT_EQ(TTableRecords(table).GetRecordCount(), 0);  // closed: nothing to read
  // An unknown field is reported on construction even though the table was never opened, and the
  // message begins with the table's name.
  EXPECT_EQ(RaisedMessage([&] { TTableRecords(table, {"City"}); }),
            "Table1: Field 'City' not found");
}

}  // namespace
