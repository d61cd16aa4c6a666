// A table that keeps its file's text (PreserveText), and records whose
// quoted fields hold line breaks (QuotedLineBreaks): after one edit, the
// file written back differs from the one read only in that record's lines;
// values the file's format cannot carry are refused before anything
// changes.
#include <stdio.h>

#include <cstdlib>
#include <random>

#include "LineStoreTestSupport.h"
#include "grid/DelimitedWriter.h"
#include "host/db/DBErrors.h"
#include "host/db/Fields.h"
#include "tests/GeneratedTables.h"

namespace {

class LineStorePreserveTextTest : public LineStoreTest {
 protected:
  // Opens `bytes` (as the file t.txt) with the text kept, the file's own
  // line ends and the dialect's settings.
  void OpenKept(const std::string& bytes, const TTableDialect& d, TLineEnd lineEnd = leAsRead) {
    Table().SetDChar(d.Divider);
    Table().SetSChar(d.Quote);
    Table().SetCommentChar(d.Comment);
    Table().SetWT(!d.Oem);
    Table().SetHeaderLine(d.HeaderLine);
    Table().SetQuotedLineBreaks(d.LineBreaks);
    Table().SetEscapeChar(d.Escape);
    Table().SetBlankDivider(d.Blanks.Runs);
    Table().SetTrimBlanks(d.Blanks.Trim);
    Table().SetPreserveText(true);
    Table().SetLineEnd(lineEnd);
    Table().SetFileName(WriteFile(bytes));
    Table().Open();
  }
  // Sets field `name` of the current record to `value` and posts it.
  void Set(const std::string& name, const std::string& value) {
    Table().Edit();
    Field(name).SetAsString(value);
    Table().Post();
  }
  std::string Written() { return ReadFile(PathOf("t.txt")); }
};

// ---- a file written back changes only where it was edited --------------------

// Generated tables in every dialect, one random set, insert, delete or
// paste, then the write-back: the file is the one read with the lines of that
// record replaced, removed or put in (an append after a last line without a
// line end gives that line one), and it reads back as the edited table.
// A value the format cannot carry is refused and the file stays as it was.
TEST_F(LineStorePreserveTextTest, OneEditChangesTheLinesOfItsRecordAndNothingElse) {
  const std::vector<std::string> values = {"new",    "",         "with space", "a,b",
                                           "x;y",    "\"q",      "a\"\tb",     "#lead",
                                           "l1\nl2", "cr\r\nlf", "tab\tin",    "\x80\xE9"};
  // Fixed seeds, then a handful of random ones (LST_PRESERVE_SEEDS sets how
  // many); a failure names its seed.
  const unsigned randomSeed = std::random_device{}();
  const char* more = std::getenv("LST_PRESERVE_SEEDS");
  const unsigned randomSeeds = more != nullptr ? static_cast<unsigned>(std::atoi(more)) : 5;
  std::vector<unsigned> seeds;
  for (unsigned s = 1; s <= 20; ++s) seeds.push_back(s);
  for (unsigned s = 0; s < randomSeeds; ++s) seeds.push_back(randomSeed + s);
  enum TOp { opSet, opInsert, opDelete, opPaste };
  for (const unsigned seed : seeds) {
    std::mt19937 random(seed);
    for (const TTableDialect& d : kTableDialects) {
      const TOp op = static_cast<TOp>(random() % 4);
      const TLineEnd lineEnd = random() % 4 == 0 ? (random() % 2 ? leCRLF : leLF) : leAsRead;
      const std::string file = GenerateTable(d, 1 + static_cast<int>(random() % 30), random);
      SCOPED_TRACE(std::string(d.Name) + ", seed " + std::to_string(seed) + ", operation " +
                   std::to_string(op) + ", line end " + std::to_string(lineEnd) + "\n" + file);
      const std::vector<TFileUnit> units = UnitsOf(file, d);
      std::vector<std::size_t> records;  // positions in units
      std::size_t header = units.size();
      for (std::size_t u = 0; u < units.size(); ++u) {
        if (units[u].Kind == TFileUnit::ukRecord) records.push_back(u);
        if (units[u].Kind == TFileUnit::ukHeader) header = u;
      }
      FTable = std::make_unique<TLineStore>(nullptr);
      OpenKept(file, d, lineEnd);
      TRows expected = Rows();
      ASSERT_EQ(expected.size(), records.size());
      const int fields = Table().GetFieldCount();
      const int k = static_cast<int>(random() % records.size());
      const std::string field =
          Table()
              .GetFields()
              .GetField(static_cast<int>(random() % static_cast<unsigned>(fields)))
              ->GetFieldName();
      const int f = FieldNoOf(*Table().FieldByName(field)) - 1;
      const std::string value = values[random() % values.size()];
      // Where the file changes: [from, to) of the file read gives way to new lines.
      std::size_t from = 0, to = 0;
      const std::size_t start = file.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
      // Where a new row goes in front of record k: after the unit before the
      // side lines that stand before k (the record before it, the header, or
      // the file's start).
      const auto before = [&](std::size_t record) {
        const std::size_t u = record < records.size() ? records[record] : units.size();
        for (std::size_t i = u; i-- > 0;)
          if (units[i].Kind != TFileUnit::ukSide) return units[i].End;
        return start;
      };
      std::string refused = kNoError;
      switch (op) {
        case opSet:
          Table().SetRecNo(k + 1);
          refused = RaisedMessage([&] { Set(field, value); });
          if (refused == kNoError)
            expected[static_cast<std::size_t>(k)][static_cast<std::size_t>(f)] = value;
          from = units[records[static_cast<std::size_t>(k)]].Begin;
          to = units[records[static_cast<std::size_t>(k)]].End;
          break;
        case opInsert: {
          Table().SetRecNo(k + 1);
          Table().Insert();
          Field(field).SetAsString(value);
          refused = RaisedMessage([&] { Table().Post(); });
          std::vector<std::string> row(static_cast<std::size_t>(fields));
          row[static_cast<std::size_t>(f)] = value;
          if (refused == kNoError) expected.insert(expected.begin() + k, row);
          from = to = before(static_cast<std::size_t>(k));
          break;
        }
        case opDelete:
          Table().SetRecNo(k + 1);
          Table().Delete();
          expected.erase(expected.begin() + k);
          from = units[records[static_cast<std::size_t>(k)]].Begin;
          to = units[records[static_cast<std::size_t>(k)]].End;
          break;
        case opPaste: {
          std::string clip;
          std::vector<std::string> row;
          for (int c = 0; c < fields; ++c) {
            std::string cell = values[random() % values.size()];
            // The clipboard's rules: TAB and CR end cells, other control bytes are spaces.
            std::erase_if(cell, [](char ch) { return ch == '\t' || ch == '\r' || ch == '\n'; });
            clip += (c ? "\t" : "") + cell;
            row.push_back(cell);
          }
          Clip(clip + "\r\n");
          refused = RaisedMessage([&] { Table().PasteFromClipboard(); });
          if (refused == kNoError) expected.push_back(row);
          from = to = before(records.size());
          break;
        }
      }
      if (refused != kNoError) {
        EXPECT_THAT(refused, testing::StartsWith("Cannot p"));
        if (Table().GetState() != dsBrowse) Table().Cancel();
      }
      const bool changed = refused == kNoError;
      EXPECT_EQ(TLineStoreProbe::Modified(Table()), changed);
      const std::string lineBreak(Table().GetLineBreak());
      Table().Close();
      const std::string saved = Written();
      if (!changed) {
        EXPECT_EQ(saved, file);
        continue;
      }
      // The unit before a new line ended the file without a line end: it
      // gets one.
      std::string prefix = file.substr(0, from);
      if (from == to && from == file.size() && !file.empty() && file.back() != '\n' &&
          file.back() != '\r' && (header < units.size() || !records.empty()))
        prefix += lineBreak;
      const std::string suffix = file.substr(to);
      ASSERT_GE(saved.size(), prefix.size() + suffix.size());
      EXPECT_EQ(saved.substr(0, prefix.size()), prefix);
      EXPECT_EQ(saved.substr(saved.size() - suffix.size()), suffix);
      // A deleted record's lines go (but a lone CR before them and an LF
      // after them get an LF between them, or they would read as one line
      // end); anything else puts lines in.
      const bool joint = op == opDelete && prefix.ends_with('\r') && suffix.starts_with('\n');
      EXPECT_EQ(saved.size() == prefix.size() + suffix.size() + (joint ? 1 : 0), op == opDelete);
      // And it is the edited table.
      FTable = std::make_unique<TLineStore>(nullptr);
      OpenKept(saved, d, lineEnd);
      // Without a header the widest record makes the columns: one deleted
      // takes its empty columns from the others.
      for (std::vector<std::string>& row : expected) {
        for (std::size_t c = static_cast<std::size_t>(Table().GetFieldCount()); c < row.size(); ++c)
          EXPECT_EQ(row[c], "");
        row.resize(static_cast<std::size_t>(Table().GetFieldCount()));
      }
      EXPECT_EQ(Rows(), expected);
      Table().Close();
    }
  }
}

// ---- the faults of a write-back that changed what nobody edited ----------------

// A quoted value (the quote character applies to TAB files too) lost its
// quotes when another record was edited: `"Quoted summary"` came back as
// `Quoted summary`, `"AGENT" K is here` as `AGENT" K is here`.
TEST_F(LineStorePreserveTextTest, QuotedValuesKeepTheirQuotesThroughAnotherRecordsEdit) {
  const std::string file =
      "name\tsummary\na\t\"Quoted summary\"\nb\t\"AGENT\" K is here\nc\tplain\n";
  OpenKept(file, kTableDialects[0]);
  ASSERT_TRUE(Table().FindKey({Variant("c")}));
  Set("summary", "plain2");
  Table().Close();
  EXPECT_EQ(Written(), "name\tsummary\na\t\"Quoted summary\"\nb\t\"AGENT\" K is here\nc\tplain2\n");
}

// Empty lines vanished at the write-back (they were kept only with a
// CommentChar).
TEST_F(LineStorePreserveTextTest, EmptyLinesStayWhereTheyStandThroughAnEdit) {
  OpenKept("a\tb\n1\t2\n\n3\t4\n\n", kTableDialects[0]);
  EXPECT_EQ(Rows(), (TRows{{"1", "2"}, {"3", "4"}}));
  Table().SetRecNo(2);
  Set("b", "5");
  Table().Close();
  EXPECT_EQ(Written(), "a\tb\n1\t2\n\n3\t5\n\n");
}

// The rows of a CSV text as Python's csv module reads them.
TRows PythonCsvRows(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 -c \"import csv, sys\n"
      "for row in csv.reader(open(sys.argv[1], newline='', encoding='latin-1'), strict=True):\n"
      "    print(repr(row))\" " +
      path;
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char chunk[4096];
  for (std::size_t n; pipe != nullptr && (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    out.append(chunk, n);
  EXPECT_EQ(pipe != nullptr ? ::pclose(pipe) : -1, 0) << out;
  // Each line is a Python list of strings: evaluated here by a small reader
  // of its quoted items (the test's values have no backslash or quote
  // escape but \n and \").
  TRows rows;
  std::size_t p = 0;
  while (p < out.size()) {
    const std::size_t end = out.find('\n', p);
    const std::string line = out.substr(p, end - p);
    p = end + 1;
    rows.emplace_back();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\'' && line[i] != '"') continue;
      const char q = line[i];
      std::string item;
      for (++i; i < line.size() && line[i] != q; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          ++i;
          item += line[i] == 'n' ? '\n' : line[i] == 'r' ? '\r' : line[i];
        } else {
          item += line[i];
        }
      }
      rows.back().push_back(item);
    }
  }
  return rows;
}

