// One block of rows: building rows, putting cells and whole rows, the
// first-cell object runs and the sparse objects, side texts, the Own arena,
// and splitting a block in two.
#include "grid/internal/CellBlock.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "grid/internal/ObjectIndex.h"
#include "host/rtl/Exceptions.h"

namespace {

// Own arenas are compacted once this many bytes are dead and they are more
// than half of the arena.
constexpr std::size_t kCompactMinDead = 64 * 1024;

void Store32(std::uint16_t* at, std::uint32_t value) noexcept {
  std::memcpy(at, &value, sizeof value);
}
void Store64(std::uint16_t* at, std::uint64_t value) noexcept {
  std::memcpy(at, &value, sizeof value);
}

void* AsObject(std::intptr_t value) noexcept {
  return reinterpret_cast<void*>(value);
}

// True when `text` points into `arena` (where appending may move it).
bool Inside(std::string_view text, const std::string& arena) noexcept {
  const std::less<const char*> before;
  return !text.empty() && !before(text.data(), arena.data()) &&
         before(text.data(), arena.data() + arena.size());
}

}  // namespace

[[noreturn]] void CellTextTooLong(std::size_t size) {
  throw EStringListError("String too long for a string list (" + std::to_string(size) + " bytes)");
}

[[noreturn]] void RowTooWide(std::size_t cells) {
  throw EStringListError("Row too wide for a string grid (" + std::to_string(cells) + " cells)");
}

// ---- objects ------------------------------------------------------------------

void* TCellBlock::FirstObject(std::size_t r) const noexcept {
  const TObjectRun* const run = RowData.Objects.Of(r);
  if (run == nullptr) return nullptr;
  return AsObject(run->Value + static_cast<std::intptr_t>(r - run->Row));
}

namespace {

// The position in the cell objects of the first one at or after (r, c).
std::size_t CellObjectAtOrAfter(const std::vector<TCellObject>& cells, std::size_t r,
                                std::size_t c) noexcept {
  const TCellObject key{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), nullptr};
  return static_cast<std::size_t>(
      std::lower_bound(cells.begin(), cells.end(), key,
                       [](const TCellObject& a, const TCellObject& b) { return a.Before(b); }) -
      cells.begin());
}

}  // namespace

void* TCellBlock::ObjectAt(std::size_t k) const noexcept {
  std::size_t r, c;
  DivideByWidth(k, r, c);
  if (c == 0) return FirstObject(r);
  const std::vector<TCellObject>& cells = RowData.CellObjects.Items;
  if (cells.empty()) return nullptr;
  const std::size_t j = CellObjectAtOrAfter(cells, r, c);
  return j < cells.size() && cells[j].Row == r && cells[j].Col == c ? cells[j].Object : nullptr;
}

long long TCellBlock::FindObject(const void* object, int& count) const noexcept {
  const auto value = reinterpret_cast<std::uintptr_t>(object);
  const auto width = static_cast<long long>(Width);
  count = 0;
  // Runs are sorted by row and the cell objects by cell: the first match of
  // each is the lowest of its kind, and the answer the lower of the two.
  long long inRuns = -1;
  for (const TObjectRun& run : RowData.Objects.Items) {
    const std::uintptr_t i = value - static_cast<std::uintptr_t>(run.Value);
    if (i >= run.Count) continue;
    if (inRuns < 0) inRuns = (static_cast<long long>(run.Row) + static_cast<long long>(i)) * width;
    if (++count > 1) break;
  }
  long long inOthers = -1;
  for (const TCellObject& cell : RowData.CellObjects.Items) {
    if (cell.Object != object) continue;
    if (inOthers < 0) inOthers = static_cast<long long>(cell.Row) * width + cell.Col;
    if (++count > 1) break;
  }
  if (inRuns < 0) return inOthers;
  return inOthers < 0 ? inRuns : std::min(inRuns, inOthers);
}

