// lstore explain --sql: the query it writes for DuckDB counts, over
// generated files of every dialect and random filters, the records lstore
// counts. The queries run through DuckDB's node package, at the version
// bench/peers pins, where `bench/compare.sh --install` (or npm ci) put it:
// LST_DUCKDB_NODE_MODULES, else this build's, build-release's or build's
// bench/compare/node/node_modules. Without it the comparison says SKIPPED and
// why. LST_SQL_SEEDS=N runs N seeds instead of the fixed one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/SourceFiles.h"
#include "tests/tools/GeneratedTables.h"
#include "tests/tools/ProcessRunner.h"

namespace {

// The node_modules folder that holds DuckDB's node package, or why there is
// none.
std::optional<std::string> DuckDbModules(std::string& why) {
  // The order is the precedence: the first place that holds the package wins. A place named in the
  // environment goes first, but if the package is not there the search falls through to the builds
  // instead of stopping.
  std::vector<std::string> places;
  if (const char* env = std::getenv("LST_DUCKDB_NODE_MODULES")) places.emplace_back(env);
  places.push_back(std::string(LST_BINARY_DIR) + "/bench/compare/node/node_modules");
  for (const char* build : {"/build-release", "/build"})
    places.push_back(std::string(LST_SOURCE_DIR) + build + "/bench/compare/node/node_modules");
  // Run through env, so node is looked up on PATH. This comes before the search, so without node
  // the reason given is node, even where the package is in place.
  const TLstoreRun node = RunProgram("/usr/bin/env", {"node", "--version"});
  if (node.Status != 0) {
    why = "node is not installed";
    return std::nullopt;
  }
  for (const std::string& p : places) {
    if (std::filesystem::exists(p + "/@duckdb/node-api/package.json")) return p;
  }
  why = "DuckDB's node package is not installed (bench/compare.sh --install puts it into " +
        std::string(LST_BINARY_DIR) + "/bench/compare/node)";
  return std::nullopt;
}

// A line counts once its newline is there: "3\n7\n" gives "3" and "7", while "3\n7" gives "3"
// alone, and empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

class LstoreSqlEngine : public TTempDirTest {
 protected:
  // One filter on one file, kept until DuckDB has answered. Its index in the vector is what ties
  // it to its query and to its line of DuckDB's output.
  struct TCase {
    std::string Description;  // the dialect, typing, options and filter
    std::vector<std::string> Count, Explain;
    std::string Expected;  // lstore's count
  };
};

TEST_F(LstoreSqlEngine, DuckDbCountsWhatLstoreCounts) {
  std::string why;
  const std::optional<std::string> modules = DuckDbModules(why);
  if (!modules) GTEST_SKIP() << why;
  int seeds = 1;
  // Text that is not a number comes out of atoi as 0 and is raised to 1, so the loop runs at least
  // once.
  if (const char* env = std::getenv("LST_SQL_SEEDS")) seeds = std::max(1, std::atoi(env));
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each seed has its own generator, and files, filters and options all draw from it in turn.
    // One draw added or moved changes everything that follows it within that seed.
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::vector<TCase> cases;
    std::string queries;
    int fileNo = 0;
    for (const TTableDialect& d : kTableDialects) {
      const TGeneratedTable table = GenerateTable(d, random, 120);
      // The numbering goes on over the dialects of a seed, since the queries run after all of them
      // and each must still find its own file. The next seed starts at t1.txt again and writes
      // over files whose queries are done.
      const std::string file = Write("t" + std::to_string(++fileNo) + ".txt", table.Bytes);
      for (int typed = 0; typed < 2; ++typed) {
        for (int n = 0; n < 12; ++n) {
          const std::string filter = RandomFilter(random, table.Names, d.Oem);
          std::vector<std::string> options = DialectOptions(d);
          if (typed) {
            options.insert(options.end(),
                           {"--types", d.Header ? kGeneratedTypes : kGeneratedTypesNoHeader});
          }
          std::vector<std::string> filterOptions;
          if (lst_generated::Chance(random, 30)) filterOptions.push_back("--case-insensitive");
          if (lst_generated::Chance(random, 15)) filterOptions.push_back("--no-partial");
          TCase c;
          c.Description = std::string(d.Name) + (typed ? ", typed" : "") + ": " + filter;
          for (const std::string& o : filterOptions) c.Description += " " + o;
          c.Count = options;
          c.Count.insert(c.Count.end(), {"count", file, "--filter", filter});
          c.Count.insert(c.Count.end(), filterOptions.begin(), filterOptions.end());
          c.Explain = options;
          c.Explain.insert(c.Explain.end(), {"explain", "--sql", "--file", file, "--", filter});
          // The options go in two places before the end, ahead of "--", because what follows "--"
          // is taken as plain text: {"--file", file, "--", filter} becomes {"--file", file,
          // "--no-partial", "--", filter}.
          c.Explain.insert(c.Explain.end() - 2, filterOptions.begin(), filterOptions.end());
          const TLstoreRun count = RunLstore(c.Count);
          const TLstoreRun explain = RunLstore(c.Explain);
          if (count.Status != 0) {
            // A filter the table refuses (a constant of another type): so
            // does explain.
            EXPECT_NE(explain.Status, 0) << c.Description << "\n" << count.Err;
            // Leaves before queries and cases grow, so a refused filter adds to neither and the
            // two stay in step.
            continue;
          }
          ASSERT_EQ(explain.Status, 0) << c.Description << "\n" << explain.Err;
          // Drops the newline after the number, "42\n" to "42", as Lines does with DuckDB's
          // output; the two are compared as text.
          c.Expected = count.Out.substr(0, count.Out.size() - 1);
          // The marker is an SQL comment on a line of its own that closes each query. Query and
          // case are added together, so the i-th query belongs to cases[i].
          queries += explain.Out + "\n-- end\n";
          cases.push_back(std::move(c));
        }
      }
    }
    const std::string script = SourcePath("tests/tools/sql/duckdb_counts.js");
    Write("queries.sql", queries);
    // env sets NODE_PATH for this one process, which lets the script in the source tree load a
    // package that is installed elsewhere. All queries of the seed share one node process.
    const TLstoreRun duck =
        RunProgram("/usr/bin/env", {"NODE_PATH=" + *modules, "node", script, Path("queries.sql")});
    ASSERT_EQ(duck.Status, 0) << duck.Err;
    const std::vector<std::string> counts = Lines(duck.Out);
    // Must stop the test when it fails: the loop below indexes counts by the cases, and one
    // missing line would pair the later answers with the wrong filters.
    ASSERT_EQ(counts.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(counts[i], cases[i].Expected) << cases[i].Description;
  }
}

// Runs no query, so it needs neither node nor DuckDB and is not skipped without them.
TEST_F(LstoreSqlEngine, ExplainSqlNeedsAFileTheEngineCanOpen) {
  const std::string file = Write("t.txt", "A\tB\r\nx\ty\r\n");
  const TLstoreRun noFile = RunLstore({"explain", "--sql", "A = 'x'"});
  EXPECT_EQ(noFile.Status, 2);
  EXPECT_EQ(noFile.Err,
            "lstore: --sql requires --file\nRun 'lstore --help' for more information.\n");
  const TLstoreRun input = RunLstore({"explain", "--sql", "A = 'x'", "--file", "-"}, "A\nx\n");
  EXPECT_EQ(input.Status, 2);
  EXPECT_EQ(input.Err,
            "lstore: explain --sql needs a file the engine can open, not standard input\n");
  const TLstoreRun spark =
      RunLstore({"explain", "--sql", "--engine", "spark", "A = 'x'", "--file", file});
  EXPECT_EQ(spark.Status, 0) << spark.Err;
  // rfind from position 0 can match at the start alone, which makes this a test of the prefix. The
  // rest of the Spark text is not compared.
  EXPECT_EQ(spark.Out.rfind("CREATE OR REPLACE TEMPORARY VIEW lstore_file", 0), 0u) << spark.Out;
}

}  // namespace