// A CSV field that holds a line break was read as two records, and the
// write-back made them two for every other program; a value with doubled
// quotes lost them, so that a CSV reader got another value. With quoted
// line breaks the table is what Python's csv module reads, before and after
// an edit of another record.
TEST_F(LineStorePreserveTextTest, ACsvFieldThatHoldsALineBreakStaysOneRecordThroughAnEdit) {
  const std::string file =
      "name,summary\n"
      "libuseful,\"line one\nline two\"\n"
      "libravore,\"Misspelling of \"\"librovore\"\". See X.\"\n"
      "libutils,Libutils\n";
  const TTableDialect csv{"csv", ',', '"', '\0', false, true, true};
  OpenKept(file, csv);
  const TRows records = {{"libuseful", "line one\nline two"},
                         {"libravore", "Misspelling of \"librovore\". See X."},
                         {"libutils", "Libutils"}};
  EXPECT_EQ(Rows(), records);
  TRows python = PythonCsvRows(PathOf("t.txt"));
  ASSERT_FALSE(python.empty());
  python.erase(python.begin());  // the header
  EXPECT_EQ(python, records);
  ASSERT_TRUE(Table().FindKey({Variant("libutils")}));
  Set("summary", "two\nlines");
  Table().Close();
  EXPECT_EQ(Written(),
            "name,summary\n"
            "libuseful,\"line one\nline two\"\n"
            "libravore,\"Misspelling of \"\"librovore\"\". See X.\"\n"
            "libutils,\"two\nlines\"\n");
  python = PythonCsvRows(PathOf("t.txt"));
  ASSERT_FALSE(python.empty());
  python.erase(python.begin());
  EXPECT_EQ(python, (TRows{records[0], records[1], {"libutils", "two\nlines"}}));
}

