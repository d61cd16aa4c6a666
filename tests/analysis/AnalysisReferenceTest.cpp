// The statistics, frequencies and groups of a small table of typed and text
// columns (NA marks, empty cells, a group key with duplicates and empty
// values) against Python's statistics module and collections.Counter
// (reference.py), on one thread and in parts on helper threads, which must
// give the same bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analysis/AnalysisTestSupport.h"

namespace {

struct TCase {
  const char* Name;
  std::vector<std::string> FieldTypes;  // FieldTypes lines
  bool InferTypes;
  std::string Filter;  // a filter of the form F = 'T', or none
  std::string Where;   // the same for reference.py: F=T
  std::vector<std::string> Jobs;
};

const std::vector<std::string> kJobs = {
    "stats",
    "freq:Region",
    "freq:Region,Paid",
    "group:Region:count,count:Rep,sum:Qty,mean:Qty,stdev:Qty,sum:Price,mean:Price,min:Rep,"
    "max:Rep,min:Day,max:Price,distinct:City,distinct:Qty",
    "group:Region,City:count,sum:Qty,min:Paid,distinct:Rep",
};

const TCase kCases[] = {
    {"declared types",
     {"Qty=Integer", "Price=Float", "Day=Date", "Paid=Boolean"},
     false,
     "",
     "",
     kJobs},
    // Day has a value that is no date: inferred, it stays a String field.
    {"inferred types", {}, true, "", "", kJobs},
    {"a filter",
     {"Qty=Integer", "Price=Float", "Day=Date"},
     false,
     "Region = 'North'",
     "Region=North",
     kJobs},
    {"a filter that passes nothing",
     {"Qty=Integer", "Price=Float"},
     false,
     "Region = 'Mars'",
     "Region=Mars",
     kJobs},
};

class AnalysisReference : public TFolderTest {
 protected:
  // Our lines for the jobs, on the table as it is.
  static std::vector<std::string> OurLines(TLineStore& table,
                                           const std::vector<std::string>& jobs) {
    const TTableRecords records(table);
    std::vector<std::string> lines{"records\t" + std::to_string(records.GetRecordCount())};
    const auto add = [&](const std::vector<std::string>& more) {
      lines.insert(lines.end(), more.begin(), more.end());
    };
    for (const std::string& job : jobs) {
      if (job == "stats") {
        add(StatsLines(ColumnStats(records)));
      } else if (job.starts_with("freq:")) {
        std::vector<std::string> fields;
        for (std::size_t from = 5; from <= job.size();) {
          const std::size_t comma = std::min(job.find(',', from), job.size());
          fields.push_back(job.substr(from, comma - from));
          from = comma + 1;
        }
        add(FrequencyLines(job, CountFrequencies(TTableRecords(table, fields))));
      } else {
        const std::size_t colon = job.find(':', 6);
        std::vector<std::string> keys;
        for (std::size_t from = 6; from <= colon;) {
          const std::size_t comma = std::min(job.find(',', from), colon);
          keys.push_back(job.substr(from, comma - from));
          from = comma + 1;
        }
        add(GroupLines(job, GroupBy(records, keys, ParseAggregates(job.substr(colon + 1)))));
      }
    }
    return lines;
  }
};

TEST_F(AnalysisReference, MatchesPythonOnOneThreadAndInParts) {
  const std::string file = PathOf("sales.txt");
  WriteFileBytes(file, ReadSourceFile("tests/analysis/fixtures/sales.txt"));
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TLineStore table(nullptr);
    table.SetFileName(file);
    TStringList types;
    for (const std::string& line : c.FieldTypes) types.Add(line);
    table.SetFieldTypes(types);
    table.SetInferTypes(c.InferTypes);
    if (!c.Filter.empty()) {
      table.SetFilterText(c.Filter);
      table.SetFiltered(true);
    }
    table.Open();
    std::string typeList;
    for (int f = 0; f < table.GetFieldCount(); ++f) {
      const TField& field = *table.GetFields().GetField(f);
      if (field.GetDataType() != ftString)
        typeList += field.GetFieldName() + "=" + FieldTypeName(field.GetDataType()) + ",";
    }
    const std::vector<std::string> one =
        WithParallelism(kOneThread, [&] { return OurLines(table, c.Jobs); });
    const std::size_t helped = HelperPartsRun();
    const std::vector<std::string> parts =
        WithParallelism(kInParts, [&] { return OurLines(table, c.Jobs); });
    if (table.GetRecordCount() > 1) {
      EXPECT_GT(HelperPartsRun(), helped);
    }
    EXPECT_EQ(parts, one);
    // Columns spread from their second distinct value on: the way of a
    // column of millions of distinct values.
    const TSpreadFrom spreadFrom(2);
    EXPECT_EQ(WithParallelism(kInParts, [&] { return OurLines(table, c.Jobs); }), one);
    std::vector<std::string> arguments{file, typeList};
    if (!c.Where.empty()) arguments.insert(arguments.end(), {"--where", c.Where});
    arguments.insert(arguments.end(), c.Jobs.begin(), c.Jobs.end());
    ExpectSameLines(one, PythonLines(arguments), [](const std::string& path) {
      // A group's float sum and mean are compensated, the standard
      // deviations not rounded once: the rest must be exact.
      return path.find("/stdev") != std::string::npos || path.starts_with("group:");
    });
    table.Close();
  }
}

