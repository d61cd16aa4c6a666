// What lstore prints is what the file holds, and reads back: its tsv piped
// into `lstore show -` and its raw read with the table's own options show
// the same records again, over tables of every awkward byte and the
// examples; typed values print as written; fields beyond the header, an
// empty file and clipboard text's line ends are not lost in silence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/SourceFiles.h"
#include "tests/tools/ProcessRunner.h"

namespace {

using TArgs = std::vector<std::string>;

TArgs Join(TArgs a, const TArgs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A table that reads back: how it is read (its dialect, given to raw's
// reader too), typed and shown (given to every reader).
struct TTable {
  std::string Name;
  TArgs Command;             // {"show", FILE} or {"form", "show", FORM}
  TArgs Dialect;             // --divider, --quote, --from, ...
  TArgs Types;               // --types, --infer-types
  TArgs Show = {};           // options of show itself (--ragged)
  bool RawCarriesIt = true;  // false: a value holds what the file's format cannot (a line break)
};

// The tricky bytes in a classic file: a first name that begins with the
// byte-order mark's bytes (behind the mark itself), backslashes, a quoted
// TAB, quotes at the start and inside, a value of only a quote, empty
// cells, bytes that are not UTF-8, a NUL, a short record and one with a
// field beyond the header.
const std::string kTrickyFile =
    "\xEF\xBB\xBF\xEF\xBB\xBFKey\tText\tOther\r\n"
    "slash\tC:\\dir\\\t\\t\\n\r\n"
    "quote\t\"say \"\"hi\"\"\"\t\"\"\"lead\"\r\n"
    "only\t\"\"\"\"\t\r\n"
    "empty\t\t\r\n"
    "tab\t\"a\tb\"\tx\r\n"
    "latin\tcaf\xE9\t\xFF\x80\x9B\r\n" +
    std::string("nul\ta\0b\tz\r\n", 11) +
    "short\r\n"
    "more\t1\t2\t3\r\n";

// The same kinds of values as lstore's tsv writes them, read --from tsv:
// line breaks too, and an empty record of one column.
const std::string kTrickyTsv =
    "Key\tText\tOther\n"
    "breaks\tline\\nbreak\\r\\nend\\r\tcr\\rlf\\n\n"
    "slash\tC:\\\\dir\\\\\t\\\\t\n"
    "quote\t\"lead\tsay \"hi\"\n"
    "only\t\"\t\n"
    "tab\ta\\tb\t\n"
    "latin\tcaf\xE9\t\xFF\n"
    "\t\t\n";

class LstoreReadsBack : public TTempDirTest {
 protected:
  // Standard output of a run that must succeed.
  std::string Shown(const TArgs& args, const std::string& input = "") {
    const TLstoreRun r = RunLstore(args, input);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return r.Out;
  }
  // Every format that reads back gives the table's records again: tsv piped
  // into `show -` with nothing more than the types, raw read with the
  // table's dialect.
  void ExpectReadsBack(const TTable& t) {
    SCOPED_TRACE(t.Name);
    const TArgs readBack = Join({"show", "-"}, t.Show);
    const std::string expected = Shown(Join(Join(t.Dialect, t.Types), Join(t.Command, t.Show)));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Shown(Join(t.Types, readBack), expected), expected) << "tsv";
    if (!t.RawCarriesIt) return;
    const std::string raw =
        Shown(Join(Join(t.Dialect, t.Types), Join(Join(t.Command, t.Show), {"--format", "raw"})));
    TArgs dialect = t.Dialect;
    bool from = false;
    for (const std::string& a : dialect) from = from || a == "--from";
    if (!from) dialect = Join({"--from", "raw"}, dialect);
    EXPECT_EQ(Shown(Join(Join(dialect, t.Types), readBack), raw), expected) << "raw";
  }
};

}  // namespace

TEST_F(LstoreReadsBack, TrickyTablesInEveryFormThatReadsBack) {
  const std::string classic = Write("tricky.txt", kTrickyFile);
  const std::string escaped = Write("tricky.tsv", kTrickyTsv);
  const std::string form = SourcePath("tests/tools/formats/tricky.lfm");
  const TTable tables[] = {
      {"a classic file", {"show", classic}, {}, {}},
      {"the same with its surplus field as a column", {"show", classic}, {}, {}, {"--ragged"}},
      {"without quoting", {"show", classic}, {"--quote", "none"}, {}},
      {"escaped text", {"show", escaped}, {"--from", "tsv"}, {}},
      {"a form's table, line breaks and all", {"form", "show", form}, {}, {}, {}, false},
  };
  for (const TTable& t : tables) ExpectReadsBack(t);
  // What the first pipe shows is shown again by the next.
  const std::string once = Shown({"show", classic});
  EXPECT_EQ(Shown({"show", "-"}, Shown({"show", "-"}, once)), once);
}

TEST_F(LstoreReadsBack, TheExamplesInEveryFormThatReadsBack) {
  const TTable tables[] = {
      {"staff", {"show", SourcePath("examples/staff.txt")}, {}, {}},
      {"staff typed", {"show", SourcePath("examples/staff.txt")}, {}, {"--infer-types"}},
      {"staff's form", {"form", "show", SourcePath("examples/staff.lfm")}, {}, {}},
      {"OEM text", {"show", SourcePath("examples/cities-oem.txt")}, {"--oem"}, {}},
      {"passwd",
       {"show", SourcePath("examples/passwd")},
       {"--divider", ":", "--quote", "none", "--no-header"},
       {}},
      {"zone1970.tab",
       {"show", SourcePath("examples/zone1970.tab")},
       {"--comment", "#", "--no-header"},
       {}},
  };
  for (const TTable& t : tables) ExpectReadsBack(t);
}

// Regression: lstore's tsv escapes a backslash, which lstore read back as
// two, so every pipe through lstore doubled the backslashes again (and
// turned \t and \n into text); `lstore show f > subset.tsv` changed the data.
TEST_F(LstoreReadsBack, PipedShowOutputReadBackDoubledItsBackslashes) {
  Write("bs.tsv", "n\tp\nwin\tC:\\Users\\x\n");
  const std::string shown = Shown({"show", Path("bs.tsv")});
  EXPECT_EQ(shown, "n\tp\nwin\tC:\\\\Users\\\\x\n");
  EXPECT_EQ(Shown({"show", "-"}, Shown({"show", "-"}, shown)), shown);
  // Written to a file, read --from tsv (a file is read in its own dialect
  // otherwise, as before).
  Write("subset.tsv", shown);
  EXPECT_EQ(Shown({"show", Path("subset.tsv"), "--from", "tsv"}), shown);
  EXPECT_EQ(Shown({"show", Path("subset.tsv")}), "n\tp\nwin\tC:\\\\\\\\Users\\\\\\\\x\n");
  // Standard input in a dialect of its own is read so.
  EXPECT_EQ(Shown({"--divider", ":", "--quote", "none", "show", "-"}, "a:b\nC:\\x:\"q\n"),
            "a\tb\nC\t\\\\x\n");
  const TLstoreRun bad = RunLstore({"--from", "tsv", "--quote", "'", "show", "-"}, "a\n");
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.Err,
            "lstore: --from tsv reads TAB-divided text without quotes; --divider and --quote are "
            "for --from raw\n");
  EXPECT_EQ(RunLstore({"--from", "csv", "count", "-"}, "a\n").Err,
            "lstore: --from wants raw or tsv: 'csv'\n");
}