// An edit and a post without a set field marked the table changed and
// rewrote the file.
TEST_F(LineStorePreserveTextTest, APostThatSetNothingLeavesTheTableUnchanged) {
  const std::string file = "a\tb\n\"1\"\t2\n";
  OpenKept(file, kTableDialects[0]);
  Table().Edit();
  Table().Post();
  EXPECT_FALSE(Table().GetModified());
  // Nor does a field set to the text it has change the record.
  Set("a", "1");
  Table().Close();
  EXPECT_EQ(Written(), file);
}

// ---- values the format cannot carry ------------------------------------------------

// Values that the write-back would give back as other values or other
// records were written anyway: `a"<TAB>b` came back with the fields shifted,
// a TAB split a value without quoting, a first field beginning with the
// comment character became a comment, a line break became a space. Each is
// refused by the post, naming the field and why, and nothing changes.
TEST_F(LineStorePreserveTextTest, ValuesTheFormatCannotCarryAreRefusedByThePost) {
  struct Case {
    const char* name;
    char quote, comment;
    bool lineBreaks;
    const char* field;
    std::string value;
    const char* why;
  };
  const Case cases[] = {
      {"a quote before the divider", '"', '\0', false, "b", "a\"\tb",
       kCannotHoldQuoteBeforeDivider},
      {"a TAB without quoting", '\0', '\0', false, "b", "x\ty", kCannotHoldDivider},
      {"a leading comment character without quoting", '\0', '#', false, "a", "#x",
       kCannotHoldCommentStart},
      {"a value to be quoted when the comment is the quote", '"', '"', false, "a", "x\ty",
       kCannotHoldQuotedComment},
      {"a line break", '"', '\0', false, "b", "x\ny", kCannotHoldLineBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FTable = std::make_unique<TLineStore>(nullptr);
    Table().SetSChar(c.quote);
    Table().SetCommentChar(c.comment);
    Table().SetQuotedLineBreaks(c.lineBreaks);
    OpenLines({"a\tb", "1\t2"});
    Table().First();
    Table().Edit();
    Field(c.field).SetAsString(c.value);
    EXPECT_EQ(RaisedMessage([&] { Table().Post(); }), std::string("Cannot post field '") + c.field +
                                                          "' of '" + PathOf("t.txt") +
                                                          "': its value " + c.why);
    Table().Cancel();
    EXPECT_FALSE(Table().GetModified());
    EXPECT_EQ(Rows(), (TRows{{"1", "2"}}));
    // A new record likewise.
    Table().Append();
    Field(c.field).SetAsString(c.value);
    EXPECT_THAT(RaisedMessage([&] { Table().Post(); }), testing::StartsWith("Cannot post field"));
    Table().Cancel();
    EXPECT_EQ(Rows(), (TRows{{"1", "2"}}));
    Table().Close();
    EXPECT_EQ(ReadFile(PathOf("t.txt")), "a\tb\r\n1\t2\r\n");
  }
  // The same values are fine where the format can carry them.
  FTable = std::make_unique<TLineStore>(nullptr);
  Table().SetQuotedLineBreaks(true);
  OpenLines({"a\tb", "1\t2"});
  Table().First();
  Set("b", "x\ty\nz");
  Table().Close();
  EXPECT_EQ(ReadFile(PathOf("t.txt")), "a\tb\r\n1\t\"x\ty\nz\"\r\n");
}

// A pasted cell the format cannot carry: nothing is appended.
TEST_F(LineStorePreserveTextTest, APasteOfValuesTheFormatCannotCarryAppendsNothing) {
  Table().SetDChar(',');
  Table().SetSChar('\0');
  OpenLines({"a,b", "1,2"});
  Clip("3\t4\r\n5\tx,y\r\n");
  EXPECT_EQ(RaisedMessage([&] { Table().PasteFromClipboard(); }),
            "Cannot paste line 2 of the clipboard into '" + PathOf("t.txt") +
                "': field 'b': its value " + kCannotHoldDivider);
  EXPECT_EQ(Rows(), (TRows{{"1", "2"}}));
  EXPECT_FALSE(Table().GetModified());
}

// The header line keeps its quotes too, while its names are what it reads as.
TEST_F(LineStorePreserveTextTest, TheHeaderLineIsWrittenBackAsItWasRead) {
  const std::string file = "\"id\"\t\"full name\"\r\n1\ta\r\n";
  OpenKept(file, kTableDialects[0]);
  Table().First();
  Set("full name", "b");
  Table().Close();
  EXPECT_EQ(Written(), "\"id\"\t\"full name\"\r\n1\tb\r\n");
}

// Both settings act at the open: they cannot change while the table is open.
TEST_F(LineStorePreserveTextTest, TheSettingsCannotChangeWhileTheTableIsOpen) {
  OpenLines(kPeople);
  EXPECT_EQ(RaisedMessage([&] { Table().SetPreserveText(true); }), SLstpkgActive);
  EXPECT_EQ(RaisedMessage([&] { Table().SetQuotedLineBreaks(true); }), SLstpkgActive);
  EXPECT_FALSE(Table().GetPreserveText());
  EXPECT_FALSE(Table().GetQuotedLineBreaks());
}

}  // namespace