long long TCellBlock::FirstWithoutObject() const noexcept {
  const std::size_t size = Size();
  // A cell without an object comes within the first (objects + 1) cells.
  for (std::size_t k = 0; k < size; ++k)
    if (ObjectAt(k) == nullptr) return static_cast<long long>(k);
  return -1;
}

std::size_t TCellBlock::ObjectCount() const noexcept {
  std::size_t count = RowData.CellObjects.Items.size();
  for (const TObjectRun& run : RowData.Objects.Items) count += run.Count;
  return count;
}

void TCellBlock::ClearFirstObjects(std::size_t r, std::size_t count, TObjectIndex* index) {
  if (RowData.Objects.Empty() || count == 0) return;
  (void)RowData.Objects.ClearRows(r, count, [&](const TObjectRun& run) {
    if (index == nullptr) return;
    for (std::uint32_t i = 0; i < run.Count; ++i)
      index->Remove(AsObject(run.Value + static_cast<std::intptr_t>(i)), this);
  });
}

void TCellBlock::PutFirstObjects(std::size_t r, std::size_t count, std::intptr_t value,
                                 TObjectIndex* index) {
  ClearFirstObjects(r, count, index);
  std::vector<TObjectRun>& runs = RowData.Objects.Items;
  // Adds the run, joining it to a neighbour whose rows and values it continues.
  const auto add = [&](std::size_t row, std::size_t n, std::intptr_t v) {
    if (n == 0) return;
    const TObjectRun run{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(n), v};
    auto j = static_cast<std::size_t>(
        std::lower_bound(runs.begin(), runs.end(), row,
                         [](const TObjectRun& a, std::size_t at) { return a.Row < at; }) -
        runs.begin());
    if (j > 0 && runs[j - 1].Continues(run)) {
      runs[j - 1].Count += run.Count;
      RowData.Objects.JoinAt(j);
    } else if (j < runs.size() && run.Continues(runs[j])) {
      runs[j].Row = run.Row;
      runs[j].Count += run.Count;
      runs[j].Value = v;
    } else {
      runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(j), run);
    }
    if (index != nullptr)
      for (std::size_t i = 0; i < n; ++i)
        index->Add(AsObject(v + static_cast<std::intptr_t>(i)), this);
  };
  // The value 0 is no object: a run that counts through it is cut there.
  const auto zero = static_cast<std::uintptr_t>(0) - static_cast<std::uintptr_t>(value);
  if (zero < count) {
    add(r, zero, value);
    add(r + zero + 1, count - zero - 1, 1);
  } else {
    add(r, count, value);
  }
}

void TCellBlock::PutObject(std::size_t k, void* object, TObjectIndex* index) {
  std::size_t r, c;
  DivideByWidth(k, r, c);
  if (c == 0) {
    if (FirstObject(r) == object) return;
    ClearFirstObjects(r, 1, index);
    if (object != nullptr) PutFirstObjects(r, 1, reinterpret_cast<std::intptr_t>(object), index);
    return;
  }
  std::vector<TCellObject>& cells = RowData.CellObjects.Items;
  const TCellObject key{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c), object};
  // Cells are put in row order most of the time: try the end first.
  const std::size_t j =
      !cells.empty() && cells.back().Before(key) ? cells.size() : CellObjectAtOrAfter(cells, r, c);
  const auto jt = static_cast<std::ptrdiff_t>(j);
  if (j < cells.size() && cells[j].Row == r && cells[j].Col == c) {
    void* const old = cells[j].Object;
    if (old == object) return;
    if (index != nullptr) index->Remove(old, this);
    if (object != nullptr) {
      cells[j].Object = object;
    } else {
      cells.erase(cells.begin() + jt);
    }
  } else {
    if (object == nullptr) return;
    cells.insert(cells.begin() + jt, key);
  }
  if (index != nullptr && object != nullptr) index->Add(object, this);
}

// ---- side texts ------------------------------------------------------------------

TRowText TCellBlock::TextOf(std::size_t r) const noexcept {
  TRowText text;
  text.Fields = FieldsOf(r);
  if (const TRowSide* const side = SideOf(r)) {
    text.Before = ViewOf(side->Before);
    text.After = ViewOf(side->After);
  }
  if (const TRowRaw* const raw = RawOf(r)) {
    text.HasRaw = true;
    text.Raw = ViewOf(raw->Text);
  }
  return text;
}

