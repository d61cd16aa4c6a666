// TLineStore over tables of 10^4, 10^5 and 10^6 records of 8 string fields:
// opening (also typed by the values, InferTypes), a full scan
// reading every field, GetRecord (a jump to another
// record), FindKey of the last key, GotoBookmark to the last record, a
// post (and one that widens its field's slot), an insert and a delete in the
// middle (also in a filtered and in a sorted view, at 10^6 and 10^7
// records), building the filtered list (of 1 in 7 records, of every record,
// a text comparison and the same on an Integer field; the extended filters'
// contains test as LIKE and as stars, and IN with 100 constants on a text
// and an Integer field), building the sorted
// view of IndexFieldNames (on text fields, also by their upper case and
// naturally, and on an Integer field) and
// FindKey in it,
// and the write-back of a changed table (with and without the grid's share
// of it, so that the cost of flushing the file shows). The files are
// generated once into the build folder; the editing benchmarks work on a
// copy, which their table's close rewrites, but for those in a view, whose
// changes are cancelled (a copy of the 10^7 file would cost more than they
// measure).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchData.h"
#include "dataset/LnStore.h"
#include "grid/StrGrid.h"

namespace {

// The generator and word lists of the grid benchmarks; this file lays the
// table out its own way (one city a record, so a filter on it keeps 1 in 7).
using bench::kCity;
using bench::kFirst;
using bench::kLast;
using bench::kWord;
using bench::Pick;
using bench::TLcg;

// Path of the generated table of `records` records (the first field is the
// record's number, 1 to records), writing it when missing.
std::string DataFile(int records) {
  return bench::GeneratedFile("dataset", records, [](int i, TLcg& random, char(&line)[256]) {
    std::snprintf(line, sizeof line,
                  "%d\t%s %s\t%s\t%u\t%u.%02u\t20%02u-%02u-%02u\tK%05u\t%s %s %s\r\n", i,
                  Pick(random, kFirst), Pick(random, kLast), Pick(random, kCity),
                  18 + random.Next(70), random.Next(1000), random.Next(100), random.Next(25),
                  1 + random.Next(12), 1 + random.Next(28), random.Next(100000),
                  Pick(random, kWord), Pick(random, kWord), Pick(random, kWord));
  });
}

// An open table on the generated file (read only: never changed), or on a
// fresh copy of it (for the benchmarks that edit).
std::unique_ptr<TLineStore> OpenTable(int records, bool copy) {
  std::string path = DataFile(records);
  if (copy) {
    const std::string edited = std::string(LST_BENCH_DATA_DIR) + "/dataset-edit.txt";
    std::filesystem::copy_file(path, edited, std::filesystem::copy_options::overwrite_existing);
    path = edited;
  }
  auto table = std::make_unique<TLineStore>(nullptr);
  table->SetFileName(path);
  table->Open();
  // The first bookmark lookup of a large table builds the grid's index of
  // row ids (BM_FirstBookmarkLookup); the others measure the steady state.
  table->Last();
  table->GotoBookmark(table->GetBookmarkPtr());
  table->First();
  return table;
}

// An open table on the generated file with FieldTypes `types` ("" for
// none: every field a string field).
std::unique_ptr<TLineStore> OpenTyped(int records, const char* types) {
  auto table = std::make_unique<TLineStore>(nullptr);
  table->SetFileName(DataFile(records));
  TStringList list;
  list.SetText(types);
  table->SetFieldTypes(list);
  table->Open();
  return table;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
}

void BM_Open(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TLineStore table(nullptr);
  table.SetFileName(DataFile(records));
  for (auto _ : state) {
    table.Open();
    state.PauseTiming();
    if (table.GetRecordCount() != records) state.SkipWithError("wrong record count");
    table.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_Open)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The open that types the fields by their values (InferTypes, as lstore
// --infer-types opens): the pass that sizes the fields also reads every
// cell's type.
void BM_OpenInferTypes(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TLineStore table(nullptr);
  table.SetFileName(DataFile(records));
  table.SetInferTypes(true);
  for (auto _ : state) {
    table.Open();
    state.PauseTiming();
    if (table.FieldByName("id")->GetDataType() != ftInteger) state.SkipWithError("id not typed");
    table.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_OpenInferTypes)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_ScanAllFields(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, false);
  for (auto _ : state) {
    for (table->First(); !table->GetEof(); table->Next()) {
      for (int f = 0; f < table->GetFieldCount(); ++f) {
        benchmark::DoNotOptimize(table->GetFields().GetField(f)->GetAsString());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_ScanAllFields)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_FindKeyLast(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, false);
  const std::string key = std::to_string(records);
  for (auto _ : state) {
    if (!table->FindKey({key})) state.SkipWithError("key not found");
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_FindKeyLast)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// A move to a record far from the last one fetches it into the buffer ring.
void BM_GetRecord(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, false);
  int n = 0;
  for (auto _ : state) {
    table->SetRecNo((n++ & 1) != 0 ? records / 3 : records / 3 * 2);
    benchmark::DoNotOptimize(table->GetRecNo());
  }
}
BENCHMARK(BM_GetRecord)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_GotoBookmarkLast(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, false);
  table->Last();
  const TBookmark last = table->GetBookmarkPtr();
  table->First();
  for (auto _ : state) table->GotoBookmark(last);
}
BENCHMARK(BM_GotoBookmarkLast)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// The first lookup after an open, which builds the index of row ids.
void BM_FirstBookmarkLookup(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TLineStore table(nullptr);
  table.SetFileName(DataFile(records));
  for (auto _ : state) {
    state.PauseTiming();
    table.Open();
    table.Last();
    const TBookmark last = table.GetBookmarkPtr();
    table.First();
    state.ResumeTiming();
    table.GotoBookmark(last);
    state.PauseTiming();
    table.Close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstBookmarkLookup)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_PostMiddle(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, true);
  table->SetRecNo(records / 2);
  TField* note = table->FieldByName("note");
  int n = 0;
  for (auto _ : state) {
    table->Edit();
    note->SetAsString((++n & 1) != 0 ? "changed" : "again");
    table->Post();
  }
}
BENCHMARK(BM_PostMiddle)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// A post whose value is longer than its field's slot: the record is laid out
// anew and the framework's buffers replaced. Each round opens the table
// afresh (not timed), so that every timed post widens the slot once; the
// rounds are few, since the open costs far more than what is timed.
void BM_PostWidening(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string wide(200, 'w');
  for (auto _ : state) {
    state.PauseTiming();
    auto table = OpenTable(records, false);
    table->SetRecNo(records / 2);
    TField* note = table->FieldByName("note");
    state.ResumeTiming();
    table->Edit();
    note->SetAsString(wide);
    table->Post();
    state.PauseTiming();
    table->CancelChanges();  // the generated file stays as it is
    table.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PostWidening)->Apply(Sizes)->Iterations(30)->Unit(benchmark::kMicrosecond);

void BM_InsertMiddle(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, true);
  TField* id = table->FieldByName("id");
  for (auto _ : state) {
    table->SetRecNo(records / 2);
    table->Insert();
    id->SetAsString("new");
    table->Post();
  }
}
BENCHMARK(BM_InsertMiddle)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_DeleteMiddle(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, true);
  for (auto _ : state) {
    if (table->GetRecordCount() < records - records / 10) {
      // Keep the table near its size: start again from the file.
      state.PauseTiming();
      table.reset();
      table = OpenTable(records, true);
      state.ResumeTiming();
    }
    table->SetRecNo(table->GetRecordCount() / 2);
    table->Delete();
  }
}
BENCHMARK(BM_DeleteMiddle)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// Edits in a view: in the middle of the records a filter keeps (city Paris,
// 1 in 7) or of all of them sorted by name. The entries of the view name
// their records without a walk over the view, so an edit costs about what it
// costs without one (BM_InsertMiddle, BM_DeleteMiddle), at 10^6 records as
// at 10^7.
void ViewSizes(benchmark::internal::Benchmark* b) {
  b->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000);
}

std::unique_ptr<TLineStore> OpenView(int records, bool sorted) {
  auto table = OpenTable(records, false);
  if (sorted) {
    table->SetIndexFieldNames("name");
  } else {
    table->SetFilterText("city = 'Paris'");
    table->SetFiltered(true);
  }
  return table;
}

void InsertInView(benchmark::State& state, bool sorted) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenView(records, sorted);
  TField* id = table->FieldByName("id");
  for (auto _ : state) {
    table->SetRecNo(table->GetRecordCount() / 2);
    table->Insert();
    id->SetAsString("new");
    table->Post();
  }
  table->CancelChanges();  // the generated file stays as it is
}

void DeleteInView(benchmark::State& state, bool sorted) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenView(records, sorted);
  const int start = table->GetRecordCount();
  for (auto _ : state) {
    if (table->GetRecordCount() < start - start / 10) {
      // Keep the view near its size: start again from the file.
      state.PauseTiming();
      table->CancelChanges();
      table.reset();
      table = OpenView(records, sorted);
      state.ResumeTiming();
    }
    table->SetRecNo(table->GetRecordCount() / 2);
    table->Delete();
  }
  table->CancelChanges();
}

