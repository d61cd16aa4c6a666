// One block of rows: building rows, putting cells and whole rows, the
// first-cell object runs and the sparse objects, side texts, the Own arena,
// and splitting a block in two.
#include "grid/internal/CellBlock.h"

#include <algorithm>
#include <functional>
#include <new>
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

// Position of the first entry >= k in sorted positions.
std::size_t LowerBound(const std::vector<std::uint32_t>& at, std::size_t k) noexcept {
  return static_cast<std::size_t>(
      std::lower_bound(at.begin(), at.end(), static_cast<std::uint32_t>(k)) - at.begin());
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

std::size_t TCellBlock::RunOf(std::size_t r) const noexcept {
  const auto it =
      std::upper_bound(Runs.begin(), Runs.end(), r,
                       [](std::size_t row, const TObjectRun& run) { return row < run.Row; });
  if (it == Runs.begin()) return Runs.size();
  const TObjectRun& run = *(it - 1);
  return r - run.Row < run.Count ? static_cast<std::size_t>(it - 1 - Runs.begin()) : Runs.size();
}

std::size_t TCellBlock::RunsEndingAfter(std::size_t r) const noexcept {
  return static_cast<std::size_t>(std::upper_bound(Runs.begin(), Runs.end(), r,
                                                   [](std::size_t row, const TObjectRun& run) {
                                                     return row < run.Row + std::size_t{run.Count};
                                                   }) -
                                  Runs.begin());
}

void* TCellBlock::FirstObject(std::size_t r) const noexcept {
  if (Runs.empty()) return nullptr;
  const std::size_t j = RunOf(r);
  if (j == Runs.size()) return nullptr;
  return AsObject(Runs[j].Value + static_cast<std::intptr_t>(r - Runs[j].Row));
}

void* TCellBlock::ObjectAt(std::size_t k) const noexcept {
  std::size_t r, c;
  DivideByWidth(k, r, c);
  if (c == 0) return FirstObject(r);
  if (ObjAt.empty()) return nullptr;
  const std::size_t j = LowerBound(ObjAt, k);
  return j < ObjAt.size() && ObjAt[j] == k ? Objs[j] : nullptr;
}

long long TCellBlock::FindObject(const void* object, int& count) const noexcept {
  const auto value = reinterpret_cast<std::uintptr_t>(object);
  count = 0;
  // Runs are sorted by row and ObjAt ascends: the first match of each is the
  // lowest of its kind, and the answer the lower of the two.
  long long inRuns = -1;
  for (const TObjectRun& run : Runs) {
    const std::uintptr_t i = value - static_cast<std::uintptr_t>(run.Value);
    if (i >= run.Count) continue;
    if (inRuns < 0)
      inRuns = (static_cast<long long>(run.Row) + static_cast<long long>(i)) *
               static_cast<long long>(Width);
    if (++count > 1) break;
  }
  long long inOthers = -1;
  for (std::size_t j = 0; j < Objs.size(); ++j) {
    if (Objs[j] != object) continue;
    if (inOthers < 0) inOthers = ObjAt[j];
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
  std::size_t count = Objs.size();
  for (const TObjectRun& run : Runs) count += run.Count;
  return count;
}

void TCellBlock::ClearFirstObjects(std::size_t r, std::size_t count, TObjectIndex* index) {
  if (Runs.empty() || count == 0) return;
  const std::size_t end = r + count;
  std::size_t j = RunsEndingAfter(r);
  while (j < Runs.size() && Runs[j].Row < end) {
    TObjectRun& run = Runs[j];
    const std::size_t from = std::max<std::size_t>(run.Row, r);
    const std::size_t to = std::min<std::size_t>(run.Row + run.Count, end);
    if (index != nullptr)
      for (std::size_t row = from; row < to; ++row)
        index->Remove(AsObject(run.Value + static_cast<std::intptr_t>(row - run.Row)), this);
    const bool keepHead = run.Row < r;
    const bool keepTail = run.Row + run.Count > end;
    if (keepHead && keepTail) {
      const TObjectRun tail{static_cast<std::uint32_t>(end),
                            static_cast<std::uint32_t>(run.Row + run.Count - end),
                            run.Value + static_cast<std::intptr_t>(end - run.Row)};
      run.Count = static_cast<std::uint32_t>(r - run.Row);
      Runs.insert(Runs.begin() + static_cast<std::ptrdiff_t>(j + 1), tail);
      return;
    }
    if (keepHead) {
      run.Count = static_cast<std::uint32_t>(r - run.Row);
      ++j;
    } else if (keepTail) {
      run.Value += static_cast<std::intptr_t>(end - run.Row);
      run.Count = static_cast<std::uint32_t>(run.Row + run.Count - end);
      run.Row = static_cast<std::uint32_t>(end);
      return;
    } else {
      Runs.erase(Runs.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
}

void TCellBlock::JoinRuns(std::size_t j) noexcept {
  TObjectRun& head = Runs[j - 1];
  const TObjectRun& tail = Runs[j];
  if (head.Row + std::size_t{head.Count} != tail.Row ||
      static_cast<std::uintptr_t>(head.Value) + head.Count !=
          static_cast<std::uintptr_t>(tail.Value))
    return;
  head.Count += tail.Count;
  Runs.erase(Runs.begin() + static_cast<std::ptrdiff_t>(j));
}

void TCellBlock::PutFirstObjects(std::size_t r, std::size_t count, std::intptr_t value,
                                 TObjectIndex* index) {
  ClearFirstObjects(r, count, index);
  // Adds the run, joining it to a neighbour whose rows and values it continues.
  const auto add = [&](std::size_t row, std::size_t n, std::intptr_t v) {
    if (n == 0) return;
    auto j = static_cast<std::size_t>(
        std::lower_bound(Runs.begin(), Runs.end(), row,
                         [](const TObjectRun& run, std::size_t at) { return run.Row < at; }) -
        Runs.begin());
    const auto joins = [](const TObjectRun& a, std::size_t bRow, std::intptr_t bValue) {
      return a.Row + std::size_t{a.Count} == bRow &&
             static_cast<std::uintptr_t>(a.Value) + a.Count == static_cast<std::uintptr_t>(bValue);
    };
    if (j > 0 && joins(Runs[j - 1], row, v)) {
      Runs[j - 1].Count += static_cast<std::uint32_t>(n);
      if (j < Runs.size() && joins(Runs[j - 1], Runs[j].Row, Runs[j].Value)) {
        Runs[j - 1].Count += Runs[j].Count;
        Runs.erase(Runs.begin() + static_cast<std::ptrdiff_t>(j));
      }
    } else if (j < Runs.size() && row + n == Runs[j].Row &&
               static_cast<std::uintptr_t>(v) + n == static_cast<std::uintptr_t>(Runs[j].Value)) {
      Runs[j].Row = static_cast<std::uint32_t>(row);
      Runs[j].Count += static_cast<std::uint32_t>(n);
      Runs[j].Value = v;
    } else {
      Runs.insert(Runs.begin() + static_cast<std::ptrdiff_t>(j),
                  TObjectRun{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(n), v});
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
  // Positions are put in row order most of the time: try the end first.
  const std::size_t j = !ObjAt.empty() && ObjAt.back() < k ? ObjAt.size() : LowerBound(ObjAt, k);
  const auto jt = static_cast<std::ptrdiff_t>(j);
  if (j < ObjAt.size() && ObjAt[j] == k) {
    void* const old = Objs[j];
    if (old == object) return;
    if (index != nullptr) index->Remove(old, this);
    if (object != nullptr) {
      Objs[j] = object;
    } else {
      ObjAt.erase(ObjAt.begin() + jt);
      Objs.erase(Objs.begin() + jt);
    }
  } else {
    if (object == nullptr) return;
    ObjAt.insert(ObjAt.begin() + jt, static_cast<std::uint32_t>(k));
    Objs.insert(Objs.begin() + jt, object);
  }
  if (index != nullptr && object != nullptr) index->Add(object, this);
}

// ---- side texts ------------------------------------------------------------------

std::size_t TCellBlock::SideAtOrAfter(std::size_t r) const noexcept {
  return static_cast<std::size_t>(
      std::lower_bound(Sides.begin(), Sides.end(), r,
                       [](const TRowSide& side, std::size_t row) { return side.Row < row; }) -
      Sides.begin());
}

const TRowSide* TCellBlock::SideOf(std::size_t r) const noexcept {
  if (Sides.empty()) return nullptr;
  const std::size_t j = SideAtOrAfter(r);
  return j < Sides.size() && Sides[j].Row == r ? &Sides[j] : nullptr;
}

void TCellBlock::PutSide(std::size_t r, std::string_view before, std::string_view after) {
  // Copies first: the texts may be in Own, which the appends below may move.
  const std::string beforeText(before);
  const std::string afterText(after);
  const std::size_t j = SideAtOrAfter(r);
  const bool has = j < Sides.size() && Sides[j].Row == r;
  if (beforeText.empty() && afterText.empty()) {
    if (!has) return;
    DropRef(Sides[j].Before);
    DropRef(Sides[j].After);
    Sides.erase(Sides.begin() + static_cast<std::ptrdiff_t>(j));
    return;
  }
  if (!has)
    Sides.insert(Sides.begin() + static_cast<std::ptrdiff_t>(j),
                 TRowSide{static_cast<std::uint32_t>(r), 0, 0});
  // Each reference is set right after its text is appended: an append may
  // compact Own and rewrite the references already there.
  const TTextRef newBefore = beforeText.empty() ? 0 : OwnRef(beforeText);
  DropRef(Sides[j].Before);
  Sides[j].Before = newBefore;
  const TTextRef newAfter = afterText.empty() ? 0 : OwnRef(afterText);
  DropRef(Sides[j].After);
  Sides[j].After = newAfter;
}

void TCellBlock::PrependBefore(std::size_t r, std::string_view before) {
  if (before.empty()) return;
  const TRowSide* const side = SideOf(r);
  std::string joined(before);
  std::string after;
  if (side != nullptr) {
    joined.append(ViewOf(side->Before));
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
    TTextRef* Side;       // wSide: the side text's reference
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
  for (TRowSide& side : Sides)
    for (TTextRef* ref : {&side.Before, &side.After})
      if ((*ref & kOwnBit) != 0)
        add({wSide, nullptr, ref, static_cast<std::uint32_t>(*ref), LengthOf(*ref)});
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
  if (!Sides.empty() && Sides.back().Row == r) {  // its Before is set
    Sides.back().After = Ref(offset, length, false);
    return;
  }
  Sides.push_back(TRowSide{r, 0, Ref(offset, length, false)});
}

std::size_t TCellBlock::FieldsOf(std::size_t r) const noexcept {
  const auto it =
      std::upper_bound(Shorts.begin(), Shorts.end(), r,
                       [](std::size_t row, const TShortRun& run) { return row < run.Row; });
  if (it == Shorts.begin()) return 0;
  const TShortRun& run = *(it - 1);
  return r < std::size_t{run.Row} + run.Count ? run.Fields : 0;
}

std::size_t TCellBlock::CutShortsAt(std::size_t r) {
  const auto j = static_cast<std::size_t>(
      std::lower_bound(Shorts.begin(), Shorts.end(), r,
                       [](const TShortRun& run, std::size_t row) { return run.Row < row; }) -
      Shorts.begin());
  if (j == 0) return 0;
  TShortRun& run = Shorts[j - 1];
  if (std::size_t{run.Row} + run.Count <= r) return j;
  const TShortRun tail{static_cast<std::uint32_t>(r),
                       static_cast<std::uint32_t>(run.Row + run.Count - r), run.Fields};
  run.Count = static_cast<std::uint32_t>(r - run.Row);
  Shorts.insert(Shorts.begin() + static_cast<std::ptrdiff_t>(j), tail);
  return j;
}

void TCellBlock::JoinShorts(std::size_t j) noexcept {
  if (j == 0 || j >= Shorts.size()) return;
  TShortRun& head = Shorts[j - 1];
  const TShortRun& next = Shorts[j];
  if (head.Row + head.Count != next.Row || head.Fields != next.Fields) return;
  head.Count += next.Count;
  Shorts.erase(Shorts.begin() + static_cast<std::ptrdiff_t>(j));
}

void TCellBlock::SetFieldsOf(std::size_t r, std::size_t fields) {
  if (!Shorts.empty()) {
    TShortRun& last = Shorts.back();
    if (std::size_t{last.Row} + last.Count == r && last.Fields == fields && fields != 0) {
      ++last.Count;  // the loader's case: the next row of a run
      return;
    }
  }
  if (fields == 0 && FieldsOf(r) == 0) return;
  const std::size_t j = CutShortsAt(r);
  const std::size_t after = CutShortsAt(r + 1);
  Shorts.erase(Shorts.begin() + static_cast<std::ptrdiff_t>(j),
               Shorts.begin() + static_cast<std::ptrdiff_t>(after));
  if (fields != 0) {
    Shorts.insert(Shorts.begin() + static_cast<std::ptrdiff_t>(j),
                  TShortRun{static_cast<std::uint32_t>(r), 1, static_cast<std::uint32_t>(fields)});
    JoinShorts(j + 1);
  }
  JoinShorts(j);
}

void TCellBlock::SetLoadedBefore(std::size_t r, std::size_t offset, std::size_t length) {
  const std::size_t j = SideAtOrAfter(r);
  if (j < Sides.size() && Sides[j].Row == r) {
    Sides[j].Before = Ref(offset, length, false);
    return;
  }
  Sides.insert(Sides.begin() + static_cast<std::ptrdiff_t>(j),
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

void TCellBlock::InsertRows(std::size_t r, std::size_t count) {
  if (count == 0) return;
  const std::size_t shorts = CutShortsAt(r);  // first: it may allocate
  First.insert(First.begin() + static_cast<std::ptrdiff_t>(r), count,
               static_cast<std::uint32_t>(UnitOf(r)));
  // A run that holds r is cut there; the runs from r on move down.
  std::size_t j = RunsEndingAfter(r);
  if (j < Runs.size() && Runs[j].Row < r) {
    TObjectRun& run = Runs[j];
    const std::size_t head = r - run.Row;
    const TObjectRun tail{static_cast<std::uint32_t>(r),
                          static_cast<std::uint32_t>(run.Count - head),
                          run.Value + static_cast<std::intptr_t>(head)};
    run.Count = static_cast<std::uint32_t>(head);
    Runs.insert(Runs.begin() + static_cast<std::ptrdiff_t>(j + 1), tail);
    ++j;
  }
  for (; j < Runs.size(); ++j) Runs[j].Row += static_cast<std::uint32_t>(count);
  const std::size_t width = static_cast<std::size_t>(Width);
  for (std::size_t k = LowerBound(ObjAt, r * width); k < ObjAt.size(); ++k)
    ObjAt[k] += static_cast<std::uint32_t>(count * width);
  for (std::size_t k = SideAtOrAfter(r); k < Sides.size(); ++k)
    Sides[k].Row += static_cast<std::uint32_t>(count);
  for (std::size_t k = shorts; k < Shorts.size(); ++k)
    Shorts[k].Row += static_cast<std::uint32_t>(count);
}

std::string TCellBlock::EraseRows(std::size_t r, std::size_t count, TObjectIndex* index) {
  std::string before;
  if (count == 0) return before;
  const std::size_t end = r + count;
  // Cut first: it may allocate, and nothing has changed yet.
  const std::size_t h0 = CutShortsAt(r);
  const std::size_t h1 = CutShortsAt(end);
  for (std::size_t i = r; i < end; ++i) DropRowText(i);
  ClearFirstObjects(r, count, index);
  const std::size_t after = RunsEndingAfter(r);
  for (std::size_t j = after; j < Runs.size(); ++j)
    Runs[j].Row -= static_cast<std::uint32_t>(count);  // every run left here starts at end or later
  // A row inserted into a run and deleted again leaves the run whole.
  if (after > 0 && after < Runs.size()) JoinRuns(after);
  const auto width = static_cast<std::size_t>(Width);
  const std::size_t j0 = LowerBound(ObjAt, r * width);
  const std::size_t j1 = LowerBound(ObjAt, end * width);
  if (index != nullptr)
    for (std::size_t j = j0; j < j1; ++j) index->Remove(Objs[j], this);
  ObjAt.erase(ObjAt.begin() + static_cast<std::ptrdiff_t>(j0),
              ObjAt.begin() + static_cast<std::ptrdiff_t>(j1));
  Objs.erase(Objs.begin() + static_cast<std::ptrdiff_t>(j0),
             Objs.begin() + static_cast<std::ptrdiff_t>(j1));
  for (std::size_t j = j0; j < ObjAt.size(); ++j)
    ObjAt[j] -= static_cast<std::uint32_t>(count * width);
  const std::size_t s0 = SideAtOrAfter(r);
  const std::size_t s1 = SideAtOrAfter(end);
  for (std::size_t j = s0; j < s1; ++j) {
    before.append(ViewOf(Sides[j].Before));
    DropRef(Sides[j].Before);
    DropRef(Sides[j].After);
  }
  Sides.erase(Sides.begin() + static_cast<std::ptrdiff_t>(s0),
              Sides.begin() + static_cast<std::ptrdiff_t>(s1));
  for (std::size_t j = s0; j < Sides.size(); ++j) Sides[j].Row -= static_cast<std::uint32_t>(count);
  Shorts.erase(Shorts.begin() + static_cast<std::ptrdiff_t>(h0),
               Shorts.begin() + static_cast<std::ptrdiff_t>(h1));
  for (std::size_t j = h0; j < Shorts.size(); ++j)
    Shorts[j].Row -= static_cast<std::uint32_t>(count);
  JoinShorts(h0);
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
  // A cut run is the same rows in two runs: it may happen first.
  const std::size_t h0 = CutShortsAt(r);
  for (std::size_t j = h0; j < Shorts.size(); ++j) {
    TShortRun run = Shorts[j];
    run.Row -= static_cast<std::uint32_t>(r);
    tail->Shorts.push_back(run);
  }
  const std::size_t u0 = UnitOf(r);
  tail->Data.assign(Data.begin() + static_cast<std::ptrdiff_t>(u0), Data.end());
  tail->First.clear();
  tail->First.reserve(First.size() - r);
  for (std::size_t i = r; i < First.size(); ++i)
    tail->First.push_back(First[i] - static_cast<std::uint32_t>(u0));
  const auto width = static_cast<std::size_t>(Width);
  // A run that holds r is cut there: its head stays, the rest moves.
  std::size_t keepRuns = Runs.size();
  std::uint32_t cutCount = 0;  // the count of the run cut at r, when one is
  for (std::size_t j = 0; j < Runs.size(); ++j) {
    const TObjectRun& run = Runs[j];
    if (run.Row + std::size_t{run.Count} <= r) continue;
    if (keepRuns == Runs.size()) keepRuns = j;
    if (run.Row < r) {
      const std::size_t head = r - run.Row;
      tail->Runs.push_back({0, static_cast<std::uint32_t>(run.Count - head),
                            run.Value + static_cast<std::intptr_t>(head)});
      cutCount = static_cast<std::uint32_t>(head);
    } else {
      tail->Runs.push_back({static_cast<std::uint32_t>(run.Row - r), run.Count, run.Value});
    }
  }
  const std::size_t j0 = LowerBound(ObjAt, r * width);
  for (std::size_t j = j0; j < ObjAt.size(); ++j) {
    tail->ObjAt.push_back(ObjAt[j] - static_cast<std::uint32_t>(r * width));
    tail->Objs.push_back(Objs[j]);
  }
  const std::size_t s0 = SideAtOrAfter(r);
  for (std::size_t j = s0; j < Sides.size(); ++j) {
    TRowSide side = Sides[j];
    side.Row -= static_cast<std::uint32_t>(r);
    tail->Sides.push_back(side);
  }
  tail->CopyOwnFrom(Own);  // the tail's texts of this arena go to one of its own
  // Nothing below allocates.
  if (cutCount != 0) {
    Runs[keepRuns].Count = cutCount;
    ++keepRuns;
  }
  Runs.resize(keepRuns);
  ObjAt.resize(j0);
  Objs.resize(j0);
  Sides.resize(s0);
  Shorts.resize(h0);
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
}
