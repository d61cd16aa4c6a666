// Every job the grid shares out among helper threads, on a grid of a few
// blocks: the policy is set so that any work is worth three parts, so each
// parallel path is taken on any machine, and must answer as one thread does.
// Held to one thread, no job starts a thread at all.
#include <gtest/gtest.h>

#include <string>

#include "GridTestSupport.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/TextFile.h"
#include "tests/ThreadStarts.h"

namespace {

void* Id(std::intptr_t value) {
  return reinterpret_cast<void*>(value);
}

// A header and `rows` rows of four cells "r<row>c<col>": every cell distinct.
std::string NumberedFile(int rows) {
  std::string file = "a\tb\tc\td\r\n";
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 4; ++c)
      file += "r" + std::to_string(r) + "c" + std::to_string(c) + (c < 3 ? "\t" : "\r\n");
  return file;
}

class ParallelJobsTest : public GridFileTest {
 protected:
  // About a thousand rows per part: three parts, a block each, after the header's.
  static constexpr int kRows = 3000;

  void SetUp() override {
    GridFileTest::SetUp();
    FSaved = GetParallelism();
    InParts();
  }
  void TearDown() override {
    SetParallelism(FSaved);
    GridFileTest::TearDown();
  }
  // Any work is worth a part; three threads at most.
  static void InParts() { SetParallelism({3, 1}); }
  static void OnOneThread() { SetParallelism({1, 0}); }

  // Parts run on helper threads while `job` runs.
  template <class Job>
  static int HelperPartsOf(const Job& job) {
    const std::size_t before = HelperPartsRun();
    job();
    return static_cast<int>(HelperPartsRun() - before);
  }

  TParallelism FSaved;
};

TEST_F(ParallelJobsTest, AFileReadAndCutInPartsLoadsAsReadLineByLine) {
  // Cuts fall wherever the shares end: next to CR LF pairs, lone CRs, empty
  // lines and quoted fields, differently for each file.
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string file = VariedFile(kRows + static_cast<int>(seed) * 7, seed);
    TStrGrid grid;
    EXPECT_GT(HelperPartsOf([&] { Load(grid, file); }), 0);
    EXPECT_EQ(RowsOf(grid), ReadLineByLine(file));
  }
}

// Comment lines where the parts are cut: each run stays before its record,
// one that runs over a cut too, and those at the end stay at the end.
TEST_F(ParallelJobsTest, CommentsOfAFileReadInPartsStayInPlace) {
  std::string file = "# head\na\tb\n";
  for (int r = 0; r < kRows; ++r) {
    file += "r" + std::to_string(r) + "\tx\n";
    if (r % 7 == 3) file += "# after " + std::to_string(r) + "\n";
    if (r % 11 == 5) file += "\n#\n\n";
  }
  file += "# the end\n";
  TStrGrid grid;
  grid.SetCommentChar('#');
  grid.SetLineEnd(leAsRead);
  EXPECT_GT(HelperPartsOf([&] { Load(grid, file); }), 0);
  EXPECT_EQ(grid.GetRowCount(), kRows + 1);
  const std::string path = PathOf("saved.txt");
  grid.SaveToFile(path);
  EXPECT_EQ(ReadFile(path), file);
}

// Escaped values and surplus fields where the parts are cut: each part
// unescapes its own fields, and the parts' findings of surplus fields add
// up to those of one thread, the first one's line counted over the parts
// before it.
TEST_F(ParallelJobsTest, EscapesAndSurplusFieldsOfAFileReadInParts) {
  std::string file = "a\tb\n";
  for (int r = 0; r < kRows; ++r) {
    file += "r" + std::to_string(r) + "\\t\\\\\t" + (r % 13 == 0 ? "" : "x\\ny");
    if (r % 500 == 250) file += "\tmore\t" + std::to_string(r);
    file += r % 17 == 0 ? "\n\n" : "\n";  // with the escapes an empty line is a record
  }
  TStrGrid parts, single;
  for (TStrGrid* grid : {&parts, &single}) {
    grid->SetEscapeChar('\\');
    grid->SetSepChar('\0');
  }
  EXPECT_GT(HelperPartsOf([&] { Load(parts, file); }), 0);
  OnOneThread();
  EXPECT_EQ(HelperPartsOf([&] { Load(single, file); }), 0);
  EXPECT_EQ(RowsOf(parts), RowsOf(single));
  EXPECT_EQ(parts.GetCells(0, 2), "");  // the empty line after r0
  EXPECT_EQ(parts.GetCells(0, 3), "r1\t\\");
  EXPECT_EQ(parts.GetCells(1, 3), "x\ny");
  const TSurplusSummary& inParts = parts.GetSurplusSummary();
  EXPECT_EQ(inParts.Records, 6);
  EXPECT_EQ(inParts.Records, single.GetSurplusSummary().Records);
  // Line 1 the header, then rows 0..250 and the empty records after rows 0,
  // 17, ..., 238 (15 of them).
  EXPECT_EQ(inParts.FirstLine, 1 + 251 + 15);
  EXPECT_EQ(inParts.FirstLine, single.GetSurplusSummary().FirstLine);
  EXPECT_EQ(inParts.MostFields, 2);
}

