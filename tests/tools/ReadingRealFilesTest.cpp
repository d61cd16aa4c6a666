// lstore on files as people find them: a sample sniffed and its dialect
// told with the evidence (sniff), the same choices taken for a command
// (--auto), names for a headerless file (--names), dates as the file writes
// them (--types Day=Date(%d-%b-%y)), and the orders people sort by
// (--sort with --case-insensitive and --sort-natural).
#include <gtest/gtest.h>

#include "tests/tools/ProcessRunner.h"

namespace {

// A few records of msft.csv (matplotlib's sample data), its dates as
// 19-Sep-03, a day below 10 without its zero.
const std::string kMsft =
    "Date,Open,High,Low,Close,Volume,Adj. Close*\n"
    "19-Sep-03,29.76,29.97,29.52,29.96,92433800,29.79\n"
    "18-Sep-03,28.49,29.51,28.42,29.50,67268096,29.34\n"
    "2-Oct-03,28.37,28.61,28.33,28.52,60459400,28.36\n"
    "29-Aug-03,26.46,26.55,26.27,26.52,34503000,26.37\n";

class LstoreRealFiles : public TTempDirTest {};

// Regression of "msft.csv's 19-Sep-03 stays text": sniff tells the dialect,
// the date pattern among it, with the evidence for each choice, and the
// options it prints read the dates as dates.
TEST_F(LstoreRealFiles, SniffTellsTheDialectAndTheOptionsThatReadIt) {
  const std::string msft = Write("msft.csv", kMsft);
  const TLstoreRun sniff = RunLstore({"sniff", msft});
  EXPECT_EQ(sniff.Status, 0) << sniff.Err;
  EXPECT_EQ(sniff.Out,
            "divider: ',' divides 5 of 5 sampled lines into 7 fields\n"
            "quote: no field begins with '\"': quoting makes no difference ('\"', the default)\n"
            "fields that span lines: no quoted field holds a line end\n"
            "comments: no line begins with '#' or '%'\n"
            "header: line 1 has 7 texts where typed columns have values ('Date' over "
            "Date(%d-%b-%y)): a header line\n"
            "type of Date: Date(%d-%b-%y): every value of 4 reads as one (such as '19-Sep-03')\n"
            "type of Open: Float: every value of 4 reads as one (such as '29.76')\n"
            "type of High: Float: every value of 4 reads as one (such as '29.97')\n"
            "type of Low: Float: every value of 4 reads as one (such as '29.52')\n"
            "type of Close: Float: every value of 4 reads as one (such as '29.96')\n"
            "type of Volume: Integer: every value of 4 reads as one (such as '92433800')\n"
            "type of Adj. Close*: Float: every value of 4 reads as one (such as '29.79')\n"
            "line ends: LF ends every line (5 lines)\n"
            "byte-order mark: none\n"
            "encoding: all 239 bytes are ASCII\n"
            "lstore options: --divider comma --infer-types --types 'Date=Date(%d-%b-%y)'\n");
  // Those options: in date order, a filter on a date, the value kept as
  // written and a date set written in the pattern.
  const std::vector<std::string> read = {"--divider", "comma", "--infer-types", "--types",
                                         "Date=Date(%d-%b-%y)"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = read;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  EXPECT_EQ(RunLstore(with({"show", msft, "--sort", "Date", "--fields", "Date,Close"})).Out,
            "Date\tClose\n29-Aug-03\t26.52\n18-Sep-03\t29.50\n19-Sep-03\t29.96\n2-Oct-03\t28.52\n");
  EXPECT_EQ(RunLstore(with({"count", msft, "--filter", "Date >= '2003-09-19'"})).Out, "2\n");
  const TLstoreRun shell =
      RunLstore(with({"shell", msft}), "findkey 2-Oct-03\nedit\nset Date 2003-10-03\npost\n");
  EXPECT_EQ(shell.Status, 0) << shell.Err;
  EXPECT_EQ(Read("msft.csv"), std::string(kMsft).replace(kMsft.find("2-Oct-03"), 8, "03-Oct-03"));
}

// --auto takes what a sample says for every option the command line leaves
// out, and says what it took, and what the sample leaves open, on standard
// error; standard input cannot be sampled first.
TEST_F(LstoreRealFiles, AutoTakesTheSniffedDialectForWhatIsNotGiven) {
  const std::string msft = Write("msft.csv", kMsft);
  const TLstoreRun autoRun = RunLstore({"--auto", "show", msft, "--sort", "-Date", "--limit", "1"});
  EXPECT_EQ(autoRun.Status, 0) << autoRun.Err;
  EXPECT_EQ(autoRun.Err,
            "lstore: --auto: --divider comma --infer-types --types 'Date=Date(%d-%b-%y)'\n");
  EXPECT_EQ(autoRun.Out,
            "Date\tOpen\tHigh\tLow\tClose\tVolume\tAdj. Close*\n"
            "2-Oct-03\t28.37\t28.61\t28.33\t28.52\t60459400\t28.36\n");
  // What the command line gives stays: the file as one field a record.
  const TLstoreRun given = RunLstore({"--auto", "--divider", "tab", "count", msft});
  EXPECT_EQ(given.Err,
            "lstore: --auto: --infer-types\n"
            "lstore: --auto: the dates of the sample's fields are not typed: the command line "
            "reads the file into other fields\n");
  EXPECT_EQ(given.Out, "4\n");
  // A table of texts alone: its header is open, and --auto says so.
  const std::string names = Write("names.txt", "name;city\nanna;oslo\nbruno;zurich\n");
  const TLstoreRun open = RunLstore({"--auto", "count", names});
  EXPECT_EQ(open.Out, "2\n");
  EXPECT_EQ(open.Err,
            "lstore: --auto: --divider semicolon\n"
            "lstore: --auto: header is open: every column holds text, so line 1 may name the "
            "fields or be a record: taken for the header, the format's default\n");
  const TLstoreRun input = RunLstore({"--auto", "count", "-"}, kMsft);
  EXPECT_EQ(input.Status, 2);
  EXPECT_EQ(input.Err,
            "lstore: --auto reads a sample of FILE before the table, which standard input cannot "
            "give again: give the options (lstore sniff - shows them)\n");
  EXPECT_EQ(RunLstore({"sniff", "-"}, kMsft).Out, RunLstore({"sniff", msft}).Out);
}

// --names names a headerless file's fields (the first ones; the rest stay
// numbered), in every command and in the shell's fields; nothing of them is
// written back.
TEST_F(LstoreRealFiles, NamesNameTheFieldsOfAHeaderlessFile) {
  const std::string passwd =
      Write("passwd", "root:x:0:0::/root:/bin/sh\nbin:x:1:1::/:/bin/false\n");
  const std::vector<std::string> named = {"--divider", ":", "--names", "user,\"pass, word\",uid"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> all = named;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  EXPECT_EQ(
      RunLstore(with({"show", passwd, "--fields", "user,uid,Field7", "--filter", "user = 'bin'"}))
          .Out,
      "user\tuid\tField7\nbin\t1\t/bin/false\n");
  const TLstoreRun shell = RunLstore(with({"shell", passwd}), "fields\n");
  EXPECT_EQ(shell.Status, 0) << shell.Err;
  EXPECT_EQ(shell.Out,
            "user:9\tpass, word:15\tuid:8\tField4:11\tField5:11\tField6:11\tField7:15\n");
  const TLstoreRun many =
      RunLstore({"--divider", ":", "--names", "a,b,c,d,e,f,g,h", "count", passwd});
  EXPECT_EQ(many.Status, 1);
  EXPECT_EQ(many.Err, "lstore: ColumnNames names 8 fields, but '" + passwd + "' has 7\n");
  const TLstoreRun empty = RunLstore({"--names", "", "count", passwd});
  EXPECT_EQ(empty.Status, 2);
  EXPECT_EQ(empty.Err, "lstore: --names wants the names of the fields\n");
}

// Regression of "/etc/services comes out as 7 mostly empty fields" and
// "Blocks.txt values keep a leading blank": --divider blanks takes a run of
// spaces and TABs as one divider, --trim drops the blanks around values;
// an edit in the shell changes its record's line only.
TEST_F(LstoreRealFiles, BlanksDivideAndTrimAsAFileAlignedInColumnsNeeds) {
  const std::string servicesText =
      "# services\nftp\t\t21/tcp\nssh\t\t22/tcp\t\t# SSH\n  telnet   23/tcp\n";
  const std::string services = Write("services", servicesText);
  const std::vector<std::string> aligned = {"--divider", "blanks",  "--comment",
                                            "#",         "--names", "name,port"};
  const auto with = [](std::vector<std::string> all, std::vector<std::string> more) {
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  EXPECT_EQ(RunLstore(with(aligned, {"show", services, "--fields", "name,port"})).Out,
            "name\tport\nftp\t21/tcp\nssh\t22/tcp\ntelnet\t23/tcp\n");
  const TLstoreRun shell = RunLstore(with(aligned, {"shell", services}),
                                     "findkey telnet\nedit\nset port 2323/tcp\npost\n");
  EXPECT_EQ(shell.Status, 0) << shell.Err;
  EXPECT_EQ(Read("services"),
            "# services\nftp\t\t21/tcp\nssh\t\t22/tcp\t\t# SSH\ntelnet\t2323/tcp\n");
  // sniff finds the runs, and --auto takes them.
  const TLstoreRun sniffed = RunLstore({"sniff", services});
  EXPECT_EQ(sniffed.Out.substr(0, sniffed.Out.find('\n')),
            "divider: runs of blanks divide 2 of 3 sampled lines into 2 fields");
  EXPECT_EQ(sniffed.Out.substr(sniffed.Out.rfind("lstore options")),
            "lstore options: --divider blanks --comment '#'\n");
  EXPECT_EQ(RunLstore({"--auto", "--comment", "#", "--names", "name,port", "count", services})
                .Err.substr(0, 33),
            "lstore: --auto: --divider blanks\n");
  const TLstoreRun tsv = RunLstore({"--from", "tsv", "--divider", "blanks", "count", services});
  EXPECT_EQ(tsv.Status, 2);

  const std::string blocks =
      Write("Blocks.txt", "Range; Name\n0000..007F; Basic Latin\n0080..00FF; Latin-1 Supplement\n");
  EXPECT_EQ(
      RunLstore({"--divider", ";", "--trim", "show", blocks, "--filter", "Name = 'Basic Latin'"})
          .Out,
      "Range\tName\n0000..007F\tBasic Latin\n");
  // Without it the blanks are the values' own.
  EXPECT_EQ(RunLstore({"--divider", ";", "show", blocks, "--limit", "1"}).Out,
            "Range\t Name\n0000..007F\t Basic Latin\n");
}

// --sort orders texts by their bytes; with --case-insensitive without
// regard to case, as the filter compares; with --sort-natural their numbers
// as numbers.
TEST_F(LstoreRealFiles, SortHonoursCaseInsensitiveAndOffersANaturalOrder) {
  const std::string files =
      Write("files.tsv", "name\tsize\nfile10\t1\nFile2\t2\nfile1\t3\nfile02\t4\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* names;  // the names in the order shown
  };
  const Case cases[] = {
      {"bytes", {}, "File2 file02 file1 file10"},
      {"case ignored", {"--case-insensitive"}, "file02 file1 file10 File2"},
      {"natural", {"--sort-natural"}, "File2 file1 file02 file10"},
      {"natural, case ignored",
       {"--sort-natural", "--case-insensitive"},
       "file1 File2 file02 file10"},
      {"natural, descending", {"--sort-natural"}, "file10 file02 file1 File2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {
        "show",     files,
        "--fields", "name",
        "--sort",   std::string(c.name).find("descending") != std::string::npos ? "-name" : "name"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const TLstoreRun r = RunLstore(args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::string shown;
    for (std::size_t at = r.Out.find('\n') + 1; at < r.Out.size();) {
      const std::size_t end = r.Out.find('\n', at);
      shown += (shown.empty() ? "" : " ") + r.Out.substr(at, end - at);
      at = end + 1;
    }
    EXPECT_EQ(shown, c.names);
  }
  const TLstoreRun alone = RunLstore({"show", files, "--sort-natural"});
  EXPECT_EQ(alone.Status, 2);
  EXPECT_EQ(alone.Err, "lstore: --sort-natural orders the fields of --sort, and none is given\n");
}

// A comma inside a date's pattern belongs to the pattern, not to --types'
// list.
TEST_F(LstoreRealFiles, TypesTakeAPatternWithACommaInIt) {
  const std::string days = Write("days.tsv", "Day\tN\nMarch 3, 2024\t1\nJanuary 15, 2024\t2\n");
  const TLstoreRun r = RunLstore(
      {"--types", "Day=Date(%B %d, %Y),N=Integer", "show", days, "--sort", "Day", "--fields", "N"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "N\n2\n1\n");
}

}  // namespace