// A table large enough for the distinct values to be merged in shards on
// helper threads, with a Float column whose terms cancel at 10^16 around
// small ones: added in doubles one after the other the small ones would be
// lost, summed exactly they are Python's math.fsum.
TEST_F(AnalysisReference, ShardedMergeAndCancellingSumsMatchPython) {
  std::string text = "Id\tKey\tBucket\tAmount\n";
  std::uint64_t state = 35;
  const auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  const char* const buckets[] = {"alpha", "beta", "gamma", "delta", "NA"};
  for (int i = 1; i <= 100000; ++i) {
    const std::uint64_t small = next(100000);
    const std::string amount =
        i % 3 == 0   ? "1e16"
        : i % 3 == 1 ? "-1e16"
                     : std::to_string(small / 100) + "." + std::to_string(small % 100);
    text += std::to_string(i) + "\tk" + std::to_string(next(70000)) + "\t" + buckets[next(5)] +
            "\t" + amount + "\n";
  }
  const std::string file = PathOf("large.txt");
  WriteFileBytes(file, text);
  TLineStore table(nullptr);
  table.SetFileName(file);
  table.SetInferTypes(true);
  table.Open();
  const std::vector<std::string> jobs = {
      "stats", "freq:Key", "group:Bucket:count,sum:Amount,mean:Amount,distinct:Key,min:Id,max:Key"};
  const std::vector<std::string> one =
      WithParallelism(kOneThread, [&] { return OurLines(table, jobs); });
  const std::vector<std::string> parts =
      WithParallelism(kInParts, [&] { return OurLines(table, jobs); });
  EXPECT_EQ(parts, one);
  std::vector<std::string> arguments{file, "Id=Integer,Amount=Float"};
  arguments.insert(arguments.end(), jobs.begin(), jobs.end());
  ExpectSameLines(one, PythonLines(arguments), [](const std::string& path) {
    return path.find("/stdev") != std::string::npos || path.starts_with("group:");
  });
  // The most frequent few are the first rows of all.
  const TFrequencies top = CountFrequencies(TTableRecords(table, {"Key"}), {5});
  const TFrequencies all = CountFrequencies(TTableRecords(table, {"Key"}));
  ASSERT_EQ(top.GetRowCount(), 5u);
  EXPECT_EQ(top.GetDistinct(), all.GetDistinct());
  for (std::size_t r = 0; r < 5; ++r) {
    EXPECT_EQ(CellValueText(top.GetValue(r, 0)), CellValueText(all.GetValue(r, 0)));
    EXPECT_EQ(top.GetCount(r), all.GetCount(r));
  }
}

}  // namespace
