// The grid's block storage against the plain string list as a model: random
// item and row operations on grids large enough to span many blocks, to
// split them and to use the object index, must give the same texts, objects
// and lookups. And large files, split on helper threads or read in pieces
// from a pipe, must load as the line-by-line reader would cut them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <thread>

#include "GridTestSupport.h"
#include "grid/internal/BlockStarts.h"
#include "host/rtl/Progress.h"

namespace {

void* Id(std::intptr_t value) {
  return reinterpret_cast<void*>(value);
}

// Every text and object of the grid equals the model's.
void ExpectSameItems(const TStrGrid& grid, const TStringList& model) {
  ASSERT_EQ(grid.GetCount(), model.GetCount());
  for (int i = 0; i < model.GetCount(); ++i) {
    ASSERT_EQ(grid.GetView(i), model.GetView(i)) << "item " << i;
    ASSERT_EQ(grid.GetObject(i), model.GetObject(i)) << "item " << i;
  }
}

// The file a table of `rows` x `cols` cells of varied lengths makes, and
// the same cells in a list.
std::string TableFile(int rows, int cols, TStringList& cells, std::mt19937& random) {
  std::string file;
  std::uniform_int_distribution<int> length(0, 24);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::string cell = "r" + std::to_string(r) + "c" + std::to_string(c);
      cell.append(static_cast<std::size_t>(length(random)), static_cast<char>('a' + c));
      cells.Add(cell);
      file += (c ? "\t" : "") + cell;
    }
    file += "\r\n";
  }
  return file;
}

TEST_F(GridFileTest, BlockStorageBehavesAsTheFlatList) {
  constexpr int kCols = 3;
  std::mt19937 random(7);
  TStringList model;
  TStrGrid grid;
  Load(grid, TableFile(6000, kCols, model, random));
  ASSERT_EQ(grid.GetRowCount(), 6000);
  // A small pool of values: rows share them, and non-first cells carry them.
  const auto value = [&] { return Id(1 + static_cast<int>(random() % 40)); };
  const auto pick = [&](int bound) {
    return static_cast<int>(random() % static_cast<unsigned>(bound));
  };
  const std::string longText(40, 'L');
  for (int step = 1; step <= 4000; ++step) {
    const int rows = grid.GetRowCount();
    switch (pick(8)) {
      case 0: {
        const int r = pick(rows + 1);
        grid.InsertRow(r, "ins" + std::to_string(step), value());
        model.InsertObject(r * kCols, "ins" + std::to_string(step), grid.GetRObject(r));
        for (int k = 1; k < kCols; ++k) model.InsertObject(r * kCols + k, "", nullptr);
        break;
      }
      case 1: {
        const int r = pick(rows);
        grid.DeleteRow(r);
        for (int k = 0; k < kCols; ++k) model.Delete(r * kCols);
        break;
      }
      case 2: {
        const int i = pick(grid.GetCount());
        const std::string text = pick(3) == 0 ? ""
                                 : pick(2)    ? longText + std::to_string(step)
                                              : "s";
        grid.Put(i, text);
        model.Put(i, text);
        break;
      }
      case 3: {  // a text put from the grid's own cell
        const int i = pick(grid.GetCount());
        const int j = pick(grid.GetCount());
        grid.Put(i, grid.GetView(j));
        model.Put(i, model.GetView(j));
        break;
      }
      case 4: {
        const int i = pick(grid.GetCount());
        void* const object = pick(4) == 0 ? nullptr : value();
        grid.PutObject(i, object);
        model.PutObject(i, object);
        break;
      }
      case 5: {  // single items, which break the row alignment for a while
        const int i = pick(grid.GetCount() + 1);
        grid.InsertObject(i, "one", value());
        model.InsertObject(i, "one", grid.GetObject(i));
        const int d = pick(grid.GetCount());
        grid.Delete(d);
        model.Delete(d);
        break;
      }
      default: {
        void* const object = pick(10) == 0 ? nullptr : value();
        const int index = model.IndexOfObject(object);
        ASSERT_EQ(grid.IndexOfObject(object), index < 0 ? -1 : index / kCols) << "step " << step;
        break;
      }
    }
    if (step % 500 == 0) ExpectSameItems(grid, model);
  }
  ExpectSameItems(grid, model);
  EXPECT_EQ(grid.IndexOf(model.GetView(9000)), model.IndexOf(model.GetView(9000)));
  // The single items left rows that are not their blocks' rows: measuring
  // the columns and saving walk the grid's rows across them.
  std::vector<std::size_t> longest(kCols, 0);
  std::string file;
  for (int i = 0; i < model.GetCount(); ++i) {
    const auto c = static_cast<std::size_t>(i % kCols);
    longest[c] = std::max(longest[c], model.GetView(i).size());
    file.append(model.GetView(i)).append(c + 1 < kCols ? "\t" : "\r\n");
  }
  EXPECT_EQ(grid.LongestCells(), longest);
  EXPECT_EQ(Save(grid), file);
  const int before = grid.GetRowCount();
  grid.AddGrid(grid);
  model.AddStrings(model);
  EXPECT_EQ(grid.GetRowCount(), 2 * before);
  ExpectSameItems(grid, model);
}

