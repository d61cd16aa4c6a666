// The radix sort of the sorted view's build (dataset/internal/RowSorter.h).
#include "dataset/internal/RowSorter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "grid/StrGrid.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/ScratchMemory.h"

namespace lst_dataset_detail {

std::uint64_t TextKey(std::string_view text, std::size_t depth) noexcept {
  if (text.size() <= depth) return 0;
  const std::size_t remaining = text.size() - depth;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + depth;
  std::uint64_t key = 0;
  if (remaining >= 8) {
    std::memcpy(&key, p, 8);
    if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
    return (key & ~std::uint64_t{0xFF}) | 8;
  }
  for (std::size_t i = 0; i < remaining; ++i) key |= std::uint64_t{p[i]} << (56 - 8 * i);
  return key | remaining;
}

namespace {

// A record being sorted: its key at the field and depth being sorted, the
// short key of the bytes after those (read with them, so that a run of
// equal keys sorts on without reading its texts again, which lie all over
// the memory by then), and its place in the rows given (which is also its
// rank among equals). 16 bytes, so that a radix pass moves little.
struct TEntry {
  std::uint64_t Key;
  std::uint32_t Next;
  std::uint32_t Index;
};

// Text bytes a key holds, and a short key; the lowest byte of either says
// how many bytes remain from its depth (see TextKey).
constexpr std::size_t kChunk = 7;
constexpr std::size_t kNextChunk = 3;
// Runs of at most this many entries are sorted by comparisons: below it the
// radix passes' counting costs more than they save.
constexpr std::size_t kSmallRun = 64;
// How many entries ahead a key's text is asked for.
constexpr std::size_t kAhead = 8;

// The short key of `text` from byte `depth` on, in the same order.
std::uint32_t NextKey(std::string_view text, std::size_t depth) noexcept {
  if (text.size() <= depth) return 0;
  const std::size_t remaining = text.size() - depth;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + depth;
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < kNextChunk && i < remaining; ++i)
    key |= std::uint32_t{p[i]} << (24 - 8 * i);
  return key | static_cast<std::uint32_t>(std::min(remaining, kNextChunk + 1));
}

// A cell's text while the rows are sorted: a plain pair, so that the list of
// them is made without writing it first (its pages are first touched by the
// threads that fill it).
struct TText {
  const char* Data;
  std::size_t Size;
};

// The order texts a sort makes (of a field that orders by its cells' upper
// case, or naturally): kept until the sort ends, in blocks that never move.
// One per part, so that the threads never share one.
class TTextArena {
 public:
  std::string_view Keep(std::string_view text) {
    if (text.empty()) return {};
    if (FFree < text.size()) {
      const std::size_t size = std::max(kBlock, text.size());
      FBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
      FNext = FBlocks.back().get();
      FFree = size;
    }
    char* const kept = FNext;
    std::memcpy(kept, text.data(), text.size());
    FNext += text.size();
    FFree -= text.size();
    return {kept, text.size()};
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> FBlocks;
  char* FNext = nullptr;
  std::size_t FFree = 0;  // bytes left at FNext
};

// The least rows in view a part of a sort on helper threads has (fewer in
// all: the calling thread sorts alone), and the most parts.
constexpr std::size_t kRowsPerPart = std::size_t{1} << 15;
constexpr unsigned kMaxParts = 16;
// The first split on the threads sorts into at most 2^kBucketBits buckets
// by the leading bits of the keys' spread, one for the nulls beside them.
constexpr int kBucketBits = 10;
// A run of at least so many entries that a thread makes while sorting on
// several is left for any thread to take.
constexpr std::size_t kShareRun = 4096;

// Sorts the rows in view once. Work is a list of runs, each sorted on its
// own (runs never overlap), so no run waits on another and nothing recurses:
// a column of long equal prefixes costs passes, never stack.
//
// A large view is sorted on helper threads: the keys of the whole view are
// made in parts, the entries split by their keys' leading bits into buckets
// (each part's entries kept in order, so the split is stable), and the
// buckets sorted as runs of their own, each thread taking the largest left,
// the large runs they make shared out again. While every key of the view is
// the same (a common prefix, a column of one value) the split moves on to
// the bytes after the prefix or to the next field, on the threads too.
class TRowSorter {
 public:
  TRowSorter(const TStrGrid& grid, const std::vector<TIndexField>& fields,
             const std::vector<std::int32_t>& rows)
      : FGrid(grid),
        FFields(fields),
        FRows(rows),
        FSize(rows.size()),
        FMemory(FSize * (2 * sizeof(TEntry) + sizeof(TText))),
        FEntries(FMemory.Array<TEntry>(0, FSize)),
        FScratch(FMemory.Array<TEntry>(FSize * sizeof(TEntry), FSize)),
        FTexts(FMemory.Array<TText>(2 * FSize * sizeof(TEntry), FSize)) {}

