// lstore's commands and options, run as a process on small tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include "tests/tools/ProcessRunner.h"

namespace {

// Three records; Age compares as text ("4" > "30" > "100").
const std::string kPeople =
    "Name\tCity\tAge\r\n"
    "Al\tRome\t4\r\n"
    "Barbara\tOslo\t100\r\n"
    "Chris\tOslo\t31\r\n";
// The kPeople table as lstore prints it: the same cells and dividers, but LF where the file has
// CRLF. Both show and form show are compared with it.
const std::string kPeopleTsv =
    "Name\tCity\tAge\n"
    "Al\tRome\t4\n"
    "Barbara\tOslo\t100\n"
    "Chris\tOslo\t31\n";

// Every test starts from a newly written people.txt, so a test may append to the file or delete it
// without upsetting the next one.
class LstoreCommands : public TTempDirTest {
 protected:
  // The base class sets up first, because Write needs its directory. Write returns the path of the
  // file it wrote.
  void SetUp() override {
    TTempDirTest::SetUp();
    FPeople = Write("people.txt", kPeople);
  }
  // Full path of people.txt, for tests that call RunLstore directly. Cases that go through
  // ExpectOutputs write "@people.txt" instead.
  std::string FPeople;
};

struct Case {
  const char* Name;
  std::vector<std::string> Args;
  std::string Out;
  std::string Err = "";
};

// Runs the cases in `dir`, where "@" in an argument stands for dir + "/".
void ExpectOutputs(const std::string& dir, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> args;
    for (std::string a : c.Args) {
      if (!a.empty() && a[0] == '@') a = dir + "/" + a.substr(1);
      args.push_back(a);
    }
    const TLstoreRun r = RunLstore(args);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, c.Out);
  }
}

TEST_F(LstoreCommands, ShowAndCount) {
  ExpectOutputs(
      FDir,
      {
          {"tsv is the default off a terminal", {"show", "@people.txt"}, kPeopleTsv},
          {"filter",
           {"show", "@people.txt", "--filter", "City = 'Oslo'"},
           "Name\tCity\tAge\nBarbara\tOslo\t100\nChris\tOslo\t31\n"},
          {"values compare as text",
           {"show", "@people.txt", "--filter=Age > 30"},
           "Name\tCity\tAge\nAl\tRome\t4\nChris\tOslo\t31\n"},
          {"filter options take effect",
           {"show", "@people.txt", "--filter", "Name = 'al'", "--case-insensitive", "--no-partial"},
           "Name\tCity\tAge\nAl\tRome\t4\n"},
          {"fields and limit",
           {"show", "--fields", "City,Name", "@people.txt", "--limit", "1"},
           "City\tName\nRome\tAl\n"},
          {"limit 0 keeps the header", {"show", "@people.txt", "--limit=0"}, "Name\tCity\tAge\n"},
          {"offset and limit",
           {"show", "@people.txt", "--offset", "1", "--limit", "1"},
           "Name\tCity\tAge\nBarbara\tOslo\t100\n"},
          {"offset past the records", {"show", "@people.txt", "--offset=9"}, "Name\tCity\tAge\n"},
          {"offset in a format of two passes",
           {"show", "@people.txt", "--offset", "2", "--format", "table"},
           "Name   City  Age\n-----  ----  ---\nChris  Oslo  31\n"},
          {"table",
           {"show", "@people.txt", "--format", "table"},
           "Name     City  Age\n"
           "-------  ----  ---\n"
           "Al       Rome  4\n"
           "Barbara  Oslo  100\n"
           "Chris    Oslo  31\n"},
          {"json",
           {"show", "@people.txt", "--format", "json", "--filter", "Name = 'Al'"},
           "[\n  {\"Name\": \"Al\", \"City\": \"Rome\", \"Age\": \"4\"}\n]\n"},
          {"sorted, descending after a minus, values as text",
           {"show", "@people.txt", "--sort", "City,-Age"},
           "Name\tCity\tAge\nChris\tOslo\t31\nBarbara\tOslo\t100\nAl\tRome\t4\n"},
          {"sorted, filtered and cut",
           {"show", "@people.txt", "--sort=-Name", "--filter", "City = 'Oslo'", "--limit", "1",
            "--format", "json"},
           "[\n  {\"Name\": \"Chris\", \"City\": \"Oslo\", \"Age\": \"31\"}\n]\n"},
          {"count", {"count", "@people.txt"}, "3\n"},
          {"count filtered", {"count", "@people.txt", "--filter", "City = 'Oslo'"}, "2\n"},
          {"fields by positions and a range",
           {"show", "@people.txt", "--fields", "3,1-2", "--limit", "1"},
           "Age\tName\tCity\n4\tAl\tRome\n"},
          {"sorted by a position, descending",
           {"show", "@people.txt", "--sort", "-1", "--fields", "1"},
           "Name\nChris\nBarbara\nAl\n"},
      });
}

// A name that holds a comma is quoted in --fields and --sort; a name of
// digits too, since digits alone are a position.
TEST_F(LstoreCommands, FieldListsTakeQuotedNames) {
  Write("odd.txt", "Sales, net\t2024\tName\n5\tx\tB\n7\ty\tA\n");
  ExpectOutputs(FDir, {
                          {"quoted names",
                           {"show", "@odd.txt", "--fields", "\"2024\",\"Sales, net\""},
                           "2024\tSales, net\nx\t5\ny\t7\n"},
                          {"sorted by a quoted name",
                           {"show", "@odd.txt", "--sort", "-\"Sales, net\"", "--fields", "3"},
                           "Name\nA\nB\n"},
                      });
}

// The table takes its widths from the first 1,000 records in view, so that
// its first line does not wait for a pass over the whole table; a wider
// value after them is cut with an ellipsis, whole in the other forms.
TEST_F(LstoreCommands, TableWidthsComeFromTheFirstThousandRecords) {
  std::string text = "Id\tNote\n";
  for (int i = 1; i <= 1200; ++i)
    text += std::to_string(i) + (i == 1100 ? "\ta much longer note\n" : "\tshort\n");
  Write("long.txt", text);
  const auto line = [](const std::string& out, const std::string& start) {
    const std::size_t at = out.find("\n" + start);
    return at == std::string::npos ? std::string()
                                   : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
  };
  const TLstoreRun table = RunLstore({"show", Path("long.txt"), "--format", "table"});
  EXPECT_EQ(table.Status, 0) << table.Err;
  EXPECT_EQ(table.Out.substr(0, 22), "Id    Note\n----  -----");
  EXPECT_EQ(line(table.Out, "1100 "), "1100  a mu\u2026");
  // From the 200th record on, the long value is among the first 1,000.
  const TLstoreRun later =
      RunLstore({"show", Path("long.txt"), "--format", "table", "--offset", "199"});
  EXPECT_EQ(line(later.Out, "1100 "), "1100  a much longer note");
  const TLstoreRun markdown = RunLstore({"show", Path("long.txt"), "--format", "markdown"});
  EXPECT_EQ(line(markdown.Out, "| 1100 "), "| 1100 | a much longer note |");
}

