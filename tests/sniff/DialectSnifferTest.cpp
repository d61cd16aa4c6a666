// The dialect sniffer: a table written in each of many generated dialects
// is found in every respect, the example files are read as they are
// described, and input that fits two readings says so instead of guessing
// silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sniff/DialectSniffer.h"
#include "tests/SourceFiles.h"

namespace {

// A dialect to write the table in.
struct TDialect {
  // Shown by SCOPED_TRACE when a check fails. The test lists dialects by position, so the order of
  // these fields matters; what an entry leaves out keeps its default, and {"tsv"} alone is a whole
  // dialect.
  const char* name;
  char divider = '\t';  // ' ': runs of blanks
  bool header = true;
  const char* lineEnd = "\n";
  // '\0' stands for no comments, and is also what the sniffer must then report as CommentChar.
  char comment = '\0';  // a comment preamble (and one comment among the records)
  bool bom = false;
  bool quoted = false;       // some values hold the divider and are quoted
  bool spanning = false;     // some quoted values hold a line end
  // These bytes alone decide the encoding the test expects; the rest of the table is ASCII, apart
  // from a byte-order mark.
  const char* letter = "a";  // a letter in every name: ASCII, UTF-8, Latin-1 or OEM
  bool datePattern = false;  // the days written as 19-Sep-03
};

// 30 records of an Id, a Name, a Score, a Day and a Note.
std::string WriteTable(const TDialect& d) {
  // A value may hold no blank when blanks divide the fields, so the names are then written with
  // '_' ("Anna_a0" instead of "Anna a0").
  const bool blanks = d.divider == ' ';
  const std::string sep = blanks ? std::string("   ") : std::string(1, d.divider);
  std::string out = d.bom ? "\xEF\xBB\xBF" : "";
  // Two lines: one with text and one of the comment character alone. They come before the header,
  // so a sniffer must skip them to find it.
  if (d.comment != '\0')
    out += std::string(1, d.comment) + " made by a generator" + d.lineEnd + d.comment + d.lineEnd;
  // The divider goes before each field but the first, so no line ends with one.
  const auto line = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i > 0 ? sep : "") + fields[i];
    out += d.lineEnd;
  };
  if (d.header) line({"Id", "Name", "Score", "Day", "Note"});
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int r = 0; r < 30; ++r) {
    // Days stay within 1 to 28, so they are valid in whichever month they fall: r = 28 gives day 1
    // of month 5.
    const int month = r % 12 + 1, day = r % 28 + 1;
    // For r = 2 this is "2024-03-03", or "3-Mar-02" as a pattern: there the day has no leading
    // zero and the year has two digits, '0' and the last digit of r.
    std::string dayText =
        d.datePattern
            ? std::to_string(day) + "-" + kMonths[month - 1] + "-0" + std::to_string(r % 10)
            : "2024-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" +
                  (day < 10 ? "0" : "") + std::to_string(day);
    std::string name = std::string(blanks ? "Anna_" : "Anna ") + d.letter + std::to_string(r);
    std::string note = "n" + std::to_string(r);
    // Records 0, 5, 10 and so on. Without the quotes the divider in the value would make a sixth
    // field.
    if (d.quoted && r % 5 == 0) note = "\"one" + std::string(1, d.divider) + " two\"";
    // Records 3, 10, 17 and 24. Record 10 also meets the condition above; with both flags set,
    // this later assignment wins and its note spans two lines.
    if (d.spanning && r % 7 == 3) note = std::string("\"first line") + d.lineEnd + "second\"";
    line({std::to_string(1000 + r), name, std::to_string(r) + ".5", dayText, note});
    // One comment among the records, after record 10, so that skipping the preamble alone is not
    // enough.
    if (d.comment != '\0' && r == 10) out += std::string(1, d.comment) + " halfway" + d.lineEnd;
  }
  return out;
}

