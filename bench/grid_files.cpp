// Loading and saving delimited text files with TStrGrid, over files of 10^4,
// 10^5 and 10^6 records of 8 fields (about 90 bytes a record, CR LF line
// ends). The files are generated once into the build folder, deterministic
// for a given size, and reused by later runs; figures are in bytes of file
// per second.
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

BENCHMARK(BM_LoadFromFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
