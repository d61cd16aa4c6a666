// The pieces of lstore that work on plain text: the output forms, and the
// shell's word splitting, field names and escapes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lstore/output/JsonWriter.h"
#include "tools/lstore/output/RecordWriter.h"
#include "tools/lstore/output/TableWriter.h"
#include "tools/lstore/output/TsvWriter.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/Options.h"
#include "tools/lstore/shell/ShellLine.h"

namespace {

// The TSV rule written plainly, byte by byte: what the one fast escaping
// loop of lstore must agree with.
std::string ReferenceEscapeTsv(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Values of every length around the 16-byte chunks the escaping loop reads:
// plain ones, and ones with each byte to escape at every position, between
// neighbours one below and above it, a NUL and a high byte.
std::vector<std::string> TrickyValues() {
  std::vector<std::string> values;
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'a');
    values.push_back(plain);
    for (std::size_t at = 0; at < length; ++at) {
      for (const char special : std::string("\\\t\n\r")) {
        std::string value = plain;
        value[at] = special;
        if (at + 1 < length) value[at + 1] = static_cast<char>(special + 1);
        if (at > 0) value[at - 1] = static_cast<char>(special - 1);
        if (at + 2 < length) value[at + 2] = '\0';
        if (at > 1) value[at - 2] = '\xFF';
        values.push_back(value);
      }
    }
  }
  return values;
}

// A zero byte in a value was written raw, where a reader may take it for
// the value's end: it is \0 now, as a backslash, TAB, LF and CR are escaped.
TEST(TextOut, TsvEscapesTheFiveSpecialBytesOnly) {
  EXPECT_EQ(EscapeTsv("a\\b\tc\nd\re\"f'\x01"), "a\\\\b\\tc\\nd\\re\"f'\x01");
  EXPECT_EQ(EscapeTsv(std::string("x\0y\0", 4)), "x\\0y\\0");
  EXPECT_EQ(TsvLine({"x\ty", "", "z"}), "x\\ty\t\tz");
}

// EscapeTsv, TsvLine and the writer's Value share the escaping loop, which
// takes the last bytes of a value from a copy: each value sits in a buffer
// of exactly its size, so that a read past its end shows under the
// sanitizers.
TEST(TextOut, TsvEscapingAgreesWithTheReference) {
  std::string expected;
  std::ostringstream out;
  {
    TTsvWriter tsv(out);
    for (const std::string& value : TrickyValues()) {
      SCOPED_TRACE(testing::PrintToString(value));
      const std::vector<char> exact(value.begin(), value.end());
      const std::string_view view(exact.data(), exact.size());
      const std::string reference = ReferenceEscapeTsv(value);
      EXPECT_EQ(EscapeTsv(view), reference);
      EXPECT_EQ(TsvLine({value, value}), reference + '\t' + reference);
      tsv.Value(view);
      tsv.EndLine();
      expected += reference + '\n';
    }
    tsv.Flush();
  }
  EXPECT_EQ(out.str(), expected);
}

// The terminated form also ends at a zero byte: the end may be a zero byte
// or the limit, wherever it falls in a chunk, with any bytes after it.
TEST(TextOut, TsvWriterTerminatedValueEndsAtZeroOrLimit) {
  std::string expected;
  std::ostringstream out;
  {
    TTsvWriter tsv(out);
    for (const std::string& value : TrickyValues()) {
      // Zero after the text, then bytes that must not show, then the slack.
      for (const std::size_t limit :
           {value.size(), value.size() + 1, value.size() / 2, value.size() + 20}) {
        const std::string buffer =
            value + '\0' + "\t\\junk" + std::string(TTsvWriter::kTerminatedSlack + limit, 'z');
        tsv.TerminatedValue(buffer.data(), limit);
        const std::string kept = value.substr(0, std::min(limit, value.size()));
        expected += ReferenceEscapeTsv(kept.substr(0, kept.find('\0')));
        tsv.EndLine();
        expected += '\n';
      }
    }
    tsv.Flush();
  }
  EXPECT_EQ(out.str(), expected);
}

// A table's names and rows, written by the streaming writers as lstore
// writes the records of a view.
struct TTable {
  std::vector<std::string> Names;
  std::vector<std::vector<std::string_view>> Rows;
};

std::string Tsv(const TTable& table) {
  std::ostringstream out;
  TTsvWriter tsv(out);
  for (const std::string& name : table.Names) tsv.Value(name);
  tsv.EndLine();
  for (const auto& row : table.Rows) {
    for (const std::string_view value : row) tsv.Value(value);
    tsv.EndLine();
  }
  tsv.Flush();
  return out.str();
}