void TCellBlock::PutRaw(std::size_t r, std::string_view text) {
  const TTextRef ref = text.empty() ? 0 : OwnRef(text);  // first: it may compact Own
  std::vector<TRowRaw>& raws = RowData.Raws.Items;
  const std::size_t j = RowData.Raws.AtOrAfter(r);
  if (j < raws.size() && raws[j].Row == r) {
    DropRef(raws[j].Text);
    raws[j].Text = ref;
    return;
  }
  try {
    raws.insert(raws.begin() + static_cast<std::ptrdiff_t>(j),
                TRowRaw{static_cast<std::uint32_t>(r), ref});
  } catch (...) {
    DropRef(ref);
    throw;
  }
}

void TCellBlock::DropRaw(std::size_t r) noexcept {
  if (RowData.Raws.Empty()) return;
  RowData.Raws.EraseOf(r, [this](const TRowRaw& raw) { DropRef(raw.Text); });
}

void TCellBlock::PutSide(std::size_t r, std::string_view before, std::string_view after) {
  // Copies first: the texts may be in Own, which the appends below may move.
  const std::string beforeText(before);
  const std::string afterText(after);
  std::vector<TRowSide>& sides = RowData.Sides.Items;
  const std::size_t j = RowData.Sides.AtOrAfter(r);
  const bool has = j < sides.size() && sides[j].Row == r;
  if (beforeText.empty() && afterText.empty()) {
    if (!has) return;
    DropRef(sides[j].Before);
    DropRef(sides[j].After);
    sides.erase(sides.begin() + static_cast<std::ptrdiff_t>(j));
    return;
  }
  if (!has)
    sides.insert(sides.begin() + static_cast<std::ptrdiff_t>(j),
                 TRowSide{static_cast<std::uint32_t>(r), 0, 0});
  // Each reference is set right after its text is appended: an append may
  // compact Own and rewrite the references already there.
  const TTextRef newBefore = beforeText.empty() ? 0 : OwnRef(beforeText);
  DropRef(sides[j].Before);
  sides[j].Before = newBefore;
  const TTextRef newAfter = afterText.empty() ? 0 : OwnRef(afterText);
  DropRef(sides[j].After);
  sides[j].After = newAfter;
}

void TCellBlock::PrependBefore(std::size_t r, std::string_view before) {
  if (before.empty()) return;
  const TRowSide* const side = SideOf(r);
  std::string joined(before);
  std::string after;
  if (side != nullptr) {
    AppendSideLines(joined, ViewOf(side->Before));
    after.assign(ViewOf(side->After));
  }
  PutSide(r, joined, after);
}

// ---- the Own arena ------------------------------------------------------------------

std::size_t TCellBlock::RoomInOwn(std::size_t bytes) {
  if (OwnDead >= kCompactMinDead && OwnDead * 2 > Own.size()) CompactOwn();
  if (Own.size() + bytes > kMaxOwn) {
    CompactOwn();
    if (Own.size() + bytes > kMaxOwn) CellTextTooLong(bytes);
  }
  if (Own.capacity() - Own.size() < bytes)
    Own.reserve(std::max(Own.size() + bytes, std::min(2 * Own.capacity(), kMaxOwn)));
  return Own.size();
}

std::size_t TCellBlock::AppendOwn(std::string_view text) {
  std::string copy;
  if (Inside(text, Own)) {
    copy.assign(text);
    text = copy;
  }
  const std::size_t offset = RoomInOwn(text.size());
  Own.append(text);
  return offset;
}

TTextRef TCellBlock::OwnRef(std::string_view text) {
  if (text.size() > kMaxLength) CellTextTooLong(text.size());
  const std::size_t offset = AppendOwn(text);
  return Ref(offset, text.size(), true);
}