TEST(DialectSnifferTest, FindsEveryGeneratedDialect) {
  // Most entries differ from the plain tab-separated table in a respect or two, so a failure
  // points at what was misread.
  const std::vector<TDialect> dialects = {
      {"tsv"},
      {"csv", ','},
      {"csv with quoted dividers", ',', true, "\n", '\0', false, true},
      {"csv, CR LF, a byte-order mark", ',', true, "\r\n", '\0', true},
      {"semicolons without a header", ';', false},
      {"pipes with comments", '|', true, "\n", '#'},
      {"colons, CR line ends", ':', true, "\r"},
      {"runs of blanks", ' '},
      {"csv whose fields span lines", ',', true, "\n", '\0', false, true, true},
      {"tsv in UTF-8", '\t', true, "\n", '\0', false, false, false, "\xC3\xA9"},
      {"tsv in Latin-1", '\t', true, "\n", '\0', false, false, false, "\xE9"},
      {"tsv in OEM", '\t', true, "\r\n", '\0', false, false, false, "\xA0\xAE"},
      {"dates as written, percent comments", ',', true, "\n", '%', false, false, false, "a", true},
  };
  for (const TDialect& d : dialects) {
    SCOPED_TRACE(d.name);
    // The true says that the sample ends with a whole line, so the last record counts; the last
    // test passes false to have a cut line left out.
    const TSniffedDialect s = SniffDialect(WriteTable(d), {1000, true});
    // The generated tables leave no doubt, so a finding marked ambiguous is a failure even where
    // the value found is right.
    for (const TSniffFinding& f : s.Findings)
      EXPECT_FALSE(f.Ambiguous) << f.Subject << ": " << f.Evidence;
    EXPECT_EQ(s.BlankDivider, d.divider == ' ');
    EXPECT_EQ(s.Divider, d.divider);
    EXPECT_EQ(s.HeaderLine, d.header);
    EXPECT_EQ(s.CommentChar, d.comment);
    EXPECT_EQ(s.ByteOrderMark, d.bom);
    EXPECT_EQ(s.QuoteSeen, d.quoted || d.spanning);
    // Expected of tables without a quoted value too: '"' is the default, and QuoteSeen tells
    // whether it was met.
    EXPECT_EQ(s.Quote, '"');
    EXPECT_EQ(s.SpanningFields, d.spanning);
    // Compared as std::string, since == on two const char* would compare addresses. What is
    // neither LF nor CR alone is CR LF.
    EXPECT_EQ(s.LineEnds, std::string(d.lineEnd) == "\n"   ? slLF
                          : std::string(d.lineEnd) == "\r" ? slCR
                                                           : slCRLF);
    const std::string letter = d.letter;
    // The UTF-8 and the OEM letter are both two bytes long, so the first byte tells them apart.
    // The table with a byte-order mark has the letter "a" and must still be reported as ASCII.
    EXPECT_EQ(s.Encoding, letter == "a"                               ? seAscii
                          : letter.size() == 2 && letter[0] == '\xC3' ? seUtf8
                          : letter == "\xE9"                          ? seEightBit
                                                                      : seOem);
    // The header, the comments and the second lines of spanning values must not be counted as
    // records.
    EXPECT_EQ(s.Records, 30);
    const std::vector<std::string> names = {"Id", "Name", "Score", "Day", "Note"};
    const std::vector<std::string> numbered = {"Field1", "Field2", "Field3", "Field4", "Field5"};
    EXPECT_EQ(s.Names, d.header ? names : numbered);
    // A day that is not in the year-month-day form carries its pattern in the type, here %d-%b-%y
    // for values such as 1-Jan-00.
    EXPECT_EQ(s.Types,
              (std::vector<std::string>{"Integer", "String", "Float",
                                        d.datePattern ? "Date(%d-%b-%y)" : "Date", "String"}));
  }
}

// The evidence reads as a person would check it.
TEST(DialectSnifferTest, SaysWhatItFoundAndWhy) {
  const TSniffedDialect s = SniffDialect(WriteTable({"csv", ','}), {1000, true});
  std::vector<std::string> lines;
  for (const TSniffFinding& f : s.Findings) lines.push_back(f.Subject + ": " + f.Evidence);
  // The order of the findings is checked along with their words. The 31 lines are the header and
  // 30 records. The 1,013 bytes are 23 for the header and 990 for the records: 28 in each, plus
  // the digits of r three times over (3 * 50). Any change to WriteTable changes these figures.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "divider: ',' divides 31 of 31 sampled lines into 5 fields",
                       "quote: no field begins with '\"': quoting makes no difference ('\"', the "
                       "default)",
                       "fields that span lines: no quoted field holds a line end",
                       "comments: no line begins with '#' or '%'",
                       "header: line 1 has 3 texts where typed columns have values ('Id' over "
                       "Integer): a header line",
                       "type of Id: Integer: every value of 30 reads as one (such as '1000')",
                       "type of Name: String",
                       "type of Score: Float: every value of 30 reads as one (such as '0.5')",
                       "type of Day: Date: every value of 30 reads as one (such as '2024-01-01')",
                       "type of Note: String",
                       "line ends: LF ends every line (31 lines)",
                       "byte-order mark: none",
                       "encoding: all 1,013 bytes are ASCII",
                   }));
  // Only the typed fields get a line; Name and Note, being String, are left out.
  EXPECT_EQ(s.FieldTypeLines(),
            (std::vector<std::string>{"Id=Integer", "Score=Float", "Day=Date"}));
}