// --types and --infer-types type the fields, so filters compare values;
// --case-insensitive and a trailing '*' work (lstore sets ApplyFilterOptions),
// --no-partial makes the star a star; count takes the filter options too;
// info FILE lists the fields with their types.
TEST_F(LstoreCommands, TypesAndFilterOptions) {
  Write("typed.txt", "N\tX\tB\r\na\tNA\tyes\r\nb\t1e21\t\r\n");
  ExpectOutputs(
      FDir,
      {
          {"typed",
           {"show", "@people.txt", "--types", "Age=Integer", "--filter=Age > 30"},
           "Name\tCity\tAge\nBarbara\tOslo\t100\nChris\tOslo\t31\n"},
          {"inferred", {"count", "@people.txt", "--infer-types", "--filter=Age > 30"}, "2\n"},
          {"prefix", {"count", "@people.txt", "--filter", "Name = 'B*'"}, "1\n"},
          {"no partial",
           {"count", "@people.txt", "--filter", "Name = 'B*'", "--no-partial"},
           "0\n"},
          {"count, case-insensitive",
           {"count", "@people.txt", "--filter", "City = 'OSLO'", "--case-insensitive"},
           "2\n"},
          {"info FILE",
           {"info", "@people.txt", "--infer-types"},
           "field\ttype\tsize\nName\tString\t12\nCity\tString\t9\nAge\tInteger\t\n"},
          {"sorted by a typed field's values, not its texts",
           {"show", "@people.txt", "--types", "Age=Integer", "--sort", "-Age"},
           "Name\tCity\tAge\nBarbara\tOslo\t100\nChris\tOslo\t31\nAl\tRome\t4\n"},
          {"json writes typed values as values",
           {"show", "@people.txt", "--types", "Age=Integer", "--format", "json", "--limit", "1"},
           "[\n  {\"Name\": \"Al\", \"City\": \"Rome\", \"Age\": 4}\n]\n"},
          {"json nulls, floats and Booleans",
           {"show", "@typed.txt", "--infer-types", "--format", "json"},
           "[\n  {\"N\": \"a\", \"X\": null, \"B\": true},\n"
           "  {\"N\": \"b\", \"X\": 1e21, \"B\": null}\n]\n"},
          {"tsv writes the texts as written",
           {"show", "@typed.txt", "--infer-types"},
           "N\tX\tB\na\tNA\tyes\nb\t1e21\t\n"},
          {"table right-aligns numbers",
           {"show", "@people.txt", "--types", "Age=Integer", "--format", "table"},
           "Name     City  Age\n"
           "-------  ----  ---\n"
           "Al       Rome    4\n"
           "Barbara  Oslo  100\n"
           "Chris    Oslo   31\n"},
      });
  const TLstoreRun bad = RunLstore({"count", FPeople, "--types", "Age"});
  EXPECT_EQ(bad.Err, "lstore: --types wants Name=Type items separated by commas: 'Age'\n");
  EXPECT_EQ(bad.Status, 2);
  const TLstoreRun unknown = RunLstore({"count", FPeople, "--types", "Aeg=Integer"});
  EXPECT_EQ(unknown.Err, "lstore: FieldTypes line 'Aeg=Integer': the table has no field 'Aeg'\n");
  EXPECT_EQ(unknown.Status, 1);
}

TEST_F(LstoreCommands, FileFormatOptions) {
  Write("comma.csv", "A,B\r\n\"x,1\",y\r\n");
  Write("quoted.txt", "A\tB\r\n\"q\"\t\"a\tb\"\r\nc:\\dir\tz\r\n");
  // "Gorod" in CP866; with --oem it arrives as CP1251.
  Write("oem.txt", "\x83\xae\xe0\xae\xa4\r\n\x8c\xae\xe1\xaa\xa2\xa0\r\n");
  Write("latin1.txt", "Caf\xe9\r\nna\xefve\r\n");
  ExpectOutputs(
      FDir,
      {
          {"divider by name", {"--divider", "comma", "show", "@comma.csv"}, "A\tB\nx,1\ty\n"},
          {"option after the command", {"show", "@comma.csv", "--divider=,"}, "A\tB\nx,1\ty\n"},
          {"quotes and escapes", {"show", "@quoted.txt"}, "A\tB\nq\ta\\tb\nc:\\\\dir\tz\n"},
          {"no quote character",
           {"show", "@quoted.txt", "--quote", "none", "--fields", "A"},
           "A\n\"q\"\nc:\\\\dir\n",
           "note: 1 record has more fields than the header (at line 2); they are kept on "
           "write-back; --ragged shows them\n"},
          {"OEM text",
           {"--oem", "show", "@oem.txt"},
           "\xc3\xee\xf0\xee\xe4\n\xcc\xee\xf1\xea\xe2\xe0\n"},
          {"without --oem bytes pass",
           {"show", "@oem.txt"},
           "\x83\xae\xe0\xae\xa4\n\x8c\xae\xe1\xaa\xa2\xa0\n"},
          {"json reads non-UTF-8 as Latin-1",
           {"show", "@latin1.txt", "--format", "json"},
           "[\n  {\"Caf\xc3\xa9\": \"na\xc3\xafve\"}\n]\n"},
      });
}

// A header that repeats a name showed the first column's values under every
// later column of that name; each column keeps its own, in every format.
TEST_F(LstoreCommands, RepeatedFieldNamesKeepEveryColumn) {
  // The two A columns hold different values, 1 and 3, so output that reads the wrong column shows
  // at once. In "--fields A#2,a" the first name picks the third column, and the lower-case "a"
  // finds the first; both still print the header "A". The filter A = '1' counts 1 only if it looks
  // at the first A.
  Write("dup.txt", "A\tB\tA\r\n1\t2\t3\r\n");
  ExpectOutputs(
      FDir,
      {
          {"tsv", {"show", "@dup.txt"}, "A\tB\tA\n1\t2\t3\n"},
          {"json keys a later column apart",
           {"show", "@dup.txt", "--format", "json"},
           "[\n  {\"A\": \"1\", \"B\": \"2\", \"A#2\": \"3\"}\n]\n"},
          {"fields by the json key", {"show", "@dup.txt", "--fields", "A#2,a"}, "A\tA\n3\t1\n"},
          {"filter by name: the first column", {"count", "@dup.txt", "--filter", "A = '1'"}, "1\n"},
      });
}

