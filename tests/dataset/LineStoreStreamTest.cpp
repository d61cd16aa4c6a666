// TLineStore's stream (OpenStream, StreamRecords) against its open: over
// random files of every dialect (tests/GeneratedTables.h), with and without
// typed fields, under filters of every kind and the filter options, the
// streamed records are the open table's records in view, text for text,
// with the same fields, the same surplus summary and the same errors; the
// parts are cut small and run on helper threads, so that every cut of a
// file is met (a record across parts, a quoted field across lines, a CR LF
// across parts), both as a regular file is read (side by side) and as a
// pipe is (in turn).
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "dataset/RecordStream.h"
#include "host/db/Fields.h"
#include "host/rtl/Parallelism.h"
#include "tests/GeneratedTables.h"
#include "tests/dataset/LineStoreTestSupport.h"

namespace {

// The records of a stream, with what Make and Hand were given checked.
class TCollected final : public TRecordStreamSink {
 public:
  explicit TCollected(std::size_t limit = SIZE_MAX) : FLimit(limit) {}
  void Make(const TStreamedRun& run, std::string& out) override {
    out = "made " + std::to_string(run.Count);
  }
  bool Hand(const TStreamedRun& run, std::string& out) override {
    EXPECT_EQ(out, "made " + std::to_string(run.Count));
    EXPECT_EQ(run.First, static_cast<long long>(Rows.size()) + 1);
    ++Runs;
    for (std::size_t r = 0; r < run.Count; ++r) {
      Rows.emplace_back(run.Texts + r * run.Width, run.Texts + (r + 1) * run.Width);
      if (Rows.size() >= FLimit) return false;
    }
    return true;
  }
  TRows Rows;
  int Runs = 0;

 private:
  std::size_t FLimit;
};

class TAllTexts final : public TLineStore::TRecordTextSink {
 public:
  TAllTexts(TRows& rows, std::size_t width) : FRows(rows), FWidth(width) {}
  void Record(const std::string_view* texts) override { FRows.emplace_back(texts, texts + FWidth); }