  // The rows given, sorted. `parts`: the threads to share the work out to.
  std::vector<std::int32_t> Run(unsigned parts) {
    FArenas = std::vector<TTextArena>(std::max(parts, 1u));
    if (parts > 1) {
      SortOnThreads(parts);
    } else {
      MakeEntries(0, FSize);
      TWorker worker(FGrid, FArenas[0]);
      worker.Work.push_back({0, FSize, 0, 0, false});
      Drain(worker);
    }
    std::vector<std::int32_t> sorted(FSize);
    RunParts(parts, [&](std::size_t p) {
      for (std::size_t i = Bound(p, parts); i < Bound(p + 1, parts); ++i)
        sorted[i] = FRows[FEntries[i].Index];
    });
    return sorted;
  }

 private:
  // Entries [Lo, Hi) agree in every field before Field and in its first
  // Depth bytes; with HaveNext their Next holds their key at Depth; Keyed:
  // their keys at Depth are made (Key, and for a text Next after it), not
  // yet sorted by.
  struct TRun {
    std::size_t Lo, Hi, Field, Depth;
    bool HaveNext;
    bool Keyed = false;
  };

  // The runs of a sort on several threads: a thread out of runs takes the
  // largest one left, and one that makes a run worth sharing leaves it here,
  // so that a bucket much larger than the others does not keep one thread
  // at work while the rest wait.
  class TSharedRuns {
   public:
    void Push(const TRun& run) {
      {
        const std::lock_guard lock(FLock);
        FRuns.push_back(run);
        std::push_heap(FRuns.begin(), FRuns.end(), Smaller);
      }
      FWake.notify_one();
    }
    // The largest run left, for the caller to sort (then Done); false when
    // none is left and none is being sorted, so that none can come.
    bool Take(TRun& run) {
      std::unique_lock lock(FLock);
      FWake.wait(lock, [&] { return !FRuns.empty() || FBusy == 0; });
      if (FRuns.empty()) return false;
      std::pop_heap(FRuns.begin(), FRuns.end(), Smaller);
      run = FRuns.back();
      FRuns.pop_back();
      ++FBusy;
      return true;
    }
    // A run taken is sorted, with every run it made that was not shared
    // (or its sort failed).
    void Done() {
      bool last = false;
      {
        const std::lock_guard lock(FLock);
        last = --FBusy == 0 && FRuns.empty();
      }
      if (last) FWake.notify_all();
    }

   private:
    static bool Smaller(const TRun& a, const TRun& b) noexcept { return a.Hi - a.Lo < b.Hi - b.Lo; }

    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<TRun> FRuns;  // a heap, the largest on top
    unsigned FBusy = 0;       // runs taken and not done
  };

  // What one thread sorts with: its runs still to sort, a position of its
  // own in the grid (the grid's own reads are for one thread), the arena of
  // its part and the scratch of its comparisons; on several threads, the
  // runs they share.
  struct TWorker {
    TWorker(const TStrGrid& grid, TTextArena& arena, TSharedRuns* shared = nullptr,
            std::size_t shareFrom = 0)
        : Reader(grid), Arena(arena), Shared(shared), ShareFrom(shareFrom) {}
    void Push(const TRun& run) {
      if (Shared != nullptr && run.Hi - run.Lo >= ShareFrom) {
        Shared->Push(run);
      } else {
        Work.push_back(run);
      }
    }
    TStrGrid::TRowReader Reader;
    TTextArena& Arena;
    TOrderScratch Scratch;
    std::vector<TRun> Work;
    TSharedRuns* const Shared;
    const std::size_t ShareFrom;  // the least entries a run shared has
  };

