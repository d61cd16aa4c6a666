// Internal to grid/: do not include from other layers.
//
// TCellStore: the grid's cells as one flat sequence of (text, object) items,
// kept in blocks of rows (grid/internal/CellBlock.h) so that inserting or
// deleting a row touches one block and a tree of the blocks' sizes
// (grid/internal/BlockStarts.h) instead of moving every later cell, and so
// that a row costs only what its text needs: loaded rows are their lines
// cut in place (two bytes a cell besides the text), the padding and
// trailing empty cells of a short row cost nothing. A value-to-block index,
// built on the first object lookup of a large store, makes finding a row id
// cost one block's search.
//
//   TCellStore cells;
//   cells.Insert(0, "a", nullptr, 2);   // one row: "a", "", ""
//   cells.Put(1, "b");
//   std::string_view t = cells.View(1); // "b"
//
// Rows: every block has a width, and the sequence is the blocks' rows one
// after another. Row operations (a row of the block's width inserted or
// erased at a row's start, which is all the grid does once its counts are
// set) keep blocks as they are. An item operation that falls inside a row
// (one cell inserted or erased there) isolates that row into a block of its
// own, whose width then changes; the sequence stays exact whatever the
// operations, only such rows are slower to reach as rows of the grid.
//
// Costs (n cells, B blocks, a block at most 8,192 units, 4,096 rows and 256
// runs of row ids): View, GetObject O(log B) (O(1) for sequential access,
// and for the other cells of the row read last); Insert and Erase of a row,
// Put, PutCells, PutObject O(block + log B), and O(B) besides when a block
// is split or removed (once in hundreds of row operations); FindObject
// O(block) for a value carried once, O(n) otherwise and for the first
// lookup (which builds the index).
//
// Indices are not checked here: the grid checks them and raises the list's
// error. Views stay valid until the store changes next.
//
// Owns:    the blocks and, through them, shares of the loaded pieces; the
//          text that follows the last row (Tail).
// Borrows: nothing; objects are opaque values.
// Threads: one thread at a time, also for const calls (lookups update a
//          position cache and the row read last), except ScanRows, RowViewsFrom, ViewFrom,
//          RowTextFrom and FindTextEvery, which write nothing (the grid runs them on
//          helper threads).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/StrGrid.h"
#include "grid/internal/BlockStarts.h"
#include "grid/internal/CellBlock.h"
#include "grid/internal/ObjectIndex.h"

class TCellStore {
 public:
  // Loaders and appends start a new block once one has this many units or
  // rows; a block is split once it holds twice as many.
  static constexpr std::size_t kTargetUnits = 4096;
  static constexpr std::size_t kTargetRows = 2048;
  // A block is split too once it holds this many runs of row ids.
  static constexpr std::size_t kMaxRuns = 256;

  TCellStore() = default;
  TCellStore(const TCellStore&) = delete;
  TCellStore& operator=(const TCellStore&) = delete;

  [[nodiscard]] int GetCount() const noexcept { return FCount; }

  // ---- items (REQUIRES for all index arguments: 0 <= index < GetCount(); Insert: <=) ----
  [[nodiscard]] std::string_view View(int index) const {
    if (index >= FRow.Start && index < FRow.End)
      return FRow.Row.Cell(static_cast<std::size_t>(index - FRow.Start));
    return ViewAndRemember(index);
  }
  // Raises EStringListError for a text longer than 2 GiB - 1 bytes.
  void Put(int index, std::string_view text);
  [[nodiscard]] void* GetObject(int index) const;
  void PutObject(int index, void* object);
  // As PutObject(first + i * step, firstValue + i) for i in [0, count) in
  // order (integers kept in the pointer-sized object slots: numbering the
  // rows of a table), a run of rows at a time where step is the rows' width.
  // REQUIRES: step >= 1 and every cell named is in the store.
  void PutObjectRun(int first, int step, int count, std::intptr_t firstValue);
  // Inserts `text` with `object` in front of `index`, then `emptyAfter` empty
  // cells without objects: a row of 1 + emptyAfter cells.
  void Insert(int index, std::string_view text, void* object, int emptyAfter = 0);
  // Removes `count` cells from `index` on. The Before texts of rows removed
  // whole go to the row after them (or to the Tail). REQUIRES: index + count
  // <= GetCount().
  void Erase(int index, int count);
  // Removes the cells from `count` on. REQUIRES: 0 <= count <= GetCount().
  void Truncate(int count) { Erase(count, FCount - count); }
  void Clear() noexcept;

