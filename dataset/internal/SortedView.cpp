// TSortedView (dataset/internal/SortedView.h): building the index order of
// the rows in view, keeping it through edits, and searching it.
#include "dataset/internal/SortedView.h"

#include <algorithm>
#include <bit>

#include "dataset/internal/RowSorter.h"
#include "grid/StrGrid.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/SysStrings.h"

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

namespace {

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// `text` with each run of digits as a number's key (see OrderText), appended
// to `out`.
void AppendNaturalKey(std::string_view text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    if (!IsDigit(text[i])) {
      const std::size_t from = i;
      while (i < text.size() && !IsDigit(text[i])) ++i;
      out.append(text.substr(from, i - from));
      continue;
    }
    while (i < text.size() && text[i] == '0') ++i;
    const std::size_t from = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    const std::size_t digits = i - from;
    // The count first, so that a longer number is the larger one; below
    // nine digits in the one byte that stands where a digit would (so that
    // a number orders among other bytes as its digits did), else after it.
    if (digits <= 8) {
      out.push_back(static_cast<char>('0' + digits));
    } else {
      out.push_back('9');
      for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((digits >> shift) & 0xFF));
    }
    out.append(text.substr(from, digits));
  }
}

}  // namespace

std::string_view OrderText(const TIndexField& field, std::string_view cell, std::string& out) {
  if (!field.HasOrderText()) return cell;
  if (!field.Natural) {
    AnsiUpperCaseTo(cell, out);
    return out;
  }
  out.clear();
  if (field.CaseInsensitive) {
    // Upper case first (it keeps the digits where they are): the keys of
    // long numbers hold bytes that are no characters.
    thread_local std::string folded;
    AnsiUpperCaseTo(cell, folded);
    AppendNaturalKey(folded, out);
  } else {
    AppendNaturalKey(cell, out);
  }
  return out;
}

int CompareCells(const TIndexField& field, std::string_view a, std::string_view b,
                 TOrderScratch& scratch) {
  if (field.Type == ftString) {
    if (!field.HasOrderText()) return CompareText(a, b);
    return CompareText(OrderText(field, a, scratch.A), OrderText(field, b, scratch.B));
  }
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  const bool hasX = CellOrderKey(field, a, x);
  const bool hasY = CellOrderKey(field, b, y);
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

bool CellOrderKey(const TIndexField& field, std::string_view text, std::uint64_t& key) noexcept {
  TCompareValue value;
  if (!ReadCompareValue(field.Type, text, value, field.Pattern)) return false;
  key = OrderKey(value);
  return true;
}

TSortedView::TSortedView(const TStrGrid& grid, TRowList& list, std::vector<TIndexField> fields)
    : FGrid(grid), FList(list), FFields(std::move(fields)) {}

void TSortedView::Build(const std::vector<std::int32_t>& rows, int gridRows) {
  const unsigned parts = SortParts(rows.size());
  std::vector<std::int32_t> sorted = SortRows(FGrid, FFields, rows, parts);
  std::vector<TFence> fences;
  if (!FFields.empty()) {
    fences.resize((sorted.size() + kFenceStep - 1) / kFenceStep);
    RunParts(parts, [&](std::size_t p) {
      TStrGrid::TRowReader reader(FGrid);
      const TIndexField& field = FFields.front();
      std::string scratch;
      for (std::size_t f = fences.size() * p / parts; f < fences.size() * (p + 1) / parts; ++f) {
        const std::string_view cell = reader.Cell(field.Column, sorted[f * kFenceStep]);
        fences[f] = FenceOfText(OrderText(field, cell, scratch));
      }
    });
  }
  FList.Reset(std::move(sorted), gridRows);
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
    fence.HasValue = CellOrderKey(field, text, fence.Key);
  }
  return fence;
}

TSortedView::TFence TSortedView::FenceOfKey(const TIndexKey& key) const {
  if (FFields.front().Type == ftString) return {true, TextKey(key.Text, 0)};
  return key.Null ? TFence{} : TFence{true, key.Order};
}

void TSortedView::FenceRange(const TIndexKey& key, int& lo, int& hi) const {
  lo = 0;
  hi = FList.Count();
  if (FFences.empty()) return;
  const TFence wanted = FenceOfKey(key);
  const bool descending = FFields.front().Descending;
  // Fence i stands before the key when its row's first field does, so the
  // answer lies after it; one after the key, so the answer lies at or before
  // it. Equal fences say nothing. In list order the fences that stand before
  // come first, then the equal ones, then those after.
  const auto before = [&](const TFence& f) { return descending ? wanted < f : f < wanted; };
  const auto after = [&](const TFence& f) { return descending ? f < wanted : wanted < f; };
  const auto firstNotBefore = std::partition_point(FFences.begin(), FFences.end(), before);
  const auto firstAfter = std::partition_point(firstNotBefore, FFences.end(),
                                               [&](const TFence& f) { return !after(f); });
  const auto step = static_cast<int>(kFenceStep);
  if (firstNotBefore != FFences.begin())
    lo = static_cast<int>(firstNotBefore - FFences.begin() - 1) * step + 1;
  if (firstAfter != FFences.end()) hi = static_cast<int>(firstAfter - FFences.begin()) * step;
}

std::string_view TSortedView::Cell(int column, int row) const {
  return FGrid.GetCellView(column, row);
}

std::string_view TSortedView::OrderCell(const TIndexField& field, int row, std::string& out) const {
  return OrderText(field, Cell(field.Column, row), out);
}

int TSortedView::CompareRows(int a, int b) const {
  for (const TIndexField& field : FFields) {
    const int c = CompareCells(field, Cell(field.Column, a), Cell(field.Column, b), FScratch);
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
      c = CompareText(OrderCell(field, row, FScratch.A), key.Text);
    } else {
      std::uint64_t order = 0;
      const bool has = CellOrderKey(field, Cell(field.Column, row), order);
      c = has != !key.Null ? (has ? 1 : -1) : (has ? CompareOrder(order, key.Order) : 0);
    }
    if (c != 0) return field.Descending ? -c : c;
  }
  return 0;
}

int TSortedView::PositionOf(int row) const {
  if (!FInOrder) return FList.Find(row);
  // The first position whose record does not come before the row's.
  int lo = 0;
  int hi = FList.Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareRows(FList.Row(mid), row) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < FList.Count() && FList.Row(lo) == row ? lo : -1;
}

void TSortedView::Appended(int from) {
  FFences.clear();
  for (int p = std::max(from, 1); p < FList.Count() && FInOrder; ++p)
    FInOrder = CompareRows(FList.Row(p - 1), FList.Row(p)) < 0;
}

void TSortedView::Changed(int position) {
  FFences.clear();
  if (!FInOrder) return;
  if (position > 0 && CompareRows(FList.Row(position - 1), FList.Row(position)) > 0)
    FInOrder = false;
  if (position + 1 < FList.Count() && CompareRows(FList.Row(position), FList.Row(position + 1)) > 0)
    FInOrder = false;
}

int TSortedView::FindKey(const std::vector<TIndexKey>& keys) const {
  if (!FInOrder) return FList.FindFirst([&](int row) { return CompareToKeys(row, keys) == 0; });
  int lo = 0;
  int hi = FList.Count();
  if (!keys.empty()) FenceRange(keys.front(), lo, hi);
  const int end = hi;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareToKeys(FList.Row(mid), keys) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < end && CompareToKeys(FList.Row(lo), keys) == 0 ? lo : -1;
}

}  // namespace lst_dataset_detail
