// lstore on files nobody here wrote and into every output format: csv,
// markdown and raw beside tsv, standard input as the table, the table
// options --no-header and --line-end, and the raw | import round trip.
#include <gtest/gtest.h>

#include "tests/SourceFiles.h"
#include "tests/tools/ProcessRunner.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// tests/tools/formats/tricky.lfm: dividers, quotes, line breaks,
// backslashes, non-UTF-8 bytes and empty cells, kept in a form because a
// cell of a file cannot hold a line break.
const TRows kTricky = {
    {"Key", "Text", "Other"},
    {"plain", "a,b", ""},
    {"quote", "say \"hi\"", "\"lead"},
    {"break", "line\nbreak\r\nend", "tab\there"},
    {"slash", "C:\\dir\\", "pipe|bar"},
    {"latin", "caf\xE9", "\xFF"},
    {"", "", ""},
};

// The rows of a CSV text as Python's csv module reads them: each field as
// the hexadecimal of its bytes.
TRows PythonCsvRows(const std::string& csv) {
  const TLstoreRun python =
      RunProgram("/usr/bin/python3",
                 {"-c",
                  "import csv, io, sys\n"
                  "text = sys.stdin.buffer.read().decode('latin-1')\n"
                  "for row in csv.reader(io.StringIO(text, newline=''), strict=True):\n"
                  "    print(' '.join(field.encode('latin-1').hex() or '-' for field in row))\n"},
                 csv);
  EXPECT_EQ(python.Status, 0) << python.Err;
  TRows rows;
  std::size_t start = 0;
  for (std::size_t end; (end = python.Out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.emplace_back();
    const std::string line = python.Out.substr(start, end - start);
    for (std::size_t from = 0; from <= line.size();) {
      const std::size_t blank = std::min(line.find(' ', from), line.size());
      const std::string hex = line.substr(from, blank - from);
      std::string field;
      if (hex != "-")
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
          field += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      rows.back().push_back(field);
      from = blank + 1;
    }
  }
  return rows;
}

class LstoreDialects : public TTempDirTest {};

TEST_F(LstoreDialects, OutputFormatsOfATrickyTable) {
  const std::string form = SourcePath("tests/tools/formats/tricky.lfm");
  const auto show = [&](const std::string& format) {
    const TLstoreRun r = RunLstore({"form", "show", form, "--format", format});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    return r.Out;
  };
  const std::string csv = show("csv");
  EXPECT_EQ(PythonCsvRows(csv), kTricky);
  EXPECT_EQ(csv,
            "Key,Text,Other\r\n"
            "plain,\"a,b\",\r\n"
            "quote,\"say \"\"hi\"\"\",\"\"\"lead\"\r\n"
            "break,\"line\nbreak\r\nend\",tab\there\r\n"
            "slash,C:\\dir\\,pipe|bar\r\n"
            "latin,caf\xE9,\xFF\r\n"
            ",,\r\n");
  EXPECT_EQ(show("markdown"), ReadSourceFile("tests/tools/formats/tricky.md"));
  // What the write-back writes: quoted where the reader needs it, a line
  // break as a space (a line is a record).
  EXPECT_EQ(show("raw"),
            "Key\tText\tOther\r\n"
            "plain\ta,b\t\r\n"
            "quote\tsay \"hi\"\t\"\"\"lead\"\r\n"
            "break\tline break  end\t\"tab\there\"\r\n"
            "slash\tC:\\dir\\\tpipe|bar\r\n"
            "latin\tcaf\xE9\t\xFF\r\n"
            "\t\t\r\n");
  EXPECT_EQ(show("tsv"),
            "Key\tText\tOther\n"
            "plain\ta,b\t\n"
            "quote\tsay \"hi\"\t\"lead\n"
            "break\tline\\nbreak\\r\\nend\ttab\\there\n"
            "slash\tC:\\\\dir\\\\\tpipe|bar\n"
            "latin\tcaf\xE9\t\xFF\n"
            "\t\t\n");

  // A one-column CSV quotes an empty value: an empty line is no record.
  Write("one.txt", "A\r\n\"\"\r\nx\r\n");
  const TLstoreRun one = RunLstore({"show", Path("one.txt"), "--format", "csv"});
  EXPECT_EQ(one.Out, "A\r\n\"\"\r\nx\r\n");
}

// --divider and --quote say how the file is read; csv is written as csv,
// raw in the file's own format, with its own line ends.
TEST_F(LstoreDialects, RawIsTheFilesFormatAndCsvIsCsv) {
  Write("semi.txt", "A;B\n'x;1';it's\n");
  const std::vector<std::string> read = {"--divider", "semicolon", "--quote", "'"};
  auto args = [&](std::vector<std::string> more) {
    std::vector<std::string> all = read;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  EXPECT_EQ(RunLstore(args({"show", Path("semi.txt"), "--format", "csv"})).Out,
            "A,B\r\nx;1,it's\r\n");
  EXPECT_EQ(RunLstore(args({"show", Path("semi.txt"), "--format", "raw"})).Out,
            "A;B\n'x;1';it's\n");
  EXPECT_EQ(
      RunLstore(args({"show", Path("semi.txt"), "--format", "raw", "--line-end", "crlf"})).Out,
      "A;B\r\n'x;1';it's\r\n");
  // Without a header line there is no names line either.
  EXPECT_EQ(RunLstore(args({"--no-header", "show", Path("semi.txt"), "--format", "raw"})).Out,
            "A;B\n'x;1';it's\n");
}

// Regression: show escaped backslashes that import does not unescape, so
// C:\dir came back as C:\\dir. Raw output is what import reads.
TEST_F(LstoreDialects, RawOutputImportsBackToTheSameRecords) {
  const std::string a = Write("a.txt",
                              "Path\tNote\tX\n"
                              "C:\\dir\\sub\tsay \"hi\"\t\n"
                              "caf\xE9\t\tx\\t\n"
                              "\t\xFF\tmid\"quote\n");
  const TLstoreRun raw = RunLstore({"show", a, "--format", "raw"});
  ASSERT_EQ(raw.Status, 0) << raw.Err;
  const TLstoreRun import = RunLstore({"--clipboard-file", "-", "import", Path("b.txt")}, raw.Out);
  ASSERT_EQ(import.Status, 0) << import.Err;
  EXPECT_EQ(import.Out, "3\n");
  EXPECT_EQ(RunLstore({"show", Path("b.txt")}).Out, RunLstore({"show", a}).Out);
}

TEST_F(LstoreDialects, StandardInputIsATableToRead) {
  const std::string people = "Name\tCity\nAl\tRome\nBo\tOslo\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"show", {"show", "-", "--filter", "City = 'Oslo'"}, "Name\tCity\nBo\tOslo\n"},
      {"count", {"count", "-"}, "2\n"},
      {"find", {"find", "-", "Bo"}, "2\tBo\tOslo\n"},
      {"explain", {"explain", "Name = 'x'", "--file", "-"}, "nkField opNone Name"},
      {"raw keeps the line ends", {"show", "-", "--format", "raw"}, people},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLstoreRun r = RunLstore(c.args, people);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(c.out), std::string::npos) << r.Out;
  }
  // Through a pipe, which is read in pieces until it ends.
  const TLstoreRun piped =
      RunProgram("/bin/sh", {"-c", "printf 'A\\n1\\n2\\n' | \"$0\" count -", LstoreProgram()});
  EXPECT_EQ(piped.Out, "2\n");
  EXPECT_EQ(piped.Status, 0) << piped.Err;
}