// Regression: a typed column printed its values canonically in every text
// form (1.50 as 1.5, 007 as 7, Yes as true, NA as nothing), and raw, which
// says it writes what the write-back writes, wrote 6 where the file kept
// 6.0. The texts are the file's now, in every form but json, which writes
// a value JSON reads as written and the canonical value otherwise.
TEST_F(LstoreReadsBack, TypedColumnsPrintedOtherTextsThanTheFileHolds) {
  const std::string file =
      "Item\tQty\tPrice\tOk\tWhen\n"
      "bolt\t007\t1.50\tYes\t2024-05-17T12:30\n"
      "nut\tNA\t1e3\t1\t2024-05-17\n"
      "pin\t+5\t6.0\tfalse\t\n"
      "short\n";
  Write("stock.txt", file);
  const TArgs typed = {"--infer-types", "show", Path("stock.txt"), "--format"};
  EXPECT_EQ(Shown(Join(typed, {"raw"})), file);  // as the write-back writes it
  EXPECT_EQ(Shown(Join(typed, {"tsv"})),
            "Item\tQty\tPrice\tOk\tWhen\n"
            "bolt\t007\t1.50\tYes\t2024-05-17T12:30\n"
            "nut\tNA\t1e3\t1\t2024-05-17\n"
            "pin\t+5\t6.0\tfalse\t\n"
            "short\t\t\t\t\n");
  EXPECT_EQ(Shown(Join(typed, {"csv"})),
            "Item,Qty,Price,Ok,When\r\n"
            "bolt,007,1.50,Yes,2024-05-17T12:30\r\n"
            "nut,NA,1e3,1,2024-05-17\r\n"
            "pin,+5,6.0,false,\r\n"
            "short,,,,\r\n");
  // The type still aligns the numbers.
  EXPECT_EQ(Shown(Join(typed, {"table"})),
            "Item   Qty  Price  Ok     When\n"
            "-----  ---  -----  -----  ----------------\n"
            "bolt   007   1.50  Yes    2024-05-17T12:30\n"
            "nut     NA    1e3  1      2024-05-17\n"
            "pin     +5    6.0  false\n"
            "short\n");
  EXPECT_EQ(Shown(Join(typed, {"markdown"})),
            "| Item  | Qty | Price | Ok    | When             |\n"
            "| ----- | --: | ----: | ----- | ---------------- |\n"
            "| bolt  | 007 |  1.50 | Yes   | 2024-05-17T12:30 |\n"
            "| nut   |  NA |   1e3 | 1     | 2024-05-17       |\n"
            "| pin   |  +5 |   6.0 | false |                  |\n"
            "| short |     |       |       |                  |\n");
  EXPECT_EQ(
      Shown(Join(typed, {"json"})),
      "[\n"
      "  {\"Item\": \"bolt\", \"Qty\": 7, \"Price\": 1.50, \"Ok\": true, "
      "\"When\": \"2024-05-17 12:30:00\"},\n"
      "  {\"Item\": \"nut\", \"Qty\": null, \"Price\": 1e3, \"Ok\": true, "
      "\"When\": \"2024-05-17 00:00:00\"},\n"
      "  {\"Item\": \"pin\", \"Qty\": 5, \"Price\": 6.0, \"Ok\": false, \"When\": null},\n"
      "  {\"Item\": \"short\", \"Qty\": null, \"Price\": null, \"Ok\": null, \"When\": null}\n"
      "]\n");
  // The type decides the order; find prints the record as written too.
  EXPECT_EQ(Shown({"--types", "Qty=Integer", "show", Path("stock.txt"), "--sort", "Qty", "--fields",
                   "Qty"}),
            "Qty\nNA\n\n+5\n007\n");
  EXPECT_EQ(Shown({"--infer-types", "find", Path("stock.txt"), "bolt"}),
            "1\tbolt\t007\t1.50\tYes\t2024-05-17T12:30\n");
}

