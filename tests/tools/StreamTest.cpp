// count, show, find, freq and group straight from the file (--stream, or a file larger
// than the memory lstore may use) answer as they do from the table: over
// generated files of every dialect, typed and not, random filters and the
// filter options, each output form that streams, ranges and field lists,
// the file and standard input; and the jobs that cannot stream say so.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/tools/GeneratedTables.h"
#include "tests/tools/ProcessRunner.h"

namespace {

using lst_generated::Chance;

// The table's answer is the reference here: most expectations compare two runs of lstore, and the
// exact texts are spelled out just for notes and refusals.
class LstoreStream : public TTempDirTest {
 protected:
  // lstore with `args`, and with --stream added; both must give the same.
  // freq and group stream a regular file on their own: --table holds it as a table.
  void ExpectSameStreamed(std::vector<std::string> args, const std::string& what,
                          const std::string& input = "") {
    // Copied before --stream is added below, so the two runs differ in nothing but --stream and,
    // for freq and group, --table.
    std::vector<std::string> held = args;
    for (const std::string& arg : args)
      if (arg == "freq" || arg == "group") {
        // The loop walks args while held grows, so the insertion does not disturb it, and the
        // break adds the option once. Any argument equal to freq or group triggers it, not just
        // the command, so a key or file of that name would too.
        held.push_back("--table");
        break;
      }
    const TLstoreRun table = RunLstore(held, input);
    args.push_back("--stream");
    const TLstoreRun stream = RunLstore(args, input);
    // Messages and status are compared as well as the output, so a filter that the table refuses
    // must be refused in the same words when streamed.
    EXPECT_EQ(stream.Out, table.Out) << what;
    EXPECT_EQ(stream.Err, table.Err) << what;
    EXPECT_EQ(stream.Status, table.Status) << what;
  }
  // lstore under a memory budget of `memory` (LST_MEMORY).
  static TLstoreRun RunWithMemory(const std::string& memory, const std::vector<std::string>& args) {
    // env takes the leading NAME=value as a setting for the program it starts, so the budget holds
    // for this one run and the test's own environment stays as it is.
    std::vector<std::string> all = {"LST_MEMORY=" + memory, LstoreProgram()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/env", all);
  }
};

TEST_F(LstoreStream, StreamedJobsAnswerAsTheTableDoes) {
  // A fixed seed gives the same files and filters on each run. All draws share this generator, so
  // one more draw anywhere in the loops changes the cases after it.
  std::mt19937 random(35);
  int fileNo = 0;
  for (const TTableDialect& d : kTableDialects) {
    const TGeneratedTable table = GenerateTable(d, random, 150);
    const std::string file = Write("t" + std::to_string(++fileNo) + ".txt", table.Bytes);
    for (int typed = 0; typed < 2; ++typed) {
      std::vector<std::string> options = DialectOptions(d);
      if (typed)
        options.insert(options.end(),
                       {"--types", d.Header ? kGeneratedTypes : kGeneratedTypesNoHeader});
      for (int n = 0; n < 3; ++n) {
        const std::string filter = RandomFilter(random, table.Names, d.Oem);
        std::vector<std::string> filterOptions = {"--filter", filter};
        if (Chance(random, 30)) filterOptions.push_back("--case-insensitive");
        if (Chance(random, 15)) filterOptions.push_back("--no-partial");
        const std::string what = std::string(d.Name) + (typed ? ", typed" : "") + ": " + filter;
        // Builds a whole command line: the dialect and type options before the command, the filter
        // and its options after it. It copies options on each call, so one job leaves nothing
        // behind for the next. Jobs that take no filter, as find below, pass false.
        const auto with = [&](std::vector<std::string> job, bool filtered) {
          std::vector<std::string> args = options;
          args.insert(args.end(), job.begin(), job.end());
          if (filtered) args.insert(args.end(), filterOptions.begin(), filterOptions.end());
          return args;
        };
        ExpectSameStreamed(with({"count", file}, true), what);
        for (const char* format : {"tsv", "csv", "json"}) {
          std::vector<std::string> show = {"show", file, "--format", format};
          // The range and the field list are drawn apart, so a form may get both, one or neither.
          // The list 3,1 names a later field before an earlier one, which checks that the stream
          // keeps the order asked for and not the file's.
          if (Chance(random, 40)) show.insert(show.end(), {"--offset", "3", "--limit", "7"});
          if (Chance(random, 30)) show.insert(show.end(), {"--fields", "3,1"});
          ExpectSameStreamed(with(show, true), what + " as " + format);
        }
        ExpectSameStreamed(with({"freq", file, "--fields", "2", "--format", "tsv"}, true),
                           what + ", freq");
        // The sum is asked for just when the fields have types; without them, count and max are
        // used. The keys are given as 2,1, again not in the file's order.
        ExpectSameStreamed(with({"group", file, "--by", "2,1", "--agg",
                                 typed ? "count,sum:" + table.Names[2] + ",max:" + table.Names[4]
                                       : "count,max:" + table.Names[3],
                                 "--format", "json"},
                                true),
                           what + ", group");
        // The first field's value of a record, and one no record has.
        const std::string key = n == 0
                                    ? std::string("no such key")
                                    : lst_generated::Pick(random, lst_generated::Pools(d.Oem)[0]);
        // A value picked from the pool may be empty, and then find is left out for this round.
        // Round 0 looks for the key that no record has, so the answer for no match is compared
        // too.
        if (!key.empty())
          ExpectSameStreamed(with({"find", file, key}, false), what + ", find " + key);
      }
    }
  }
}

TEST_F(LstoreStream, StandardInputStreamsAsItReads) {
  std::mt19937 random(36);
  // No dialect options are passed in this test, so both runs read the first dialect's bytes with
  // lstore's defaults. Each run gets the full text anew, as standard input cannot be read twice.
  const TGeneratedTable table = GenerateTable(kTableDialects[0], random, 200);
  for (const char* filter : {"City = 'Rome'", "Qty > 5 OR Name LIKE 'A%'"}) {
    ExpectSameStreamed({"count", "-", "--filter", filter}, filter, table.Bytes);
    ExpectSameStreamed({"show", "-", "--filter", filter, "--format", "csv"}, filter, table.Bytes);
  }
}

TEST_F(LstoreStream, RecordsWithSurplusFieldsAreNotedAfterTheStream) {
  const std::string file = Write("t.txt", "a\tb\n1\t2\t3\n4\t5\n6\t7\t8\t9\n");
  ExpectSameStreamed({"count", file}, "count");
  ExpectSameStreamed({"show", file, "--format", "tsv"}, "show");
  // The comparisons above would also pass if both runs lost the note, so its text is checked here
  // once.
  const TLstoreRun count = RunLstore({"count", file, "--stream"});
  EXPECT_EQ(count.Err,
            "note: 2 records have more fields than the header (first at line 2); they are kept on "
            "write-back; show --ragged shows them\n");
}

TEST_F(LstoreStream, AFileLargerThanTheMemoryStreamsWithANote) {
  const std::string file = Write("t.txt", "Name\tCity\nAnn\tRome\nBob\tOslo\nCid\tRome\n");
  // The file has 37 bytes, 10 for the header line and 9 for each record, against a budget of 10.
  // No --stream is given: the size alone makes lstore stream. A change to the file's text changes
  // the number in the note.
  const TLstoreRun count = RunWithMemory("10", {"count", file, "--filter", "City = 'Rome'"});
  EXPECT_EQ(count.Out, "2\n");
  EXPECT_EQ(count.Err, "note: '" + file +
                           "' (37 bytes) is larger than the memory lstore may use (10 bytes): "
                           "reading it straight through (--stream)\n");
  EXPECT_EQ(count.Status, 0);
  // The limit must hold when lstore turns to streaming by itself: the header line, one record and
  // nothing after it.
  const TLstoreRun show = RunWithMemory("10", {"show", file, "--format", "tsv", "--limit", "1"});
  EXPECT_EQ(show.Out, "Name\tCity\nAnn\tRome\n");
  EXPECT_EQ(show.Status, 0);
  // The counterpart: a file within the budget is read without a note, so standard error stays
  // empty.
  const TLstoreRun fits = RunWithMemory("1G", {"count", file});
  EXPECT_EQ(fits.Err, "");
}

TEST_F(LstoreStream, JobsThatCannotStreamSaySoAndWhatCan) {
  // 19 bytes, 10 for the header line and 9 for the record, so a budget of 10 is too small for it.
  // The messages below quote both numbers.
  const std::string file = Write("t.txt", "Name\tCity\nAnn\tRome\n");
  const std::string large =
      "'" + file + "' (19 bytes) is larger than the memory lstore may use (10 bytes)";
  // A job is refused for one of two reasons, and the message opens with the one that applies:
  // --stream was asked for, or the file is larger than the budget. The sort appears with both,
  // since its advice is the same and its opening is not.
  const struct {
    std::vector<std::string> Args;
    std::string Memory;  // LST_MEMORY; empty: unset
    std::string Err;
  } cases[] = {
      {{"show", file, "--stream", "--sort", "City"},
       "",
       "lstore: --stream reads the file once, in its order: --sort needs the whole table; "
       "without --sort the records come in the file's order, and `lstore explain --sql` writes "
       "the query that sorts them with DuckDB\n"},
      {{"show", file, "--sort", "City"},
       "10",
       "lstore: " + large +
           ": --sort needs the whole table; without --sort the records come in the file's "
           "order, and `lstore explain --sql` writes the query that sorts them with DuckDB\n"},
      {{"--infer-types", "count", file, "--stream"},
       "",
       "lstore: --stream reads the file once, in its order: --infer-types needs every value "
       "before the first record; give the types with --types instead\n"},
      {{"show", file, "--stream", "--format", "table"},
       "",
       "lstore: the aligned forms (table, markdown) measure every record before the first: not "
       "with --stream; tsv, csv and json stream\n"},
      {{"show", file, "--stream", "--format", "raw"},
       "",
       "lstore: --format raw writes records with what their lines held beyond the fields: not "
       "with --stream; tsv, csv and json stream\n"},
      {{"show", file, "--stream", "--ragged"},
       "",
       "lstore: --ragged needs the widest record before the first: not with --stream\n"},
      {{"info", file},
       "10",
       "lstore: " + large +
           ", and this command needs the whole table; count, show, find (without --sort), freq "
           "and group read it straight through (--stream), and `lstore explain --sql` writes "
           "the query that asks DuckDB or Spark\n"},
      {{"stats", file},
       "10",
       "lstore: " + large +
           ", and this command needs the whole table; count, show, find (without --sort), freq "
           "and group read it straight through (--stream), and `lstore explain --sql` writes "
           "the query that asks DuckDB or Spark\n"},
  };
  for (const auto& c : cases) {
    // An empty Memory runs lstore without setting LST_MEMORY, so there the refusal has to come
    // from --stream and not from the size.
    const TLstoreRun run = c.Memory.empty() ? RunLstore(c.Args) : RunWithMemory(c.Memory, c.Args);
    // The command alone does not tell the cases apart, as several are show; the last argument is
    // added to the message for that.
    EXPECT_EQ(run.Err, c.Err) << c.Args[0] << " " << c.Args.back();
    EXPECT_EQ(run.Status, 2) << c.Args[0] << " " << c.Args.back();
    // The refusal must come before the first byte of output, so that a reader of a pipe does not
    // take part of an answer for the whole.
    EXPECT_EQ(run.Out, "");
  }
}

}  // namespace