TEST_F(LstoreDialects, CommandsThatWriteRefuseStandardInput) {
  const std::string refused =
      "lstore: FILE - (standard input) is read only by show, count, find, stats, freq, group, "
      "sniff and explain --file\n";
  const std::string form = Path("f.lfm");
  const std::vector<std::vector<std::string>> writers = {
      {"paste", "-"},
      {"import", "-"},
      {"browse", "-"},
      {"shell", "-"},
      {"form", "save", form, "-"},
      {"form", "extract", form, "-"},
  };
  for (const auto& args : writers) {
    SCOPED_TRACE(args[0]);
    const TLstoreRun r = RunLstore(args, "A\n1\n");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, refused);
  }
  const TLstoreRun both = RunLstore({"--clipboard-file", "-", "show", "-"}, "A\n1\n");
  EXPECT_EQ(both.Status, 2);
  EXPECT_EQ(both.Err, "lstore: --clipboard-file - and FILE - would both read standard input\n");
}

// Regression: a one-cell edit rewrote records nobody touched: quoted values
// lost their quotes (the quote character applies to TAB files too), empty
// lines vanished. lstore keeps them (PreserveText); --reformat writes every
// record from its fields, as the component's default does.
TEST_F(LstoreDialects, AnEditChangesOnlyItsRecordUnlessReformatIsAskedFor) {
  const std::string file =
      "name\tsummary\na\t\"Quoted summary\"\n\nb\t\"AGENT\" K is here\nc\tplain\n";
  const std::string edit = "findkey c\nedit\nset summary plain2\npost\n";
  const std::string q = Write("q.tsv", file);
  EXPECT_EQ(RunLstore({"shell", q}, edit).Status, 0);
  EXPECT_EQ(Read("q.tsv"),
            "name\tsummary\na\t\"Quoted summary\"\n\nb\t\"AGENT\" K is here\nc\tplain2\n");
  // A post that sets nothing writes nothing.
  const TLstoreRun nothing = RunLstore({"shell", q}, "edit\npost\nstate\n");
  EXPECT_EQ(nothing.Status, 0) << nothing.Err;
  EXPECT_EQ(Read("q.tsv"),
            "name\tsummary\na\t\"Quoted summary\"\n\nb\t\"AGENT\" K is here\nc\tplain2\n");
  Write("q.tsv", file);
  EXPECT_EQ(RunLstore({"--reformat", "shell", q}, edit).Status, 0);
  EXPECT_EQ(Read("q.tsv"), "name\tsummary\na\tQuoted summary\nb\tAGENT\" K is here\nc\tplain2\n");
}

