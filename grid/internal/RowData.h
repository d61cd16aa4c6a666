// Internal to grid/: do not include from other layers.
//
// What a block of the grid keeps beside its rows' cells, each kind keyed by
// the row it belongs to: the first-cell objects (runs of rows whose values
// count up), the objects of other cells, the side texts, the short-record
// counts and the text of rows kept as they were read. The row operations of a block (rows inserted,
// rows erased, the block split in two, cleared) are written once here for every kind, so that a new
// kind of row data is one more member of TRowData and of its Kinds().
//
// Two shapes hold them:
//   TRowPoints  entries that each name one row (and, within a row, whatever
//               the kind orders them by): side texts, objects of other
//               cells, texts as read.
//   TRowRuns    runs of consecutive rows that share one entry (or, for the
//               row ids, count up from it): a table numbered 1..N is one run
//               a block, and so is a table of one-field lines under a wide
//               header.
// Rows are 32-bit and relative to the block.
//
// Text references (TTextRef) in entries point into the block's arenas; this
// header knows them only as values (TextRefsOf lists them, so that the
// block can count and move the texts of every kind alike).
//
// Owns:    the entries.
// Borrows: nothing.
// Threads: one thread at a time; the const readers write nothing.
//
// Invariants: entries sorted by Row; runs disjoint with Count >= 1; a point
// kind keeps at most one entry a row unless it orders within the row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

using TTextRef = std::uint64_t;

// ---- the kinds ------------------------------------------------------------

// First-cell objects of the rows Row .. Row + Count - 1: Value, Value + 1, ...
struct TObjectRun {
  std::uint32_t Row;
  std::uint32_t Count;
  std::intptr_t Value;
  // The run's rows from `rows` rows in on.
  [[nodiscard]] TObjectRun From(std::uint32_t rows) const noexcept {
    return {Row + rows, Count - rows, Value + static_cast<std::intptr_t>(rows)};
  }
  // True when `next` goes on where this run stops, rows and values.
  [[nodiscard]] bool Continues(const TObjectRun& next) const noexcept {
    return Row + std::size_t{Count} == next.Row &&
           static_cast<std::uintptr_t>(Value) + Count == static_cast<std::uintptr_t>(next.Value);
  }
};

// The object of cell Col (> 0) of row Row; never null.
struct TCellObject {
  std::uint32_t Row;
  std::uint32_t Col;
  void* Object;
  [[nodiscard]] bool Before(const TCellObject& other) const noexcept {
    return Row != other.Row ? Row < other.Row : Col < other.Col;
  }
};

// The side text of one row. Before holds complete lines, each with its line
// end, written as they stand in front of the row's line; After is written
// as it stands after the row's cells, before the line end. A row that is
// deleted takes its After with it and leaves its Before to the next row (or
// to the end of the table). Never both empty.
struct TRowSide {
  std::uint32_t Row;
  TTextRef Before;
  TTextRef After;
};

// Rows Row .. Row + Count - 1 were read from lines of Fields fields, fewer
// than the block's width (short records): a write gives them that many
// fields again, not the padding, so that their lines come back as they were.
struct TShortRun {
  std::uint32_t Row;
  std::uint32_t Count;
  std::uint32_t Fields;
  [[nodiscard]] TShortRun From(std::uint32_t rows) const noexcept {
    return {Row + rows, Count - rows, Fields};
  }
  [[nodiscard]] bool Continues(const TShortRun& next) const noexcept {
    return Row + std::size_t{Count} == next.Row && Fields == next.Fields;
  }
};

// The text a row was read from, exactly as it stood in the file (its
// quotes, its own line end, or none for a last line without one), kept
// while none of the row's cells is set, so that a write gives the row back
// byte for byte. Only rows the writer would not give back the same from
// their cells keep one. The text may be empty (an empty file's header).
struct TRowRaw {
  std::uint32_t Row;
  TTextRef Text;
};