  // Index of the first cell (in order) whose object equals `object`; -1 if none.
  [[nodiscard]] int FindObject(const void* object) const;
  // Index of the first cell whose text equals `text`; -1 if none.
  [[nodiscard]] int FindText(std::string_view text) const;
  // As FindText, looking only at the cells first, first + step, ... below
  // GetCount() (one column of a grid). REQUIRES: first >= 0, step >= 1.
  [[nodiscard]] int FindTextEvery(int first, int step, std::string_view text) const;

  // Appends every cell of `other`, texts, objects and side texts (not its
  // Tail); `other` may be this store.
  void AppendStore(const TCellStore& other);
  // Appends blocks built elsewhere (a loader), in order. Their Index fields
  // are set here; their objects must be none.
  void AdoptBlocks(std::vector<std::unique_ptr<TCellBlock>>&& blocks);

  // ---- rows of the grid (`width` cells from `first`, a multiple of width) ----
  // The views of the cells [first, first + count) into out[0, count), a row
  // of the block found last at once (a row of a scan costs no search).
  // REQUIRES: first + count <= GetCount().
  void Views(int first, int count, std::string_view* out) const {
    if (count <= 0) return;
    const TCellBlock& block = Locate(first);
    const auto k = static_cast<std::size_t>(first - FHintStart);
    const auto width = static_cast<std::size_t>(block.Width);
    std::size_t r, c;
    block.DivideByWidth(k, r, c);
    if (width == static_cast<std::size_t>(count) && c == 0) {
      block.RowViews(r, out);
      return;
    }
    for (int i = 0; i < count; ++i) out[i] = View(first + i);
  }
  // Replaces the texts of the cells [first, first + count), objects kept:
  // as Put for each, and one repacking when they are a whole row.
  void PutCells(int first, int count, const std::string_view* texts);
  // Appends a row of `width` cells: texts[0, count) then empty ones
  // (count <= width), without objects. `fields` (0 < fields < width) notes
  // it as a short record of that many fields, written back so; 0: a full
  // row.
  void AppendRow(int width, const std::string_view* texts, int count, std::size_t fields = 0);
  // The side texts of the row that starts at `first` (none when no row of
  // the store's blocks starts there); valid until the store changes.
  [[nodiscard]] TRowText GetRowText(int first) const;
  // The same from the block `hint` names (updated to the row's block),
  // writing nothing of the store's, as RowViewsFrom.
  [[nodiscard]] TRowText RowTextFrom(TStrGrid::TCellHint& hint, int first) const noexcept;
  // Sets them, for the row of the store's blocks that starts at `first`
  // (cutting one there when none does): Before and After (a row kept as
  // read loses its text when After changes). REQUIRES: first < GetCount().
  void PutRowText(int first, std::string_view before, std::string_view after);
  // The same for all of them: the short-record count and the text as read
  // too (none when !text.HasRaw).
  void PutRowText(int first, const TRowText& text);
  // The heap bytes the store holds: its blocks' arrays and arenas (their
  // capacity), the loaded pieces they share (each once) and the index.
  [[nodiscard]] std::size_t HeapBytes() const noexcept;
  // True when some row carries side text or there is tail text.
  [[nodiscard]] bool HasRowTexts() const noexcept;
  // True when some row is kept as read (a text of its own), or is a short
  // record.
  [[nodiscard]] bool HasRaws() const noexcept;
  [[nodiscard]] bool HasShorts() const noexcept;
  // Text after the last row (the Before texts of rows deleted at the end).
  [[nodiscard]] const std::string& GetTail() const noexcept { return FTail; }
  void SetTail(std::string_view text) { FTail.assign(text); }
  // Rebuilds the blocks as rows of `width` when the sequence is a whole
  // number of such rows and some block is not (cells streamed one at a
  // time); objects and side texts stay with their cells. Nothing else
  // changes.
  void Regroup(int width);