// Without --sort the key is looked up in the first field, here Name. The output begins with the
// record's number, counted from 1, so Barbara is 2.
TEST_F(LstoreCommands, Find) {
  const TLstoreRun found = RunLstore({"find", FPeople, "Barbara"});
  EXPECT_EQ(found.Out, "2\tBarbara\tOslo\t100\n");
  EXPECT_EQ(found.Status, 0);
  const TLstoreRun missing = RunLstore({"find", FPeople, "barbara"});  // case counts
  EXPECT_EQ(missing.Out, "");
  EXPECT_EQ(missing.Err, "lstore: no record has the key 'barbara'\n");
  EXPECT_EQ(missing.Status, 1);
  // With --sort: one key per leading sort field, the record number in the
  // sorted view.
  struct Sorted {
    // Args is the full command line; Out and Err are both exact, and one of them is empty in each
    // case.
    std::vector<std::string> Args;
    std::string Out, Err;
    int Status;
  } cases[] = {
      {{"find", FPeople, "Oslo", "31", "--sort", "City,Age"}, "2\tChris\tOslo\t31\n", "", 0},
      {{"find", FPeople, "--sort", "-City", "Oslo"}, "2\tBarbara\tOslo\t100\n", "", 0},
      {{"find", FPeople, "Oslo", "4", "--sort", "City,Age"},
       "",
       "lstore: no record has the keys 'Oslo', '4'\n",
       1},
      {{"find", FPeople, "Oslo", "4", "--sort", "City"},
       "",
       "lstore: 2 key values given for 1 key fields\n",
       1},
  };
  // By City,Age as texts the view is Oslo 100, Oslo 31, Rome 4, so Chris is record 2 there
  // although he is third in the file. By -City, Rome comes first and the two Oslo records follow;
  // the key "Oslo" finds the first of them, Barbara. Two values for one sort field are refused,
  // not cut to one.
  for (const Sorted& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const TLstoreRun r = RunLstore(c.Args);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(r.Status, c.Status);
  }
}

TEST_F(LstoreCommands, ExplainPrintsTreeListingAndBlob) {
  const TLstoreRun r = RunLstore({"explain", "Name = 'Al' or Age > '30'", "--fields", "Name,Age"});
  // ASSERT, because everything below takes r.Out apart and would only add confusing failures after
  // a failed run.
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The tree ends at the first blank line. Children are indented two spaces below their parent,
  // and the comparisons sit under opOr because they bind tighter than "or". If there were no blank
  // line, find would give npos, the whole output would be compared, and the test would fail.
  EXPECT_EQ(r.Out.substr(0, r.Out.find("\n\n")),
            "nkOperator opOr\n"
            "  nkOperator opEqual\n"
            "    nkField opNone Name\n"
            "    nkConst opNone 'Al'\n"
            "  nkOperator opGreater\n"
            "    nkField opNone Age\n"
            "    nkConst opNone '30'");
  EXPECT_NE(r.Out.find("\nheader: version 2, size "), std::string::npos) << r.Out;
  // The match keeps iterators into r.Out and copies nothing, so it is good only while r.Out lives
  // unchanged.
  std::smatch last;
  ASSERT_TRUE(std::regex_search(r.Out, last, std::regex("\nblob: ([0-9a-f]+)\n$"))) << r.Out;
  // The header's size field (bytes 2..3, little-endian) is the blob's size.
  const std::string hex = last[1];
  // Two hex digits make a byte, so byte 2 is at digits 4 and 5, and byte 3, the high one, at 6 and
  // 7. A blob of 130 bytes has "8200" there; swapped it reads 0082, which is 130, and doubled it
  // gives the 260 digits of the string.
  EXPECT_EQ(std::stoi(hex.substr(6, 2) + hex.substr(4, 2), nullptr, 16) * 2,
            static_cast<int>(hex.size()));

  // The fields of a file count like those given; the options change the blob.
  const TLstoreRun fromFile =
      RunLstore({"explain", "Name = 'Al' or Age > '30'", "--file", FPeople});
  EXPECT_EQ(fromFile.Status, 0) << fromFile.Err;
  // The file offers three fields and the first run named two, so only the start is compared. These
  // 60 characters reach exactly to the end of "nkField opNone Name", the tree's third line.
  EXPECT_EQ(fromFile.Out.substr(0, 60), r.Out.substr(0, 60));
  const TLstoreRun ci =
      RunLstore({"explain", "Name = 'Al'", "--fields=Name", "--case-insensitive"});
  const TLstoreRun cs = RunLstore({"explain", "Name = 'Al'", "--fields=Name"});
  // Taking the text from the last "blob: " leaves the tree and the listing out of the comparison.
  // If a run printed no blob, substr would throw on npos and the test would fail instead of
  // comparing nothing.
  EXPECT_NE(ci.Out.substr(ci.Out.rfind("blob: ")), cs.Out.substr(cs.Out.rfind("blob: ")));

  // "--" ends the options, for an expression that begins with '-'.
  const TLstoreRun dash = RunLstore({"explain", "--fields", "Age", "--", "-1 < Age"});
  // The root of the tree is opLess only if the whole of "-1 < Age" arrived as the expression.
  EXPECT_EQ(dash.Status, 0) << dash.Err;
  EXPECT_EQ(dash.Out.substr(0, dash.Out.find('\n')), "nkOperator opLess");
}

