// Row operations on a loaded TStrGrid at 10^4, 10^5 and 10^6 records, so
// that their growth with the table shows: inserting and deleting a row in
// the middle, replacing the cells of a middle row (what a post does), finding
// a row id (what a bookmark does), reading a middle row, and a full scan of
// every cell.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "BenchData.h"
#include "grid/StrGrid.h"

namespace {

void* Id(std::intptr_t value) {
  return reinterpret_cast<void*>(value);
}

// A loaded grid whose rows carry the row ids 1..RowCount, as the dataset
// gives them.
void LoadWithIds(TStrGrid& grid, int records) {
  grid.LoadFromFile(bench::DataFile(records));
  for (int r = 0; r < grid.GetRowCount(); ++r) grid.PutRObject(r, Id(r + 1));
}

void BM_InsertAndDeleteRowInTheMiddle(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  const int middle = grid.GetRowCount() / 2;
  for (auto _ : state) {
    grid.InsertRow(middle, "new", Id(-1));
    grid.DeleteRow(middle);
  }
  benchmark::DoNotOptimize(grid.GetCount());
}

void BM_InsertRowInTheMiddle(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  std::intptr_t id = -1;
  // Each iteration leaves one more row: the grid grows by at most the
  // iteration count, far below its size.
  for (auto _ : state) grid.InsertRow(grid.GetRowCount() / 2, "new", Id(id--));
  benchmark::DoNotOptimize(grid.GetCount());
}

void BM_DeleteRowInTheMiddle(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (grid.GetRowCount() < 2) {
      state.SkipWithError("table used up");
      break;
    }
    grid.DeleteRow(grid.GetRowCount() / 2);
  }
  benchmark::DoNotOptimize(grid.GetCount());
}

void BM_PostMiddleRow(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  const int middle = grid.GetRowCount() / 2;
  const std::string texts[2] = {"Paris", "Lisbon and a longer text than inline"};
  int flip = 0;
  for (auto _ : state) {
    for (int c = 0; c < grid.GetColCount(); ++c) grid.SetCells(c, middle, texts[flip]);
    flip ^= 1;
  }
}

void BM_IndexOfObjectInTheMiddle(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  const int middle = grid.GetRowCount() / 2;
  if (grid.IndexOfObject(Id(middle + 1)) != middle) state.SkipWithError("wrong row");
  for (auto _ : state) benchmark::DoNotOptimize(grid.IndexOfObject(Id(middle + 1)));
}

// The first lookup builds the value index: once per table, O(rows).
void BM_FirstIndexOfObject(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto grid = std::make_unique<TStrGrid>();
    LoadWithIds(*grid, records);
    state.ResumeTiming();
    benchmark::DoNotOptimize(grid->IndexOfObject(Id(records / 2)));
    state.PauseTiming();
    grid.reset();  // freed outside the timing
    state.ResumeTiming();
  }
}

void BM_IndexOfObjectAfterEdits(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  const int middle = grid.GetRowCount() / 2;
  (void)grid.IndexOfObject(Id(1));
  std::intptr_t id = -1;
  for (auto _ : state) {
    grid.InsertRow(middle / 2, "x", Id(id--));
    benchmark::DoNotOptimize(grid.IndexOfObject(Id(middle + 1)));
    grid.DeleteRow(middle / 2);
  }
}

void BM_ReadMiddleRow(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  const int middle = grid.GetRowCount() / 2;
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int c = 0; c < grid.GetColCount(); ++c) bytes += grid.GetCellView(c, middle).size();
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(grid.GetRObject(middle));
  }
}

void BM_ScanAllCells(benchmark::State& state) {
  TStrGrid grid;
  LoadWithIds(grid, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (int r = 0; r < grid.GetRowCount(); ++r)
      for (int c = 0; c < grid.GetColCount(); ++c) bytes += grid.GetCellView(c, r).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * grid.GetCount());
}

#define LST_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)
BENCHMARK(BM_InsertAndDeleteRowInTheMiddle) LST_SIZES;
BENCHMARK(BM_InsertRowInTheMiddle) LST_SIZES->Iterations(2000);
BENCHMARK(BM_DeleteRowInTheMiddle) LST_SIZES->Iterations(2000);
BENCHMARK(BM_PostMiddleRow) LST_SIZES;
BENCHMARK(BM_IndexOfObjectInTheMiddle) LST_SIZES;
BENCHMARK(BM_FirstIndexOfObject) LST_SIZES->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IndexOfObjectAfterEdits) LST_SIZES;
BENCHMARK(BM_ReadMiddleRow) LST_SIZES;
BENCHMARK(BM_ScanAllCells) LST_SIZES->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
