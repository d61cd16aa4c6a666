// TSortedView (dataset/internal/SortedView.h): building the index order of
// the rows in view, keeping it through edits, and searching it.
#include "dataset/internal/SortedView.h"

#include <algorithm>
#include <bit>

#include "dataset/internal/RowSorter.h"
#include "grid/StrGrid.h"
#include "host/classes/Consts.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"
#include "host/rtl/Parallelism.h"

namespace lst_dataset_detail {

namespace {

// Text order: bytes as unsigned values (char_traits<char> compares so).
int CompareText(std::string_view a, std::string_view b) noexcept {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareOrder(std::uint64_t a, std::uint64_t b) noexcept {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int CompareCells(TFieldType type, std::string_view a, std::string_view b) noexcept {
  if (type == ftString) return CompareText(a, b);
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  const bool hasX = CellOrderKey(type, a, x);
  const bool hasY = CellOrderKey(type, b, y);
  if (hasX != hasY) return hasX ? 1 : -1;
  return hasX ? CompareOrder(x, y) : 0;
}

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
  const unsigned parts = SortParts(rows.size());
  std::vector<std::int32_t> sorted = SortRows(FGrid, FFields, rows, parts);
  std::vector<TFence> fences;
  if (!FFields.empty()) {
    fences.resize((sorted.size() + kFenceStep - 1) / kFenceStep);
    RunParts(parts, [&](std::size_t p) {
      TStrGrid::TRowReader reader(FGrid);
      const int column = FFields.front().Column;
      for (std::size_t f = fences.size() * p / parts; f < fences.size() * (p + 1) / parts; ++f)
        fences[f] = FenceOfText(reader.Cell(column, sorted[f * kFenceStep]));
    });
  }
  FRows = std::move(sorted);
  FFences = std::move(fences);
  FInOrder = true;
}

TSortedView::TFence TSortedView::FenceOfText(std::string_view text) const noexcept {
  const TIndexField& field = FFields.front();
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
