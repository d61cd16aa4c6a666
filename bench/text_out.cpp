// lstore's TSV output over tables of 10^4, 10^5 and 10^6 records of 8
// fields: the escaping writer alone (every cell of a loaded grid given to
// TTsvWriter::Value), and the whole of `lstore show --format tsv` after the
// open (WriteTsvRecords reading an open TLineStore, through the cursor and
// straight from the cells); then the other output forms the same way
// (WriteRecords: csv, markdown, raw, json, table), each through the cursor
// and straight from the cells as show reads them. The text goes to a stream
// that drops it, so that no figure includes the disk or a pipe.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "BenchData.h"
#include "dataset/LnStore.h"
#include "grid/StrGrid.h"
#include "package/TableMethods.h"
#include "tools/lstore/output/Records.h"
#include "tools/lstore/output/TsvWriter.h"

namespace {

// A stream buffer that counts what it is given and drops it.
class TCountingSink : public std::streambuf {
 public:
  [[nodiscard]] std::int64_t GetBytes() const noexcept { return FBytes; }

 protected:
  int_type overflow(int_type c) override {
    ++FBytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    FBytes += n;
    return n;
  }

 private:
  std::int64_t FBytes = 0;
};

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
}

void BM_TsvWriterValues(benchmark::State& state) {
  TStrGrid grid;
  grid.LoadFromFile(bench::DataFile(static_cast<int>(state.range(0))));
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(grid.GetCount()));
  for (int i = 0; i < grid.GetCount(); ++i) cells.push_back(grid.Get(i));
  const auto columns = static_cast<std::size_t>(grid.GetColCount());
  TCountingSink sink;
  std::ostream out(&sink);
  for (auto _ : state) {
    TTsvWriter tsv(out);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      tsv.Value(cells[i]);
      if ((i + 1) % columns == 0) tsv.EndLine();
    }
    tsv.Flush();
  }
  state.SetBytesProcessed(sink.GetBytes());
}
BENCHMARK(BM_TsvWriterValues)->Apply(Sizes);

void BM_WriteTsvRecords(benchmark::State& state) {
  TLineStore table(nullptr);
  table.SetFileName(bench::DataFile(static_cast<int>(state.range(0))));
  table.Open();
  const std::vector<TField*> fields = SelectFields(table, {});
  TCountingSink sink;
  std::ostream out(&sink);
  for (auto _ : state) WriteTsvRecords(out, table, fields);
  state.SetBytesProcessed(sink.GetBytes());
  state.counters["records"] = static_cast<double>(table.GetRecordCount());
}
BENCHMARK(BM_WriteTsvRecords)->Apply(Sizes);

// The same, reading the records straight from the cells through the
// package's entry point, formatted in parts on helper threads.
void BM_WriteTsvRecordsDirect(benchmark::State& state) {
  TLineStore table(nullptr);
  table.SetFileName(bench::DataFile(static_cast<int>(state.range(0))));
  table.Open();
  const std::vector<TField*> fields = SelectFields(table, {});
  TCountingSink sink;
  std::ostream out(&sink);
  for (auto _ : state)
    WriteTsvRecords(out, table, fields, {}, nullptr, {&LstReadRecordTexts, &LstGetFieldText, {}});
  state.SetBytesProcessed(sink.GetBytes());
  state.counters["records"] = static_cast<double>(table.GetRecordCount());
}
BENCHMARK(BM_WriteTsvRecordsDirect)->Apply(Sizes)->UseRealTime();

// Arguments: the records, the format, and 1 to read straight from the cells.
void BM_WriteRecords(benchmark::State& state) {
  TLineStore table(nullptr);
  table.SetFileName(bench::DataFile(static_cast<int>(state.range(0))));
  table.Open();
  const std::vector<TField*> fields = SelectFields(table, {});
  const bool direct = state.range(2) != 0;
  const TRecordsOutput output{static_cast<TTextFormat>(state.range(1)),
                              {},
                              {},
                              direct ? &LstReadRecordTexts : nullptr,
                              &LstGetFieldText,
                              &LstReadRecordSides};
  static const char* const kNames[] = {"table", "tsv", "json", "csv", "markdown", "raw"};
  state.SetLabel(std::string(kNames[output.Format]) + (state.range(2) != 0 ? ", direct" : ""));
  TCountingSink sink;
  std::ostream out(&sink);
  for (auto _ : state) WriteRecords(out, table, fields, output);
  state.SetBytesProcessed(sink.GetBytes());
}
BENCHMARK(BM_WriteRecords)
    ->ArgsProduct({{10'000, 100'000, 1'000'000},
                   {tfCsv, tfMarkdown, tfRaw, tfJson, tfTable},
                   {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