 private:
  TRows& FRows;
  std::size_t FWidth;
};

// What a table gave: its fields, records in view, surplus summary, error.
struct TAnswer {
  std::vector<std::string> Names;
  std::vector<int> Types;
  TRows Rows;
  TSurplusSummary Surplus;
  std::string Error;
};

struct TAsk {
  TTableDialect Dialect;
  std::string File;
  std::string Types;  // a "Name=Type" line, or empty
  std::string Filter;
  TFilterOptions Options = 0;
};

void SetUpTable(TLineStore& t, const TAsk& ask) {
  const TTableDialect& d = ask.Dialect;
  t.SetFileName(ask.File);
  t.SetDChar(d.Divider);
  t.SetSChar(d.Quote);
  t.SetWT(!d.Oem);
  t.SetHeaderLine(d.HeaderLine);
  t.SetCommentChar(d.Comment);
  t.SetEscapeChar(d.Escape);
  t.SetQuotedLineBreaks(d.LineBreaks);
  t.SetApplyFilterOptions(true);
  t.SetExtendedFilters(true);
  if (!ask.Types.empty()) {
    TStringList types;
    types.Add(ask.Types);
    t.SetFieldTypes(types);
  }
}

void FieldsOf(TLineStore& t, TAnswer& answer, std::vector<const TField*>& fields) {
  for (int f = 0; f < t.GetFields().GetCount(); ++f) {
    const TField* field = t.GetFields().GetField(f);
    fields.push_back(field);
    answer.Names.push_back(field->GetFieldName());
    answer.Types.push_back(static_cast<int>(field->GetDataType()));
  }
}

void SetFilter(TLineStore& t, const TAsk& ask) {
  if (ask.Filter.empty()) return;
  t.SetFilterOptions(ask.Options);
  t.SetFilterText(ask.Filter);
  t.SetFiltered(true);
}

TAnswer ByOpen(const TAsk& ask) {
  TAnswer answer;
  TLineStore t(nullptr);
  SetUpTable(t, ask);
  try {
    t.Open();
    std::vector<const TField*> fields;
    FieldsOf(t, answer, fields);
    SetFilter(t, ask);
    TAllTexts sink(answer.Rows, fields.size());
    t.ReadRecordTexts(0, t.GetRecordCount(), fields, sink);
    answer.Surplus = t.GetSurplusSummary();
  } catch (const std::exception& e) {
    answer.Error = e.what();
    answer.Rows.clear();
  }
  return answer;
}

// How the stream reads the file.
enum TReadWay { rwSideBySide, rwInTurn };

TAnswer ByStream(const TAsk& ask, std::size_t partBytes, TReadWay way = rwSideBySide) {
  TAnswer answer;
  TLineStore t(nullptr);
  SetUpTable(t, ask);
  try {
    t.OpenStream();
    TLineStoreProbe::SetStreamPartBytes(t, partBytes);
    TLineStoreProbe::SetStreamSideBySide(t, way == rwSideBySide);
    std::vector<const TField*> fields;
    FieldsOf(t, answer, fields);
    SetFilter(t, ask);
    TCollected sink;
    t.StreamRecords(fields, sink);
    answer.Rows = std::move(sink.Rows);
    answer.Surplus = t.GetSurplusSummary();
  } catch (const std::exception& e) {
    answer.Error = e.what();
    answer.Rows.clear();
  }
  return answer;
}

void ExpectSame(const TAnswer& open, const TAnswer& stream, const std::string& what) {
  EXPECT_EQ(stream.Error, open.Error) << what;
  // A file the open refuses has no fields; the stream knew them already.
  if (!open.Error.empty()) return;
  EXPECT_EQ(stream.Names, open.Names) << what;
  EXPECT_EQ(stream.Types, open.Types) << what;
  EXPECT_EQ(stream.Rows, open.Rows) << what;
  EXPECT_EQ(stream.Surplus.Records, open.Surplus.Records) << what;
  EXPECT_EQ(stream.Surplus.FirstLine, open.Surplus.FirstLine) << what;
  EXPECT_EQ(stream.Surplus.MostFields, open.Surplus.MostFields) << what;
}

// The line (from 1) of the first record with more fields than the header,
// by the reference reader; 0 for none.
long long FirstSurplusLine(const std::string& file, const TTableDialect& d) {
  std::size_t columns = 0;
  for (const TFileUnit& unit : UnitsOf(file, d)) {
    if (unit.Kind == TFileUnit::ukSide) continue;
    const std::size_t fields = FieldsOf(file, unit, d).size();
    if (unit.Kind == TFileUnit::ukHeader) {
      columns = fields;
    } else if (fields > columns) {
      long long line = 1;
      for (std::size_t i = 0; i < unit.Begin; ++i)
        if (file[i] == '\n' || (file[i] == '\r' && (i + 1 >= file.size() || file[i + 1] != '\n')))
          ++line;
      return line;
    }
  }
  return 0;
}

class LineStoreStreamTest : public LineStoreTest {
 protected:
  void SetUp() override {
    LineStoreTest::SetUp();
    FSaved = GetParallelism();
    SetParallelism({4, 1});
  }
  void TearDown() override {
    SetParallelism(FSaved);
    LineStoreTest::TearDown();
  }
  TParallelism FSaved;
};

// Filters over the generated columns (f0.., or Field1.. without a header):
// texts, stars, LIKE, IN, NULL, a typed column's values, AND, OR, NOT.
std::vector<std::string> FiltersOf(bool header) {
  const auto f = [&](int c) {
    return header ? "f" + std::to_string(c) : "Field" + std::to_string(c + 1);
  };
  return {"",
          f(0) + " = 'alpha'",
          f(1) + " > 'B'",
          f(0) + " = 'r1*'",
          f(2) + " LIKE '%a%'",
          f(1) + " IN ('x', '42', '')",
          f(2) + " = NULL",
          f(1) + " = 42 OR " + f(1) + " > 7",
          "NOT (" + f(0) + " <> 'alpha b') AND " + f(2) + " <> ''",
          f(0) + " = 'ALPHA'",
          f(3) + " = 'x'"};
}

TEST_F(LineStoreStreamTest, StreamsTheRecordsInViewTheOpenTableHas) {
  std::mt19937 random(35);
  int file = 0;
  for (const TTableDialect& d : kTableDialects) {
    for (int round = 0; round < 3; ++round) {
      TAsk ask{d,
               WriteFile(GenerateTable(d, 60 + round * 40, random),
                         "t" + std::to_string(++file) + ".txt"),
               {},
               {}};
      const std::vector<std::string> filters = FiltersOf(d.HeaderLine);
      for (std::size_t k = 0; k < filters.size(); ++k) {
        ask.Filter = filters[k];
        ask.Types = k % 2 == 0 ? std::string() : (d.HeaderLine ? "f1=Integer" : "Field2=Integer");
        ask.Options = k % 3 == 0 ? FilterOptionBit(foCaseInsensitive) : TFilterOptions(0);
        if (k % 4 == 1) ask.Options |= FilterOptionBit(foNoPartialCompare);
        const std::size_t part = std::vector<std::size_t>{1, 7, 64, 300, 1 << 20}[random() % 5];
        const std::string what = std::string(d.Name) + ", file " + std::to_string(file) +
                                 ", filter \"" + ask.Filter + "\", types \"" + ask.Types +
                                 "\", parts of " + std::to_string(part);
        const TAnswer open = ByOpen(ask);
        for (const TReadWay way : {rwSideBySide, rwInTurn}) {
          const TAnswer stream = ByStream(ask, part, way);
          const std::string how = what + (way == rwSideBySide ? ", side by side" : ", in turn");
          ExpectSame(open, stream, how);
        }
        // Where records span lines, both name the line the first record
        // with surplus fields begins on as the reference reader finds it.
        if (d.LineBreaks && open.Error.empty()) {
          EXPECT_EQ(open.Surplus.FirstLine, FirstSurplusLine(ReadFile(ask.File), d)) << what;
        }
      }
    }
  }
}

// The edges of a file that a part's cut or the head meets, each read both ways.
TEST_F(LineStoreStreamTest, FilesOfEdgeShapesStreamAsTheyOpen) {
  const TTableDialect tab{"tab"};
  TTableDialect noHeader{"tab without a header line"};
  noHeader.HeaderLine = false;
  TTableDialect comments{"comments", ',', '"', '#'};
  TTableDialect breaks{"quoted line breaks", ',', '"', '\0', false, true, true};
  TTableDialect escapes{"escapes", '\t', '"', '\0', false, true, false, '\\'};
  const struct {
    const TTableDialect& Dialect;
    std::string Bytes;
  } cases[] = {
      {tab, ""},
      {tab, "\xEF\xBB\xBF"},
      {tab, "a\tb"},
      {tab, "a\tb\r\n1\t2"},
      {tab, "a\tb\r\n1\t2\r"},
      {tab, "a\tb\r1\t2\r\r\n\n3\r\n"},
      {tab, "\n1\t2\n"},
      {tab,
       "\xEF\xBB\xBF"
       "a\tb\n\"1\t\"\"x\"\"\"\t2\t3\t4\n"},
      {noHeader, ""},
      {noHeader, "\n\n"},
      {noHeader, "1\n1\t2\t3\n1\t2\n"},
      {comments, "#c\n\n#d\na,b\n#e\n1,2\n\n"},
      {comments, "#only comments\n\n"},
      {breaks, "a,b\n\"x\ny\",2\n\"\r\n\",3\n"},
      {breaks, "\"a\nb\",c\n1,2\n"},
      {breaks, "a,b\n1,\"open\n2,3\n"},
      {breaks, "\"a\nb"},
      {breaks, "a,b\n\"x\ny\",2\n1,2,3\n"},
      {breaks, "a,b\n\"x\ny\",\"p\"\"q\"\n1,2,3\n"},
      {breaks, "a,b,c,d\n\"1\n2\",x,y,z\n\"3\n4\",x,\"Q\",\"5\n6\",t,\"lone\rcr\"\n"},
      {escapes, "a\tb\n\n\\t\t\\\\x\n"},
  };
  int file = 0;
  for (const auto& c : cases) {
    TAsk ask{c.Dialect, WriteFile(c.Bytes, "e" + std::to_string(++file) + ".txt"), {}, {}};
    for (const std::size_t part : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20})
      for (const TReadWay way : {rwSideBySide, rwInTurn})
        ExpectSame(ByOpen(ask), ByStream(ask, part, way),
                   std::string(c.Dialect.Name) + ": \"" + c.Bytes + "\", parts of " +
                       std::to_string(part) +
                       (way == rwSideBySide ? ", side by side" : ", in turn"));
  }
}