// A cell that would retitle the terminal and clear the screen: the table
// (for people) shows it visibly, the machine formats keep their escaping.
TEST_F(LstoreCommands, TerminalControlsInTheDataReachTheTableOnlyVisibly) {
  // The cell has two terminal sequences: ESC ] 0 ; text BEL sets the window title, and ESC [ 2 J
  // clears the screen. In the literal, no hex escape is followed by another hex digit, which would
  // become part of it.
  const std::string file = Write("controls.txt", "Name\tNote\r\nx\t\x1b]0;pwned\x07\x1b[2J\r\n");
  ExpectOutputs(FDir,
                {
                    {"table",
                     {"show", "@controls.txt", "--format", "table"},
                     "Name  Note\n"
                     "----  -------------------\n"
                     "x     \\e]0;pwned\\x07\\e[2J\n"},
                    {"tsv", {"show", "@controls.txt"}, "Name\tNote\nx\t\x1b]0;pwned\x07\x1b[2J\n"},
                    {"json",
                     {"show", "@controls.txt", "--format", "json"},
                     "[\n  {\"Name\": \"x\", \"Note\": \"\\u001b]0;pwned\\u0007\\u001b[2J\"}\n]\n"},
                });
}

// Every output cut a value longer than 65,535 bytes to its first 65,535, and
// one holding a zero byte at the zero, while the write-back kept both whole
// (`show --format raw | import` lost the rest). Every output gives the whole
// value: tsv writes the zero byte as \0, the table shows it as \x00, json as
// \u0000, csv and raw write the byte.
TEST_F(LstoreCommands, LongAndZeroByteValuesAreOutputWhole) {
  const std::string longValue = std::string(70000, 'v') + "tail";
  const std::string nul("a\0b", 3);
  Write("values.txt", "Id\tValue\r\n1\t" + longValue + "\r\n2\t" + nul + "\r\n");
  ExpectOutputs(FDir,
                {
                    {"tsv", {"show", "@values.txt"}, "Id\tValue\n1\t" + longValue + "\n2\ta\\0b\n"},
                    {"csv",
                     {"show", "@values.txt", "--format", "csv"},
                     "Id,Value\r\n1," + longValue + "\r\n2," + nul + "\r\n"},
                    {"raw",
                     {"show", "@values.txt", "--format", "raw"},
                     "Id\tValue\r\n1\t" + longValue + "\r\n2\t" + nul + "\r\n"},
                    {"json",
                     {"show", "@values.txt", "--format", "json", "--filter", "Id = '2'"},
                     "[\n  {\"Id\": \"2\", \"Value\": \"a\\u0000b\"}\n]\n"},
                    {"table",
                     {"show", "@values.txt", "--format", "table", "--filter", "Id = '2'"},
                     "Id  Value\n--  ------\n2   a\\x00b\n"},
                    {"find", {"find", "@values.txt", "2"}, "2\t2\ta\\0b\n"},
                });
  const TLstoreRun longJson =
      RunLstore({"show", Path("values.txt"), "--format", "json", "--filter", "Id = '1'"});
  EXPECT_NE(longJson.Out.find("\"" + longValue + "\""), std::string::npos);
  const TLstoreRun shell = RunLstore({"shell", Path("values.txt")}, "get Value\nnext\nget\n");
  EXPECT_EQ(shell.Err, "");
  EXPECT_EQ(shell.Out, longValue + "\n2\ta\\0b\n");
}

TEST_F(LstoreCommands, PasteAppendsTheClipboardRowsAndWritesBack) {
  const std::string clip = Write("clip.txt", "Dora\tLima\t27\r\nEd\tBonn\t5\r\n");
  const TLstoreRun r = RunLstore({"paste", FPeople, "--clipboard-file", clip});
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, "2\n");
  EXPECT_EQ(Read("people.txt"), kPeople + "Dora\tLima\t27\r\nEd\tBonn\t5\r\n");

  // From standard input; rows of another width append nothing, and say so.
  const TLstoreRun narrow =
      RunProgram(LstoreProgram(), {"--clipboard-file", "-", "paste", FPeople}, "x\ty\r\n");
  EXPECT_EQ(narrow.Err,
            "lstore: Clipboard line 1 has 2 fields, the table 3; nothing appended (clipboard rows "
            "are TAB-divided, whatever the table's divider)\n");
  EXPECT_EQ(narrow.Out, "");
  EXPECT_EQ(narrow.Status, 1);
  EXPECT_EQ(Read("people.txt"), kPeople + "Dora\tLima\t27\r\nEd\tBonn\t5\r\n");
}

// `7<TAB>8<TAB>9` under a first line of two fields arrived as `7<TAB>8`,
// exit 0, in paste and in import alike: a line is refused whole, named, and
// nothing is written.
TEST_F(LstoreCommands, PasteAndImportRefuseALineLongerThanTheFirst) {
  const std::string clip = Write("long.clip", "Dora\tLima\t27\r\n7\t8\t9\t10\r\n");
  const TLstoreRun paste = RunLstore({"--clipboard-file", clip, "paste", FPeople});
  EXPECT_EQ(paste.Err,
            "lstore: Clipboard line 2 has 4 fields, the table 3; nothing appended (clipboard rows "
            "are TAB-divided, whatever the table's divider)\n");
  EXPECT_EQ(paste.Status, 1);
  EXPECT_EQ(Read("people.txt"), kPeople);

  const std::string table = Write("table.clip", "a\tb\r\n7\t8\t9\r\n");
  const TLstoreRun import = RunLstore({"--clipboard-file", table, "import", Path("new.txt")});
  EXPECT_EQ(import.Err,
            "lstore: Clipboard line 2 has 3 fields, more than the 2 of its first line\n");
  EXPECT_EQ(import.Status, 1);
  EXPECT_FALSE(std::filesystem::exists(Path("new.txt")));
}

TEST_F(LstoreCommands, ImportWritesTheClipboardTable) {
  const std::string clip = Write("clip.txt", "Code\tQty\r\nx\t1\r\ny\t2\r\n");
  const TLstoreRun r = RunLstore({"--clipboard-file", clip, "import", Path("new.txt")});
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, "2\n");
  EXPECT_EQ(Read("new.txt"), "Code\tQty\r\nx\t1\r\ny\t2\r\n");
  // Replacing a file, with another divider.
  const TLstoreRun again =
      RunLstore({"--clipboard-file", clip, "--divider", ";", "import", Path("new.txt")});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(Read("new.txt"), "Code;Qty\r\nx;1\r\ny;2\r\n");
}