// Regression: the fields of records beyond the header's count showed in no
// output and nothing said so (a write-back kept them). show and count say
// so once on standard error, info counts them, show --ragged shows them as
// columns named by their place in the line, and raw writes them where the
// write-back does.
TEST_F(LstoreReadsBack, FieldsBeyondTheHeaderVanishedWithoutAWord) {
  const std::string file = "id\tval\tval\n1\ta\tb\textra1\textra2\n2\tc\n3\td\te\t\"x\ty\"\n";
  Write("wide.tsv", file);
  const std::string note =
      "note: 2 records have more fields than the header (first at line 2); they are kept on "
      "write-back; ";
  const TLstoreRun show = RunLstore({"show", Path("wide.tsv"), "--format", "csv"});
  EXPECT_EQ(show.Out, "id,val,val\r\n1,a,b\r\n2,c,\r\n3,d,e\r\n");
  EXPECT_EQ(show.Err, note + "--ragged shows them\n");
  const TLstoreRun count = RunLstore({"count", Path("wide.tsv")});
  EXPECT_EQ(count.Out, "3\n");
  EXPECT_EQ(count.Err, note + "show --ragged shows them\n");
  const TLstoreRun ragged = RunLstore({"show", Path("wide.tsv"), "--ragged", "--format", "csv"});
  EXPECT_EQ(ragged.Out,
            "id,val,val,Field4,Field5\r\n1,a,b,extra1,extra2\r\n2,c,,,\r\n3,d,e,x\ty,\r\n");
  EXPECT_EQ(ragged.Err, "");
  EXPECT_EQ(Shown({"show", Path("wide.tsv"), "--ragged", "--fields", "id", "--filter", "id > '2'"}),
            "id\tField4\tField5\n3\tx\\ty\t\n");
  for (const TArgs& more : {TArgs{}, TArgs{"--ragged"}}) {  // raw shows them already
    const TLstoreRun raw = RunLstore(Join({"show", Path("wide.tsv"), "--format", "raw"}, more));
    EXPECT_EQ(raw.Out, file);
    EXPECT_EQ(raw.Err, "");
  }
  EXPECT_EQ(Shown({"info", Path("wide.tsv"), "--format", "table"}),
            "field  type    size\n"
            "-----  ------  ----\n"
            "id     String  7\n"
            "val    String  8\n"
            "val    String  8\n" +
                note.substr(6) + "show --ragged shows them\n");
  const TLstoreRun info = RunLstore({"info", Path("wide.tsv"), "--format", "tsv"});
  EXPECT_EQ(info.Out, "field\ttype\tsize\nid\tString\t7\nval\tString\t8\nval\tString\t8\n");
  EXPECT_EQ(info.Err, note + "show --ragged shows them\n");
  // One record, in a file without a header line: the columns are counted.
  std::string headerless;
  for (int i = 0; i < 1000; ++i) headerless += "x\ty\n";
  Write("headerless.txt", headerless + "x\ty\tz\n");
  EXPECT_EQ(RunLstore({"--no-header", "count", Path("headerless.txt")}).Err,
            "note: 1 record has more fields than the table's 2 columns (at line 1001); they are "
            "kept on write-back; show --ragged shows them\n");
}