void BM_InsertFiltered(benchmark::State& state) {
  InsertInView(state, false);
}
BENCHMARK(BM_InsertFiltered)->Apply(ViewSizes)->Unit(benchmark::kMicrosecond);
void BM_DeleteFiltered(benchmark::State& state) {
  DeleteInView(state, false);
}
BENCHMARK(BM_DeleteFiltered)->Apply(ViewSizes)->Unit(benchmark::kMicrosecond);
void BM_InsertSorted(benchmark::State& state) {
  InsertInView(state, true);
}
BENCHMARK(BM_InsertSorted)->Apply(ViewSizes)->Unit(benchmark::kMicrosecond);
void BM_DeleteSorted(benchmark::State& state) {
  DeleteInView(state, true);
}
BENCHMARK(BM_DeleteSorted)->Apply(ViewSizes)->Unit(benchmark::kMicrosecond);

// Switching the filter of `table` on, `records` records, each time: the
// list of the records in view is built. `every`: the filter keeps them all.
void TimeFilterBuild(benchmark::State& state, TLineStore& table, int records, bool every) {
  for (auto _ : state) {
    table.SetFiltered(true);
    state.PauseTiming();
    if (every ? table.GetRecordCount() != records : table.GetRecordCount() == 0)
      state.SkipWithError(every ? "a record out of view" : "no record in view");
    table.SetFiltered(false);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
}

// Switching the filter on lists the records in view (city Paris, 1 in 7).
void BM_FilterBuild(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, false);
  table->SetFilterText("city = 'Paris'");
  TimeFilterBuild(state, *table, records, false);
}
BENCHMARK(BM_FilterBuild)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The same comparison of the record number as text (every string field)
// and as a value (id an Integer field): the typed filter reads each cell's
// number. Each keeps about half the records.
void FilterIdAbove(benchmark::State& state, const char* types, const std::string& filter) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTyped(records, types);
  table->SetFilterText(filter);
  TimeFilterBuild(state, *table, records, false);
}
void BM_FilterText(benchmark::State& state) {
  FilterIdAbove(state, "", "id > '5'");
}
void BM_FilterTypedInteger(benchmark::State& state) {
  FilterIdAbove(state, "id=Integer", "id > " + std::to_string(state.range(0) / 2));
}
BENCHMARK(BM_FilterText)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterTypedInteger)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The extended filters against the same yardstick as BM_FilterBuild (city
// = 'Paris', 1 in 7): a contains test written as LIKE and as stars (the
// pattern is made once a build), and IN with 100 constants, one of them
// Paris (a set made once, one lookup a record), also on an Integer field
// beside one "=" there.
std::unique_ptr<TLineStore> OpenExtended(int records, const char* types,
                                         const std::string& filter) {
  auto table = OpenTyped(records, types);
  table->SetApplyFilterOptions(true);
  table->SetExtendedFilters(true);
  table->SetFilterText(filter);
  return table;
}
std::string InList(const std::string& hit, bool quoted) {
  std::string list = "(" + hit;
  for (int i = 1; i < 100; ++i) {
    const std::string item =
        quoted ? "'Town" + std::to_string(i * 37) + "'" : std::to_string(1000 + i);
    list += ", " + item;
  }
  return list + ")";
}
// The yardstick under the same settings: one "=".
void BM_FilterEqualExtended(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TimeFilterBuild(state, *OpenExtended(records, "", "city = 'Paris'"), records, false);
}
void BM_FilterLikeContains(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TimeFilterBuild(state, *OpenExtended(records, "", "city LIKE '%ari%'"), records, false);
}
void BM_FilterStarsContains(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TimeFilterBuild(state, *OpenExtended(records, "", "city = '*ari*'"), records, false);
}
void BM_FilterIn100(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TimeFilterBuild(state, *OpenExtended(records, "", "city IN " + InList("'Paris'", true)), records,
                  false);
}
void BM_FilterTypedEqual(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TimeFilterBuild(state, *OpenExtended(records, "age=Integer", "age = 30"), records, false);
}
void BM_FilterTypedIn100(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TimeFilterBuild(state, *OpenExtended(records, "age=Integer", "age IN " + InList("30", false)),
                  records, false);
}
BENCHMARK(BM_FilterEqualExtended)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterLikeContains)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterStarsContains)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterIn100)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterTypedEqual)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterTypedIn100)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The list of a filter that keeps every record: the yardstick of the
// sorted view's build, which orders as many.
void BM_FilterBuildEvery(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, false);
  table->SetFilterText("city <> 'Atlantis'");
  TimeFilterBuild(state, *table, records, true);
}
BENCHMARK(BM_FilterBuildEvery)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Setting IndexFieldNames sorts every record: by the name ("Anna Rossi":
// 56 values, so long runs of equal keys whose bytes go past one key), by the
// note (three words: long shared prefixes), and by the age as an Integer
// field (its cells read as numbers).
// The text orders sort the name by its upper case, and the date (three
// numbers) naturally: each cell's order text made once, then the same sort.
void IndexBuild(benchmark::State& state, const char* index, const char* types,
                bool caseInsensitive = false, bool natural = false) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTyped(records, types);
  table->SetIndexCaseInsensitive(caseInsensitive);
  table->SetIndexNaturalOrder(natural);
  for (auto _ : state) {
    table->SetIndexFieldNames(index);
    state.PauseTiming();
    if (table->GetRecordCount() != records) state.SkipWithError("a record out of view");
    table->SetIndexFieldNames("");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * records);
}
void BM_IndexBuildName(benchmark::State& state) {
  IndexBuild(state, "name", "");
}
BENCHMARK(BM_IndexBuildName)->Apply(Sizes)->Unit(benchmark::kMillisecond);
void BM_IndexBuildNote(benchmark::State& state) {
  IndexBuild(state, "note DESC", "");
}
BENCHMARK(BM_IndexBuildNote)->Apply(Sizes)->Unit(benchmark::kMillisecond);
void BM_IndexBuildInteger(benchmark::State& state) {
  IndexBuild(state, "age", "age=Integer");
}
BENCHMARK(BM_IndexBuildInteger)->Apply(Sizes)->Unit(benchmark::kMillisecond);
void BM_IndexBuildNameCaseInsensitive(benchmark::State& state) {
  IndexBuild(state, "name", "", true, false);
}
BENCHMARK(BM_IndexBuildNameCaseInsensitive)->Apply(Sizes)->Unit(benchmark::kMillisecond);
void BM_IndexBuildDateNatural(benchmark::State& state) {
  IndexBuild(state, "date", "", false, true);
}
BENCHMARK(BM_IndexBuildDateNatural)->Apply(Sizes)->Unit(benchmark::kMillisecond);
void BM_IndexBuildDate(benchmark::State& state) {
  IndexBuild(state, "date", "");
}
BENCHMARK(BM_IndexBuildDate)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// FindKey on the index (code, then id: a unique key), for keys of records
// spread over the table, one after another.
void BM_IndexFindKey(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, false);
  table->SetIndexFieldNames("code;id");
  std::vector<std::vector<Variant>> keys;
  for (int n = 1; n <= 1024; ++n) {
    table->SetRecNo(static_cast<int>(static_cast<long long>(records) * n / 1025));
    keys.push_back({Variant(table->FieldByName("code")->GetAsString()),
                    Variant(table->FieldByName("id")->GetAsString())});
  }
  std::size_t k = 0;
  for (auto _ : state) {
    if (!table->FindKey(keys[k++ & 1023])) state.SkipWithError("key not found");
  }
}
BENCHMARK(BM_IndexFindKey)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// The close of a changed table: the file written beside, flushed to the
// disk and renamed over the old one.
void BM_SaveOnClose(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  auto table = OpenTable(records, true);
  for (auto _ : state) {
    state.PauseTiming();
    // The close frees the default fields: look the field up in each open.
    if (!table->GetActive()) table->Open();
    table->SetRecNo(records / 2);
    table->Edit();
    table->FieldByName("note")->SetAsString("saved");
    table->Post();
    state.ResumeTiming();
    table->Close();
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_SaveOnClose)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The grid's share of the close above: the same text written to a file,
// without the flush and the rename.
void BM_SaveGridOnly(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TStrGrid grid;
  grid.LoadFromFile(DataFile(records));
  const std::string path = std::string(LST_BENCH_DATA_DIR) + "/dataset-grid-save.txt";
  for (auto _ : state) grid.SaveToFile(path);
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_SaveGridOnly)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
