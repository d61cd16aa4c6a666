// TSortedView (dataset/internal/SortedView.h): building the index order of
// the rows in view, keeping it through edits, and searching it.
#include "dataset/internal/SortedView.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "grid/StrGrid.h"
#include "host/classes/Consts.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"

namespace lst_dataset_detail {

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
// how many bytes remain from its depth (one more than it holds: "more than
// fit"), so that a text that ends sorts before a longer one that begins with
// it, also when the longer one goes on with zero bytes.
constexpr std::size_t kChunk = 7;
constexpr std::size_t kNextChunk = 3;
// Runs of at most this many entries are sorted by comparisons: below it the
// radix passes' counting costs more than they save.
constexpr std::size_t kSmallRun = 64;
// How many entries ahead a key's text is asked for.
constexpr std::size_t kAhead = 8;

// The key of `text` from byte `depth` on, in the order of the bytes as
// unsigned values.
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

// Text order: bytes as unsigned values (char_traits<char> compares so).
int CompareText(std::string_view a, std::string_view b) noexcept {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareOrder(std::uint64_t a, std::uint64_t b) noexcept {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The order of two cells of a field, ascending: texts by their bytes, typed
// values by value with null first.
int CompareCells(TFieldType type, std::string_view a, std::string_view b) noexcept {
  if (type == ftString) return CompareText(a, b);
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  const bool hasX = CellOrderKey(type, a, x);
  const bool hasY = CellOrderKey(type, b, y);
  if (hasX != hasY) return hasX ? 1 : -1;
  return hasX ? CompareOrder(x, y) : 0;
}

// Sorts the rows in view once. Work is a list of runs, each sorted on its
// own (runs never overlap), so no run waits on another and nothing recurses:
// a column of long equal prefixes costs passes, never stack.
class TRowSorter {
 public:
  TRowSorter(const TStrGrid& grid, const std::vector<TIndexField>& fields,
             const std::vector<std::int32_t>& rows)
      : FGrid(grid),
        FFields(fields),
        FRows(rows),
        FEntries(rows.size()),
        FScratch(rows.size()),
        FTexts(rows.size()) {}

  std::vector<std::int32_t> Run() {
    for (std::size_t i = 0; i < FEntries.size(); ++i)
      FEntries[i] = TEntry{0, 0, static_cast<std::uint32_t>(i)};
    FWork.push_back({0, FEntries.size(), 0, 0, false});
    while (!FWork.empty()) {
      const TRun run = FWork.back();
      FWork.pop_back();
      SortRun(run);
    }
    std::vector<std::int32_t> sorted(FEntries.size());
    for (std::size_t i = 0; i < FEntries.size(); ++i) sorted[i] = FRows[FEntries[i].Index];
    return sorted;
  }

 private:
  // Entries [Lo, Hi) agree in every field before Field and in its first
  // Depth bytes; with HaveNext their Next holds their key at Depth.
  struct TRun {
    std::size_t Lo, Hi, Field, Depth;
    bool HaveNext;
  };

  void SortRun(const TRun& run) {
    if (run.Hi - run.Lo < 2 || run.Field == FFields.size()) return;  // ties keep their rank
    const TIndexField& field = FFields[run.Field];
    if (run.Depth == 0) {
      for (std::size_t i = run.Lo; i < run.Hi; ++i) {
        const std::uint32_t k = FEntries[i].Index;
        FTexts[k] = FGrid.GetCellView(field.Column, FRows[k]);
      }
    }
    if (run.Hi - run.Lo <= kSmallRun) {
      SmallSort(run);
      return;
    }
    if (field.Type != ftString) {
      SortValues(run);
      return;
    }
    // A key of a run ends in the count of the bytes that remain; one more
    // than the key holds says that the text goes on.
    const std::uint64_t flip =
        field.Descending ? (run.HaveNext ? std::uint64_t{0xFFFFFFFF} : ~std::uint64_t{0}) : 0;
    const std::uint64_t more = run.HaveNext ? kNextChunk + 1 : kChunk + 1;
    const std::size_t width = run.HaveNext ? kNextChunk : kChunk;
    if (run.HaveNext) {
      for (std::size_t i = run.Lo; i < run.Hi; ++i) FEntries[i].Key = FEntries[i].Next;
    } else {
      const auto nextFlip = static_cast<std::uint32_t>(flip);
      for (std::size_t i = run.Lo; i < run.Hi; ++i) {
        // Below the first field's first bytes the texts lie all over the
        // memory: ask for them a few entries ahead (their views further).
        if (i + 2 * kAhead < run.Hi) __builtin_prefetch(&FTexts[FEntries[i + 2 * kAhead].Index]);
        if (i + kAhead < run.Hi)
          __builtin_prefetch(FTexts[FEntries[i + kAhead].Index].data() + run.Depth);
        TEntry& e = FEntries[i];
        const std::string_view text = FTexts[e.Index];
        e.Key = TextKey(text, run.Depth) ^ flip;
        e.Next = NextKey(text, run.Depth + kChunk) ^ nextFlip;
      }
    }
    RadixSort(run.Lo, run.Hi);
    // Runs of equal keys: the text goes on (more bytes to sort by), or it
    // ended and the next field decides.
    for (std::size_t a = run.Lo, b = run.Lo; a < run.Hi; a = b) {
      const std::uint64_t key = FEntries[a].Key;
      for (b = a + 1; b < run.Hi && FEntries[b].Key == key; ++b) {
      }
      if (b - a < 2) continue;
      if (((key ^ flip) & 0xFF) == more) {
        FWork.push_back({a, b, run.Field, run.Depth + width, !run.HaveNext});
      } else {
        FWork.push_back({a, b, run.Field + 1, 0, false});
      }
    }
  }

  // A run by a typed field: the nulls apart (first, or last when
  // descending), the values by their order key; then each run of equal ones
  // by the next field.
  void SortValues(const TRun& run) {
    const TIndexField& field = FFields[run.Field];
    const std::uint64_t flip = field.Descending ? ~std::uint64_t{0} : 0;
    std::size_t nulls = 0;
    for (std::size_t i = run.Lo; i < run.Hi; ++i) {
      TEntry& e = FEntries[i];
      std::uint64_t key = 0;
      e.Next = CellOrderKey(field.Type, FTexts[e.Index], key) ? 0 : 1;  // 1: null
      e.Key = key ^ flip;
      nulls += e.Next;
    }
    const std::size_t values = run.Hi - run.Lo - nulls;
    // Stable: each side keeps the order of the run.
    std::size_t toNull = field.Descending ? run.Lo + values : run.Lo;
    std::size_t toValue = field.Descending ? run.Lo : run.Lo + nulls;
    for (std::size_t i = run.Lo; i < run.Hi; ++i)
      FScratch[FEntries[i].Next != 0 ? toNull++ : toValue++] = FEntries[i];
    std::copy(FScratch.begin() + static_cast<std::ptrdiff_t>(run.Lo),
              FScratch.begin() + static_cast<std::ptrdiff_t>(run.Hi),
              FEntries.begin() + static_cast<std::ptrdiff_t>(run.Lo));
    const std::size_t valueLo = field.Descending ? run.Lo : run.Lo + nulls;
    const std::size_t nullLo = field.Descending ? run.Lo + values : run.Lo;
    if (nulls > 1) FWork.push_back({nullLo, nullLo + nulls, run.Field + 1, 0, false});
    if (values == 0) return;
    RadixSort(valueLo, valueLo + values);
    for (std::size_t a = valueLo, b = valueLo; a < valueLo + values; a = b) {
      for (b = a + 1; b < valueLo + values && FEntries[b].Key == FEntries[a].Key; ++b) {
      }
      if (b - a > 1) FWork.push_back({a, b, run.Field + 1, 0, false});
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
    TEntry* from = FEntries.data() + lo;
    TEntry* to = FScratch.data() + lo;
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
    if (from != FEntries.data() + lo) std::copy(from, from + n, FEntries.data() + lo);
  }

  void SmallSort(const TRun& run) {
    std::sort(FEntries.begin() + static_cast<std::ptrdiff_t>(run.Lo),
              FEntries.begin() + static_cast<std::ptrdiff_t>(run.Hi),
              [&](const TEntry& a, const TEntry& b) { return Compare(a, b, run) < 0; });
  }

  // The order of two entries of `run`: the run's field from its depth (the
  // bytes before agree), then the later fields, then their rank.
  int Compare(const TEntry& a, const TEntry& b, const TRun& run) const {
    for (std::size_t f = run.Field; f < FFields.size(); ++f) {
      const TIndexField& field = FFields[f];
      int c = 0;
      if (f == run.Field) {
        const std::string_view x = FTexts[a.Index];
        const std::string_view y = FTexts[b.Index];
        c = CompareCells(field.Type, x.substr(std::min(run.Depth, x.size())),
                         y.substr(std::min(run.Depth, y.size())));
      } else {
        c = CompareCells(field.Type, FGrid.GetCellView(field.Column, FRows[a.Index]),
                         FGrid.GetCellView(field.Column, FRows[b.Index]));
      }
      if (c != 0) return field.Descending ? -c : c;
    }
    return a.Index < b.Index ? -1 : (a.Index > b.Index ? 1 : 0);
  }

  const TStrGrid& FGrid;
  const std::vector<TIndexField>& FFields;
  const std::vector<std::int32_t>& FRows;  // the rows given, in their rank order
  std::vector<TEntry> FEntries;            // the records, sorted in place
  std::vector<TEntry> FScratch;            // the radix passes' other half
  // By Index: the cell of the field its run is sorted by (set when the run
  // reaches the field).
  std::vector<std::string_view> FTexts;
  std::vector<TRun> FWork;  // runs still to sort
};

}  // namespace

bool IsTypedOrder(TFieldType type) noexcept {
  switch (type) {
    case ftInteger:
#if LST_HOST_VERSION >= 4
    case ftLargeint:
#endif
    case ftFloat:
    case ftBoolean:
    case ftDate:
    case ftDateTime:
      return true;
    default:
      return false;
  }
}

std::uint64_t OrderKey(const TCompareValue& value) noexcept {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  if (!value.IsFloat) return static_cast<std::uint64_t>(value.I) ^ kSign;
  // -0 is 0; a negative double's bits run backwards.
  const double d = value.F == 0 ? 0.0 : value.F;
  const auto bits = std::bit_cast<std::uint64_t>(d);
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

bool CellOrderKey(TFieldType type, std::string_view text, std::uint64_t& key) noexcept {
  TCompareValue value;
  if (!ReadCompareValue(type, text, value)) return false;
  key = OrderKey(value);
  return true;
}

TSortedView::TSortedView(const TStrGrid& grid, std::vector<TIndexField> fields)
    : FGrid(grid), FFields(std::move(fields)) {}

void TSortedView::Build(std::vector<std::int32_t> rows) {
  std::vector<std::int32_t> sorted = TRowSorter(FGrid, FFields, rows).Run();
  std::vector<TFence> fences;
  if (!FFields.empty()) {
    fences.reserve((sorted.size() + kFenceStep - 1) / kFenceStep);
    for (std::size_t p = 0; p < sorted.size(); p += kFenceStep)
      fences.push_back(FenceOfRow(sorted[p]));
  }
  FRows = std::move(sorted);
  FFences = std::move(fences);
  FInOrder = true;
}

TSortedView::TFence TSortedView::FenceOfRow(int row) const {
  const TIndexField& field = FFields.front();
  const std::string_view text = Cell(field.Column, row);
  TFence fence;
  if (field.Type == ftString) {
    fence.HasValue = true;
    fence.Key = TextKey(text, 0);
  } else {
    fence.HasValue = CellOrderKey(field.Type, text, fence.Key);
  }
  return fence;
}

TSortedView::TFence TSortedView::FenceOfKey(const TIndexKey& key) const {
  if (FFields.front().Type == ftString) return {true, TextKey(key.Text, 0)};
  return key.Null ? TFence{} : TFence{true, key.Order};
}

void TSortedView::FenceRange(const TIndexKey& key, std::size_t& lo, std::size_t& hi) const {
  lo = 0;
  hi = FRows.size();
  if (FFences.empty()) return;
  const TFence wanted = FenceOfKey(key);
  const bool descending = FFields.front().Descending;
  // Fence i stands before the key when its row's first field does, so the
  // answer lies after it; one after the key, so the answer lies at or before
  // it. Equal fences say nothing. In view order the fences that stand before
  // come first, then the equal ones, then those after.
  const auto before = [&](const TFence& f) { return descending ? wanted < f : f < wanted; };
  const auto after = [&](const TFence& f) { return descending ? f < wanted : wanted < f; };
  const auto firstNotBefore = std::partition_point(FFences.begin(), FFences.end(), before);
  const auto firstAfter = std::partition_point(firstNotBefore, FFences.end(),
                                               [&](const TFence& f) { return !after(f); });
  if (firstNotBefore != FFences.begin())
    lo = static_cast<std::size_t>(firstNotBefore - FFences.begin() - 1) * kFenceStep + 1;
  if (firstAfter != FFences.end())
    hi = static_cast<std::size_t>(firstAfter - FFences.begin()) * kFenceStep;
}

int TSortedView::Row(int position) const {
  if (position < 0 || position >= Count())
    throw EListError(Format(SListIndexError, {IntToStr(position)}));
  return FRows[static_cast<std::size_t>(position)];
}

std::string_view TSortedView::Cell(int column, int row) const {
  return FGrid.GetCellView(column, row);
}

int TSortedView::CompareRows(int a, int b) const {
  for (const TIndexField& field : FFields) {
    const int c = CompareCells(field.Type, Cell(field.Column, a), Cell(field.Column, b));
    if (c != 0) return field.Descending ? -c : c;
  }
  return a < b ? -1 : (a > b ? 1 : 0);
}

int TSortedView::CompareToKeys(int row, const std::vector<TIndexKey>& keys) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const TIndexField& field = FFields[i];
    const TIndexKey& key = keys[i];
    int c = 0;
    if (field.Type == ftString) {
      c = CompareText(Cell(field.Column, row), key.Text);
    } else {
      std::uint64_t order = 0;
      const bool has = CellOrderKey(field.Type, Cell(field.Column, row), order);
      c = has != !key.Null ? (has ? 1 : -1) : (has ? CompareOrder(order, key.Order) : 0);
    }
    if (c != 0) return field.Descending ? -c : c;
  }
  return 0;
}

int TSortedView::PositionOf(int row) const {
  if (FInOrder) {
    const auto at = std::lower_bound(FRows.begin(), FRows.end(), row,
                                     [&](std::int32_t r, int x) { return CompareRows(r, x) < 0; });
    return at != FRows.end() && *at == row ? static_cast<int>(at - FRows.begin()) : -1;
  }
  const auto at = std::find(FRows.begin(), FRows.end(), row);
  return at != FRows.end() ? static_cast<int>(at - FRows.begin()) : -1;
}

void TSortedView::Insert(int position, int row) {
  // The grid rows from `row` on moved down one place.
  for (std::int32_t& r : FRows) r += r >= row ? 1 : 0;
  FRows.insert(FRows.begin() + position, row);
  FFences.clear();
}

void TSortedView::Append(int first, int count) {
  const std::size_t from = FRows.size();
  for (int i = 0; i < count; ++i) FRows.push_back(first + i);
  FFences.clear();
  for (std::size_t p = from == 0 ? 1 : from; p < FRows.size() && FInOrder; ++p)
    FInOrder = CompareRows(FRows[p - 1], FRows[p]) < 0;
}

void TSortedView::Remove(int position) {
  const std::int32_t row = FRows[static_cast<std::size_t>(position)];
  FRows.erase(FRows.begin() + position);
  FFences.clear();
  // The grid rows after it moved up one place.
  for (std::int32_t& r : FRows) r -= r > row ? 1 : 0;
}

void TSortedView::Changed(int position) {
  FFences.clear();
  if (!FInOrder) return;
  const auto p = static_cast<std::size_t>(position);
  if (p > 0 && CompareRows(FRows[p - 1], FRows[p]) > 0) FInOrder = false;
  if (p + 1 < FRows.size() && CompareRows(FRows[p], FRows[p + 1]) > 0) FInOrder = false;
}

int TSortedView::FindKey(const std::vector<TIndexKey>& keys) const {
  if (FInOrder) {
    std::size_t lo = 0;
    std::size_t hi = FRows.size();
    if (!keys.empty()) FenceRange(keys.front(), lo, hi);
    const auto end = FRows.begin() + static_cast<std::ptrdiff_t>(hi);
    const auto at = std::lower_bound(
        FRows.begin() + static_cast<std::ptrdiff_t>(lo), end, 0,
        [&](std::int32_t r, int /*unused*/) { return CompareToKeys(r, keys) < 0; });
    return at != end && CompareToKeys(*at, keys) == 0 ? static_cast<int>(at - FRows.begin()) : -1;
  }
  for (std::size_t p = 0; p < FRows.size(); ++p)
    if (CompareToKeys(FRows[p], keys) == 0) return static_cast<int>(p);
  return -1;
}

}  // namespace lst_dataset_detail