TEST_F(LstoreCommands, FormKeepsTheTable) {
  const std::string form = Path("people.lfm");
  const TLstoreRun save = RunLstore({"form", "save", form, FPeople});
  ASSERT_EQ(save.Status, 0) << save.Err;
  const std::string text = Read("people.lfm");
  EXPECT_NE(text.find("object LineStore1: TLineStore"), std::string::npos) << text;
  EXPECT_NE(text.find("KeepData = true"), std::string::npos) << text;
  EXPECT_EQ(text.find("FileName"), std::string::npos) << text;
  // The file's own line ends and text stay with the table, so that extract
  // gives the file back.
  EXPECT_NE(text.find("LineEnd = leAsRead"), std::string::npos) << text;
  EXPECT_NE(text.find("PreserveText = true"), std::string::npos) << text;

  std::remove(FPeople.c_str());  // the form carries its own data
  const TLstoreRun show = RunLstore({"form", "show", form, "--format", "tsv"});
  EXPECT_EQ(show.Out, kPeopleTsv);
  EXPECT_EQ(show.Status, 0) << show.Err;
  const TLstoreRun extract = RunLstore({"form", "extract", form, Path("out.txt")});
  EXPECT_EQ(extract.Status, 0) << extract.Err;
  EXPECT_EQ(Read("out.txt"), kPeople);
}

// A form that keeps rows but not KeepData: show printed an empty line and
// exited 0 while extract wrote the rows. Both take the rows the form holds;
// a form that holds none both refuse alike.
TEST_F(LstoreCommands, FormShowAndExtractSeeTheSameTable) {
  const std::string rows =
      "    FldNames = (\"Name\" \"City\")\n    Strings = (\"Al\" \"Rome\")\n"
      "    RowCount = 1\n    ColCount = 2\n";
  const std::string kept = Write("kept.lfm",
                                 "object Form1: TLstoreForm\n  object LineStore1: "
                                 "TLineStore\n    KeepData = false\n" +
                                     rows + "  end\nend\n");
  const TLstoreRun show = RunLstore({"form", "show", kept});
  EXPECT_EQ(show.Err, "");
  EXPECT_EQ(show.Out, "Name\tCity\nAl\tRome\n");
  const TLstoreRun extract = RunLstore({"form", "extract", kept, Path("kept.txt")});
  EXPECT_EQ(extract.Status, 0) << extract.Err;
  EXPECT_EQ(Read("kept.txt"), "Name\tCity\r\nAl\tRome\r\n");

  const std::string none = Write("none.lfm",
                                 "object Form1: TLstoreForm\n  object LineStore1: TLineStore\n"
                                 "    KeepData = false\n    FileName = \"" +
                                     FPeople + "\"\n  end\nend\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"form", "show", none},
        std::vector<std::string>{"form", "extract", none, Path("none.txt")}}) {
    SCOPED_TRACE(args[1]);
    const TLstoreRun r = RunLstore(args);
    EXPECT_EQ(r.Err, "lstore: Form '" + none + "' keeps no table\n");
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Status, 1);
  }
  EXPECT_EQ(Read("people.txt"), kPeople);
}

// A form that showed fields id and name and two records extracted to a file
// with the header "x y" and four records, one an injected "EVIL row": its
// side texts were written out as they stood. Such a form is refused.
TEST_F(LstoreCommands, FormWithInjectedSideTextsIsRefused) {
  const std::string form =
      Write("evil.lfm",
            "object Form1: TLstoreForm\n  object LineStore1: TLineStore\n    KeepData = true\n"
            "    FldNames = (\"id\" \"name\")\n    HeaderText = \"x\\ty\\r\\n\"\n"
            "    Strings = (\"1\" \"a\" \"2\" \"b\")\n    RowCount = 2\n    ColCount = 2\n"
            "  end\nend\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"form", "show", form},
        std::vector<std::string>{"form", "extract", form, Path("out.txt")}}) {
    SCOPED_TRACE(args[1]);
    const TLstoreRun r = RunLstore(args);
    EXPECT_EQ(r.Err, "lstore: Cannot read form '" + form +
                         "': line 5, column 5: Error reading LineStore1.HeaderText: the text "
                         "before the header holds a line that is not a comment: 'x\\ty'\n");
    EXPECT_EQ(r.Status, 1);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out.txt")));
}

// Regression: form save then form extract did not give the file back (LF
// came back as CR LF, short records padded with dividers, quotes dropped).
TEST_F(LstoreCommands, FormSaveThenExtractGivesTheFileBack) {
  const std::string file = "id\tname\tcity\n1\n2\t\"b\"\n\n3\tc\tOslo\textra\n4";
  const std::string table = Write("t.txt", file);
  ASSERT_EQ(RunLstore({"form", "save", Path("t.lfm"), table}).Status, 0);
  const TLstoreRun extract = RunLstore({"form", "extract", Path("t.lfm"), Path("out.txt")});
  EXPECT_EQ(extract.Status, 0) << extract.Err;
  EXPECT_EQ(Read("out.txt"), file);
  // A CSV file whose surplus field holds a line break and whose last line,
  // a comment, has no line end.
  const std::string csv = "a,b\n1,2,\"x\ny\"\n# end";
  Write("c.csv", csv);
  ASSERT_EQ(RunLstore({"--divider", "comma", "--comment", "#", "form", "save", Path("c.lfm"),
                       Path("c.csv")})
                .Status,
            0);
  const TLstoreRun back = RunLstore({"form", "extract", Path("c.lfm"), Path("c-out.csv")});
  EXPECT_EQ(back.Status, 0) << back.Err;
  EXPECT_EQ(Read("c-out.csv"), csv);
}

TEST(LstoreInfo, DescribesThePackageAndPalette) {
  const TLstoreRun r = RunLstore({"info"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The default is the package beside the program.
  const std::string program = LstoreProgram();
  // For a program at /opt/bin/lstore and host version 4 this is /opt/bin/lstpkg40.so.
  const std::string own =
      program.substr(0, program.rfind('/')) + "/lstpkg" + std::to_string(LST_HOST_VERSION) + "0.so";
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n')), "package: " + own);
  // Naming the default package explicitly must change nothing in the output, not even the path as
  // printed.
  EXPECT_EQ(RunLstore({"info", "--package", own}).Out, r.Out);
  const std::string v = std::to_string(LST_HOST_VERSION) + "0";
  // Each text ends in a newline, so a line with something more after it does not match. The order
  // of the lines is not checked. The FileVersion line depends on the host version the tests are
  // built for.
  for (const std::string& line : std::vector<std::string>{
           "description: TLineStore Component\n",
           "requires: VCLDB" + v + ", vcl" + v + "\n",
           "units: Lstpkg, FkDBComm, SysInit, LnStore\n",
           "host: version " + std::to_string(LST_HOST_VERSION) + " (vcl" + v + ", VCLDB" + v +
               ")\n",
           "palette:\n  Marl: TLineStore\n",
           std::string(LST_HOST_VERSION >= 4 ? "  FileVersion: 0.4\n" : "  FileVersion: 1.0.0.0\n"),
       }) {
    EXPECT_NE(r.Out.find(line), std::string::npos) << line << "in:\n" << r.Out;
  }
}

// The first CPU this process may run on (taskset -c 0 would fail where CPU 0
// is not among them).
std::string FirstAllowedCpu() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(static_cast<std::size_t>(cpu), &set)) return std::to_string(cpu);
  return "0";
}