// Read side by side, every cut of a small file: shares of every size up to
// the file's, so that a cut falls at every byte (inside a record, just
// before and after a line end, between the CR and the LF of a CR LF, at a
// comment line and at an empty line, in the last line, which has no line
// end), and each share is cut again where its record crosses into the next.
TEST_F(LineStoreStreamTest, EveryCutOfASideBySideReadGivesTheOpenTablesRecords) {
  const TTableDialect comments{"comments", '\t', '"', '#'};
  TTableDialect noHeader{"tab without a header line"};
  noHeader.HeaderLine = false;
  const TTableDialect escapes{"escapes", '\t', '"', '\0', false, true, false, '\\'};
  TTableDialect oem{"OEM", ';', '\0'};
  oem.Oem = true;
  const struct {
    const TTableDialect& Dialect;
    std::string Bytes;
  } cases[] = {
      {comments, "a\tb\r\nlong first\tx\r\n#c\r\n\r\n\"q\"\"\"\t2\n\nr\ts\tsurplus\rlast\tno end"},
      {noHeader, "1\r\n22\t2\r\r\n\n333\t3\t3\n4"},
      {escapes, "a\tb\n\\t\t\\\\x\r\n\n\r\nend\\"},
      {oem, "k;\x81\r\n\x84;\x94\r\n\x99\r\n"},
  };
  int file = 0;
  for (const auto& c : cases) {
    TAsk ask{c.Dialect, WriteFile(c.Bytes, "c" + std::to_string(++file) + ".txt"), {}, {}};
    const TAnswer open = ByOpen(ask);
    ASSERT_EQ(open.Error, "") << c.Dialect.Name;
    for (std::size_t part = 1; part <= c.Bytes.size(); ++part)
      ExpectSame(open, ByStream(ask, part),
                 std::string(c.Dialect.Name) + ", parts of " + std::to_string(part));
  }
}