TEST_F(ParallelJobsTest, ColumnsMeasuredInPartsGiveEachColumnsLongestCell) {
  TStrGrid grid;
  Load(grid, VariedFile(kRows, 4));
  grid.SetCells(2, 10, std::string(90, 'x'));                      // in the first part
  grid.SetCells(3, grid.GetRowCount() - 5, std::string(70, 'y'));  // in the last
  std::vector<std::size_t> longest(4, 0);
  for (const auto& row : RowsOf(grid))
    for (std::size_t c = 0; c < row.size(); ++c) longest[c] = std::max(longest[c], row[c].size());
  std::vector<std::size_t> measured;
  EXPECT_EQ(HelperPartsOf([&] { measured = grid.LongestCells(); }), 2);
  EXPECT_EQ(measured, longest);
}

// Row ids are kept as runs, one entry a block for a numbered table: so
// numbering is no job for helper threads, even where any work is worth them.
TEST_F(ParallelJobsTest, RowIdsPutAsARunLandAsPutOneByOneWithoutThreads) {
  const std::string file = NumberedFile(kRows);
  TStrGrid parts, single;
  Load(parts, file);
  Load(single, file);
  single.PutRObject(7, Id(99));  // a block that carries an object already
  parts.PutRObject(7, Id(99));
  EXPECT_EQ(HelperPartsOf([&] { parts.PutRObjectRun(1, kRows, 1); }), 0);
  for (int r = 1; r <= kRows; ++r) single.PutRObject(r, Id(r));
  for (int r = 0; r <= kRows; ++r) ASSERT_EQ(parts.GetRObject(r), single.GetRObject(r)) << r;
  EXPECT_EQ(parts.IndexOfObject(Id(kRows)), kRows);
}

TEST_F(ParallelJobsTest, AColumnSearchedInPartsFindsTheFirstRowFromTheOneGiven) {
  TStrGrid grid;
  Load(grid, NumberedFile(kRows));
  grid.SetCells(1, 20, "twice");
  grid.SetCells(1, kRows - 20, "twice");
  struct Case {
    int Col;
    std::string Text;
    int FirstRow;
    int Row;
  } cases[] = {
      {3, "r2999c3", 0, kRows},      // in the last part only
      {1, "twice", 0, 20},           // in the first part and the last
      {1, "twice", 21, kRows - 20},  // from a row past the first
      {1, "twice", kRows - 19, -1},  // from past the last
      {0, "r1500c0", 0, 1501},       // in the middle part
      {2, "r1500c0", 0, -1},         // a cell's text in another column
      {0, "absent", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text + " from row " + std::to_string(c.FirstRow));
    EXPECT_EQ(grid.FindInColumn(c.Col, c.Text, c.FirstRow), c.Row);
  }
  EXPECT_EQ(HelperPartsOf([&] { (void)grid.FindInColumn(0, "absent"); }), 2);
}

TEST_F(ParallelJobsTest, AGridSavedInRoundsOfPartsWritesWhatOneThreadWrites) {
  TStrGrid grid;
  Load(grid, VariedFile(kRows, 5));
  grid.SetCells(0, 1500, "a \"quoted\"\tvalue");
  OnOneThread();
  const std::string alone = Save(grid);
  // A hundred rows a share, encoded on both helpers and this thread, six
  // shares ahead of the one written.
  SetParallelism({3, 100});
  std::string inParts;
  EXPECT_EQ(HelperPartsOf([&] { inParts = Save(grid); }), 2);
  EXPECT_TRUE(inParts == alone);
  EXPECT_EQ(inParts.size(), alone.size());
}

TEST_F(ParallelJobsTest, HeldToOneThreadNoJobStartsAThread) {
  OnOneThread();
  const std::string path = PathOf("table.txt");
  const int before = ThreadsStarted();
  const int shared = HelperPartsOf([&] {
    TStrGrid grid;
    Load(grid, NumberedFile(kRows));
    (void)grid.LongestCells();
    grid.PutRObjectRun(1, kRows, 1);
    EXPECT_EQ(grid.FindInColumn(2, "r2999c2"), kRows);
    ReplaceFile(path, [&](TTextFile& out) { grid.SaveToText(out); });
  });
  EXPECT_EQ(shared, 0);
  EXPECT_EQ(ThreadsStarted(), before);
  EXPECT_EQ(ReadFile(path), NumberedFile(kRows));
}

}  // namespace