  // The views of the `width` cells of the grid row that starts at cell
  // `first` into out[0, width), from the block `hint` names (updated to the
  // row's block) instead of the block found last: it writes nothing of the
  // store's, so threads may read one store at the same time, each with its
  // own hint. REQUIRES: first + width <= GetCount().
  void RowViewsFrom(TStrGrid::TCellHint& hint, int first, int width,
                    std::string_view* out) const noexcept {
    std::size_t b = BlockFrom(hint, first);
    const TCellBlock& block = *FBlocks[b];
    std::size_t r, c;
    block.DivideByWidth(static_cast<std::size_t>(first - hint.Start), r, c);
    if (block.Width == width && c == 0) {
      block.RowViews(r, out);
      return;
    }
    // A row that is not one of the block's rows: cell by cell.
    std::size_t at = static_cast<std::size_t>(first);
    auto start = static_cast<std::size_t>(hint.Start);
    for (int i = 0; i < width; ++i, ++at) {
      while (at >= start + FBlocks[b]->Size()) start += FBlocks[b++]->Size();
      const TCellBlock& holder = *FBlocks[b];
      holder.DivideByWidth(at - start, r, c);
      out[i] = holder.Cell(r, c);
    }
  }

  // The view of cell `index`, from the block `hint` names (updated to the
  // cell's block): as View, writing nothing of the store's, so threads may
  // read one store at the same time, each with its own hint. Cells read in
  // order cost no search. REQUIRES: 0 <= index < GetCount().
  [[nodiscard]] std::string_view ViewFrom(TStrGrid::TCellHint& hint, int index) const noexcept {
    const std::size_t b = BlockFrom(hint, index);
    const TCellBlock& block = *FBlocks[b];
    std::size_t r, c;
    block.DivideByWidth(static_cast<std::size_t>(index - hint.Start), r, c);
    return block.Cell(r, c);
  }

  // Calls visit(cells, stored, text) for the rows [firstRow, firstRow +
  // rows) of `width` cells: cells[0, stored) are the row's first cells, the
  // rest of the row is empty; text holds its side texts. `scratch` is the
  // caller's (one per thread). REQUIRES: (firstRow + rows) * width <=
  // GetCount(). Writes nothing, so threads may scan one store at once.
  template <class F>
  void ScanRows(int firstRow, int rows, int width, std::vector<std::string_view>& scratch,
                F&& visit) const;

 private:
  struct TPos {
    std::size_t Block;  // position in FBlocks (FBlocks.size(): the end)
    std::size_t Row;    // row in it (its Rows(): after its last row)
  };