  // The entries [lo, hi) as given: each its own rank, no key yet.
  void MakeEntries(std::size_t lo, std::size_t hi) noexcept {
    for (std::size_t i = lo; i < hi; ++i) FEntries[i] = TEntry{0, 0, static_cast<std::uint32_t>(i)};
  }

  // The first entry of part p of `parts` equal parts of the view.
  [[nodiscard]] std::size_t Bound(std::size_t p, std::size_t parts) const noexcept {
    return FSize * p / parts;
  }

  [[nodiscard]] std::string_view Text(std::uint32_t k) const noexcept {
    return {FTexts[k].Data, FTexts[k].Size};
  }
  // The text entry k sorts by in `field`: its cell, or the cell's order
  // text, kept in the worker's arena.
  void FetchText(std::uint32_t k, const TIndexField& field, TWorker& worker) {
    std::string_view text = worker.Reader.Cell(field.Column, FRows[k]);
    if (field.HasOrderText()) text = worker.Arena.Keep(OrderText(field, text, worker.Scratch.A));
    FTexts[k] = TText{text.data(), text.size()};
  }

  // The key of an entry at a field and depth whose text is fetched: a text's
  // bytes from `depth` (Key) and after them (Next), in the field's
  // direction; a typed value's order in it, Next 1 for a null.
  void MakeKey(TEntry& e, const TIndexField& field, std::size_t depth) const noexcept {
    const std::string_view text = Text(e.Index);
    if (field.Type == ftString) {
      const std::uint64_t flip = field.Descending ? ~std::uint64_t{0} : 0;
      e.Key = TextKey(text, depth) ^ flip;
      e.Next = NextKey(text, depth + kChunk) ^ static_cast<std::uint32_t>(flip);
    } else {
      std::uint64_t key = 0;
      e.Next = CellOrderKey(field, text, key) ? 0 : 1;
      e.Key = key ^ (field.Descending ? ~std::uint64_t{0} : 0);
    }
  }

  void Drain(TWorker& worker) {
    while (!worker.Work.empty()) {
      const TRun run = worker.Work.back();
      worker.Work.pop_back();
      SortRun(run, worker);
    }
  }

  void SortRun(const TRun& run, TWorker& worker) {
    if (run.Hi - run.Lo < 2 || run.Field == FFields.size()) return;  // ties keep their rank
    const TIndexField& field = FFields[run.Field];
    if (run.Depth == 0 && !run.Keyed) {
      for (std::size_t i = run.Lo; i < run.Hi; ++i) FetchText(FEntries[i].Index, field, worker);
    }
    if (run.Hi - run.Lo <= kSmallRun) {
      SmallSort(run, worker);
      return;
    }
    if (run.Keyed) {
      if (field.Type != ftString) {
        SortKeyedValues(run, worker);
      } else {
        SortKeyedText(run, worker);
      }
      return;
    }
    if (field.Type != ftString) {
      SortValues(run, worker);
      return;
    }
    if (run.HaveNext) {
      for (std::size_t i = run.Lo; i < run.Hi; ++i) FEntries[i].Key = FEntries[i].Next;
    } else {
      for (std::size_t i = run.Lo; i < run.Hi; ++i) {
        // Below the first field's first bytes the texts lie all over the
        // memory: ask for them a few entries ahead (their views further).
        if (i + 2 * kAhead < run.Hi) __builtin_prefetch(&FTexts[FEntries[i + 2 * kAhead].Index]);
        if (i + kAhead < run.Hi)
          __builtin_prefetch(FTexts[FEntries[i + kAhead].Index].Data + run.Depth);
        MakeKey(FEntries[i], field, run.Depth);
      }
    }
    SortKeyedText(run, worker);
  }