// Held to one CPU, lstore's jobs run on one thread (the grid's tests show
// that then no job starts a thread); LST_THREADS overrides the machine's
// count, and a setting that is not a count is an error, not ignored.
TEST(LstoreThreads, TheCountIsTheAffinityMasksUnlessLstThreadsSetsIt) {
  const std::string cpu = FirstAllowedCpu();
  struct ThreadCase {
    const char* Name;
    // "-u LST_THREADS" removes a setting inherited from whoever runs the tests, which would
    // otherwise win over the mask. "LST_THREADS=" keeps the variable but empties it, and must
    // count as no setting.
    std::vector<std::string> Env;  // arguments of env(1) before taskset
    std::string Line;              // the line info prints, or the error
    int Status;
  } cases[] = {
      {"one CPU", {"-u", "LST_THREADS"}, "threads: 1\n", 0},
      {"an empty setting is none", {"LST_THREADS="}, "threads: 1\n", 0},
      {"the setting wins", {"LST_THREADS=3"}, "threads: 3\n", 0},
      {"zero",
       {"LST_THREADS=0"},
       "lstore: LST_THREADS must be a whole number from 1 to 1024: '0'\n",
       2},
      {"a word",
       {"LST_THREADS=many"},
       "lstore: LST_THREADS must be a whole number from 1 to 1024: 'many'\n",
       2},
      {"too many",
       {"LST_THREADS=5000"},
       "lstore: LST_THREADS must be a whole number from 1 to 1024: '5000'\n",
       2},
  };
  for (const ThreadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // env(1) takes its own arguments first and then the command, so the order matters. The third
    // case runs: env LST_THREADS=3 taskset -c 2 lstore info, if 2 is the CPU found.
    std::vector<std::string> args = c.Env;
    for (const std::string& a :
         {std::string("taskset"), std::string("-c"), cpu, LstoreProgram(), std::string("info")})
      args.push_back(a);
    // Going through env and taskset confines the setting and the CPU mask to the child; the test
    // process keeps its own.
    const TLstoreRun r = RunProgram("/usr/bin/env", args);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    // On success info prints much more than this line, so it is only searched for; the leading
    // newline makes it begin a line. On failure the message must be all of standard error.
    if (c.Status == 0)
      EXPECT_NE(r.Out.find("\n" + c.Line), std::string::npos) << r.Out;
    else
      EXPECT_EQ(r.Err, c.Line);
  }
}

TEST(LstoreHelp, DescribesEveryCommand) {
  const TLstoreRun top = RunLstore({"--help"});
  EXPECT_EQ(top.Status, 0);
  // Each word is looked for anywhere in the text, so the check survives a new layout or order of
  // the help but not a dropped option or command.
  for (const char* word : {"--package", "--divider", "--quote", "--oem", "--no-header",
                           "--line-end", "--version", "--clipboard-file", "show", "count", "find",
                           "explain", "paste", "import", "form", "info", "shell", "LST_THREADS"})
    EXPECT_NE(top.Out.find(word), std::string::npos) << word;
  // Args must not be empty, since its first element labels the failure. "form save" shows that a
  // command within a command has its own help.
  struct Help {
    std::vector<std::string> Args;
    std::vector<std::string> Words;
  } helps[] = {
      {{"show", "--help"},
       {"FILE", "--filter", "--case-insensitive", "--no-partial", "--fields", "--offset", "--limit",
        "--sort", "--format", "csv", "markdown", "raw"}},
      {{"find", "--help"}, {"KEY", "--sort"}},
      {{"explain", "--help"}, {"EXPR", "--fields", "--file"}},
      {{"form", "save", "--help"}, {"FORM", "FILE"}},
      {{"shell", "--help"},
       {"findkey KEY", "locate [-i] [-p] FIELD VALUE", "filteroptions", "sort [FIELD...]",
        "fromclip", "sepchar C|none", "list", "error: <message>"}},
  };
  for (const Help& h : helps) {
    SCOPED_TRACE(h.Args[0]);
    const TLstoreRun r = RunLstore(h.Args);
    EXPECT_EQ(r.Status, 0);
    for (const auto& word : h.Words) EXPECT_NE(r.Out.find(word), std::string::npos) << word;
  }
}

