// lstore stats, freq and group run as processes: their options reach the
// table analysis (whose figures tests/analysis checks against Python), every
// result form writes its kinds of values, and wrong use and sums that do not
// fit end as they should.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/ProcessRunner.h"

namespace {

// Five records with gaps for the analyses to deal with: a Qty of NA, and a record without City and
// Price. Oslo and Rome come twice each, which makes a tie in the counts. The expected figures
// below are worked out from these rows.
const char* const kSales =
    "City\tQty\tPrice\n"
    "Oslo\t3\t1.5\n"
    "Rome\t5\t2.25\n"
    "Oslo\tNA\t0.1\n"
    "\t2\t\n"
    "Rome\t5\t0.2\n";

class LstoreAnalysis : public TTempDirTest {
 protected:
  // Runs before each test, so each one reads a newly written file.
  void SetUp() override {
    TTempDirTest::SetUp();
    FFile = Write("sales.txt", kSales);
  }
  // lstore with `args` after the command and FILE; the run must succeed
  // without a word on standard error.
  std::string Run(const std::vector<std::string>& args) {
    // The command must come first in args: {"freq", "--fields", "City"} becomes freq FILE --fields
    // City. An empty args would break front().
    std::vector<std::string> all{args.front(), FFile};
    all.insert(all.end(), args.begin() + 1, args.end());
    const TLstoreRun r = RunLstore(all);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value. The caller
    // still compares the output after a failed run.
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    return r.Out;
  }
  std::string FFile;
};

TEST_F(LstoreAnalysis, StatsOfTypedAndTextFields) {
  // Count includes the nulls, the other figures leave them out. Qty has 2, 3, 5, 5: sum 15, mean
  // 3.75, and stdev 1.5 from 6.75 / 3, dividing by one less than the number of values. Quartiles
  // are interpolated: q1 lies at 0.75 of the way from 2 to 3, so 2.75. Of the four prices, top
  // shows three.
  EXPECT_EQ(Run({"stats", "--infer-types", "--format", "tsv"}),
            "field\ttype\tcount\tnulls\tdistinct\tmin\tmax\tminlen\tmaxlen\tsum\tmean\tstdev\tq1\t"
            "median\tq3\ttop\n"
            "City\tString\t5\t1\t2\tOslo\tRome\t4\t4\t\t\t\t\t\t\tOslo (2), Rome (2)\n"
            "Qty\tInteger\t5\t1\t3\t2\t5\t\t\t15\t3.75\t1.5\t2.75\t4\t5\t5 (2), 2 (1), 3 (1)\n"
            "Price\tFloat\t5\t1\t4\t0.1\t2.25\t\t\t4.05\t1.0125\t1.0427327877585257\t"
            "0.17500000000000002\t0.85\t1.6875\t0.1 (1), 0.2 (1), 1.5 (1)\n");
  // Numbers bare and texts quoted in JSON, none as null; --top 0 leaves the
  // column out; without types a field is text.
  EXPECT_EQ(
      Run({"stats", "--fields", "Qty", "--top", "0", "--format", "json"}),
      "[\n  {\"field\": \"Qty\", \"type\": \"String\", \"count\": 5, \"nulls\": 1, "
      "\"distinct\": 3, \"min\": \"2\", \"max\": \"5\", \"minlen\": 1, \"maxlen\": 1, \"sum\": "
      "null, \"mean\": null, \"stdev\": null, \"q1\": null, \"median\": null, \"q3\": null}\n]\n");
}

TEST_F(LstoreAnalysis, FrequenciesMostFrequentFirst) {
  // The record without a City has a row of its own and counts in the percentages: 2 of 5 is 40.00.
  // Equal counts come in the order of the values.
  EXPECT_EQ(Run({"freq", "--fields", "City", "--format", "tsv"}),
            "City\tcount\tpercent\nOslo\t2\t40.00\nRome\t2\t40.00\n\t1\t20.00\n");
  // The filter leaves three records, two of them Rome with 5: 66.67 percent. The limit cuts the
  // rows shown, not the total the percentage is taken from.
  EXPECT_EQ(Run({"freq", "--fields", "City,Qty", "--types", "Qty=Integer", "--filter",
                 "City <> 'Oslo'", "--limit", "1", "--format", "csv"}),
            "City,Qty,count,percent\r\nRome,5,2,66.67\r\n");
  // The file name "-" reads the table from standard input. No types are given here, so NA is
  // counted as a text like the others.
  const TLstoreRun piped = RunLstore({"freq", "-", "--fields", "Qty"}, kSales);
  EXPECT_EQ(piped.Out,
            "Qty\tcount\tpercent\n5\t2\t40.00\n2\t1\t20.00\n3\t1\t20.00\nNA\t1\t20.00\n");
}

TEST_F(LstoreAnalysis, GroupsInKeyOrderOrSorted) {
  // A null adds nothing to an aggregate: Oslo's sum is 3 beside its NA, and the group without a
  // City has no price, so its mean and max are null. The count still takes in every record of the
  // group.
  EXPECT_EQ(Run({"group", "--by", "City", "--agg", "count,sum:Qty,mean:Price,max:Price",
                 "--infer-types", "--format", "json"}),
            "[\n"
            "  {\"City\": \"\", \"count\": 1, \"sum:Qty\": 2, \"mean:Price\": null, \"max:Price\": "
            "null},\n"
            "  {\"City\": \"Oslo\", \"count\": 2, \"sum:Qty\": 3, \"mean:Price\": 0.8, "
            "\"max:Price\": 1.5},\n"
            "  {\"City\": \"Rome\", \"count\": 2, \"sum:Qty\": 10, \"mean:Price\": 1.225, "
            "\"max:Price\": 2.25}\n"
            "]\n");
  // With no --agg the one aggregate is the count. Rome and Oslo tie at 2, and -City puts Rome
  // first.
  EXPECT_EQ(Run({"group", "--by", "City", "--sort", "-count,-City"}),
            "City\tcount\nRome\t2\nOslo\t2\n\t1\n");
  // A key by its position, as every field list takes it.
  EXPECT_EQ(Run({"group", "--by", "1", "--sort", "-count,-City"}),
            "City\tcount\nRome\t2\nOslo\t2\n\t1\n");
}

TEST_F(LstoreAnalysis, WrongUseEndsWithStatus2) {
  // An empty Err means that the message is not compared, only the status and the empty output.
  const struct {
    std::vector<std::string> Args;
    const char* Err;
  } cases[] = {
      {{"group", "--by", "City", "--agg", "avg:Qty"},
       "lstore: --agg: Unknown aggregate 'avg:Qty': the aggregates are count, count:F, sum:F, "
       "mean:F, stdev:F, min:F, max:F, distinct:F\n"},
      {{"group", "--by", "City", "--agg", "sum:City"},
       "lstore: sum:City needs a number field; 'City' is a String field\n"},
      {{"group", "--by", "City", "--sort", "Qty"},
       "lstore: Cannot sort by 'Qty': it is no group key or aggregate (City, count)\n"},
      {{"freq", "--fields", ""}, "lstore: --fields wants at least one field\n"},
      {{"stats", "--top", "x"}, "lstore: --top must be a whole number from 0\n"},
      {{"stats", "--format", "raw"}, ""},  // CLI11's own message
  };
  for (const auto& c : cases) {
    // Reads three arguments, so each case above needs at least that many.
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + " " + c.Args[2]);
    // Places FILE as Run does; Run itself cannot serve, as it expects status 0.
    std::vector<std::string> args{c.Args.front(), FFile};
    args.insert(args.end(), c.Args.begin() + 1, c.Args.end());
    const TLstoreRun r = RunLstore(args);
    EXPECT_EQ(r.Status, 2);
    if (*c.Err != '\0') {
      EXPECT_EQ(r.Err, c.Err);
    }
    EXPECT_EQ(r.Out, "");
  }
  // The command line is well formed here and only the table lacks the field, so the status is 1,
  // not 2.
  const TLstoreRun unknown = RunLstore({"freq", FFile, "--fields", "Town"});
  EXPECT_EQ(unknown.Status, 1);
  EXPECT_EQ(unknown.Err, "lstore: TLineStore: Field 'Town' not found\n");
}