// Regression: a CSV field that holds a line break was read as two records
// (4 records where CSV readers see 3), and a write-back made them two for
// every program. With --divider comma quoted fields may hold line breaks:
// the table is Python's csv module's, and an edit leaves it so.
TEST_F(LstoreDialects, CsvRecordsThatSpanLinesAreTheRecordsCsvReadersSee) {
  const std::string file =
      "name,summary\n"
      "libuseful,\"line one\nline two\"\n"
      "libravore,\"Misspelling of \"\"librovore\"\". See X.\"\n"
      "libutils,Libutils\n";
  const std::string csv = Write("ml.csv", file);
  for (const char* divider : {"comma", ","}) {
    const TLstoreRun count = RunLstore({"--divider", divider, "count", csv});
    EXPECT_EQ(count.Out, "3\n") << count.Err;
  }
  const TRows records = {{"name", "summary"},
                         {"libuseful", "line one\nline two"},
                         {"libravore", "Misspelling of \"librovore\". See X."},
                         {"libutils", "Libutils"}};
  EXPECT_EQ(PythonCsvRows(file), records);
  // Written from the fields (raw, as --reformat would), still those records.
  EXPECT_EQ(PythonCsvRows(RunLstore({"--divider", "comma", "show", csv, "--format", "raw"}).Out),
            records);
  const TLstoreRun edit = RunLstore({"--divider", "comma", "shell", csv},
                                    "findkey libutils\nedit\nset summary two\\nlines\npost\n");
  EXPECT_EQ(edit.Status, 0) << edit.Err;
  EXPECT_EQ(Read("ml.csv"), file.substr(0, file.rfind("libutils")) + "libutils,\"two\nlines\"\n");
  EXPECT_EQ(PythonCsvRows(Read("ml.csv")),
            (TRows{records[0], records[1], records[2], {"libutils", "two\nlines"}}));
  // A quote the file does not close: no table, and the line where it began.
  const std::string open = Write("open.csv", "a,b\n1,\"x\n2,3\n");
  const TLstoreRun failed = RunLstore({"--divider", "comma", "count", open});
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Err, "lstore: Cannot read file '" + open +
                            "': the quoted field that begins on line 2 (record 1) is not closed "
                            "before the end of the file\n");
}