  // The block holding `index` (REQUIRES: 0 <= index < FCount); remembers it
  // and its start (FHint, FHintStart).
  [[nodiscard]] const TCellBlock& Locate(int index) const noexcept {
    if (FHintLayout == FStarts.Layout()) {
      const TCellBlock& block = *FBlocks[FHint];
      if (index >= FHintStart && static_cast<std::size_t>(index - FHintStart) < block.Size())
        return block;
    }
    return LocateAfterHint(index);
  }
  // The position of the block holding `index`, trying the one `hint` names
  // first, then the one after it (rows read in order); the hint is set to
  // it and its start.
  [[nodiscard]] std::size_t BlockFrom(TStrGrid::TCellHint& hint, int index) const noexcept {
    if (hint.Layout == FStarts.Layout() && index >= hint.Start) {
      const auto at = static_cast<std::size_t>(index - hint.Start);
      const std::size_t size = FBlocks[hint.Block]->Size();
      if (at < size) return hint.Block;
      if (hint.Block + 1 < FBlocks.size() && at - size < FBlocks[hint.Block + 1]->Size()) {
        hint.Start += static_cast<int>(size);
        return ++hint.Block;
      }
    }
    hint.Block = FStarts.Find(index, hint.Start);
    hint.Layout = FStarts.Layout();
    return hint.Block;
  }
  // The side texts of the row that starts at `first` of `block` (which
  // holds it), as GetRowText answers them.
  [[nodiscard]] static TRowText RowTextIn(const TCellBlock& block, std::size_t start,
                                          int first) noexcept;
  // Locate when the block found last does not hold `index`.
  [[nodiscard]] const TCellBlock& LocateAfterHint(int index) const noexcept;
  // View through the blocks; a packed 16-bit row becomes the row read last.
  // Inline, as View: a filter reads one cell a record, each a row of its own.
  [[nodiscard]] std::string_view ViewAndRemember(int index) const noexcept {
    const TCellBlock& block = Locate(index);
    std::size_t r, c;
    block.DivideByWidth(static_cast<std::size_t>(index) - StartOf(block), r, c);
    TCellBlock::TNarrowRow row;
    if (!block.NarrowRowOf(r, row)) return block.Cell(r, c);
    // Remembered, and the cell read from what was remembered.
    FRow.Start = index - static_cast<int>(c);
    FRow.End = FRow.Start + block.Width;
    FRow.Row = row;
    return row.Cell(c);
  }
  // Forgets the row read last: every change of texts or rows calls it first.
  void Changed() noexcept { FRow.End = FRow.Start; }
  [[nodiscard]] TCellBlock& Locate(int index) noexcept {
    return const_cast<TCellBlock&>(static_cast<const TCellStore&>(*this).Locate(index));
  }
  // The position of the block holding `index`, by the tree's search only.
  [[nodiscard]] std::size_t BlockOf(int index) const noexcept {
    int start = 0;
    return FStarts.Find(index, start);
  }
  // The first cell of `block` (one of the store's): at once for the block
  // found last.
  [[nodiscard]] std::size_t StartOf(const TCellBlock& block) const noexcept {
    if (FHintLayout == FStarts.Layout() && FBlocks[FHint].get() == &block)
      return static_cast<std::size_t>(FHintStart);
    return static_cast<std::size_t>(FStarts.Start(PositionOf(block)));
  }
  // The position of `block` (one of the store's) among the blocks.
  [[nodiscard]] std::size_t PositionOf(const TCellBlock& block) const noexcept;
  // A row of some block that starts at `index` (<= FCount), cutting the row
  // that holds it in two when none does.
  [[nodiscard]] TPos RowStartAt(int index);
  // Makes row r of block b a block of its own; answers its position.
  std::size_t IsolateRow(std::size_t b, std::size_t r);
  // Splits block b at row r (0 < r < Rows()): rows from r on become block b + 1.
  void SplitBlock(std::size_t b, std::size_t r);
  // Splits block b in halves while it is beyond twice the targets.
  void SplitIfLarge(std::size_t b);
  // Replaces the one-row block b with blocks of one row each, one for each
  // piece of `cells` (texts and objects) cut at `cuts`; side texts go to the
  // first piece (Before) and the last (After). Answers the first position.
  struct TItem {
    std::string Text;
    void* Object;
  };
  void ReplaceRow(std::size_t b, const std::vector<TItem>& cells,
                  const std::vector<std::size_t>& cuts);
  // The cells of the one-row block b as items.
  [[nodiscard]] std::vector<TItem> ItemsOf(std::size_t b) const;
  // Room for `blocks` blocks in all, so that adding them cannot fail.
  void ReserveBlocks(std::size_t blocks);
  // A new, empty block of `width` at position b.
  TCellBlock& NewBlock(std::size_t b, int width);
  void RemoveBlock(std::size_t b);
  // Puts a Before text that lost its row in front of the row at (b, r).
  void PlaceBefore(std::size_t b, std::size_t r, std::string_view before);
  // Block b's cells changed by `delta`: the blocks after it move.
  void Shift(std::size_t b, int delta) noexcept { FStarts.Add(b, delta); }
  // The blocks from position `from` on have moved: their Index is set again
  // when a position is next asked for (PositionOf).
  void Renumber(std::size_t from) noexcept { FNumbered = std::min(FNumbered, from); }
  // The ordered scan behind FindObject; repairs the index entry when built.
  [[nodiscard]] int ScanForObject(const void* object) const;
  void BuildIndex() const;
  [[nodiscard]] TObjectIndex* Index() const noexcept { return FIndex.get(); }