// The tree of block sizes against a vector of sizes: blocks grown, shrunk,
// added at the end and replaced anywhere (at the start, in the middle, at
// the end, none or several at once), every start and the block of every
// cell as the vector tells them.
TEST(BlockStartsTest, StartsAndLookupsFollowEveryChange) {
  std::mt19937 random(13);
  const auto pick = [&](std::size_t bound) { return random() % bound; };
  TBlockStarts starts;
  std::vector<int> sizes;
  for (int step = 0; step < 3000; ++step) {
    const std::uint64_t layout = starts.Layout();
    const std::size_t n = sizes.size();
    switch (n == 0 ? 0 : pick(4)) {
      case 0: {
        const int size = 1 + static_cast<int>(pick(9));
        starts.PushBack(size);
        sizes.push_back(size);
        break;
      }
      case 1: {
        const std::size_t b = pick(n);
        const int delta = static_cast<int>(pick(7));
        starts.Add(b, delta);
        sizes[b] += delta;
        break;
      }
      case 2: {
        const std::size_t b = pick(n);
        const int delta = -static_cast<int>(pick(static_cast<std::size_t>(sizes[b]) + 1));
        starts.Add(b, delta);
        sizes[b] += delta;
        break;
      }
      default: {
        const std::size_t b = pick(4) == 0 ? n - 1 : pick(n);
        const std::size_t remove = std::min(pick(3), n - b);
        std::vector<int> added(pick(3));
        for (int& size : added) size = static_cast<int>(pick(9));
        starts.Reserve(n + added.size());
        starts.Replace(b, remove, added);
        sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(b),
                    sizes.begin() + static_cast<std::ptrdiff_t>(b + remove));
        sizes.insert(sizes.begin() + static_cast<std::ptrdiff_t>(b), added.begin(), added.end());
        break;
      }
    }
    ASSERT_NE(starts.Layout(), layout) << "step " << step;
    ASSERT_EQ(starts.Size(), sizes.size()) << "step " << step;
    int start = 0;
    for (std::size_t b = 0; b <= sizes.size(); ++b) {
      ASSERT_EQ(starts.Start(b), start) << "step " << step << ", block " << b;
      if (b == sizes.size()) break;
      ASSERT_EQ(starts.SizeOf(b), sizes[b]);
      // The block of each of its cells; an empty one holds none.
      for (int k = 0; k < sizes[b]; ++k) {
        int found = -1;
        ASSERT_EQ(starts.Find(start + k, found), b) << "step " << step << ", cell " << start + k;
        ASSERT_EQ(found, start);
      }
      start += sizes[b];
    }
  }
}