  // A run by a string field whose keys are made: radix passes, then runs
  // of equal keys: the text goes on (more bytes to sort by), or it ended and
  // the next field decides.
  void SortKeyedText(const TRun& run, TWorker& worker) {
    const TIndexField& field = FFields[run.Field];
    // A key of a run ends in the count of the bytes that remain; one more
    // than the key holds says that the text goes on.
    const std::uint64_t flip =
        field.Descending ? (run.HaveNext ? std::uint64_t{0xFFFFFFFF} : ~std::uint64_t{0}) : 0;
    const std::uint64_t more = run.HaveNext ? kNextChunk + 1 : kChunk + 1;
    const std::size_t width = run.HaveNext ? kNextChunk : kChunk;
    RadixSort(run.Lo, run.Hi);
    for (std::size_t a = run.Lo, b = run.Lo; a < run.Hi; a = b) {
      const std::uint64_t key = FEntries[a].Key;
      for (b = a + 1; b < run.Hi && FEntries[b].Key == key; ++b) {
      }
      if (b - a < 2) continue;
      if (((key ^ flip) & 0xFF) == more) {
        worker.Push({a, b, run.Field, run.Depth + width, !run.HaveNext});
      } else {
        worker.Push({a, b, run.Field + 1, 0, false});
      }
    }
  }

  // A run by a typed field: the nulls apart (first, or last when
  // descending), the values by their order key; then each run of equal ones
  // by the next field.
  void SortValues(const TRun& run, TWorker& worker) {
    const TIndexField& field = FFields[run.Field];
    std::size_t nulls = 0;
    for (std::size_t i = run.Lo; i < run.Hi; ++i) {
      MakeKey(FEntries[i], field, 0);
      nulls += FEntries[i].Next;
    }
    const std::size_t values = run.Hi - run.Lo - nulls;
    // Stable: each side keeps the order of the run.
    std::size_t toNull = field.Descending ? run.Lo + values : run.Lo;
    std::size_t toValue = field.Descending ? run.Lo : run.Lo + nulls;
    for (std::size_t i = run.Lo; i < run.Hi; ++i)
      FScratch[FEntries[i].Next != 0 ? toNull++ : toValue++] = FEntries[i];
    std::copy(FScratch + run.Lo, FScratch + run.Hi, FEntries + run.Lo);
    const std::size_t valueLo = field.Descending ? run.Lo : run.Lo + nulls;
    const std::size_t nullLo = field.Descending ? run.Lo + values : run.Lo;
    if (nulls > 1) worker.Push({nullLo, nullLo + nulls, run.Field + 1, 0, false});
    SortKeyedValues({valueLo, valueLo + values, run.Field, 0, false}, worker);
  }

  // Values of a typed field whose keys are made: radix passes, then each run
  // of equal ones by the next field.
  void SortKeyedValues(const TRun& run, TWorker& worker) {
    if (run.Hi - run.Lo < 2) return;
    RadixSort(run.Lo, run.Hi);
    for (std::size_t a = run.Lo, b = run.Lo; a < run.Hi; a = b) {
      for (b = a + 1; b < run.Hi && FEntries[b].Key == FEntries[a].Key; ++b) {
      }
      if (b - a > 1) worker.Push({a, b, run.Field + 1, 0, false});
    }
  }

  // A stable least-significant-digit radix sort of [lo, hi) by Key, a byte
  // at a time; a byte that every entry shares costs no pass.
  void RadixSort(std::size_t lo, std::size_t hi) {
    const std::size_t n = hi - lo;
    std::array<std::array<std::uint32_t, 256>, 8> counts{};
    for (std::size_t i = lo; i < hi; ++i) {
      const std::uint64_t key = FEntries[i].Key;
      for (std::size_t d = 0; d < 8; ++d) ++counts[d][(key >> (8 * d)) & 0xFF];
    }
    TEntry* from = FEntries + lo;
    TEntry* to = FScratch + lo;
    const std::uint64_t any = from[0].Key;
    for (std::size_t d = 0; d < 8; ++d) {
      std::array<std::uint32_t, 256>& count = counts[d];
      if (count[(any >> (8 * d)) & 0xFF] == n) continue;
      std::uint32_t sum = 0;
      for (std::uint32_t& c : count) {
        const std::uint32_t here = c;
        c = sum;
        sum += here;
      }
      for (std::size_t i = 0; i < n; ++i) to[count[(from[i].Key >> (8 * d)) & 0xFF]++] = from[i];
      std::swap(from, to);
    }
    if (from != FEntries + lo) std::copy(from, from + n, FEntries + lo);
  }