  std::vector<std::unique_ptr<TCellBlock>> FBlocks;  // in order; none is empty
  TBlockStarts FStarts;                              // each block's size and first cell
  int FCount = 0;                                    // cells in all
  std::string FTail;                                 // text after the last row
  // The block found last, its first cell, and the layout they hold for
  // (FStarts.Layout(); 0: none).
  mutable std::size_t FHint = 0;
  mutable int FHintStart = 0;
  mutable std::uint64_t FHintLayout = 0;
  // The blocks [0, FNumbered) have their position in Index: a split or a
  // removed block renumbers the blocks after it only when a position is
  // asked for, so that an edit costs no walk over every later block.
  mutable std::size_t FNumbered = 0;
  // The row read last through View, when it is a packed 16-bit row, so that
  // its other cells cost no search (a scan, a filter reading several fields
  // of a record). Valid until the store changes (Changed).
  struct TRowCache {
    int Start = 0;  // its cells are [Start, End) of the sequence; none when End <= Start
    int End = 0;
    TCellBlock::TNarrowRow Row{"", nullptr, 0};  // its text and cells' ends
  };
  mutable TRowCache FRow;
  mutable std::unique_ptr<TObjectIndex> FIndex;  // built by the first large lookup
};

template <class F>
void TCellStore::ScanRows(int firstRow, int rows, int width, std::vector<std::string_view>& scratch,
                          F&& visit) const {
  if (rows <= 0 || width <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  if (scratch.size() < w) scratch.resize(w);
  std::size_t index = static_cast<std::size_t>(firstRow) * w;
  const std::size_t end = index + static_cast<std::size_t>(rows) * w;
  int first = 0;
  std::size_t b = FStarts.Find(static_cast<int>(index), first);
  auto start = static_cast<std::size_t>(first);  // block b's first cell
  while (index < end) {
    while (index >= start + FBlocks[b]->Size()) start += FBlocks[b++]->Size();
    const TCellBlock& block = *FBlocks[b];
    const std::size_t k = index - start;
    if (static_cast<std::size_t>(block.Width) == w && k % w == 0) {
      // The block's rows are the grid's rows: each decoded straight into scratch.
      TCellBlock::TTextCursor texts(block);
      for (std::size_t r = k / w; r < block.Rows() && index < end; ++r, index += w) {
        const std::size_t stored = block.StoredViews(r, scratch.data());
        visit(static_cast<const std::string_view*>(scratch.data()), stored, texts.At(r));
      }
      continue;
    }
    // A row that is not one of the block's rows: cell by cell.
    TRowText text;
    if (k % static_cast<std::size_t>(block.Width) == 0) {
      text = block.TextOf(k / static_cast<std::size_t>(block.Width));
      text.Fields = 0;  // its fields are not the grid row's
    }
    std::size_t c = 0;
    for (std::size_t at = index; c < w; ++c, ++at) {
      while (at >= start + FBlocks[b]->Size()) start += FBlocks[b++]->Size();
      const TCellBlock& holder = *FBlocks[b];
      const std::size_t hk = at - start;
      const auto hw = static_cast<std::size_t>(holder.Width);
      scratch[c] = holder.Cell(hk / hw, hk % hw);
    }
    index += w;
    visit(static_cast<const std::string_view*>(scratch.data()), w, text);
  }
}