void TCellBlock::CopyOwnFrom(std::string_view source) {
  // Every text of `source` this block refers to, collected and sized first,
  // so that nothing changes unless the new arena could be had.
  enum TWhere : std::uint8_t { wStart, wRef, wSide };
  struct TMove {
    TWhere Where;
    std::uint16_t* Unit;  // wStart, wRef: where in Data
    TTextRef* Side;       // wSide: a row data text's reference
    std::size_t Offset, Length;
  };
  std::vector<TMove> moves;
  std::size_t bytes = 0;
  const auto add = [&](const TMove& move) {
    moves.push_back(move);
    bytes += move.Length;
  };
  for (std::size_t r = 0; r < Rows(); ++r) {
    const std::size_t u = UnitOf(r);
    const std::size_t n = StoredOf(r);
    if (n == 0) continue;
    if (KindOf(r) == rkRefs) {
      for (std::size_t c = 0; c < n; ++c) {
        const TTextRef ref = Load64(u + 4 * c);
        if ((ref & kOwnBit) != 0)
          add({wRef, Data.data() + u + 4 * c, nullptr, static_cast<std::uint32_t>(ref),
               LengthOf(ref)});
      }
      continue;
    }
    const std::uint32_t start = Load32(u);
    if ((start & kInOwn) != 0)
      add({wStart, Data.data() + u, nullptr, start & ~kInOwn, PackedLength(r)});
  }
  RowData.ForEachTextRef([&](TTextRef& ref) {
    if ((ref & kOwnBit) != 0)
      add({wSide, nullptr, &ref, static_cast<std::uint32_t>(ref), LengthOf(ref)});
  });
  std::string own;
  own.reserve(bytes);
  for (const TMove& move : moves) {
    const std::size_t at = own.size();
    own.append(source.data() + move.Offset, move.Length);
    switch (move.Where) {
      case wStart:
        Store32(move.Unit, static_cast<std::uint32_t>(at) | kInOwn);
        break;
      case wRef:
        Store64(move.Unit, Ref(at, move.Length, true));
        break;
      case wSide:
        *move.Side = Ref(at, move.Length, true);
        break;
    }
  }
  Own = std::move(own);
  OwnDead = 0;
}

void TCellBlock::CompactOwn() {
  std::string old = std::move(Own);
  Own.clear();
  try {
    CopyOwnFrom(old);
  } catch (...) {
    Own = std::move(old);  // nothing was rewritten
    throw;
  }
}

void TCellBlock::MaybeCompactOwn() noexcept {
  if (OwnDead < kCompactMinDead || OwnDead * 2 <= Own.size()) return;
  try {
    CompactOwn();
  } catch (const std::bad_alloc&) {
    // Compaction only saves memory; the arena stays as it is.
  }
}

void TCellBlock::DropRowText(std::size_t r) noexcept {
  const std::size_t n = StoredOf(r);
  if (n == 0) return;
  const std::size_t u = UnitOf(r);
  if (KindOf(r) == rkRefs) {
    for (std::size_t c = 0; c < n; ++c) DropRef(Load64(u + 4 * c));
    return;
  }
  if ((Load32(u) & kInOwn) != 0) OwnDead += PackedLength(r);
}

// ---- rows ------------------------------------------------------------------

void TCellBlock::AddLoadedAfter(std::size_t offset, std::size_t length) {
  const auto r = static_cast<std::uint32_t>(Rows() - 1);
  std::vector<TRowSide>& sides = RowData.Sides.Items;
  if (!sides.empty() && sides.back().Row == r) {  // its Before is set
    sides.back().After = Ref(offset, length, false);
    return;
  }
  sides.push_back(TRowSide{r, 0, Ref(offset, length, false)});
}