// Row inserts and deletes at random places over a grid of many blocks, with
// side texts, against a vector of rows: every row's cells, object and
// Before text, and the tail, read through the grid and through a reader
// whose remembered position outlives the edits (a block's start moves with
// every edit before it, and a split or emptied block renumbers the rest).
TEST_F(GridFileTest, RowInsertsAndDeletesAtRandomPlacesKeepEveryRowAndItsText) {
  struct TModelRow {
    std::vector<std::string> Cells;
    void* Object = nullptr;
    std::string Before;
  };
  std::mt19937 random(11);
  const auto pick = [&](int bound) {
    return static_cast<int>(random() % static_cast<unsigned>(bound));
  };
  std::vector<TModelRow> model;
  std::string file;
  for (int r = 0; r < 30000; ++r) {
    TModelRow row;
    if (r % 97 == 5) row.Before = "# before " + std::to_string(r) + "\r\n";
    row.Cells = {"k" + std::to_string(r), std::string(static_cast<std::size_t>(pick(12)), 'v')};
    file += row.Before + row.Cells[0] + "\t" + row.Cells[1] + "\r\n";
    model.push_back(std::move(row));
  }
  std::string tail = "# the end\r\n";
  file += tail;
  TStrGrid grid;
  grid.SetCommentChar('#');
  Load(grid, file);
  ASSERT_EQ(grid.GetRowCount(), 30000);
  TStrGrid::TRowReader reader(grid);
  std::vector<std::string_view> views(2);
  const auto expectRow = [&](int r) {
    const TModelRow& row = model[static_cast<std::size_t>(r)];
    reader.Read(r, views.data());
    EXPECT_EQ(views[0], row.Cells[0]) << "row " << r;
    EXPECT_EQ(views[1], row.Cells[1]) << "row " << r;
    EXPECT_EQ(reader.Text(r).Before, row.Before) << "row " << r;
    EXPECT_EQ(grid.GetCellView(1, r), row.Cells[1]) << "row " << r;
    EXPECT_EQ(grid.GetRObject(r), row.Object) << "row " << r;
  };
  int at = 0;    // where the edits happen
  int last = 0;  // the row read last before the edit
  for (int step = 1; step <= 6000; ++step) {
    const int rows = grid.GetRowCount();
    // Runs of inserts and deletes in one place, as a user's edits come,
    // between jumps elsewhere.
    if (pick(8) == 0) at = pick(rows + 1);
    at = std::min(at, rows);
    if (pick(2) == 0 || rows == 0) {
      TModelRow row;
      row.Cells = {"new" + std::to_string(step), ""};
      row.Object = Id(step);
      grid.InsertRow(at, row.Cells[0], row.Object);
      if (pick(3) == 0) {
        row.Cells[1] = "set" + std::to_string(step);
        grid.SetCells(1, at, row.Cells[1]);
      }
      model.insert(model.begin() + at, std::move(row));
    } else {
      const int r = std::min(at, rows - 1);
      grid.DeleteRow(r);
      // The deleted row's side text goes to the row after it, or the tail.
      const std::string before = std::move(model[static_cast<std::size_t>(r)].Before);
      model.erase(model.begin() + r);
      if (static_cast<std::size_t>(r) < model.size())
        model[static_cast<std::size_t>(r)].Before.insert(0, before);
      else
        tail.insert(0, before);
    }
    ASSERT_EQ(grid.GetRowCount(), static_cast<int>(model.size())) << "step " << step;
    // Reads through the positions remembered from before the edit (which
    // moved the rows after it) first, then near the edit, and anywhere.
    const int count = grid.GetRowCount();
    if (count > 0) {
      expectRow(std::min(last, count - 1));
      expectRow(std::min(at, count - 1));
      expectRow(std::max(0, std::min(at, count - 1) - 1));
      last = pick(count);
      expectRow(last);
    }
    if (step % 1000 == 0) {
      for (int r = 0; r < count; ++r) expectRow(r);
      EXPECT_EQ(grid.GetTailText(), tail);
    }
  }
  // The save writes what the model holds, in order.
  std::string saved;
  for (const TModelRow& row : model)
    saved += row.Before + row.Cells[0] + "\t" + row.Cells[1] + "\r\n";
  saved += tail;
  EXPECT_EQ(Save(grid), saved);
}

