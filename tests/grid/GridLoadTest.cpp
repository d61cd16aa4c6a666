// Loading a grid from a delimited text file.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "GridTestSupport.h"
#include "grid/internal/CellStore.h"
#include "grid/internal/FileLoader.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FileCalls.h"
#include "host/rtl/MemoryInfo.h"

namespace {

TEST_F(GridFileTest, LoadsFilesOfEveryShape) {
  struct Case {
    const char* name;
    std::string file;
    TRows rows;
  };
  const Case cases[] = {
      {"empty file: one empty column name", "", {{""}}},
      {"header with a trailing divider", "a\tb\t\r\n", {{"a", "b", ""}}},
      {"final line end adds no row", "h\r\nx\r\n", {{"h"}, {"x"}}},
      {"last line without line end", "h\r\nx", {{"h"}, {"x"}}},
      {"LF and lone CR end lines too", "h\tg\nx\ty\rz\tw", {{"h", "g"}, {"x", "y"}, {"z", "w"}}},
      {"surplus fields are dropped", "a\tb\r\n1\t2\t3\t4\r\n", {{"a", "b"}, {"1", "2"}}},
      {"records after empty lines are kept",
       "a\tb\r\n1\t2\r\n\r\n\r\n3\t4\r\n\r\n",
       {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
      {"empty header line is still the header", "\r\nx\r\n", {{""}, {"x"}}},
      {"short records are padded",
       "a\tb\tc\r\n1\r\n2\t3\r\n",
       {{"a", "b", "c"}, {"1", "", ""}, {"2", "3", ""}}},
      {"unclosed quote runs to the end of its line",
       "a\tb\r\n\"x\ty\r\nz\t\"w\r\n",
       {{"a", "b"}, {"x\ty", ""}, {"z", "w"}}},
      {"quoted fields",
       "n\tv\r\n\"a\tb\"\t\"say \"\"hi\"\"\"\r\n",
       {{"n", "v"}, {"a\tb", "say \"hi\""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    Load(grid, c.file);
    EXPECT_EQ(RowsOf(grid), c.rows);
    for (int i = 0; i < grid.GetCount(); ++i) EXPECT_EQ(grid.GetObject(i), nullptr);
  }
}

TEST_F(GridFileTest, UsesTheGridsFormatSettings) {
  TStrGrid grid;
  grid.SetDivChar(';');
  grid.SetSepChar('\0');
  Load(grid, "a;\"b\"\r\n\"x;y\";z\r\n");
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "\"b\""}, {"\"x", "y\""}}));
}

// Regression: only the first 4096 characters of a line used to be read, so
// the next save cut the record.
TEST_F(GridFileTest, ReadsLongLinesWhole) {
  const std::string longCell(100000, 'x');
  const std::string file = "a\tb\r\n" + longCell + "\t" + longCell + "y\r\nnext\tline\r\n";
  TStrGrid grid;
  Load(grid, file);
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b"}, {longCell, longCell + "y"}, {"next", "line"}}));
  EXPECT_EQ(Save(grid), file);
}

// Regression: loading stopped at the first empty line, so the next save
// deleted every record after it.
TEST_F(GridFileTest, SaveAfterLoadKeepsRecordsAfterAnEmptyLine) {
  TStrGrid grid;
  Load(grid, "h\r\n1\r\n\r\n2\r\n");
  EXPECT_EQ(Save(grid), "h\r\n1\r\n2\r\n");
}

TEST_F(GridFileTest, OemFileArrivesAsAnsiAndIsWrittenBackAsOem) {
  // CP866 0x80 0xA0 0xE0 0xF1 are Cyrillic A, a, r, yo.
  const std::string file = "\x80\xA0\t\xE0\r\n\xF1\tz\r\n";
  std::string ansi = file;
  OemToAnsi(ansi.data(), ansi.size());
  ASSERT_NE(ansi, file);
  TStrGrid grid;
  grid.SetWinText(false);
  Load(grid, file);
  EXPECT_EQ(grid.GetCells(0, 0), ansi.substr(0, 2));
  EXPECT_EQ(grid.GetCells(0, 0), "\xC0\xE0");
  EXPECT_EQ(Save(grid), file);

  TStrGrid ansiGrid;  // WinText true: the bytes stay as they are
  Load(ansiGrid, file);
  EXPECT_EQ(ansiGrid.GetCells(0, 0), "\x80\xA0");
}

TEST_F(GridFileTest, UnreadableFileLeavesTheGridConsistent) {
  TStrGrid grid;
  FillGrid(grid, {{"a", "b"}, {"c", "d"}});
  grid.PutRObject(1, &grid);
  grid.LoadFromFile(PathOf("missing.txt"));  // no error, nothing changed
  EXPECT_EQ(RowsOf(grid), (TRows{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(grid.GetRObject(1), &grid);

  // A directory opens but cannot be read: the load fails and takes nothing.
  try {
    grid.LoadFromFile(FDir);
    ADD_FAILURE() << "a folder loaded";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.GetMessage(), "Cannot read file '" + FDir + "': Is a directory");
  }
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
  EXPECT_EQ(grid.GetColCount(), 0);
}

// A line over the limit (1 GiB by default) ended the load quietly, and the
// rows before it passed for the whole file. The loader is given a small
// limit here, so that the case needs a few MiB instead of a GiB.
TEST_F(GridFileTest, LineOverTheLimitFailsTheLoadWithItsLineNumber) {
  std::string bytes = "Id\tText\r\nr1\ta\r\n\r\n";  // an empty line counts as a line
  for (int i = 2; i <= 5; ++i) bytes += "r" + std::to_string(i) + "\ta\r\n";
  bytes += std::string(3 << 20, 'x') + "\r\nr6\tb\r\n";
  const std::string path = WriteFile(bytes);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  TLoadFormat format;
  format.MaxLine = std::size_t{1} << 20;
  TCellStore cells;
  int rows = 0;
  int columns = 0;
  TTextLayout layout;
  try {
    TFileLoader(fd, path, format).Run(cells, rows, columns, layout);
    ADD_FAILURE() << "the long line was read";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.GetMessage(),
              "Cannot read file '" + path + "': line 8 is longer than 1048576 bytes");
  }
  ::close(fd);
  // Under the limit the same file reads whole.
  TStrGrid grid;
  Load(grid, bytes);
  EXPECT_EQ(grid.GetRowCount(), 8);
}

// A load without an end (`lstore count /dev/urandom`) grew until the
// kernel ended the process, 23.8 GB later: the free-memory figures it
// trusted were the machine's, not its container's. The file calls here give
// endless lines, and the control group grants 1 MiB beyond the 64 MiB a
// load holds before it reads the figures: the load stops there, with a
// clear error and an empty grid.
TEST_F(GridFileTest, LoadWithoutAnEndStopsBeforeTheMemoryRunsOut) {
  const std::string root = PathOf("machine");
  const auto lay = [&](const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
    WriteFileBytes(root + path, text);
  };
  lay("/proc/meminfo", "MemAvailable: 67108864 kB\nSwapFree: 0 kB\n");  // 64 GiB, the host's
  lay("/proc/self/mountinfo", "30 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
  lay("/proc/self/cgroup", "0::/job\n");
  lay("/sys/fs/cgroup/job/memory.max", "1048576\n");
  lay("/sys/fs/cgroup/job/memory.current", "0\n");
  SetMemoryInfoRoot(root);
  TFileCalls& calls = FileCalls();
  const TFileCalls saved = calls;
  calls.Read = [](int, void* buffer, std::size_t count) -> ssize_t {
    char* const out = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < count; ++i) out[i] = i % 8 == 7 ? '\n' : 'x';
    return static_cast<ssize_t>(count);
  };
  TStrGrid grid;
  std::string message;
  try {
    grid.LoadFromFile("/dev/null");  // opens, and has no size: read in pieces
  } catch (const EInOutError& e) {
    message = e.GetMessage();
  }
  calls = saved;
  SetMemoryInfoRoot("");
  EXPECT_THAT(message, testing::MatchesRegex("Cannot read file '/dev/null': out of memory \\(the "
                                             "table would take more than the 6[45] MiB this "
                                             "process may use\\)"));
  EXPECT_EQ(grid.GetCount(), 0);
  EXPECT_EQ(grid.GetRowCount(), 0);
}

}  // namespace