// The text references an entry holds, for f(TTextRef&).
template <class F>
void TextRefsOf(TRowSide& side, F&& f) {
  f(side.Before);
  f(side.After);
}
template <class F>
void TextRefsOf(const TRowSide& side, F&& f) {
  f(side.Before);
  f(side.After);
}
template <class F>
void TextRefsOf(TRowRaw& raw, F&& f) {
  f(raw.Text);
}
template <class F>
void TextRefsOf(const TRowRaw& raw, F&& f) {
  f(raw.Text);
}
template <class TEntry, class F>
void TextRefsOf(TEntry&, F&&) {}

// ---- the shapes -------------------------------------------------------------

// Entries that each name one row, sorted by Row.
template <class TEntry>
class TRowPoints {
 public:
  std::vector<TEntry> Items;

  // The position of the first entry of row r or after it.
  [[nodiscard]] std::size_t AtOrAfter(std::size_t r) const noexcept {
    return static_cast<std::size_t>(
        std::lower_bound(Items.begin(), Items.end(), r,
                         [](const TEntry& e, std::size_t row) { return e.Row < row; }) -
        Items.begin());
  }
  // The first entry of row r, or null.
  [[nodiscard]] const TEntry* Of(std::size_t r) const noexcept {
    if (Items.empty()) return nullptr;
    const std::size_t j = AtOrAfter(r);
    return j < Items.size() && Items[j].Row == r ? &Items[j] : nullptr;
  }
  [[nodiscard]] TEntry* Of(std::size_t r) noexcept {
    return const_cast<TEntry*>(static_cast<const TRowPoints&>(*this).Of(r));
  }
  [[nodiscard]] bool Empty() const noexcept { return Items.empty(); }

  // Entries name single rows: there is nothing to cut.
  void CutAt(std::size_t) noexcept {}
  // `count` rows come in front of row r.
  void InsertRows(std::size_t r, std::size_t count) noexcept {
    for (std::size_t j = AtOrAfter(r); j < Items.size(); ++j)
      Items[j].Row += static_cast<std::uint32_t>(count);
  }
  // Rows [r, r + count) go: onErase(entry) for each of their entries, in
  // order, before it is removed.
  template <class F>
  void EraseRows(std::size_t r, std::size_t count, F&& onErase) {
    const std::size_t j0 = AtOrAfter(r);
    const std::size_t j1 = AtOrAfter(r + count);
    for (std::size_t j = j0; j < j1; ++j) onErase(Items[j]);
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(j0),
                Items.begin() + static_cast<std::ptrdiff_t>(j1));
    for (std::size_t j = j0; j < Items.size(); ++j)
      Items[j].Row -= static_cast<std::uint32_t>(count);
  }
  // Removes the entries of row r (onErase(entry) for each first); no row
  // moves.
  template <class F>
  void EraseOf(std::size_t r, F&& onErase) noexcept {
    const std::size_t j0 = AtOrAfter(r);
    std::size_t j1 = j0;
    while (j1 < Items.size() && Items[j1].Row == r) onErase(Items[j1++]);
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(j0),
                Items.begin() + static_cast<std::ptrdiff_t>(j1));
  }
  // Copies into `tail` the entries of rows r and after, as rows of a block
  // that starts at r (allocates; nothing here changes).
  void CopyTail(std::size_t r, TRowPoints& tail) const {
    for (std::size_t j = AtOrAfter(r); j < Items.size(); ++j) {
      TEntry entry = Items[j];
      entry.Row -= static_cast<std::uint32_t>(r);
      tail.Items.push_back(entry);
    }
  }
  // Keeps the entries of the rows before r.
  void TruncateAt(std::size_t r) noexcept { Items.resize(AtOrAfter(r)); }
  void Clear() noexcept { Items.clear(); }
  [[nodiscard]] std::size_t HeapBytes() const noexcept { return Items.capacity() * sizeof(TEntry); }
};