TEST(LstoreVersion, NamesTheToolAndThePackage) {
  const TLstoreRun r = RunLstore({"--version"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // regex_match covers the whole output, so there are exactly two lines. '.' does not match a
  // newline, which keeps the package path on one line, and the path must be absolute.
  EXPECT_TRUE(std::regex_match(
      r.Out, std::regex("lstore 1\\.0\\.0, host version [34]\n"
                        "package /.*/lstpkg[34]0\\.so, file version 1\\.0\\.0\\.0\n")))
      << r.Out;
}

TEST_F(LstoreCommands, WrongUsageEndsWithStatus2) {
  struct Usage {
    std::vector<std::string> Args;
    std::string Err;  // exact, or only the "lstore: " start when empty
  } cases[] = {
      {{}, ""},
      {{"frobnicate"},
       "lstore: unknown command 'frobnicate'\nRun 'lstore --help' for the commands.\n"},
      {{"sho", FPeople}, "lstore: unknown command 'sho' (did you mean 'show'?)\n"},
      {{"--divider", "comma", "cuont", FPeople},
       "lstore: unknown command 'cuont' (did you mean 'count'?)\n"},
      {{"show", FPeople, "--offset", "-2"}, "lstore: --offset must be a whole number from 0\n"},
      {{"--line-end", "cr", "count", FPeople}, "lstore: --line-end wants crlf, lf or keep: 'cr'\n"},
      {{"show"}, ""},
      {{"find", FPeople}, ""},
      {{"form"}, ""},
      {{"show", FPeople, "--format", "xml"}, ""},
      {{"show", FPeople, "--limit", "-1"}, "lstore: --limit must be a whole number from 0\n"},
      {{"show", FPeople, "--limit", "3x"}, "lstore: --limit must be a whole number from 0\n"},
      {{"show", FPeople, "--bogus"}, ""},
      {{"explain", "A = 'x'", "--fields", "A", "--file", FPeople}, ""},
      {{"--divider", "ab", "show", FPeople},
       "lstore: --divider wants one character, or tab, comma or semicolon: 'ab'\n"},
      {{"count", FPeople, "--quote=xy"}, "lstore: --quote wants one character or none: 'xy'\n"},
      {{"--clipboard-file", "-", "shell"},
       "lstore: --clipboard-file - reads standard input, where the shell reads its commands\n"},
      {{"browse", FPeople}, "lstore: browse needs a terminal\n"},
      {{"find", FPeople, "a", "b"}, "lstore: find takes one KEY; more than one need --sort\n"},
      {{"show", FPeople, "--sort", "City,,Age"},
       "lstore: --sort wants field names, \"quoted names\" or positions (3, 4-6) separated by "
       "commas, '-' before a descending one: 'City,,Age'\n"},
      {{"show", FPeople, "--fields", "1,\"Name"},
       "lstore: --fields wants field names, \"quoted names\" or positions (3, 4-6) separated by "
       "commas: '1,\"Name'\n"},
      {{"browse"}, ""},
      {{"--clipboard-limit", "1.5G", "info"},
       "lstore: --clipboard-limit wants a size in bytes, or with K, M or G: '1.5G'\n"},
      {{"--clipboard-limit", "0", "info"},
       "lstore: --clipboard-limit wants a size in bytes, or with K, M or G: '0'\n"},
      // An empty file name, for any command that takes one.
      {{"import", ""}, "lstore: no file name given\n"},
      {{"form", "extract", FPeople, ""}, "lstore: no file name given\n"},
      {{"form", "save", "", FPeople}, "lstore: no file name given\n"},
      {{"show", ""}, "lstore: no file name given\n"},
      {{"explain", "A = 'x'", "--file", ""}, "lstore: no file name given\n"},
      {{"--clipboard-file", "", "paste", FPeople}, "lstore: no file name given\n"},
      {{"shell", ""}, "lstore: no file name given\n"},
  };
  for (const Usage& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const TLstoreRun r = RunLstore(c.Args);
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Out, "");
    if (c.Err.empty()) {
      EXPECT_EQ(r.Err.rfind("lstore: ", 0), 0u) << r.Err;
    } else {
      EXPECT_EQ(r.Err, c.Err);
    }
  }
}

TEST_F(LstoreCommands, FailedJobsEndWithStatus1) {
  const std::string missing = Path("missing.txt");
  const std::string noSuchFile = "No such file or directory\n";
  Write("notaform.lfm", "object Form1: TLstoreForm\n  Tag = \n");
  Write("emptyform.lfm", "object Form1: TLstoreForm\nend\n");
  Write("empty.clip", "");
  struct Failure {
    std::vector<std::string> Args;
    std::string Err;  // exact; a trailing "*" matches any rest
  } cases[] = {
      {{"show", missing}, "lstore: Cannot open '" + missing + "': " + noSuchFile},
      {{"count", missing}, "lstore: Cannot open '" + missing + "': " + noSuchFile},
      {{"find", missing, "x"}, "lstore: Cannot open '" + missing + "': " + noSuchFile},
      {{"paste", missing}, "lstore: Cannot open '" + missing + "': " + noSuchFile},
      {{"show", FDir}, "lstore: Cannot open '" + FDir + "': Is a directory\n"},
      {{"--clipboard-file", missing, "paste", FPeople},
       "lstore: Cannot open '" + missing + "': " + noSuchFile},
      {{"show", FPeople, "--filter", "Name ="}, "lstore: *"},
      {{"show", FPeople, "--fields", "Name,Nope"}, "lstore: TLineStore: Field 'Nope' not found\n"},
      {{"show", FPeople, "--sort", "Name,-Nope"}, "lstore: Index field 'Nope' not found\n"},
      {{"show", FPeople, "--fields", "2-4"},
       "lstore: There is no field 4: the table has 3 fields\n"},
      {{"explain", "Nope = 'x'", "--fields", "Name"},
       "lstore: *Field 'Nope' not found\n  Nope = 'x'\n  ^\n"},
      {{"--package", missing, "info"}, "lstore: *" + missing + "*"},
      {{"--package", FDir, "info"}, "lstore: Cannot open package '" + FDir + "': Is a directory\n"},
      {{"--package", LST_OTHER_PACKAGE, "info"},
       LST_HOST_VERSION >= 4
           ? "lstore: Package lstpkg30.so requires vcl30, VCLDB30; this host is vcl40, VCLDB40\n"
           : "lstore: Package lstpkg40.so requires vcl40, VCLDB40; this host is vcl30, VCLDB30\n"},
      {{"--clipboard-file", Path("empty.clip"), "import", Path("x.txt")},
       "lstore: The clipboard holds no table (its first line names the fields)\n"},
      {{"--clipboard-file", FPeople, "import", Path("nodir/x.txt")},
       "lstore: Cannot create a file beside '" + Path("nodir/x.txt") + "': " + noSuchFile},
      {{"form", "show", missing}, "lstore: Cannot open '" + missing + "': " + noSuchFile},
      {{"form", "show", Path("notaform.lfm")},
       "lstore: Cannot read form '" + Path("notaform.lfm") + "': line 2, column *"},
      {{"form", "show",
        Write("damaged.lfm",
              "object Form1: TLstoreForm\n"
              "  object LineStore1: TLineStore\n"
              "    KeepData = true\n"
              "    FldNames = (\n      \"A\"\n    )\n"
              "    Strings = (\n      \"x\"\n      \"y\"\n    )\n"
              "    RowCount = 1\n    ColCount = 2\n  end\nend\n")},
       "lstore: Form '" + Path("damaged.lfm") +
           "': Table data of the form does not match its field names: 1 field names, "
           "2 grid columns\n"},
      {{"form", "show", Path("emptyform.lfm")},
       "lstore: Form '" + Path("emptyform.lfm") + "' holds no TLineStore\n"},
      // The component appends nothing when the columns differ, and says so.
      {{"--clipboard-file", Write("two.clip", "a\tb\r\nc\td\r\n"), "paste", FPeople},
       "lstore: Clipboard line 1 has 2 fields, the table 3; nothing appended (clipboard rows are "
       "TAB-divided, whatever the table's divider)\n"},
      {{"--clipboard-file", Path("empty.clip"), "paste", FPeople},
       "lstore: the clipboard holds no text\n"},
      // Clipboard rows are divided by TABs, also for a table of commas.
      {{"--divider", "comma", "--clipboard-file", Write("commas.clip", "Dora,Lima,27\r\n"), "paste",
        Write("people.csv", "Name,City,Age\r\nAl,Rome,4\r\n")},
       "lstore: Clipboard line 1 has 1 field, the table 3; nothing appended (clipboard rows are "
       "TAB-divided, whatever the table's divider)\n"},
      {{"find", FPeople, "\x1b[2J"}, "lstore: no record has the key '\\e[2J'\n"},
      // Clipboard text beyond the limit: an error, not the memory's exhaustion.
      {{"--clipboard-limit", "1M", "--clipboard-file", "/dev/zero", "paste", FPeople},
       "lstore: the clipboard text exceeds 1 MiB (from /dev/zero)\n"},
      {{"--clipboard-limit", "64K", "--clipboard-file", Write("big.clip", std::string(70000, 'x')),
        "import", Path("big.txt")},
       "lstore: the clipboard text exceeds 64 KiB (from " + Path("big.clip") + ")\n"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const TLstoreRun r = RunLstore(c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    // '*' matches any text.
    std::string pattern;
    for (const char ch : c.Err) {
      if (ch == '*') {
        pattern += "[\\s\\S]*";
      } else if (std::string("\\^$.|?+()[]{}").find(ch) != std::string::npos) {
        pattern += std::string("\\") + ch;
      } else {
        pattern += ch;
      }
    }
    EXPECT_TRUE(std::regex_match(r.Err, std::regex(pattern))) << r.Err;
  }
  EXPECT_EQ(Read("people.txt"), kPeople);  // no failed paste changed it
}

// Without a desktop (none here) and without --clipboard-file, paste and
// import said that the clipboard held no text (or no table), as if there
// were an empty one; they say that there is none, and what to use instead.
TEST_F(LstoreCommands, AnAbsentClipboardWasTakenForAnEmptyOne) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"import", Path("x.txt")},
                                               std::vector<std::string>{"paste", FPeople}}) {
    SCOPED_TRACE(args[0]);
    const TLstoreRun r = RunLstore(args);
    EXPECT_EQ(r.Err,
              "lstore: no clipboard was found (no display); use --clipboard-file FILE or -\n");
    EXPECT_EQ(r.Status, 1);
  }
  EXPECT_EQ(Read("people.txt"), kPeople);
  EXPECT_FALSE(std::filesystem::exists(Path("x.txt")));
}