std::string Aligned(const TTable& table) {
  std::ostringstream out;
  TAlignedTableWriter aligned(out, table.Names);
  for (const auto& row : table.Rows) aligned.Measure(row);
  aligned.Start();
  for (const auto& row : table.Rows) aligned.Row(row);
  return out.str();
}

std::string Json(const TTable& table) {
  std::ostringstream out;
  TJsonWriter json(out, table.Names);
  for (const auto& row : table.Rows) json.Record(row);
  json.Finish();
  return out.str();
}

TEST(TextOut, FormsOfOneTable) {
  const TTable table{{"Name", "City"}, {{"Al", "Rome"}, {"Barbara", "O\tslo"}}};
  EXPECT_EQ(Tsv(table), "Name\tCity\nAl\tRome\nBarbara\tO\\tslo\n");
  EXPECT_EQ(Aligned(table),
            "Name     City\n"
            "-------  ------\n"
            "Al       Rome\n"
            "Barbara  O\\tslo\n");
  EXPECT_EQ(Json(table),
            "[\n"
            "  {\"Name\": \"Al\", \"City\": \"Rome\"},\n"
            "  {\"Name\": \"Barbara\", \"City\": \"O\\tslo\"}\n"
            "]\n");
  EXPECT_EQ(Json(TTable{{"A"}, {}}), "[]\n");
  // No line ends in blanks, also when its last values are empty.
  EXPECT_EQ(Aligned(TTable{{"A", "", "B"}, {{"x", "", ""}, {"", "", ""}}}),
            "A     B\n-  -  -\nx\n\n");
}

// A header may repeat a name; readers of JSON keep one value per key, so a
// later column of a name gets a key of its own and no column is lost.
TEST(TextOut, JsonKeysOfRepeatedNames) {
  struct Case {
    std::vector<std::string> names, keys;
  };
  const Case cases[] = {
      {{"A", "B"}, {"A", "B"}},
      {{"A", "A", "B", "A"}, {"A", "A#2", "B", "A#3"}},
      {{"A", "a"}, {"A", "a"}},  // JSON keys compare exactly
      {{"", "", "x"}, {"", "#2", "x"}},
      {{"A", "A", "A#2"}, {"A", "A#3", "A#2"}},  // never another column's own name
  };
  for (const Case& c : cases) EXPECT_EQ(JsonKeys(c.names), c.keys);
  EXPECT_EQ(Json(TTable{{"A", "A"}, {{"1", "2"}}}), "[\n  {\"A\": \"1\", \"A#2\": \"2\"}\n]\n");
}