void TCellBlock::SetFieldsOf(std::size_t r, std::size_t fields) {
  TRowRuns<TShortRun>& shorts = RowData.Shorts;
  if (!shorts.Items.empty()) {
    TShortRun& last = shorts.Items.back();
    if (std::size_t{last.Row} + last.Count == r && last.Fields == fields && fields != 0) {
      ++last.Count;  // the loader's case: the next row of a run
      return;
    }
  }
  if (fields == 0 && FieldsOf(r) == 0) return;
  const std::size_t j = shorts.ClearRows(r, 1, [](const TShortRun&) {});
  if (fields != 0) {
    shorts.Items.insert(
        shorts.Items.begin() + static_cast<std::ptrdiff_t>(j),
        TShortRun{static_cast<std::uint32_t>(r), 1, static_cast<std::uint32_t>(fields)});
    shorts.JoinAt(j + 1);
  }
  shorts.JoinAt(j);
}

void TCellBlock::SetLoadedBefore(std::size_t r, std::size_t offset, std::size_t length) {
  std::vector<TRowSide>& sides = RowData.Sides.Items;
  const std::size_t j = RowData.Sides.AtOrAfter(r);
  if (j < sides.size() && sides[j].Row == r) {
    sides[j].Before = Ref(offset, length, false);
    return;
  }
  sides.insert(sides.begin() + static_cast<std::ptrdiff_t>(j),
               TRowSide{static_cast<std::uint32_t>(r), Ref(offset, length, false), 0});
}

void TCellBlock::ReplaceUnits(std::size_t r, const std::uint16_t* units, std::size_t count,
                              TRowKind kind) {
  const std::size_t u = UnitOf(r);
  const std::size_t old = UnitsOf(r);
  if (count > old) {
    if (Data.size() + (count - old) > kMaxUnits) RowTooWide(static_cast<std::size_t>(Width));
    Data.insert(Data.begin() + static_cast<std::ptrdiff_t>(u + old), count - old, 0);
  } else if (count < old) {
    Data.erase(Data.begin() + static_cast<std::ptrdiff_t>(u + count),
               Data.begin() + static_cast<std::ptrdiff_t>(u + old));
  }
  if (count != 0) std::memcpy(Data.data() + u, units, count * sizeof(std::uint16_t));
  First[r] = static_cast<std::uint32_t>(u) | (static_cast<std::uint32_t>(kind) << kKindShift);
  if (count != old) {
    const std::uint32_t delta = static_cast<std::uint32_t>(count) - static_cast<std::uint32_t>(old);
    for (std::size_t i = r + 1; i < First.size(); ++i) First[i] += delta;  // wraps as it should
  }
}

namespace {

// What erased rows had besides their cells: objects leave the index, texts
// of the arena are no longer referred to, and the Before texts go to the
// row after them.
struct TOnErase {
  const TCellBlock& Block;
  TObjectIndex* Index;
  std::string& Before;
  std::size_t& OwnDead;
  void operator()(const TObjectRun& run) const {
    if (Index == nullptr) return;
    for (std::uint32_t i = 0; i < run.Count; ++i)
      Index->Remove(AsObject(run.Value + static_cast<std::intptr_t>(i)), &Block);
  }
  void operator()(const TCellObject& cell) const {
    if (Index != nullptr) Index->Remove(cell.Object, &Block);
  }
  void operator()(const TRowSide& side) const {
    AppendSideLines(Before, Block.ViewOf(side.Before));
    Drop(side);
  }
  void operator()(const auto& entry) const { Drop(entry); }
  void Drop(const auto& entry) const {
    TextRefsOf(entry, [this](TTextRef ref) {
      if ((ref & TCellBlock::kOwnBit) != 0) OwnDead += TCellBlock::LengthOf(ref);
    });
  }
};

}  // namespace

void TCellBlock::InsertRows(std::size_t r, std::size_t count) {
  if (count == 0) return;
  First.reserve(First.size() + count);  // first: it may fail, and nothing has changed yet
  RowData.InsertRows(r, count);
  First.insert(First.begin() + static_cast<std::ptrdiff_t>(r), count,
               static_cast<std::uint32_t>(UnitOf(r)));
}

