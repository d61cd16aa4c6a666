// The table analysis over an open TLineStore of 10^4, 10^5 and 10^6 records
// (bench/BenchData.h's file, typed by InferTypes: id and age Integer, score
// Float, date Date, the rest String), on one thread and on all: the
// statistics of every column, the frequencies of one text column (city) and
// the groups by it with a count, a sum and a mean of a Float column.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "BenchData.h"
#include "analysis/ColumnStats.h"
#include "analysis/Frequencies.h"
#include "analysis/GroupBy.h"
#include "analysis/TableRecords.h"
#include "dataset/LnStore.h"
#include "host/rtl/Parallelism.h"

namespace {

// The open table of `records` records, opened once per size.
TLineStore& Table(int records) {
  static std::map<int, std::unique_ptr<TLineStore>> tables;
  auto& table = tables[records];
  if (table == nullptr) {
    table = std::make_unique<TLineStore>(nullptr);
    table->SetFileName(bench::DataFile(records));
    table->SetInferTypes(true);
    table->Open();
  }
  return *table;
}

// Runs the state's case on its number of threads (0: the machine's).
class TThreads {
 public:
  explicit TThreads(const benchmark::State& state) : FSaved(GetParallelism()) {
    const auto threads = static_cast<unsigned>(state.range(1));
    SetParallelism({threads == 0 ? MachineThreads() : threads, 0});
  }
  ~TThreads() { SetParallelism(FSaved); }
  TThreads(const TThreads&) = delete;
  TThreads& operator=(const TThreads&) = delete;

 private:
  TParallelism FSaved;
};

void Sizes(benchmark::internal::Benchmark* b) {
  for (int records : {10'000, 100'000, 1'000'000})
    for (int threads : {1, 0}) b->Args({records, threads});
}

void BM_Stats(benchmark::State& state) {
  TLineStore& table = Table(static_cast<int>(state.range(0)));
  const TThreads threads(state);
  const TTableRecords records(table);
  for (auto _ : state) benchmark::DoNotOptimize(ColumnStats(records));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Stats)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_FrequenciesOfCity(benchmark::State& state) {
  TLineStore& table = Table(static_cast<int>(state.range(0)));
  const TThreads threads(state);
  const TTableRecords records(table, {"city"});
  for (auto _ : state) benchmark::DoNotOptimize(CountFrequencies(records));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrequenciesOfCity)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_GroupByCity(benchmark::State& state) {
  TLineStore& table = Table(static_cast<int>(state.range(0)));
  const TThreads threads(state);
  const TTableRecords records(table, {"city", "score"});
  const std::vector<TAggregate> aggregates = ParseAggregates("count,sum:score,mean:score");
  for (auto _ : state) benchmark::DoNotOptimize(GroupBy(records, {"city"}, aggregates));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GroupByCity)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
