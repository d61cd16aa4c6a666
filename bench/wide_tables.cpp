// TLineStore over wide tables: open and close of a one-record table of 10^4,
// 10^5 and 10^6 columns (names c0, c1, ..., values 0, 1, ...), beside the same
// bytes read as a one-column table (every TAB a line end, so the same values
// are records instead of fields). The wide table makes a field, a field
// definition and a slot per column; its cost should stay within a small
// multiple of the tall one's, whose load is the grid's fastest path.
// The files are generated once into the build folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dataset/LnStore.h"

namespace {

// The table of `columns` columns, as one wide record or one tall column.
std::string TableFile(int columns, bool wide) {
  const std::string path = std::string(LST_BENCH_DATA_DIR) + "/" + (wide ? "wide-" : "tall-") +
                           std::to_string(columns) + ".txt";
  if (std::filesystem::exists(path)) return path;
  const char divider = wide ? '\t' : '\n';
  std::string text;
  for (int i = 0; i < columns; ++i)
    text += (i ? std::string(1, divider) : "") + "c" + std::to_string(i);
  text += '\n';
  for (int i = 0; i < columns; ++i) text += (i ? std::string(1, divider) : "") + std::to_string(i);
  text += '\n';
  const std::string temporary = path + ".part";
  std::ofstream(temporary, std::ios::binary) << text;
  std::filesystem::rename(temporary, path);
  return path;
}

void OpenClose(benchmark::State& state, bool wide) {
  const int columns = static_cast<int>(state.range(0));
  const std::string path = TableFile(columns, wide);
  for (auto _ : state) {
    TLineStore table(nullptr);
    table.SetFileName(path);
    table.Open();
    benchmark::DoNotOptimize(table.GetFieldCount());
    table.Close();
  }
  state.SetItemsProcessed(state.iterations() * columns);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<long long>(std::filesystem::file_size(path)));
}

void BM_OpenCloseWide(benchmark::State& state) {
  OpenClose(state, true);
}
void BM_OpenCloseTall(benchmark::State& state) {
  OpenClose(state, false);
}
BENCHMARK(BM_OpenCloseWide)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCloseTall)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