#if LST_HOST_VERSION >= 4
TEST_F(LstoreAnalysis, SumsBeyond64BitsAreShownEmptyAndFailTheJob) {
  // 9223372036854775807 is the largest signed 64-bit number, so adding 1 overflows the sum in both
  // groups.
  const std::string big = "K\tBig\na\t9223372036854775807\na\t1\nb\t9223372036854775807\nb\t1\n";
  const TLstoreRun group = RunLstore(
      {"group", "-", "--by", "K", "--agg", "sum:Big,mean:Big", "--types", "Big=Largeint"}, big);
  // The status is 1, yet the table is written. The mean is still exact, 2^63 / 2 =
  // 4611686018427387904, so it cannot come from a 64-bit sum that overflowed. The message names
  // the first group and counts the other.
  EXPECT_EQ(group.Status, 1);
  EXPECT_EQ(group.Out,
            "K\tsum:Big\tmean:Big\na\t\t4611686018427387904\nb\t\t4611686018427387904\n");
  EXPECT_EQ(group.Err,
            "lstore: sum:Big does not fit in 64 bits in the group 'a' (and 1 more); shown empty\n");
  const TLstoreRun stats =
      RunLstore({"stats", "-", "--fields", "Big", "--types", "Big=Largeint", "--top", "0"}, big);
  EXPECT_EQ(stats.Status, 1);
  EXPECT_EQ(stats.Err, "lstore: the sum of 'Big' does not fit in 64 bits; it is shown empty\n");
}
#endif

}  // namespace
