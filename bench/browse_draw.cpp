// The browse screen over TLineStore at 10^4 and 10^6 records: a page down
// and a jump to the last record, each with the redraw that follows, drawn
// into a screen in memory (120 x 40 cells, 37 record rows), so that the
// figures are the grid's and the dataset's CPU time without the terminal.
// Both should cost the same at either size: the grid reads the records on
// screen only. The first screen of a real terminal is timed by
// bench/browse_first_screen.py against lstore count.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchData.h"
#include "dataset/LnStore.h"
#include "host/ui/Browser.h"
#include "host/ui/MemoryScreen.h"

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 40;

// A table of the grid benchmarks' file, in a browser on a memory screen.
struct TBrowseBench {
  TLineStore Table{nullptr};
  TBrowseHost Host;
  std::unique_ptr<TBrowser> Browser;
  TMemoryScreen Screen{kWidth, kHeight};

  explicit TBrowseBench(int records) {
    Table.SetFileName(bench::DataFile(records));
    Table.Open();
    Browser = std::make_unique<TBrowser>(Table, Host, "grid.txt");
    Browser->Resize(kWidth, kHeight);
    Browser->Draw(Screen);
  }
  void Key(const TKey& key) {
    Browser->HandleKey(key);
    Browser->Draw(Screen);
  }
};

void BM_PageDownAndDraw(benchmark::State& state) {
  TBrowseBench b(static_cast<int>(state.range(0)));
  const TKey pageDown(kcPageDown);
  for (auto _ : state) {
    if (b.Table.GetEof()) {
      state.PauseTiming();
      b.Key(TKey::Char("g"));
      state.ResumeTiming();
    }
    b.Key(pageDown);
    benchmark::DoNotOptimize(b.Screen.GetFlushes());
  }
  state.SetLabel("CPU time per page and redraw");
}
BENCHMARK(BM_PageDownAndDraw)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_LastRecordAndDraw(benchmark::State& state) {
  TBrowseBench b(static_cast<int>(state.range(0)));
  const TKey last = TKey::Char("G");
  const TKey first = TKey::Char("g");
  for (auto _ : state) {
    b.Key(last);
    state.PauseTiming();
    b.Key(first);
    state.ResumeTiming();
  }
  state.SetLabel("CPU time per jump to the last record and redraw");
}
BENCHMARK(BM_LastRecordAndDraw)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