// A header that names every field over records that leave their last
// ones out (as distro-info's tables do) divides alike enough.
TEST(DialectSnifferTest, RecordsThatLeaveOutTheirLastFieldsStillDivide) {
  std::string sample = "version,codename,created,release,eol\n";
  // The number of fields goes by r % 3: 0 gives three, 1 gives five and 2 gives four. With the
  // header, 5 of the 13 lines have all five fields, the figure in the evidence below.
  for (int r = 0; r < 12; ++r)
    sample += std::to_string(r) + ".0,name" + std::to_string(r) + ",2001-01-0" +
              std::to_string(r % 9 + 1) + (r % 3 == 0 ? "" : ",2002-01-01") +
              (r % 3 == 1 ? ",2003-01-01" : "") + "\n";
  const TSniffedDialect s = SniffDialect(sample, {1000, true});
  // Ends the test here when there are no findings, since front() of an empty vector is undefined.
  ASSERT_FALSE(s.Findings.empty());
  EXPECT_EQ(s.Findings.front().Evidence,
            "',' divides 5 of 13 sampled lines into 5 fields, and 13 into 2 to 5, as many as "
            "line 1 has or fewer");
  EXPECT_FALSE(s.IsAmbiguous());
  EXPECT_EQ(s.Names.size(), 5u);
  // The release is there in eight records and the eol in four; the missing values do not keep
  // either column from being a Date.
  EXPECT_EQ(s.Types, (std::vector<std::string>{"Float", "String", "Date", "Date", "Date"}));
}

// The files of examples/ as they are described there.
TEST(DialectSnifferTest, ReadsTheExampleFiles) {
  struct Case {
    const char* file;
    char divider;
    bool header;
    char comment;
    TSniffEncoding encoding;
    TSniffLineEnds lineEnds;
  };
  const Case cases[] = {
      {"examples/staff.txt", '\t', true, '\0', seAscii, slCRLF},
      {"examples/passwd", ':', false, '\0', seAscii, slLF},
      {"examples/zone1970.tab", '\t', false, '#', seUtf8, slLF},
      {"examples/cities-oem.txt", '\t', true, '\0', seOem, slCRLF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TSniffedDialect s = SniffDialect(ReadSourceFile(c.file), {1000, true});
    EXPECT_EQ(s.Divider, c.divider);
    EXPECT_EQ(s.HeaderLine, c.header);
    EXPECT_EQ(s.CommentChar, c.comment);
    EXPECT_EQ(s.Encoding, c.encoding);
    EXPECT_EQ(s.LineEnds, c.lineEnds);
  }
}

// Input that two readings fit alike is marked so, with both in the
// evidence.
TEST(DialectSnifferTest, SaysSoWhenTheSampleFitsTwoReadings) {
  struct Case {
    const char* name;
    std::string sample;
    const char* subject;
    const char* evidence;
  };
  // Each sample is built to leave one question open. In "a,b;c" both dividers give two fields on
  // every line; in 03/04/2024 and 05/06/2024 no number is above 12, so day and month could be
  // either way round, and the column stays String.
  const Case cases[] = {
      {"text only: a header or a record", "name\tcity\nanna\toslo\nbruno\tzurich\n", "header",
       "every column holds text, so line 1 may name the fields or be a record: taken for the "
       "header, the format's default"},
      {"two dividers alike", "a,b;c\n1,2;3\n4,5;6\n", "divider",
       "',' divides 3 of 3 sampled lines into 2 fields; but ';' divides 3 of them into 2 fields "
       "as well"},
      {"day or month first", "Day\n03/04/2024\n05/06/2024\n", "type of Day",
       "String: its values (such as '03/04/2024') read as %d/%m/%Y and as %m/%d/%Y, as other "
       "dates; say which with a type"},
      {"one line", "a\tb\n", "header", "only one line: taken for the header, the format's default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TSniffedDialect s = SniffDialect(c.sample, {1000, true});
    EXPECT_TRUE(s.IsAmbiguous());
    bool found = false;
    // Only the finding on the case's subject is compared; others may be ambiguous as well.
    for (const TSniffFinding& f : s.Findings) {
      if (f.Subject != c.subject) continue;
      found = true;
      EXPECT_TRUE(f.Ambiguous);
      EXPECT_EQ(f.Evidence, c.evidence);
    }
    // Without this, a sniffer that never reported the subject would skip the checks in the loop.
    EXPECT_TRUE(found);
  }
  // A sample whose last line may be cut leaves it out; an empty one is the
  // format's defaults.
  const TSniffedDialect cut = SniffDialect("a,b\n1,2\n3,", {1000, false});
  EXPECT_EQ(cut.Records, 1);
  const TSniffedDialect empty = SniffDialect("", {});
  EXPECT_EQ(empty.Divider, '\t');
  EXPECT_TRUE(empty.HeaderLine);
  EXPECT_TRUE(empty.Names.empty());
}

}  // namespace