// Disjoint runs of rows, sorted by Row. TRun has Row and Count, From(rows)
// (the run's rows from `rows` in on) and Continues(next) (the two may be one
// run).
template <class TRun>
class TRowRuns {
 public:
  std::vector<TRun> Items;

  // The position of the first run that ends after row r.
  [[nodiscard]] std::size_t EndingAfter(std::size_t r) const noexcept {
    return static_cast<std::size_t>(std::upper_bound(Items.begin(), Items.end(), r,
                                                     [](std::size_t row, const TRun& run) {
                                                       return row <
                                                              run.Row + std::size_t{run.Count};
                                                     }) -
                                    Items.begin());
  }
  // The position of the run that holds row r, or Items.size().
  [[nodiscard]] std::size_t PositionOf(std::size_t r) const noexcept {
    const std::size_t j = EndingAfter(r);
    return j < Items.size() && Items[j].Row <= r ? j : Items.size();
  }
  // The run that holds row r, or null.
  [[nodiscard]] const TRun* Of(std::size_t r) const noexcept {
    if (Items.empty()) return nullptr;
    const std::size_t j = PositionOf(r);
    return j < Items.size() ? &Items[j] : nullptr;
  }
  [[nodiscard]] bool Empty() const noexcept { return Items.empty(); }

  // Cuts the run that holds row r so that one starts at r (the same rows in
  // two runs) and answers the position of the first run at or after r.
  // May allocate; nothing changes when it fails.
  std::size_t CutAt(std::size_t r) {
    const std::size_t j = EndingAfter(r);
    if (j == Items.size() || Items[j].Row >= r) return j;
    const TRun tail = Items[j].From(static_cast<std::uint32_t>(r - Items[j].Row));
    Items.insert(Items.begin() + static_cast<std::ptrdiff_t>(j + 1), tail);
    Items[j].Count = static_cast<std::uint32_t>(r - Items[j].Row);
    return j + 1;
  }
  // Joins run j to run j - 1 when it continues it.
  void JoinAt(std::size_t j) noexcept {
    if (j == 0 || j >= Items.size() || !Items[j - 1].Continues(Items[j])) return;
    Items[j - 1].Count += Items[j].Count;
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(j));
  }

  // `count` rows come in front of row r: a run that holds r is cut there
  // (which may allocate: after CutAt(r) it does not).
  void InsertRows(std::size_t r, std::size_t count) {
    for (std::size_t j = CutAt(r); j < Items.size(); ++j)
      Items[j].Row += static_cast<std::uint32_t>(count);
  }
  // Rows [r, r + count) leave every run (onErase(run) for each piece
  // removed, in order); no row moves. Answers the position where the
  // removed runs stood. The cuts come first: they may allocate, and nothing
  // has changed when they fail.
  template <class F>
  std::size_t ClearRows(std::size_t r, std::size_t count, F&& onErase) {
    const std::size_t j0 = CutAt(r);
    const std::size_t j1 = CutAt(r + count);
    for (std::size_t j = j0; j < j1; ++j) onErase(Items[j]);
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(j0),
                Items.begin() + static_cast<std::ptrdiff_t>(j1));
    return j0;
  }
  // Rows [r, r + count) go; the runs after them move up, and the two runs
  // around the gap join when one continues the other (a row inserted into
  // a run and deleted again leaves the run whole).
  template <class F>
  void EraseRows(std::size_t r, std::size_t count, F&& onErase) {
    const std::size_t j0 = ClearRows(r, count, onErase);
    for (std::size_t j = j0; j < Items.size(); ++j)
      Items[j].Row -= static_cast<std::uint32_t>(count);
    JoinAt(j0);
  }
  // Copies into `tail` the runs of rows r and after, as rows of a block that
  // starts at r (allocates; nothing here changes).
  void CopyTail(std::size_t r, TRowRuns& tail) const {
    for (std::size_t j = EndingAfter(r); j < Items.size(); ++j) {
      const TRun& run = Items[j];
      TRun part = run.Row < r ? run.From(static_cast<std::uint32_t>(r - run.Row)) : run;
      part.Row -= static_cast<std::uint32_t>(r);
      tail.Items.push_back(part);
    }
  }
  // Keeps the rows before r.
  void TruncateAt(std::size_t r) noexcept {
    const std::size_t j = EndingAfter(r);
    if (j < Items.size() && Items[j].Row < r) {
      Items[j].Count = static_cast<std::uint32_t>(r - Items[j].Row);
      Items.resize(j + 1);
    } else {
      Items.resize(j);
    }
  }
  void Clear() noexcept { Items.clear(); }
  [[nodiscard]] std::size_t HeapBytes() const noexcept { return Items.capacity() * sizeof(TRun); }
};