std::string TCellBlock::EraseRows(std::size_t r, std::size_t count, TObjectIndex* index) {
  std::string before;
  if (count == 0) return before;
  const std::size_t end = r + count;
  for (std::size_t i = r; i < end; ++i) DropRowText(i);
  RowData.EraseRows(r, count, TOnErase{*this, index, before, OwnDead});
  const std::size_t u0 = UnitOf(r);
  const std::size_t u1 = UnitOf(end);
  Data.erase(Data.begin() + static_cast<std::ptrdiff_t>(u0),
             Data.begin() + static_cast<std::ptrdiff_t>(u1));
  First.erase(First.begin() + static_cast<std::ptrdiff_t>(r),
              First.begin() + static_cast<std::ptrdiff_t>(end));
  const auto delta = static_cast<std::uint32_t>(u1 - u0);
  for (std::size_t i = r; i < First.size(); ++i) First[i] -= delta;
  return before;
}

void TCellBlock::PutRow(std::size_t r, const std::string_view* cells, std::size_t n) {
  while (n > 0 && cells[n - 1].empty()) --n;
  if (RawOf(r) != nullptr) {
    // The cells it has already: the row stays as it was read.
    bool same = n <= StoredOf(r);
    for (std::size_t c = 0; c < StoredOf(r) && same; ++c)
      same = Cell(r, c) == (c < n ? cells[c] : std::string_view());
    if (same) return;
    DropRaw(r);
  }
  if (n == 0) {
    DropRowText(r);
    ReplaceUnits(r, nullptr, 0, rkNarrow);
    return;
  }
  std::size_t total = n - 1;  // the separators
  bool inOwn = false;
  for (std::size_t c = 0; c < n; ++c) {
    if (cells[c].size() > kMaxLength) CellTextTooLong(cells[c].size());
    total += cells[c].size();
    inOwn = inOwn || Inside(cells[c], Own);
  }
  if (total > kMaxOwn) CellTextTooLong(total);
  // Texts of this arena are copied out first: the room made below may move it.
  std::vector<std::string> copies;
  std::vector<std::string_view> views;
  if (inOwn) {
    copies.assign(cells, cells + n);
    views.assign(copies.begin(), copies.end());
    cells = views.data();
  }
  // A record's row (the common case) is encoded without a heap allocation.
  constexpr std::size_t kOnStack = 64;
  const std::size_t unitCount = PackedUnits(n, total);
  std::uint32_t endsOnStack[kOnStack];
  std::uint16_t unitsOnStack[kOnStack];
  std::vector<std::uint32_t> endsOnHeap;
  std::vector<std::uint16_t> unitsOnHeap;
  std::uint32_t* ends = endsOnStack;
  std::uint16_t* units = unitsOnStack;
  if (n > kOnStack) {
    endsOnHeap.resize(n);
    ends = endsOnHeap.data();
  }
  if (unitCount > kOnStack) {
    unitsOnHeap.resize(unitCount);
    units = unitsOnHeap.data();
  }
  const std::size_t offset = RoomInOwn(total);  // nothing has changed if this fails
  for (std::size_t c = 0; c < n; ++c) {
    if (c > 0) Own.push_back('\t');
    Own.append(cells[c]);
    ends[c] = static_cast<std::uint32_t>(Own.size() - offset);
  }
  const TRowKind kind = EncodePacked(units, static_cast<std::uint32_t>(offset) | kInOwn, ends, n);
  DropRowText(r);
  ReplaceUnits(r, units, unitCount, kind);
}

void TCellBlock::MakeRefs(std::size_t r, std::size_t cells) {
  const std::size_t n = StoredOf(r);
  if (cells > (kMaxUnits - Data.size() + UnitsOf(r)) / 4) RowTooWide(cells);
  std::vector<std::uint16_t> units(4 * cells, 0);
  if (KindOf(r) == rkRefs) {
    std::memcpy(units.data(), Data.data() + UnitOf(r), UnitsOf(r) * sizeof(std::uint16_t));
  } else if (n > 0) {
    const std::uint32_t start = Load32(UnitOf(r));
    const bool own = (start & kInOwn) != 0;
    const std::size_t at = start & ~kInOwn;
    const char* const text = PackedText(r);
    std::vector<std::string_view> views(n);
    StoredViews(r, views.data());
    std::size_t cellBytes = 0;
    for (std::size_t c = 0; c < n; ++c) {
      const auto offset =
          static_cast<std::uint64_t>(at + static_cast<std::size_t>(views[c].data() - text));
      Store64(units.data() + 4 * c, views[c].empty() ? 0 : Ref(offset, views[c].size(), own));
      cellBytes += views[c].size();
    }
    // The separators between the cells are no longer referred to.
    if (own)
      OwnDead +=
          static_cast<std::size_t>(views[n - 1].data() + views[n - 1].size() - text) - cellBytes;
  }
  ReplaceUnits(r, units.data(), units.size(), rkRefs);
}