// A typed column's text in JSON: as written where JSON reads it as the
// value, else the value in its type's plain form, null for no value.
TEST(TextOut, JsonWritesTypedTextsAsValues) {
  struct Case {
    TFieldType type;
    const char* text;
    const char* json;
  };
  const Case cases[] = {
      {ftInteger, "12", "12"},        {ftInteger, "007", "7"},
      {ftInteger, "+5", "5"},         {ftInteger, " -3 ", "-3"},
      {ftInteger, "-0", "-0"},        {ftInteger, "1.5", "null"},
      {ftInteger, "NA", "null"},      {ftInteger, "", "null"},
      {ftFloat, "1.50", "1.50"},      {ftFloat, "1e3", "1e3"},
      {ftFloat, "2.5E-3", "2.5E-3"},  {ftFloat, "1.", "1"},
      {ftFloat, ".5", "0.5"},         {ftFloat, "+0.25", "0.25"},
      {ftFloat, "1e400", "null"},     {ftBoolean, "true", "true"},
      {ftBoolean, "Yes", "true"},     {ftBoolean, "0", "false"},
      {ftBoolean, "FALSE", "false"},  {ftDate, "2024-05-17", "\"2024-05-17\""},
      {ftDate, "2024-02-30", "null"}, {ftDateTime, "2024-05-17T12:30", "\"2024-05-17 12:30:00\""},
      {ftString, "007", "\"007\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::ostringstream out;
    TJsonWriter json(out, {"V"}, std::vector<TFieldType>{c.type});
    const std::string_view value = c.text;
    json.Record(std::span<const std::string_view>(&value, 1));
    json.Finish();
    EXPECT_EQ(out.str(), std::string("[\n  {\"V\": ") + c.json + "}\n]\n");
  }
  for (const char* number : {"0", "-1", "10.25", "1e5", "1E+5", "0.5e-3"})
    EXPECT_TRUE(IsJsonNumber(number)) << number;
  for (const char* other : {"", "-", "01", "1.", ".5", "+1", "1e", "1e+", "0x1", " 1"})
    EXPECT_FALSE(IsJsonNumber(other)) << other;
}

TEST(TextOut, AlignedWidthCountsUtf8Characters) {
  EXPECT_EQ(Aligned(TTable{{"N", "X"}, {{"\xC3\xA9t\xC3\xA9", "1"}, {"abcd", "2"}}}),
            "N     X\n----  -\n\xC3\xA9t\xC3\xA9   1\nabcd  2\n");
}

// The table measures its first records only, so that its first line does
// not wait for the last record: a later value wider than its column, and any
// value wider than the terminal's cap, is cut with an ellipsis. Markdown, for
// documents, keeps every value whole.
TEST(TextOut, TheTableMeasuresItsFirstRecordsAndCutsWiderLaterValues) {
  const std::vector<std::vector<std::string>> rows = {
      {"Al", "4"}, {"Bo", "10"}, {"Barbara", "31000"}};
  const auto written = [&rows](TTextFormat format, const TTableLayout& layout) {
    std::ostringstream out;
    const std::unique_ptr<TRecordWriter> writer = MakeRecordWriter(
        format, out, {"Name", "Age"}, std::vector<TFieldType>{ftString, ftInteger}, {}, layout);
    const std::optional<long long> measured = writer->GetMeasuredRecords();
    std::vector<std::string_view> views;
    for (int pass = 0; pass < writer->GetPasses(); ++pass) {
      writer->BeginPass(pass);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        if (pass == 0 && measured && static_cast<long long>(r) >= *measured) break;
        views.assign(rows[r].begin(), rows[r].end());
        writer->Record(views);
      }
    }
    writer->Finish();
    return out.str();
  };
  EXPECT_EQ(written(tfTable, {2, 0}),
            "Name  Age\n"
            "----  ---\n"
            "Al      4\n"
            "Bo     10\n"
            "Bar\u2026  31\u2026\n");
  EXPECT_EQ(written(tfTable, {1000, 4}),
            "Name   Age\n"
            "----  ----\n"
            "Al       4\n"
            "Bo      10\n"
            "Bar\u2026  310\u2026\n");
  EXPECT_EQ(written(tfMarkdown, {2, 3}),
            "| Name    |   Age |\n"
            "| ------- | ----: |\n"
            "| Al      |     4 |\n"
            "| Bo      |    10 |\n"
            "| Barbara | 31000 |\n");
}

// Terminal controls in the data reach a table (for people) only as visible
// escapes, measured as shown; the machine forms keep their own escaping.
TEST(TextOut, TheTableShowsControlCharactersVisiblyAndTheMachineFormsKeepTheirs) {
  const TTable table{{"T\x1b]0;x\x07", "N"},
                     {{"\x1b[2J", "1"}, {"Z\xfcrich\x9b", "2"}, {"a\\b\r", "3"}}};
  EXPECT_EQ(Aligned(table),
            "T\\e]0;x\\x07  N\n"
            "-----------  -\n"
            "\\e[2J        1\n"
            "Z\xC3\xBCrich\\x9b   2\n"
            "a\\\\b\\r       3\n");
  EXPECT_EQ(Tsv(table), "T\x1b]0;x\x07\tN\n\x1b[2J\t1\nZ\xfcrich\x9b\t2\na\\\\b\\r\t3\n");
  EXPECT_EQ(Json(TTable{{"T"}, {{"\x1b[2J"}}}), "[\n  {\"T\": \"\\u001b[2J\"}\n]\n");
  EXPECT_EQ(VisibleLine({"\x1b[2J", "a\tb"}), "\\e[2J\ta\\tb");
}

// An allocation failure says only "std::bad_alloc": its message names what
// lstore was doing, the innermost activity the failure left.
TEST(Activity, AnAllocationFailureNamesWhatWasGoingOn) {
  const auto messageOf = [](const std::function<void()>& job) {
    try {
      job();
    } catch (const std::exception& e) {
      return ErrorMessage(e);
    }
    return std::string("no error");
  };
  EXPECT_EQ(messageOf([] { throw std::bad_alloc(); }), "out of memory");
  EXPECT_EQ(messageOf([] {
              const TActivity outer("reading 'people.lfm'");
              const TActivity inner("reading the table of 'people.lfm'");
              throw std::bad_alloc();
            }),
            "out of memory while reading the table of 'people.lfm'");
  EXPECT_EQ(messageOf([] {
              const TActivity reading("reading 'people.txt'");
              { const TActivity done("reading the clipboard"); }  // ended before
              throw std::bad_alloc();
            }),
            "out of memory while reading 'people.txt'");
  EXPECT_EQ(messageOf([] {
              const TActivity reading("reading 'people.txt'");
              throw std::runtime_error("Cannot open 'people.txt'");
            }),
            "Cannot open 'people.txt'");
  EXPECT_EQ(CurrentActivity(), "");
}