// A table read from a FIFO is the writer's text. lstore once opened FILE to
// see whether it could, and closed it again: on a FIFO that took the
// writer's connection, so the table's own open met an empty pipe (an empty
// table, reported as success) or waited for a writer that had gone.
TEST_F(LstoreCommands, FifoTableLostItsTextToTheReadableCheck) {
  const std::string fifo = Path("live.tsv");
  // This ASSERT must come before the thread starts: returning from the test with the thread not
  // joined would end the whole process.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Writing to a pipe without a reader raises SIGPIPE, which by default kills the test process.
  // Ignored, it makes write return -1, and the EXPECT in the writer reports that.
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);  // a reader gone early
  // Set by the test's thread and read by the writer's, hence atomic.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    // Opening a FIFO for writing blocks until somebody opens it for reading, so this must happen
    // in a second thread while RunLstore waits for lstore.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
    if (fd < 0) return;
    const std::string text = "Name\tCity\nAl\tRome\nBo\tOslo\n";
    // The few bytes are far below a pipe's capacity, so a single write takes them all, even before
    // lstore begins to read.
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    // A reader still waiting for a writer gets an end of file instead of a
    // hang, so that the fault shows as a wrong count.
    while (!done) {
      // O_NONBLOCK makes the open fail at once when there is no reader. A blocking open would wait
      // here after lstore has ended, and the loop would not see done.
      const int again = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (again >= 0) ::close(again);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const TLstoreRun r = RunLstore({"count", fifo});
  // Must precede join: the writer leaves its loop only when done is set, so the other order would
  // wait for ever.
  done = true;
  writer.join();
  // Restored only after the writer has ended, since until then a write could still raise the
  // signal.
  std::signal(SIGPIPE, oldPipe);
  // Two records after the header line. An empty pipe would give another count, which is what this
  // test guards against.
  EXPECT_EQ(r.Out, "2\n") << r.Err;
  EXPECT_EQ(r.Status, 0);
}

// Standard output on a full disk: whatever the command, its writes and the
// last flush are checked, and the job fails with the reason.
TEST_F(LstoreCommands, OutputThatCannotBeWrittenFailsTheJob) {
  const std::string form = Path("people.lfm");
  // The form is made here with a working standard output, because one of the commands below shows
  // it.
  ASSERT_EQ(RunLstore({"form", "save", form, FPeople}).Status, 0);
  const std::string clip = Write("row.clip", "Dora\tBern\t50\r\n");
  struct Command {
    std::vector<std::string> Args;
    // Text for standard input. Only the shell needs it, as it reads its commands there; the others
    // get an empty input.
    std::string Input;
  } commands[] = {
      {{"show", FPeople}, ""},
      {{"show", FPeople, "--format", "table"}, ""},
      {{"show", FPeople, "--format", "json"}, ""},
      {{"count", FPeople}, ""},
      {{"find", FPeople, "Chris"}, ""},
      {{"explain", "City = 'Oslo'", "--fields", "City"}, ""},
      {{"info"}, ""},
      {{"--help"}, ""},
      {{"form", "show", form}, ""},
      {{"--clipboard-file", clip, "paste", FPeople}, ""},
      {{"--clipboard-file", FPeople, "import", Path("copy.txt")}, ""},
      {{"shell", FPeople}, "count\nget Name\n"},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    // /dev/full accepts being opened but fails each write with "No space left on device". Short
    // output may sit in a buffer until the end, so commands such as count, which print one line,
    // depend on the last flush being checked.
    const TLstoreRun r = RunProgramInto("/dev/full", LstoreProgram(), c.Args, c.Input);
    // The whole of standard error is compared, so the reason must appear once, in the same words
    // for every command, with no second message after it.
    EXPECT_EQ(r.Err, "lstore: Cannot write standard output: No space left on device\n");
    EXPECT_EQ(r.Status, 1);
  }
}

}  // namespace