// Regression: short rows were padded to the header's width at 8 bytes a
// cell, and every row id took 12 bytes, so that a 200 KB file of a wide
// header and one-field rows took 1.6 GB. A padding cell, an empty cell at a
// row's end and a row id in a numbered run cost nothing now: the grid holds
// at most twice the file and 16 bytes a row, whatever the shape.
TEST_F(GridFileTest, PaddingAndEmptyCellsCostNoStorage) {
  std::string wide = "a";
  for (int c = 1; c < 100000; ++c) wide += "\ta";
  wide += "\n";
  for (int r = 1; r <= 2000; ++r) wide += std::to_string(r) + "\n";
  std::string xs = "a\tb\tc\td\te\tf\tg\th\n";
  std::string tabs = xs;
  std::string middle = xs;
  for (int r = 0; r < 100000; ++r) {
    xs += "x\n";
    tabs += "\t\t\t\t\t\t\t\n";
    middle += "a\t\t\t\t\t\t\tb\n";
  }
  struct Case {
    const char* name;
    const std::string& file;
    int columns;
  } cases[] = {
      {"a wide header over one-field rows", wide, 100000},
      {"one-field rows under eight columns", xs, 8},
      {"rows of empty cells", tabs, 8},
      {"empty cells between two others", middle, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStrGrid grid;
    Load(grid, c.file);
    ASSERT_EQ(grid.GetColCount(), c.columns);
    grid.PutRObjectRun(0, grid.GetRowCount(), 1);  // numbered as the dataset numbers them
    EXPECT_EQ(grid.GetCells(c.columns - 1, grid.GetRowCount() - 1),
              c.columns == 8 && c.file == middle ? "b" : "");
    const std::size_t bound = 2 * c.file.size() + 16 * static_cast<std::size_t>(grid.GetRowCount());
    EXPECT_LE(TStrGridProbe::HeapBytes(grid), bound);
    // A cell put into a row of a wide table takes room for a few cells, not the row's width.
    for (int r = 1; r <= 100; ++r) grid.SetCells(1, r, "v");
    EXPECT_LE(TStrGridProbe::HeapBytes(grid), bound);
  }
}

// A row keeps its cells whatever their lengths: put whole (packed: 16-bit
// ends, and past 64 KiB of text the cells where the end passes each 64 KiB
// mark, one cell passing several), then one cell at a time (which turns the
// row into references), then saved and loaded again.
TEST_F(GridFileTest, RowsOfEveryLengthReadBack) {
  const std::string k64(65535, 'k');
  const std::string big(200000, 'b');
  TRows rows = {{"a", "b", "c"}, {"", "", ""},    {"a", "", ""},  {"", "", "z"}, {k64, "", ""},
                {k64, "x", ""},  {"y", k64, "w"}, {big, "", big}, {"", big, ""}, {big, big, "e"}};
  TStrGrid grid;
  Load(grid, "a\tb\tc\r\n");
  for (std::size_t r = 1; r < rows.size(); ++r) {
    grid.InsertRow(static_cast<int>(r), "old", nullptr);
    const std::string_view views[] = {rows[r][0], rows[r][1], rows[r][2]};
    grid.SetRowCells(static_cast<int>(r), views, 3);
  }
  EXPECT_EQ(RowsOf(grid), rows);
  std::vector<std::string_view> row(3);
  grid.GetRowViews(6, row.data());
  EXPECT_EQ(row[1], k64);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    grid.SetCells(1, static_cast<int>(r), "p" + rows[r][0]);
    rows[r][1] = "p" + rows[r][0];
  }
  EXPECT_EQ(RowsOf(grid), rows);
  TStrGrid again;
  Load(again, Save(grid));
  EXPECT_EQ(RowsOf(again), rows);
  EXPECT_EQ(again.LongestCells(),
            (std::vector<std::size_t>{big.size(), big.size() + 1, big.size()}));
}

TEST_F(GridFileTest, RowIdsAreFoundInALargeGridAfterEdits) {
  TStrGrid grid;
  TStringList cells;
  std::mt19937 random(3);
  Load(grid, TableFile(20000, 2, cells, random));
  for (int r = 0; r < grid.GetRowCount(); ++r) grid.PutRObject(r, Id(r + 1));
  EXPECT_EQ(grid.IndexOfObject(Id(15001)), 15000);
  grid.DeleteRow(100);
  grid.InsertRow(0, "first", Id(15001));  // now carried twice: the first row wins
  EXPECT_EQ(grid.IndexOfObject(Id(15001)), 0);
  grid.DeleteRow(0);
  EXPECT_EQ(grid.IndexOfObject(Id(15001)), 14999);
  grid.PutCObject(2 * 300 + 1, Id(15001));  // a non-first cell of row 300
  EXPECT_EQ(grid.IndexOfObject(Id(15001)), 300);
  grid.PutRObject(5000, nullptr);
  EXPECT_EQ(grid.IndexOfObject(Id(5002)), -1);  // row 5000 carried 5002 after the delete
  EXPECT_EQ(grid.IndexOfObject(nullptr), 0);    // the second cell of row 0 carries none
}