// Regression: an empty file showed in csv as "" (its one nameless field's
// name) and info listed a field without a name. It is a table without
// fields: show prints nothing (json: no records), info says so; the table
// itself is what the component has always made of it.
TEST_F(LstoreReadsBack, AnEmptyFileShowedANamelessField) {
  Write("empty.txt", "");
  for (const char* format : {"csv", "tsv", "raw", "table", "markdown"}) {
    SCOPED_TRACE(format);
    const TLstoreRun r = RunLstore({"show", Path("empty.txt"), "--format", format});
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Status, 0);
  }
  EXPECT_EQ(Shown({"show", Path("empty.txt"), "--format", "json"}), "[]\n");
  EXPECT_EQ(Shown({"show", "-"}), "");  // nothing on standard input
  EXPECT_EQ(Shown({"--no-header", "show", Path("empty.txt")}), "");
  EXPECT_EQ(Shown({"count", Path("empty.txt")}), "0\n");
  EXPECT_EQ(Shown({"info", Path("empty.txt"), "--format", "table"}),
            "no fields (the file is empty)\n");
  const TLstoreRun tsv = RunLstore({"info", Path("empty.txt"), "--format", "tsv"});
  EXPECT_EQ(tsv.Out, "field\ttype\tsize\n");
  EXPECT_EQ(tsv.Err, "note: no fields (the file is empty)\n");
}

// Regression: import of clipboard text with LF line ends wrote the new file
// with CR LF, the clipboard's own line ends on the platform the component
// was made for; with lstore's --line-end keep the file has the text's.
TEST_F(LstoreReadsBack, ImportOfLfClipboardTextWroteCrLf) {
  struct Case {
    std::string text;
    TArgs options;
    std::string file;
  };
  const Case cases[] = {
      {"Room\tSeats\nFjord\t12\n", {}, "Room\tSeats\nFjord\t12\n"},
      {"Room\tSeats\r\nFjord\t12\r\n", {}, "Room\tSeats\r\nFjord\t12\r\n"},
      {"Room\tSeats\nFjord\t12\n", {"--line-end", "crlf"}, "Room\tSeats\r\nFjord\t12\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(
        Shown(Join(c.options, {"--clipboard-file", "-", "import", Path("rooms.txt")}), c.text),
        "1\n");
    EXPECT_EQ(Read("rooms.txt"), c.file);
  }
}
