// Loading and saving delimited text files with TStrGrid, over files of 10^4,
// 10^5 and 10^6 records of 8 fields (about 90 bytes a record, CR LF line
// ends): plain, keeping the text of untouched lines (PreserveText), saving
// after a one-cell edit (also at 10^7), and CSV with quoted line breaks
// (also at 10^7). The files are generated once into the build folder,
// deterministic for a given size, and reused by later runs; figures are in
// bytes of file per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "BenchData.h"
#include "grid/StrGrid.h"

namespace {

using bench::DataFile;

void BM_LoadFromFile(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string path = DataFile(records);
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    TStrGrid grid;
    grid.LoadFromFile(path);
    benchmark::DoNotOptimize(grid.GetCount());
    if (grid.GetRowCount() != records + 1) state.SkipWithError("wrong row count");
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["records"] = records;
}

void BM_SaveToFile(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string path = DataFile(records);
  TStrGrid grid;
  grid.LoadFromFile(path);
  const std::string out = std::string(LST_BENCH_DATA_DIR) + "/grid-save.txt";
  for (auto _ : state) grid.SaveToFile(out);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(out)));
  state.counters["records"] = records;
  std::filesystem::remove(out);
}

// The file of `kind`: 0 the benchmark file (a quoted note every 16th
// record), 1 the same unquoted, 2 every field quoted.
std::string FileOfKind(int records, std::int64_t kind) {
  if (kind == 1) return bench::PlainDataFile(records);
  if (kind == 2) return bench::QuotedDataFile(records);
  return DataFile(records);
}

// A load that keeps the text of the lines it would not write back the same
// (PreserveText, the file's own line ends), against one that does not:
// args records, file kind (FileOfKind), PreserveText.
void BM_LoadPreserved(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string path = FileOfKind(records, state.range(1));
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    TStrGrid grid;
    grid.SetLineEnd(leAsRead);
    grid.SetPreserveText(state.range(2) != 0);
    grid.LoadFromFile(path);
    benchmark::DoNotOptimize(grid.GetCount());
    if (grid.GetRowCount() != records + 1) state.SkipWithError("wrong row count");
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["records"] = records;
}

// The save after one cell of the middle record was set: args records,
// PreserveText (the untouched rows then written as their lines stood).
void BM_SaveOneEdit(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string path = DataFile(records);
  TStrGrid grid;
  grid.SetLineEnd(leAsRead);
  grid.SetPreserveText(state.range(1) != 0);
  grid.LoadFromFile(path);
  grid.SetCells(7, records / 2, "edited");
  const std::string out = std::string(LST_BENCH_DATA_DIR) + "/grid-save-edit.txt";
  for (auto _ : state) grid.SaveToFile(out);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(out)));
  state.counters["records"] = records;
  std::filesystem::remove(out);
}

// A CSV file whose quoted fields (one in twenty) hold line breaks, read
// with QuotedLineBreaks (args records, 1) and line by line (0): the same
// bytes, the records found across the helper threads' cuts against lines.
void BM_LoadQuotedLineBreaks(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string path = bench::MultiLineCsvFile(records);
  const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  const bool lineBreaks = state.range(1) != 0;
  for (auto _ : state) {
    TStrGrid grid;
    grid.SetDivChar(',');
    grid.SetQuotedLineBreaks(lineBreaks);
    grid.LoadFromFile(path);
    benchmark::DoNotOptimize(grid.GetCount());
    if (lineBreaks && grid.GetRowCount() != records + 1) state.SkipWithError("wrong row count");
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["records"] = records;
}

BENCHMARK(BM_LoadFromFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPreserved)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneEdit)
    ->ArgsProduct({{10000, 1000000, 10000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadQuotedLineBreaks)
    ->ArgsProduct({{10000, 1000000, 10000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