  void SmallSort(const TRun& run, TWorker& worker) {
    std::sort(FEntries + run.Lo, FEntries + run.Hi,
              [&](const TEntry& a, const TEntry& b) { return Compare(a, b, run, worker) < 0; });
  }

  // The order of two entries of `run`: the run's field from its depth (the
  // bytes before agree; its texts fetched are the order texts), then the
  // later fields, then their rank.
  int Compare(const TEntry& a, const TEntry& b, const TRun& run, TWorker& worker) const {
    for (std::size_t f = run.Field; f < FFields.size(); ++f) {
      const TIndexField& field = FFields[f];
      int c = 0;
      if (f == run.Field) {
        const std::string_view x = Text(a.Index);
        const std::string_view y = Text(b.Index);
        if (field.Type == ftString) {
          const int order = x.substr(std::min(run.Depth, x.size()))
                                .compare(y.substr(std::min(run.Depth, y.size())));
          c = (order > 0) - (order < 0);
        } else {
          c = CompareCells(field, x, y, worker.Scratch);
        }
      } else {
        c = CompareCells(field, worker.Reader.Cell(field.Column, FRows[a.Index]),
                         worker.Reader.Cell(field.Column, FRows[b.Index]), worker.Scratch);
      }
      if (c != 0) return field.Descending ? -c : c;
    }
    return a.Index < b.Index ? -1 : (a.Index > b.Index ? 1 : 0);
  }

  // ---- the sort on helper threads ----

  // What a part of the view found while its keys were made.
  struct TPartKeys {
    std::size_t Nulls = 0;
    std::uint64_t Min = ~std::uint64_t{0};
    std::uint64_t Max = 0;
  };

  void SortOnThreads(unsigned parts) {
    // The whole view is one run while every key agrees; `fresh`: its entries
    // are still to be made.
    TRun top{0, FSize, 0, 0, false};
    bool fresh = true;
    std::vector<TPartKeys> found(parts);
    while (top.Field < FFields.size()) {
      const TIndexField& field = FFields[top.Field];
      RunParts(parts, [&](std::size_t p) {
        TWorker worker(FGrid, FArenas[p]);
        TPartKeys mine;
        if (fresh) MakeEntries(Bound(p, parts), Bound(p + 1, parts));
        for (std::size_t i = Bound(p, parts); i < Bound(p + 1, parts); ++i) {
          TEntry& e = FEntries[i];
          if (top.Depth == 0) FetchText(e.Index, field, worker);
          MakeKey(e, field, top.Depth);
          if (field.Type != ftString && e.Next != 0) {
            ++mine.Nulls;
            continue;
          }
          mine.Min = std::min(mine.Min, e.Key);
          mine.Max = std::max(mine.Max, e.Key);
        }
        found[p] = mine;
      });
      fresh = false;
      TPartKeys all;
      for (const TPartKeys& part : found) {
        all.Nulls += part.Nulls;
        all.Min = std::min(all.Min, part.Min);
        all.Max = std::max(all.Max, part.Max);
      }
      if (all.Nulls == FSize || (all.Nulls == 0 && all.Min == all.Max)) {
        // One key: the text goes on past it, or the next field decides.
        const std::uint64_t flip = field.Descending ? ~std::uint64_t{0} : 0;
        if (field.Type == ftString && ((all.Min ^ flip) & 0xFF) == kChunk + 1) {
          top.Depth += CommonPrefix(parts, top.Depth);
        } else {
          top = {0, FSize, top.Field + 1, 0, false};
        }
        continue;
      }
      SplitOnThreads(parts, top, all);
      return;
    }
    if (fresh) MakeEntries(0, FSize);
  }

  // The bytes from `depth` on that every text of the view shares, when the
  // first seven of them are shared and every text goes on past them.
  std::size_t CommonPrefix(unsigned parts, std::size_t depth) {
    const std::string_view first = Text(FEntries[0].Index).substr(depth);
    std::vector<std::size_t> shared(parts);
    RunParts(parts, [&](std::size_t p) {
      std::size_t mine = first.size();
      for (std::size_t i = Bound(p, parts); i < Bound(p + 1, parts) && mine > 0; ++i) {
        const std::string_view text = Text(FEntries[i].Index).substr(depth, mine);
        mine = static_cast<std::size_t>(
            std::mismatch(text.begin(), text.end(), first.begin()).first - text.begin());
      }
      shared[p] = mine;
    });
    return *std::min_element(shared.begin(), shared.end());
  }