bool TCellBlock::RepackWithCell(std::size_t r, std::size_t c, std::string_view text) {
  // Short rows only: the row's text is copied whole for each cell put.
  constexpr std::size_t kMaxRepacked = 512;
  constexpr std::size_t kMaxCells = 64;
  if (KindOf(r) != rkNarrow) return false;
  const std::size_t stored = StoredOf(r);
  // A row packed in Own already was put to before: it becomes references,
  // so that a row put to again and again costs no copy of itself each time.
  if (stored != 0 && (Load32(UnitOf(r)) & kInOwn) != 0) return false;
  const std::size_t n = std::max(stored, c + 1);
  const std::size_t length = stored == 0 ? 0 : PackedLength(r);
  if (n > kMaxCells || length + text.size() + n > kMaxRepacked) return false;
  const std::uint16_t* const oldEnds = stored == 0 ? nullptr : Data.data() + UnitOf(r) + 2;
  const char* const old = stored == 0 ? Base : PackedText(r);
  // The new text is put together here first: the old one may be in Own,
  // which the room made below may move. It is the old text with cell c's
  // bytes replaced, or with empty cells and the new one after it.
  char packed[kMaxRepacked];
  std::uint32_t ends[kMaxCells];
  std::size_t size = 0;
  const auto put = [&](const char* from, std::size_t bytes) {
    if (bytes != 0) std::memcpy(packed + size, from, bytes);
    size += bytes;
  };
  if (c < stored) {
    const std::size_t begin = c == 0 ? 0 : oldEnds[c - 1] + std::size_t{1};
    const std::size_t finish = oldEnds[c];
    put(old, begin);
    put(text.data(), text.size());
    put(old + finish, length - finish);
    const auto shift =
        static_cast<std::uint32_t>(text.size()) - static_cast<std::uint32_t>(finish - begin);
    for (std::size_t i = 0; i < stored; ++i)
      ends[i] = oldEnds[i] + (i >= c ? shift : 0);  // wraps as it should
  } else {
    put(old, length);
    for (std::size_t i = 0; i < stored; ++i) ends[i] = oldEnds[i];
    for (std::size_t i = stored; i < c; ++i) {  // the empty cells before c
      if (i > 0) packed[size++] = '\t';
      ends[i] = static_cast<std::uint32_t>(size);
    }
    if (c > 0) packed[size++] = '\t';
    put(text.data(), text.size());
    ends[c] = static_cast<std::uint32_t>(size);
  }
  std::size_t keep = n;  // the empty cells at the end are not stored
  while (keep > 0 && ends[keep - 1] == (keep >= 2 ? ends[keep - 2] + 1 : 0)) --keep;
  std::uint16_t units[2 + kMaxCells];
  std::size_t count = 0;
  if (keep > 0) {
    const std::size_t offset = RoomInOwn(ends[keep - 1]);
    Own.append(packed, ends[keep - 1]);
    (void)EncodePacked(units, static_cast<std::uint32_t>(offset) | kInOwn, ends, keep);
    count = 2 + keep;
  }
  DropRowText(r);
  ReplaceUnits(r, units, count, rkNarrow);
  return true;
}