TEST(ShellLine, WordsAndTheRestOfTheLine) {
  TShellLine line("set  Name  two  blanks ");
  EXPECT_EQ(line.Word(), "set");
  EXPECT_EQ(line.PeekWord(), "Name");
  EXPECT_EQ(line.Word(), "Name");
  EXPECT_EQ(line.Rest(), " two  blanks ");  // after exactly one blank
  EXPECT_EQ(line.Words(), (std::vector<std::string>{"two", "blanks"}));
  EXPECT_TRUE(line.AtEnd());
  EXPECT_EQ(line.Word(), "");
  EXPECT_EQ(line.Rest(), "");
}

TEST(ShellLine, FieldNamesBareQuotedAndBracketed) {
  TShellLine line("get Name \"Culmen Length (mm)\" [Flipper Length] \"Say \"\"hi\"\"\" \"\"  -i");
  EXPECT_EQ(line.Word(), "get");
  const std::vector<std::pair<std::string, bool>> expected = {{"Name", false},
                                                              {"Culmen Length (mm)", true},
                                                              {"Flipper Length", true},
                                                              {"Say \"hi\"", true},
                                                              {"", true},
                                                              {"-i", false}};
  for (const auto& [text, quoted] : expected) {
    SCOPED_TRACE(text);
    const TShellLine::TName name = line.FieldName();
    EXPECT_EQ(name.Text, text);
    EXPECT_EQ(name.Quoted, quoted);
  }
  EXPECT_TRUE(line.AtEnd());

  // The rest of the line after a quoted name, as after a word.
  TShellLine set("set [Culmen Length]  41 ");
  (void)set.Word();
  EXPECT_EQ(set.FieldName().Text, "Culmen Length");
  EXPECT_EQ(set.Rest(), " 41 ");

  struct Bad {
    const char* Line;
    const char* Message;
  } bad[] = {
      {"\"Culmen Len", "A quoted field name is not closed: \"Culmen Len"},
      {"\"a\"\"", "A quoted field name is not closed: \"a\"\""},
      {"[Culmen", "A field name in brackets is not closed: [Culmen"},
      {"\"a\"b", "A blank must follow the field name \"a\""},
      {"[a]]", "A blank must follow the field name [a]"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.Line);
    TShellLine l(b.Line);
    try {
      (void)l.FieldName();
      ADD_FAILURE() << "no error";
    } catch (const EShellUsage& e) {
      EXPECT_EQ(e.GetMessage(), b.Message);
    }
  }
}

TEST(ShellLine, Escapes) {
  EXPECT_EQ(Unescape("a\\tb\\nc\\rd\\\\e"), "a\tb\nc\rd\\e");
  // The zero byte that tsv writes as \0 is read back as one.
  EXPECT_EQ(Unescape("a\\0b"), std::string("a\0b", 3));
  struct Bad {
    const char* Text;
    const char* Message;
  } bad[] = {
      {"tail\\", "A backslash ends the text; write \\\\ for one"},
      {"a\\x41", "Unknown escape \\x (use \\t, \\n, \\r, \\0 or \\\\)"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.Text);
    try {
      (void)Unescape(b.Text);
      ADD_FAILURE() << "no error";
    } catch (const EShellUsage& e) {
      EXPECT_EQ(e.GetMessage(), b.Message);
    }
  }
}

TEST(Options, CharacterSettings) {
  EXPECT_EQ(ParseDivider("tab", "--divider"), '\t');
  EXPECT_EQ(ParseDivider("comma", "--divider"), ',');
  EXPECT_EQ(ParseDivider("semicolon", "--divider"), ';');
  EXPECT_EQ(ParseDivider("|", "--divider"), '|');
  EXPECT_EQ(ParseQuote("none", "--quote"), '\0');
  EXPECT_EQ(ParseQuote("'", "--quote"), '\'');
  try {
    (void)ParseDivider("ab", "--divider");
    ADD_FAILURE() << "no error";
  } catch (const EUsageError& e) {
    EXPECT_EQ(e.GetMessage(), "--divider wants one character, or tab, comma or semicolon: 'ab'");
  }
  EXPECT_THROW((void)ParseOnOff("yes", "filtered"), EUsageError);
}

}  // namespace