TEST_F(LineStoreStreamTest, AQuotedFieldTheFileDoesNotCloseFailsBothWaysAlike) {
  const TTableDialect breaks{"quoted line breaks", ',', '"', '\0', false, true, true};
  TAsk ask{breaks, WriteFile("a,b\n1,2\n\"x\ny,2\n3,4\n"), {}, {}};
  const TAnswer stream = ByStream(ask, 4);
  EXPECT_EQ(stream.Error, "Cannot read file '" + ask.File +
                              "': the quoted field that begins on line 3 (record 2) is not "
                              "closed before the end of the file");
  EXPECT_EQ(ByOpen(ask).Error, stream.Error);
}

// A line longer than a record may be ends the stream at that line, read
// either way, after the records before it. (It is longer than the head's
// read, so that neither way has the whole file at once.)
TEST_F(LineStoreStreamTest, ALineTooLongFailsAtItsLineBothWays) {
  const std::string bytes = "n\n1\n22\n" + std::string(std::size_t{2} << 20, 'x') + "\n5\n";
  for (const TReadWay way : {rwSideBySide, rwInTurn}) {
    TLineStore t(nullptr);
    t.SetFileName(WriteFile(bytes));
    t.OpenStream();
    TLineStoreProbe::SetStreamPartBytes(t, 4);
    TLineStoreProbe::SetStreamMaxLine(t, 8);
    TLineStoreProbe::SetStreamSideBySide(t, way == rwSideBySide);
    TCollected sink;
    EXPECT_EQ(RaisedMessage([&] { t.StreamRecords({t.GetFields().GetField(0)}, sink); }),
              "Cannot read file '" + t.GetFileName() + "': line 4 is longer than 8 bytes")
        << way;
    EXPECT_EQ(sink.Rows, (TRows{{"1"}, {"22"}})) << way;
  }
}

TEST_F(LineStoreStreamTest, TheSinkStopsTheStream) {
  std::string bytes = "n\n";
  for (int r = 0; r < 2000; ++r) bytes += std::to_string(r) + "\n";
  TLineStore t(nullptr);
  t.SetFileName(WriteFile(bytes));
  t.OpenStream();
  TLineStoreProbe::SetStreamPartBytes(t, 100);
  TCollected sink(5);
  t.StreamRecords({t.GetFields().GetField(0)}, sink);
  EXPECT_EQ(sink.Rows, (TRows{{"0"}, {"1"}, {"2"}, {"3"}, {"4"}}));
  EXPECT_EQ(sink.Runs, 1);
  t.Close();
  // Nothing was written back: the file is as it was.
  EXPECT_EQ(ReadFile(t.GetFileName()), bytes);
}

TEST_F(LineStoreStreamTest, WhatCannotStreamSaysWhy) {
  TLineStore t(nullptr);
  t.SetFileName(WriteFile("a\n1\n"));
  t.SetInferTypes(true);
  EXPECT_EQ(RaisedMessage([&] { t.OpenStream(); }),
            "InferTypes needs every value of the file: a streamed table cannot infer its types");
  t.SetInferTypes(false);
  t.Open();
  EXPECT_EQ(RaisedMessage([&] { t.OpenStream(); }), "The table is open");
  TCollected sink;
  EXPECT_EQ(RaisedMessage([&] { t.StreamRecords({}, sink); }),
            "StreamRecords reads a table opened by OpenStream, once");
}

}  // namespace