// A run of row objects put in one go lands as it would one by one: in blocks
// without objects yet, in blocks that carry some already, with a null among
// them (the value 0), and with the object index built; a row outside the
// grid changes nothing.
TEST_F(GridFileTest, RowObjectsPutInOneGoAsOneByOne) {
  TStringList cells;
  std::mt19937 random(5);
  const std::string file = TableFile(20000, 3, cells, random);
  TStrGrid bulk, single;
  Load(bulk, file);
  Load(single, file);
  const auto both = [&](int first, int count, std::intptr_t firstValue) {
    bulk.PutRObjectRun(first, count, firstValue);
    for (int i = 0; i < count; ++i) single.PutRObject(first + i, Id(firstValue + i));
  };
  for (int r = 7000; r < 8000; r += 3) both(r, 1, 900000 + r);  // some blocks carry objects
  bulk.PutCObject(3 * 12000 + 2, Id(5));                        // and one a non-first cell
  single.PutCObject(3 * 12000 + 2, Id(5));
  both(0, 10, -4);  // row 4 gets the value 0: no object
  both(10, 19990, 11);
  TStringList model;
  for (int i = 0; i < single.GetCount(); ++i)
    model.AddObject(single.GetView(i), single.GetObject(i));
  ExpectSameItems(bulk, model);
  EXPECT_EQ(bulk.IndexOfObject(Id(15001)), 15000);  // builds the index
  both(10000, 1, 4200000);
  both(10001, 1, 0);
  both(10002, 1, 4300000);
  EXPECT_EQ(bulk.IndexOfObject(Id(4200000)), 10000);
  EXPECT_EQ(bulk.IndexOfObject(Id(10002)), -1);
  EXPECT_EQ(bulk.IndexOfObject(Id(4300000)), 10002);
  EXPECT_THROW(bulk.PutRObjectRun(19999, 2, 1), EStringListError);
  EXPECT_EQ(bulk.GetRObject(19999), Id(20000));
}

// A search through a column of a large grid is shared out among threads:
// it must still answer the first row from firstRow on, wherever the matches
// fall among the threads' runs of blocks.
TEST_F(GridFileTest, ColumnSearchOfALargeGridFindsTheFirstRow) {
  TStringList cells;
  std::mt19937 random(9);
  TStrGrid grid;
  constexpr int kRows = 140000;  // over a million cells: several runs
  Load(grid, TableFile(kRows, 8, cells, random));
  grid.SetCells(3, 10, "twice");
  grid.SetCells(3, 130000, "twice");
  const std::string last = grid.GetCells(5, kRows - 1);
  const std::string otherColumn = grid.GetCells(3, 500);
  struct Case {
    int Col;
    std::string Text;
    int FirstRow;
    int Row;
  } cases[] = {
      {5, last, 0, kRows - 1},                            // in the last run only
      {3, "twice", 0, 10},                                // in the first run and a later one
      {3, "twice", 11, 130000},                           // from a row past the first
      {3, "twice", 130001, -1}, {2, otherColumn, 0, -1},  // a cell's text in another column
      {0, "absent", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text + " from row " + std::to_string(c.FirstRow));
    EXPECT_EQ(grid.FindInColumn(c.Col, c.Text, c.FirstRow), c.Row);
  }
  const std::string middle = grid.GetCells(2, 70000);
  EXPECT_EQ(grid.FindInColumn(2, middle), 70000);
  EXPECT_EQ(grid.FindInColumn(2, middle, 69999), 70000);
}

TEST_F(GridFileTest, LargeFilesSplitOnThreadsLoadAsReadLineByLine) {
  const std::string file = VariedFile(330000, 11);  // about 10 MB: several threads
  ASSERT_GT(file.size(), std::size_t{8} << 20);     // two segments at least
  // A file this large tells its progress: growing, and ending complete.
  std::vector<TProgress> reports;
  SetProgressHandler([&](const TProgress& p) { reports.push_back(p); });
  TStrGrid grid;
  Load(grid, file);
  SetProgressHandler({});
  const TRows rows = ReadLineByLine(file);
  EXPECT_EQ(RowsOf(grid), rows);
  // A grid this large is measured on helper threads too.
  std::vector<std::size_t> longest(rows[0].size(), 0);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) longest[c] = std::max(longest[c], row[c].size());
  EXPECT_EQ(grid.LongestCells(), longest);
  ASSERT_GE(reports.size(), 2u);
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].Done, reports[i - 1].Done);
  EXPECT_TRUE(reports.back().Finished);
  EXPECT_EQ(reports.back().Done, static_cast<long long>(file.size()));
  EXPECT_EQ(reports.back().Total, static_cast<long long>(file.size()));
  EXPECT_EQ(reports.back().What, "Loading");
}

TEST_F(GridFileTest, PipesAreReadInPiecesWithLinesAcrossTheirEnds) {
  // The first piece read from a pipe is 1 MiB: put a CR LF across its end,
  // and a line longer than a piece after it.
  std::string file = VariedFile(20000, 5);
  file.resize((std::size_t{1} << 20) - 1, 'z');
  file += "\r\nnext\tline\r\n" + std::string(3u << 20, 'w') + "\tlong\r\n" + VariedFile(5000, 6);
  const std::string path = PathOf("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(path, std::ios::binary) << file; });
  TStrGrid grid;
  grid.LoadFromFile(path);
  writer.join();
  EXPECT_EQ(RowsOf(grid), ReadLineByLine(file));
}

}  // namespace