// Regression: /etc/passwd lost its first record to the header, and a
// one-cell edit of an LF file rewrote every line with CR LF.
TEST_F(LstoreDialects, HeaderlessFilesAndLineEndsOfTheWriteBack) {
  const std::string passwd =
      Write("passwd", "root:x:0:0::/root:/bin/sh\nbin:x:1:1::/:/bin/false\n");
  const std::vector<std::string> colons = {"--divider", ":", "--quote", "none", "--no-header"};
  auto args = [&](std::vector<std::string> more) {
    std::vector<std::string> all = colons;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  EXPECT_EQ(RunLstore(args({"show", passwd, "--fields", "Field1,Field7", "--offset", "1"})).Out,
            "Field1\tField7\nbin\t/bin/false\n");
  // The clipboard is TAB-divided, whatever the table's format.
  const std::string clip = Write("clip.txt", "daemon\tx\t2\t2\t\t/\t/bin/false\r\n");
  EXPECT_EQ(RunLstore(args({"--clipboard-file", clip, "paste", passwd})).Out, "1\n");
  EXPECT_EQ(Read("passwd"),
            "root:x:0:0::/root:/bin/sh\nbin:x:1:1::/:/bin/false\n"
            "daemon:x:2:2::/:/bin/false\n");
  // The component's default, asked for: the line end of the records written,
  // the new one; with --reformat of every record.
  EXPECT_EQ(RunLstore(args({"--line-end", "crlf", "--clipboard-file", clip, "paste", passwd})).Out,
            "1\n");
  EXPECT_EQ(Read("passwd"),
            "root:x:0:0::/root:/bin/sh\nbin:x:1:1::/:/bin/false\n"
            "daemon:x:2:2::/:/bin/false\ndaemon:x:2:2::/:/bin/false\r\n");
  EXPECT_EQ(RunLstore(args({"--line-end", "crlf", "--reformat", "--clipboard-file", clip, "paste",
                            passwd}))
                .Out,
            "1\n");
  EXPECT_EQ(Read("passwd"),
            "root:x:0:0::/root:/bin/sh\r\nbin:x:1:1::/:/bin/false\r\n"
            "daemon:x:2:2::/:/bin/false\r\ndaemon:x:2:2::/:/bin/false\r\n"
            "daemon:x:2:2::/:/bin/false\r\n");
}

// Regression: zone1970.tab's comment lines became the header and cut every
// record to one field. With --comment they are no records, and a write-back
// keeps them where they stand.
TEST_F(LstoreDialects, CommentLinesAreNoRecordsAndStayInTheFile) {
  const std::string zones = Write("zones.tab",
                                  "# tzdb timezone descriptions\n"
                                  "#codes\tcoordinates\tTZ\tcomments\n"
                                  "AD\t+4230+00131\tEurope/Andorra\n"
                                  "CH,DE,LI\t+4723+00832\tEurope/Zurich\tBusingen\n"
                                  "# the end\n");
  const std::vector<std::string> commented = {"--comment", "#", "--no-header"};
  auto args = [&](std::vector<std::string> more) {
    std::vector<std::string> all = commented;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  EXPECT_EQ(RunLstore(args({"show", zones, "--fields", "Field1,Field3"})).Out,
            "Field1\tField3\nAD\tEurope/Andorra\nCH,DE,LI\tEurope/Zurich\n");
  EXPECT_EQ(RunLstore(args({"count", zones})).Out, "2\n");
  // The write-back keeps the comments where they stand, and a record of
  // three fields among those of four keeps its three.
  const std::string clip = Write("clip.txt", "#XX\t+0000+00000\tEtc/Test\t\r\n");
  EXPECT_EQ(RunLstore(args({"--clipboard-file", clip, "paste", zones})).Out, "1\n");
  EXPECT_EQ(Read("zones.tab"),
            "# tzdb timezone descriptions\n"
            "#codes\tcoordinates\tTZ\tcomments\n"
            "AD\t+4230+00131\tEurope/Andorra\n"
            "CH,DE,LI\t+4723+00832\tEurope/Zurich\tBusingen\n"
            "\"#XX\"\t+0000+00000\tEtc/Test\t\n"
            "# the end\n");
  // raw: the records as the write-back writes them (no comments: they are
  // no records).
  EXPECT_EQ(RunLstore(args({"show", zones, "--format", "raw", "--offset", "2"})).Out,
            "\"#XX\"\t+0000+00000\tEtc/Test\t\n");
  const TLstoreRun bad = RunLstore({"--comment", "ab", "count", zones});
  EXPECT_EQ(bad.Status, 2);
  EXPECT_EQ(bad.Err, "lstore: --comment wants one character or none: 'ab'\n");
}

}  // namespace