// ---- all of them --------------------------------------------------------------

struct TRowData {
  TRowRuns<TObjectRun> Objects;         // first-cell objects (the row ids)
  TRowPoints<TCellObject> CellObjects;  // objects of other cells (rare), by row and column
  TRowPoints<TRowSide> Sides;           // side texts
  TRowRuns<TShortRun> Shorts;           // short records
  TRowPoints<TRowRaw> Raws;             // texts of untouched rows, as read

  // Every kind, for the operations below.
  [[nodiscard]] auto Kinds() noexcept {
    return std::tie(Objects, CellObjects, Sides, Shorts, Raws);
  }
  [[nodiscard]] auto Kinds() const noexcept {
    return std::tie(Objects, CellObjects, Sides, Shorts, Raws);
  }

  // Cuts every run that holds row r so that one starts there. May allocate;
  // the rows are the same either way.
  void CutAt(std::size_t r) {
    std::apply([&](auto&... kind) { (static_cast<void>(kind.CutAt(r)), ...); }, Kinds());
  }
  // `count` rows come in front of row r. The runs are cut first, so that
  // running out of memory changes no row.
  void InsertRows(std::size_t r, std::size_t count) {
    CutAt(r);
    std::apply([&](auto&... kind) { (kind.InsertRows(r, count), ...); }, Kinds());
  }
  // Rows [r, r + count) go: onErase(entry) for every entry (or piece of a
  // run) they had, kind after kind, before it is removed. The runs are cut
  // first, as for InsertRows.
  template <class F>
  void EraseRows(std::size_t r, std::size_t count, F&& onErase) {
    CutAt(r);
    CutAt(r + count);
    std::apply([&](auto&... kind) { (kind.EraseRows(r, count, onErase), ...); }, Kinds());
  }
  // Copies the rows from r on into `tail` (empty), as rows of a block that
  // starts at r; nothing here changes. Then TruncateAt(r) keeps the rest.
  void CopyTail(std::size_t r, TRowData& tail) const {
    CopyTailOf(r, tail, std::make_index_sequence<std::tuple_size_v<decltype(Kinds())>>());
  }
  void TruncateAt(std::size_t r) noexcept {
    std::apply([&](auto&... kind) { (kind.TruncateAt(r), ...); }, Kinds());
  }
  void Clear() noexcept {
    std::apply([](auto&... kind) { (kind.Clear(), ...); }, Kinds());
  }
  [[nodiscard]] std::size_t HeapBytes() const noexcept {
    return std::apply([](const auto&... kind) { return (kind.HeapBytes() + ...); }, Kinds());
  }
  // f(TTextRef&) for every text reference of every entry.
  template <class F>
  void ForEachTextRef(F&& f) {
    std::apply(
        [&](auto&... kind) {
          (
              [&] {
                for (auto& entry : kind.Items) TextRefsOf(entry, f);
              }(),
              ...);
        },
        Kinds());
  }

 private:
  template <std::size_t... kKind>
  void CopyTailOf(std::size_t r, TRowData& tail, std::index_sequence<kKind...>) const {
    (std::get<kKind>(Kinds()).CopyTail(r, std::get<kKind>(tail.Kinds())), ...);
  }
};