bool TCellBlock::PutCell(std::size_t r, std::size_t c, std::string_view text) {
  if (text.size() > kMaxLength) CellTextTooLong(text.size());
  if (RawOf(r) != nullptr) {
    if (Cell(r, c) == text) return false;  // the row stays as it was read
    DropRaw(r);
  }
  if (RepackWithCell(r, c, text)) return true;
  // A row of references holds its first cells only, as many as were put so
  // far and twice as many as it had when it grows, up to its width: a wide
  // row that gets a few cells stays small, and one filled cell by cell
  // grows a few times, not once a cell.
  const bool packed = KindOf(r) != rkRefs;
  const std::size_t n = StoredOf(r);
  const bool grows = packed || c >= n;
  if (grows) {
    const std::size_t cells =
        std::min(static_cast<std::size_t>(Width), std::max({c + 1, 2 * n, std::size_t{4}}));
    MakeRefs(r, cells);
  }
  // The new reference first: the append may compact Own, which rewrites the
  // old one.
  const TTextRef ref = text.empty() ? 0 : OwnRef(text);
  const std::size_t at = UnitOf(r) + 4 * c;
  DropRef(Load64(at));
  Store64(Data.data() + at, ref);
  return grows;
}

std::unique_ptr<TCellBlock> TCellBlock::SplitOff(std::size_t r, TObjectIndex* index) {
  // The tail is built whole from copies before this block changes, so that
  // running out of memory leaves it as it was.
  auto tail = std::make_unique<TCellBlock>();
  tail->SetWidth(Width);
  tail->Piece = Piece;
  tail->Base = Base;
  const std::size_t u0 = UnitOf(r);
  tail->Data.assign(Data.begin() + static_cast<std::ptrdiff_t>(u0), Data.end());
  tail->First.clear();
  tail->First.reserve(First.size() - r);
  for (std::size_t i = r; i < First.size(); ++i)
    tail->First.push_back(First[i] - static_cast<std::uint32_t>(u0));
  RowData.CopyTail(r, tail->RowData);
  tail->CopyOwnFrom(Own);  // the tail's texts of this arena go to one of its own
  // Nothing below allocates.
  RowData.TruncateAt(r);
  Data.resize(u0);
  First.resize(r + 1);
  First[r] = static_cast<std::uint32_t>(u0);
  OwnDead += tail->Own.size();
  if (index != nullptr)
    tail->ForEachObject([&](void* object) { index->Move(object, this, tail.get()); });
  MaybeCompactOwn();
  return tail;
}

void TCellBlock::AppendRowOf(const TCellBlock& from, std::size_t r, TObjectIndex* index) {
  // Everything of the row is read before this block changes: `from` may be it.
  std::vector<std::string_view> views(static_cast<std::size_t>(from.Width));
  const std::size_t n = from.StoredViews(r, views.data());
  std::vector<std::pair<std::size_t, void*>> objects;
  const auto width = static_cast<std::size_t>(Width);
  for (std::size_t c = 0; c < width; ++c)
    if (void* const object = from.ObjectAt(r * width + c)) objects.emplace_back(c, object);
  std::string before, after;
  if (const TRowSide* const side = from.SideOf(r)) {
    before.assign(from.ViewOf(side->Before));
    after.assign(from.ViewOf(side->After));
  }
  const std::size_t fields = from.FieldsOf(r);
  const TRowRaw* const fromRaw = from.RawOf(r);
  const std::optional<std::string> raw =
      fromRaw != nullptr ? std::optional<std::string>(from.ViewOf(fromRaw->Text)) : std::nullopt;
  std::vector<std::string> texts;
  if (&from == this) {
    // Own may move as the row goes in: the texts are copied out first.
    texts.assign(views.begin(), views.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t c = 0; c < n; ++c) views[c] = texts[c];
  }
  const std::size_t row = Rows();
  InsertRows(row, 1);
  PutRow(row, views.data(), n);
  for (const auto& [c, object] : objects) PutObject(row * width + c, object, index);
  if (!before.empty() || !after.empty()) PutSide(row, before, after);
  if (fields != 0) SetFieldsOf(row, fields);
  if (raw) PutRaw(row, *raw);
}
