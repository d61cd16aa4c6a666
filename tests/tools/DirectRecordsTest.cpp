// The writers of Records.h reading a table straight from its cells (the
// package's LstReadRecordTexts) write what they write through the cursor,
// in every format and range, with the records' sides and surplus fields
// too, leave the table where the walk with the cursor leaves it, and with
// the TSV formatted in parts on helper threads raise a failed write with
// what came before it written.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "host/classes/PropInfo.h"
#include "host/rtl/Parallelism.h"
#include "tests/tools/ProcessRunner.h"
#include "tools/lstore/output/Records.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// Any work is worth a part: the TSV of a few thousand records is written in
// several parts on helper threads.
class TInParts {
 public:
  TInParts() : FSaved(GetParallelism()) { SetParallelism({4, 1}); }
  ~TInParts() { SetParallelism(FSaved); }
  TInParts(const TInParts&) = delete;
  TInParts& operator=(const TInParts&) = delete;

 private:
  TParallelism FSaved;
};

// A stream buffer that takes `limit` bytes, then fails every write.
class TFailingSink : public std::streambuf {
 public:
  explicit TFailingSink(std::size_t limit) : FLimit(limit) {}
  [[nodiscard]] const std::string& Taken() const noexcept { return FTaken; }

 protected:
  int_type overflow(int_type c) override {
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (FTaken.size() + static_cast<std::size_t>(n) > FLimit) throw std::runtime_error("disk full");
    FTaken.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::size_t FLimit;
  std::string FTaken;
};

class DirectRecordsTest : public TTempDirTest {
 public:
  // 5,000 records of 7 fields, some values escaped in TSV, some typed (and
  // written otherwise than canonically), some short, some with surplus fields.
  std::string TableFile() {
    std::string text = "Id\tName\tCity\tQty\tPrice\tWhen\tNote\r\n";
    for (int i = 0; i < 5000; ++i) {
      text += std::to_string(i) + "\tname " + std::to_string(i % 97);
      if (i % 103 == 5) {
        text += "\r\n";  // a short record
        continue;
      }
      text += std::string("\t") + (i % 3 == 0 ? "Rome" : "Oslo") + "\t" +
              (i % 11 == 0 ? "NA" : std::to_string(i % 50)) + "\t" + std::to_string(i % 7) +
              ".50\t2024-01-" + std::to_string(10 + i % 18) + "\t" +
              (i % 13 == 0 ? "back\\slash" : "plain");
      if (i % 101 == 7) text += "\tmore\t\"q\tq\"";
      text += "\r\n";
    }
    return Write("t.txt", text);
  }
  // What WriteRecords writes, and where it leaves the table (RecNo, Eof).
  struct TResult {
    std::string Text;
    int RecNo;
    bool Eof;
  };
  TResult Written(TDataSet& table, TRecordsOutput output) {
    std::ostringstream out;
    WriteRecords(out, table, SelectFields(table, {}), output);
    return {out.str(), table.GetRecNo(), table.GetEof()};
  }
};

}  // namespace

TEST_F(DirectRecordsTest, EveryFormatAndRangeAsThroughTheCursor) {
  const TInParts inParts;
  TPackageSession session(PackageBesideLstore());
  TDataSet& table = session.NewTable({});
  SetPropText(table, "FieldTypes", "Qty=Integer\nPrice=Float\nWhen=Date");
  SetPropText(table, "FileName", TableFile());
  table.Open();
  struct Case {
    TTextFormat format;
    TRecordRange range;
    const char* filter;
    int extras = 0;
  };
  const Case cases[] = {
      {tfTsv, {}, ""},
      {tfTsv, {10, 4321}, ""},
      {tfTsv, {4998, std::nullopt}, ""},
      {tfTsv, {5000, std::nullopt}, ""},
      {tfTsv, {7, 0}, ""},
      {tfTsv, {3, std::nullopt}, "City = 'Rome'"},
      {tfTsv, {}, "", 2},
      {tfJson, {0, 300}, ""},
      {tfCsv, {}, "Qty > 20"},
      {tfCsv, {100, 900}, "", 3},
      {tfTable, {4000, std::nullopt}, ""},
      {tfMarkdown, {0, 50}, ""},
      {tfRaw, {}, ""},
      {tfRaw, {3, 400}, "City = 'Rome'", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.range.Offset) + " " + c.filter +
                 " " + std::to_string(c.extras));
    table.SetFiltered(false);
    table.SetFilterText(c.filter);
    table.SetFiltered(*c.filter != '\0');
    const TRecordsOutput through{
        c.format, c.range, {}, nullptr, session.GetFieldText(), session.GetRecordSides(), c.extras};
    TRecordsOutput straight = through;
    straight.Texts = session.GetRecordTexts();
    const TResult cursor = Written(table, through);
    const TResult direct = Written(table, straight);
    EXPECT_EQ(direct.Text, cursor.Text);
    EXPECT_EQ(direct.RecNo, cursor.RecNo);
    EXPECT_EQ(direct.Eof, cursor.Eof);
  }
  table.Close();
}

// A write that fails part-way through the parts formatted on helper threads
// is raised (no thread is left waiting), and what came before it is the
// output's beginning.
TEST_F(DirectRecordsTest, AFailedWriteIsRaisedWithWhatCameBeforeIt) {
  const TInParts inParts;
  TPackageSession session(PackageBesideLstore());
  TDataSet& table = session.NewTable({});
  SetPropText(table, "FileName", TableFile());
  table.Open();
  const TResult whole = Written(table, {tfTsv, {}, {}, session.GetRecordTexts()});
  ASSERT_GT(whole.Text.size(), 200000u);
  for (const std::size_t limit : {std::size_t{100}, whole.Text.size() / 2}) {
    TFailingSink sink(limit);
    std::ostream out(&sink);
    out.exceptions(std::ios::badbit);
    EXPECT_THROW(WriteRecords(out, table, SelectFields(table, {}),
                              {tfTsv, {}, {}, session.GetRecordTexts()}),
                 std::exception);
    EXPECT_EQ(whole.Text.compare(0, sink.Taken().size(), sink.Taken()), 0);
  }
  table.Close();
}