  // Splits the view, whose keys are made at `top`, into buckets by the
  // keys' leading bits (the nulls one bucket of their own), then sorts the
  // buckets on the threads.
  void SplitOnThreads(unsigned parts, const TRun& top, const TPartKeys& all) {
    const TIndexField& field = FFields[top.Field];
    const bool typed = field.Type != ftString;
    const int spread = static_cast<int>(std::bit_width(all.Max - all.Min));
    const int shift = std::max(0, spread - kBucketBits);
    const std::size_t values = static_cast<std::size_t>((all.Max - all.Min) >> shift) + 1;
    const std::size_t buckets = values + 1;  // the last one: the nulls
    const auto bucketOf = [&](const TEntry& e) -> std::size_t {
      if (typed && e.Next != 0) return values;
      return static_cast<std::size_t>((e.Key - all.Min) >> shift);
    };
    // offsets[p * buckets + b]: where part p's first entry of bucket b goes.
    std::vector<std::size_t> offsets(parts * buckets);
    RunParts(parts, [&](std::size_t p) {
      std::size_t* mine = offsets.data() + p * buckets;
      for (std::size_t i = Bound(p, parts); i < Bound(p + 1, parts); ++i)
        ++mine[bucketOf(FEntries[i])];
    });
    // Nulls first, or last when descending; in each bucket part after part.
    std::vector<std::size_t> order(buckets);
    for (std::size_t b = 0; b < values; ++b) order[b + (field.Descending ? 0 : 1)] = b;
    order[field.Descending ? values : 0] = values;
    // Each bucket a run for the threads: the values' keys are made at the
    // split's depth; the nulls are equal in this field.
    TSharedRuns shared;
    std::size_t at = 0;
    for (const std::size_t b : order) {
      const std::size_t lo = at;
      for (unsigned p = 0; p < parts; ++p) {
        const std::size_t count = offsets[p * buckets + b];
        offsets[p * buckets + b] = at;
        at += count;
      }
      if (at - lo < 2) continue;
      if (b == values) {
        shared.Push({lo, at, top.Field + 1, 0, false});
      } else {
        shared.Push({lo, at, top.Field, top.Depth, false, true});
      }
    }
    RunParts(parts, [&](std::size_t p) {
      std::size_t* next = offsets.data() + p * buckets;
      for (std::size_t i = Bound(p, parts); i < Bound(p + 1, parts); ++i)
        FScratch[next[bucketOf(FEntries[i])]++] = FEntries[i];
    });
    std::swap(FEntries, FScratch);
    const std::size_t shareFrom = MinWorkPerPart(kShareRun);
    RunParts(parts, [&](std::size_t p) {
      TWorker worker(FGrid, FArenas[p], &shared, shareFrom);
      for (TRun run; shared.Take(run);) {
        const struct TDone {
          TSharedRuns& Runs;
          ~TDone() { Runs.Done(); }
        } done{shared};
        worker.Work.push_back(run);
        Drain(worker);
      }
    });
  }

  const TStrGrid& FGrid;
  const std::vector<TIndexField>& FFields;
  const std::vector<std::int32_t>& FRows;  // the rows given, in their rank order
  const std::size_t FSize;                 // how many
  TScratchMemory FMemory;                  // what the three lists below lie in
  TEntry* FEntries;                        // the records, sorted in place
  TEntry* FScratch;                        // the radix passes' other half
  // By Index: the cell of the field its run is sorted by, or its order text
  // (set when the run reaches the field).
  TText* FTexts;
  std::vector<TTextArena> FArenas;  // one per part: the order texts made
};

}  // namespace

unsigned SortParts(std::size_t rows) noexcept {
  return PartsFor(rows, kRowsPerPart, kMaxParts);
}

std::vector<std::int32_t> SortRows(const TStrGrid& grid, const std::vector<TIndexField>& fields,
                                   const std::vector<std::int32_t>& rows, unsigned parts) {
  return TRowSorter(grid, fields, rows).Run(parts);
}

}  // namespace lst_dataset_detail
