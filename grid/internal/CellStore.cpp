// The cell store: locating a cell's block, item and row operations over the
// blocks (isolating a row that an item operation cuts), object lookups
// through the lazily built index, and regrouping streamed cells into rows.
#include "grid/internal/CellStore.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "grid/internal/HelperThreads.h"
#include "host/rtl/Exceptions.h"

namespace {

// Below this many cells an ordered scan is as quick as building the index.
constexpr int kIndexThreshold = 8192;

// A block is full when either its rows or its text reach the target, so a few rows of long text
// fill it as surely as many short ones. AppendRow then opens another block. Insert does so only
// past the store's last row, and also won't add to the end of a full block from the row after it.
[[nodiscard]] bool Full(const TCellBlock& block) noexcept {
  return block.Rows() >= TCellStore::kTargetRows || block.Data.size() >= TCellStore::kTargetUnits;
}

}  // namespace

// ---- locating ------------------------------------------------------------------

const TCellBlock& TCellStore::LocateAfterHint(int index) const noexcept {
  // Sequential access moves on to the next block.
  if (FHintLayout == FStarts.Layout() && FHint + 1 < FBlocks.size()) {
    // The first cell after the hinted block: with FHintStart 100 and 50 cells in the block, the
    // next one begins at 150. FHint and FHintStart must move together, as the second is the start
    // of the first.
    const int next = FHintStart + static_cast<int>(FBlocks[FHint]->Size());
    if (index >= next && static_cast<std::size_t>(index - next) < FBlocks[FHint + 1]->Size()) {
      FHintStart = next;
      return *FBlocks[++FHint];
    }
  }
  FHint = FStarts.Find(index, FHintStart);
  // The hint is worth something only under the layout it was taken in, so the layout is kept
  // beside it and compared before the next use.
  FHintLayout = FStarts.Layout();
  return *FBlocks[FHint];
}

// ---- block bookkeeping -----------------------------------------------------------

void TCellStore::ReserveBlocks(std::size_t blocks) {
  // The room doubles: a split asks for one more block each time.
  if (blocks > FBlocks.capacity()) FBlocks.reserve(std::max(blocks, 2 * FBlocks.capacity()));
  FStarts.Reserve(blocks);
}

// Gives a block's place in FBlocks. Only the first FNumbered blocks have an Index that can be
// relied on, so the rest are numbered first. The first call after a change in the list pays for
// the walk, and later calls read the number directly.
std::size_t TCellStore::PositionOf(const TCellBlock& block) const noexcept {
  for (; FNumbered < FBlocks.size(); ++FNumbered)
    FBlocks[FNumbered]->Index = static_cast<int>(FNumbered);
  return static_cast<std::size_t>(block.Index);
}

// Puts an empty block at b, with an entry of no cells in FStarts so that both lists keep one entry
// per block. The caller has to add a row, or remove the block again if that fails, as Insert does.
TCellBlock& TCellStore::NewBlock(std::size_t b, int width) {
  auto block = std::make_unique<TCellBlock>();
  block->SetWidth(width);
  FStarts.Reserve(FBlocks.size() + 1);
  FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(b), std::move(block));
  const int none = 0;
  FStarts.Replace(b, 0, {&none, 1});
  Renumber(b);
  return *FBlocks[b];
}

// Takes out the block and its entry only. FCount and the object index are not touched, so callers
// erase the rows and correct the count before they come here.
void TCellStore::RemoveBlock(std::size_t b) {
  FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
  FStarts.Replace(b, 1, {});
  Renumber(b);
}

// Rows from r on move to a new block at b + 1, and rows before r stay at b. Callers pass an r
// above 0 and below the row count, so neither half is empty. FCount stays the same, since no cell
// comes or goes.
void TCellStore::SplitBlock(std::size_t b, std::size_t r) {
  // Room first: once SplitOff has cut the block, nothing may fail.
  ReserveBlocks(FBlocks.size() + 1);
  TCellBlock& block = *FBlocks[b];
  std::unique_ptr<TCellBlock> tail = block.SplitOff(r, Index());
  // Both sizes are read before the tail is moved into the list, which leaves `tail` null. One
  // entry in FStarts then becomes two.
  const int sizes[] = {static_cast<int>(block.Size()), static_cast<int>(tail->Size())};
  FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(tail));
  FStarts.Replace(b, 1, sizes);
  Renumber(b + 1);
}

// Cuts at twice the target, not at the target itself, so that a block just cut has room to grow
// before it is cut again. A block of one row is left alone however long its text is, because
// blocks are cut only between rows.
void TCellStore::SplitIfLarge(std::size_t b) {
  const TCellBlock& block = *FBlocks[b];
  if (block.Rows() < 2) return;
  // Runs of row ids multiply where records are inserted among others (a new
  // record's id continues no run), and a lookup in a block walks its runs.
  if (block.Rows() <= 2 * kTargetRows && block.Data.size() <= 2 * kTargetUnits &&
      block.ObjectRuns() <= kMaxRuns)
    return;
  SplitBlock(b, block.Rows() / 2);
}

// Gives the row a block of its own and returns that block's position. The cut behind the row comes
// first because it leaves b and r valid. For row 2 of 5, the cut at 3 leaves rows 0 to 2 in b,
// then the cut at 2 leaves rows 0 and 1 there and the wanted row in b + 1.
std::size_t TCellStore::IsolateRow(std::size_t b, std::size_t r) {
  if (r + 1 < FBlocks[b]->Rows()) SplitBlock(b, r + 1);
  if (r == 0) return b;
  SplitBlock(b, r);
  return b + 1;
}

// Copies the cells of row 0 only, so the row must have been isolated for this to be the whole
// block. The texts are copied because ReplaceRow destroys the block they come from.
std::vector<TCellStore::TItem> TCellStore::ItemsOf(std::size_t b) const {
  const TCellBlock& block = *FBlocks[b];
  std::vector<TItem> items;
  items.reserve(static_cast<std::size_t>(block.Width));
  for (std::size_t c = 0; c < static_cast<std::size_t>(block.Width); ++c)
    items.push_back({std::string(block.Cell(0, c)), block.ObjectAt(c)});
  return items;
}

// Replaces the one-row block b by one-row blocks made from `cells`. `cuts` holds ascending
// positions at which a new row begins: five cells with the cut {2} give rows of 2 and 3 cells, and
// no cuts give a single row. Cells, objects and the Before and After texts are what passes to the
// new rows.
void TCellStore::ReplaceRow(std::size_t b, const std::vector<TItem>& cells,
                            const std::vector<std::size_t>& cuts) {
  const TCellBlock& old = *FBlocks[b];
  std::string before, after;
  if (const TRowSide* side = old.SideOf(0)) {
    before.assign(old.ViewOf(side->Before));
    after.assign(old.ViewOf(side->After));
  }
  // The pieces, built whole before the store changes.
  std::vector<std::unique_ptr<TCellBlock>> pieces;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : cells.size();
    // A cut at 0, at the end or given twice yields no cells, and is passed over so that no block
    // of width 0 arises.
    if (to <= from) continue;
    auto piece = std::make_unique<TCellBlock>();
    piece->SetWidth(static_cast<int>(to - from));
    piece->InsertRows(0, 1);
    std::vector<std::string_view> views;
    for (std::size_t c = from; c < to; ++c) views.emplace_back(cells[c].Text);
    piece->PutRow(0, views.data(), views.size());
    // No index is passed here, because the piece is not in the store yet. Its objects are indexed
    // below, once the old block's entries are gone.
    for (std::size_t c = from; c < to; ++c)
      if (cells[c].Object != nullptr) piece->PutObject(c - from, cells[c].Object, nullptr);
    pieces.push_back(std::move(piece));
    from = to;
  }
  if (pieces.empty()) {
    // No cell is left: the row goes, and its Before text to the next row.
    const int width = old.Width;
    (void)FBlocks[b]->EraseRows(0, 1, Index());
    FCount -= width;
    RemoveBlock(b);
    PlaceBefore(b, 0, before);
    return;
  }
  // Before belongs in front of the first cell and After behind the last, so a row that was cut has
  // them on its first and last pieces.
  pieces.front()->PutSide(0, before,
                          pieces.size() == 1 ? std::string_view(after) : std::string_view());
  if (pieces.size() > 1) pieces.back()->PutSide(0, {}, after);
  std::vector<int> sizes;
  sizes.reserve(pieces.size());
  // The widths are noted now because the loop below moves the pieces out and leaves null pointers.
  // A piece has one row, so its width is also its cell count.
  for (const auto& piece : pieces) sizes.push_back(piece->Width);
  ReserveBlocks(FBlocks.size() + pieces.size());
  // Nothing below allocates but the index's entries.
  if (FIndex) old.ForEachObject([&](void* object) { FIndex->Remove(object, &old); });
  // Read before the erase, which destroys the block that `old` refers to.
  const int oldWidth = old.Width;
  FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
  int total = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (FIndex)
      pieces[i]->ForEachObject([&](void* object) { FIndex->Add(object, pieces[i].get()); });
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(b + i), std::move(pieces[i]));
    total += sizes[i];
  }
  FStarts.Replace(b, 1, sizes);
  Renumber(b);
  // The change is 0 when a row was merely cut, and negative when Erase took cells out of it.
  FCount += total - oldWidth;
}

// Hands the Before text of a removed row to the row now standing at (b, r). If r is past the end
// of its block, that is the first row of the next block; if no row follows at all, the text goes
// in front of FTail.
void TCellStore::PlaceBefore(std::size_t b, std::size_t r, std::string_view before) {
  if (before.empty()) return;
  while (b < FBlocks.size() && r >= FBlocks[b]->Rows()) {
    ++b;
    r = 0;
  }
  if (b < FBlocks.size()) {
    FBlocks[b]->PrependBefore(r, before);
  } else {
    // Joined in a string of its own, so that FTail keeps its text if joining fails.
    std::string joined(before);
    AppendSideLines(joined, FTail);
    FTail = std::move(joined);
  }
}

// Finds the row that begins at `index`, cutting a row in two if the index falls inside it. An
// index at or past the end gives the place behind the last row, which is not a row that can be
// read. Blocks may be cut here, so positions and block references taken earlier no longer hold.
TCellStore::TPos TCellStore::RowStartAt(int index) {
  if (FBlocks.empty()) return {0, 0};
  if (index >= FCount) return {FBlocks.size() - 1, FBlocks.back()->Rows()};
  int start = 0;
  std::size_t b = FStarts.Find(index, start);
  const auto k = static_cast<std::size_t>(index - start);
  const auto width = static_cast<std::size_t>(FBlocks[b]->Width);
  const std::size_t r = k / width;
  const std::size_t c = k % width;
  // With a block that starts at 100 and has width 4, index 106 gives k = 6, row 1 and column 2.
  // That row is isolated and replaced by two rows of 2 cells, and the second one, in b + 1, begins
  // at 106. As c lies between 0 and the width, both pieces have cells.
  if (c == 0) return {b, r};
  b = IsolateRow(b, r);
  ReplaceRow(b, ItemsOf(b), {c});
  return {b + 1, 0};
}

// ---- items ---------------------------------------------------------------------

void TCellStore::Put(int index, std::string_view text) {
  Changed();
  TCellBlock& block = Locate(index);
  const std::size_t k = static_cast<std::size_t>(index) - StartOf(block);
  std::size_t r, c;
  block.DivideByWidth(k, r, c);
  if (block.PutCell(r, c, text)) SplitIfLarge(FHint);  // Locate found it
}

void* TCellStore::GetObject(int index) const {
  const TCellBlock& block = Locate(index);
  return block.ObjectAt(static_cast<std::size_t>(index) - StartOf(block));
}

void TCellStore::PutObject(int index, void* object) {
  TCellBlock& block = Locate(index);
  block.PutObject(static_cast<std::size_t>(index) - StartOf(block), object, Index());
}

// Cell first + i * step gets the value firstValue + i as its object. Where the step equals the
// block's width and the cell begins a row, all the rows left in the block are done in one call;
// otherwise the cells are done one by one, and the test is made afresh for each.
void TCellStore::PutObjectRun(int first, int step, int count, std::intptr_t firstValue) {
  for (int i = 0; i < count;) {
    // Computed in long long so that the product of i and step is not formed in int.
    const long long index = first + static_cast<long long>(i) * step;
    TCellBlock& block = Locate(static_cast<int>(index));
    const std::size_t k = static_cast<std::size_t>(index) - StartOf(block);
    const auto width = static_cast<std::size_t>(block.Width);
    if (static_cast<std::size_t>(step) == width && k % width == 0) {
      const std::size_t r = k / width;
      const auto rows = static_cast<int>(
          std::min<std::size_t>(static_cast<std::size_t>(count - i), block.Rows() - r));
      // With 10 values left and 6 rows from r to the block's end, this call covers 6. The next
      // pass then locates the following block for the other 4.
      block.PutFirstObjects(r, static_cast<std::size_t>(rows), firstValue + i, Index());
      i += rows;
    } else {
      block.PutObject(k, reinterpret_cast<void*>(firstValue + i), Index());
      ++i;
    }
  }
}

// Adds one row of 1 + emptyAfter cells, of which only the first gets the text and the object. A
// negative emptyAfter counts as 0. The row goes into a neighbouring block of the same width where
// there is one, since a block holds rows of one width only.
void TCellStore::Insert(int index, std::string_view text, void* object, int emptyAfter) {
  Changed();
  if (text.size() > TCellBlock::kMaxLength)
    CellTextTooLong(text.size());  // before anything changes
  const int n = 1 + std::max(emptyAfter, 0);
  const TPos at = RowStartAt(index);
  const std::size_t size = FBlocks.size();
  const auto widthOf = [&](std::size_t b) { return FBlocks[b]->Width; };
  std::size_t b = at.Block;
  std::size_t r = at.Row;
  const bool atEnd = b < size && r == FBlocks[b]->Rows();
  // A full block still takes rows in its middle, and SplitIfLarge cuts it afterwards if need be.
  // Only behind the store's last row does a new block start, which keeps repeated adding at the
  // end from growing and cutting the same block.
  if (b < size && widthOf(b) == n && !(atEnd && b + 1 == size && Full(*FBlocks[b]))) {
    // into the block at the row
  } else if (b < size && r == 0 && b > 0 && widthOf(b - 1) == n && !Full(*FBlocks[b - 1])) {
    // The place before row 0 of b is also the place behind the last row of b - 1, so the row can
    // join that block without a new one.
    --b;
    r = FBlocks[b]->Rows();
  } else if (atEnd && b + 1 < size && widthOf(b + 1) == n) {
    ++b;
    r = 0;
  } else {
    // A block of its own for the row, between the rows around it.
    std::size_t pos = b;
    if (b == size || r == FBlocks[b]->Rows()) {
      // In an empty store RowStartAt gives block 0 of none, so the new block becomes the first.
      pos = b == size ? size : b + 1;
    } else if (r > 0) {
      // The place lies between two rows of another width, so the block is cut there and the new
      // block goes between the halves.
      SplitBlock(b, r);
      pos = b + 1;
    }
    NewBlock(pos, n);
    b = pos;
    r = 0;
  }
  TCellBlock& block = *FBlocks[b];
  block.InsertRows(r, 1);
  // The count and the starts are brought in line with the new row before the puts, which may
  // throw. The handler below undoes the same steps, and removes the block if the row was its only
  // one, so a failed insert leaves no row behind.
  FCount += n;
  Shift(b, n);
  try {
    if (!text.empty()) block.PutRow(r, &text, 1);
    if (object != nullptr) block.PutObject(r * static_cast<std::size_t>(n), object, Index());
  } catch (...) {
    (void)block.EraseRows(r, 1, Index());
    FCount -= n;
    Shift(b, -n);
    if (block.Rows() == 0) RemoveBlock(b);
    throw;
  }
  SplitIfLarge(b);
}

// Each pass removes whole rows from one block or part of one row. `index` stays put because later
// cells move down to it. With rows of 4, erasing 8 cells at index 2 takes 2 from the first row,
// then one whole row, then the first 2 cells of the next. The range has to lie within the store,
// as no pass checks it.
void TCellStore::Erase(int index, int count) {
  Changed();
  while (count > 0) {
    int start = 0;
    std::size_t b = FStarts.Find(index, start);
    TCellBlock& block = *FBlocks[b];
    const std::size_t k = static_cast<std::size_t>(index - start);
    const auto width = static_cast<std::size_t>(block.Width);
    const std::size_t r = k / width;
    const std::size_t c = k % width;
    if (c == 0 && static_cast<std::size_t>(count) >= width) {
      // Whole rows of this block.
      const std::size_t rows = std::min(static_cast<std::size_t>(count) / width, block.Rows() - r);
      const std::string before = block.EraseRows(r, rows, Index());
      const auto cells = static_cast<int>(rows * width);
      FCount -= cells;
      Shift(b, -cells);
      count -= cells;
      if (block.Rows() == 0) {
        RemoveBlock(b);
        // With the block gone, b names the one that followed it, whose row 0 is the next row.
        PlaceBefore(b, 0, before);
      } else {
        block.MaybeCompactOwn();
        // Row r is now the one after the erased rows. If they were the block's last, r equals its
        // row count and PlaceBefore goes on to the next block.
        PlaceBefore(b, r, before);
      }
      continue;
    }
    // Part of a row: the row keeps the rest of its cells, in a block of its own.
    const std::size_t take = std::min(static_cast<std::size_t>(count), width - c);
    b = IsolateRow(b, r);
    std::vector<TItem> items = ItemsOf(b);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(c),
                items.begin() + static_cast<std::ptrdiff_t>(c + take));
    // Without cuts the remaining cells stay one row, narrower by `take`.
    ReplaceRow(b, items, {});
    count -= static_cast<int>(take);
  }
}

void TCellStore::Clear() noexcept {
  Changed();
  FBlocks.clear();
  FBlocks.shrink_to_fit();
  FStarts.Clear();
  FNumbered = 0;
  FCount = 0;
  FTail.clear();
  FTail.shrink_to_fit();
  FIndex.reset();
}

// ---- rows ----------------------------------------------------------------------

void TCellStore::PutCells(int first, int count, const std::string_view* texts) {
  Changed();
  if (count <= 0) return;
  TCellBlock& block = Locate(first);
  const std::size_t k = static_cast<std::size_t>(first) - StartOf(block);
  const auto width = static_cast<std::size_t>(block.Width);
  // Exactly one whole row can be written in a single call. A range that starts inside a row, or
  // has another length, goes cell by cell through Put.
  if (width == static_cast<std::size_t>(count) && k % width == 0) {
    block.PutRow(k / width, texts, width);
    SplitIfLarge(FHint);  // Locate found it
    return;
  }
  // The texts may be views of cells about to be replaced: copies first.
  const std::vector<std::string> copies(texts, texts + count);
  for (int i = 0; i < count; ++i) Put(first + i, copies[static_cast<std::size_t>(i)]);
}

// Adds a row behind the last one. `count` may be less than `width`, in which case the cells after
// the given texts are empty; a negative count is taken as 0.
void TCellStore::AppendRow(int width, const std::string_view* texts, int count,
                           std::size_t fields) {
  Changed();
  if (FBlocks.empty() || FBlocks.back()->Width != width || Full(*FBlocks.back())) {
    // At the end: the tree takes it in O(log B). Room first, so that the
    // list and the tree cannot part.
    auto fresh = std::make_unique<TCellBlock>();
    fresh->SetWidth(width);
    fresh->Index = static_cast<int>(FBlocks.size());
    ReserveBlocks(FBlocks.size() + 1);
    // The entry starts with no cells, and the Shift below adds the row's width to it as it does
    // for a block that was already there.
    FStarts.PushBack(0);
    FBlocks.push_back(std::move(fresh));
  }
  TCellBlock& block = *FBlocks.back();
  const std::size_t b = FBlocks.size() - 1;
  const std::size_t r = block.Rows();
  block.InsertRows(r, 1);
  FCount += width;
  Shift(b, width);
  try {
    block.PutRow(r, texts, static_cast<std::size_t>(std::max(count, 0)));
    if (fields != 0) block.SetFieldsOf(r, fields);
  } catch (...) {
    (void)block.EraseRows(r, 1, nullptr);
    FCount -= width;
    Shift(b, -width);
    if (block.Rows() == 0) RemoveBlock(b);
    throw;
  }
}

TRowText TCellStore::GetRowText(int first) const {
  if (first < 0 || first >= FCount) return {};
  const TCellBlock& block = Locate(first);
  return RowTextIn(block, StartOf(block), first);
}

TRowText TCellStore::RowTextFrom(TStrGrid::TCellHint& hint, int first) const noexcept {
  if (first < 0 || first >= FCount) return {};
  const std::size_t b = BlockFrom(hint, first);
  return RowTextIn(*FBlocks[b], static_cast<std::size_t>(hint.Start), first);
}

// Only a cell that begins a row has row text; one inside a row gives an empty TRowText.
TRowText TCellStore::RowTextIn(const TCellBlock& block, std::size_t start, int first) noexcept {
  const std::size_t k = static_cast<std::size_t>(first) - start;
  const auto width = static_cast<std::size_t>(block.Width);
  if (k % width != 0) return {};
  return block.TextOf(k / width);
}

// Makes `first` begin a row, cutting one if needed, and sets that row's texts. `first` must be an
// existing cell, since RowStartAt would otherwise give the place behind the last row.
void TCellStore::PutRowText(int first, std::string_view before, std::string_view after) {
  Changed();
  const TPos at = RowStartAt(first);
  TCellBlock& block = *FBlocks[at.Block];
  // The old After is compared before PutSide replaces it, and a row without a side counts as
  // having an empty one. A change to Before alone therefore leaves the raw text in place.
  const TRowSide* const side = block.SideOf(at.Row);
  // The text as read holds the After it had.
  if (block.RawOf(at.Row) != nullptr &&
      (side != nullptr ? block.ViewOf(side->After) : std::string_view()) != after)
    block.DropRaw(at.Row);
  block.PutSide(at.Row, before, after);
}

void TCellStore::PutRowText(int first, const TRowText& text) {
  Changed();
  const TPos at = RowStartAt(first);
  TCellBlock& block = *FBlocks[at.Block];
  // Copies first: the texts may be this block's, which the puts may move.
  const std::string raw(text.Raw);
  block.PutSide(at.Row, text.Before, text.After);
  // A field count is kept only when it is below the width: in a row of 5 cells, 3 is stored as 3,
  // while 5 or 7 becomes 0.
  block.SetFieldsOf(at.Row, text.Fields < static_cast<std::size_t>(block.Width) ? text.Fields : 0);
  if (text.HasRaw)
    block.PutRaw(at.Row, raw);
  else
    block.DropRaw(at.Row);
}

std::size_t TCellStore::HeapBytes() const noexcept {
  const auto bytes = [](const auto& list) { return list.capacity() * sizeof(list[0]); };
  std::size_t total = bytes(FBlocks) + FStarts.HeapBytes() + FTail.capacity();
  const TTextPiece* piece = nullptr;  // blocks of one piece follow each other
  for (const auto& block : FBlocks) {
    total += sizeof(TCellBlock) + block->Own.capacity() + bytes(block->First) + bytes(block->Data) +
             block->RowData.HeapBytes();
    // Blocks can share a piece, so its size is added only when it differs from the piece counted
    // last.
    if (block->Piece && block->Piece.get() != piece) {
      piece = block->Piece.get();
      total += piece->Size;
    }
  }
  return total + (FIndex ? FIndex->HeapBytes() : 0);
}

bool TCellStore::HasRaws() const noexcept {
  return std::any_of(FBlocks.begin(), FBlocks.end(),
                     [](const auto& block) { return block->HasRaws(); });
}

bool TCellStore::HasShorts() const noexcept {
  return std::any_of(FBlocks.begin(), FBlocks.end(),
                     [](const auto& block) { return block->HasShorts(); });
}

bool TCellStore::HasRowTexts() const noexcept {
  return !FTail.empty() || std::any_of(FBlocks.begin(), FBlocks.end(),
                                       [](const auto& block) { return block->HasSides(); });
}

// Rearranges the same cells, in the same order, into rows of `width`: 12 cells with width 6 become
// 2 rows. Nothing changes if the cells do not fill whole rows, or if each block has that width
// already. Row texts come from old rows that begin where a new row begins.
void TCellStore::Regroup(int width) {
  Changed();
  if (width <= 0 || FCount % width != 0) return;
  if (std::all_of(FBlocks.begin(), FBlocks.end(),
                  [width](const auto& block) { return block->Width == width; }))
    return;
  // Built in a separate store and swapped in at the end, so a failure on the way leaves this
  // store's blocks as they were.
  TCellStore rows;
  std::vector<std::string_view> views(static_cast<std::size_t>(width));
  for (int first = 0; first < FCount; first += width) {
    Views(first, width, views.data());
    rows.AppendRow(width, views.data(), width);
    TCellBlock& block = *rows.FBlocks.back();
    const std::size_t r = block.Rows() - 1;
    for (int c = 0; c < width; ++c)
      if (void* const object = GetObject(first + c))
        block.PutObject(r * static_cast<std::size_t>(width) + static_cast<std::size_t>(c), object,
                        nullptr);
    const TRowText text = GetRowText(first);
    if (!text.Before.empty() || !text.After.empty()) block.PutSide(r, text.Before, text.After);
    if (text.Fields != 0) block.SetFieldsOf(r, text.Fields);
    if (text.HasRaw) block.PutRaw(r, text.Raw);
  }
  FBlocks.swap(rows.FBlocks);
  FStarts.Swap(rows.FStarts);
  FNumbered = 0;
  // The index points to the old blocks, which are destroyed with `rows` on return. FindObject
  // builds a new one when it needs it.
  FIndex.reset();
}

// ---- lookups -------------------------------------------------------------------

int TCellStore::FindObject(const void* object) const {
  if (object == nullptr) {
    for (const auto& block : FBlocks) {
      const long long k = block->FirstWithoutObject();
      if (k >= 0) return static_cast<int>(StartOf(*block) + static_cast<std::size_t>(k));
    }
    return -1;
  }
  if (!FIndex) {
    if (FCount < kIndexThreshold) return ScanForObject(object);
    BuildIndex();
  }
  const TCellBlock* const block = FIndex->Find(object);
  if (block == nullptr) return -1;
  if (block != TObjectIndex::kMany) {
    int count = 0;
    const long long k = block->FindObject(object, count);
    if (k >= 0) return static_cast<int>(StartOf(*block) + static_cast<std::size_t>(k));
  }
  return ScanForObject(object);
}

// Walks the blocks in order, so the first hit is the lowest index. When there is an index the walk
// goes on past that hit, to learn whether the object is carried just once and its entry can be
// narrowed to one block, or to none.
int TCellStore::ScanForObject(const void* object) const {
  int first = -1;
  TCellBlock* firstBlock = nullptr;
  int seen = 0;
  for (const auto& block : FBlocks) {
    int count = 0;
    const long long k = block->FindObject(object, count);
    if (count == 0) continue;
    if (first < 0) {
      first = static_cast<int>(StartOf(*block) + static_cast<std::size_t>(k));
      firstBlock = block.get();
      if (!FIndex) return first;  // nothing to repair: the first is enough
    }
    seen += count;
    if (seen > 1) return first;  // carried more than once: the entry stays kMany
  }
  // Carried once or not at all: the entry becomes exact again.
  if (FIndex) FIndex->Set(object, firstBlock);
  return first;
}

// Built aside and moved into place last, so a failure leaves no half-filled index for FindObject
// to rely on.
void TCellStore::BuildIndex() const {
  auto index = std::make_unique<TObjectIndex>();
  std::size_t objects = 0;
  for (const auto& block : FBlocks) objects += block->ObjectCount();
  index->Reserve(objects);
  for (const auto& block : FBlocks)
    block->ForEachObject([&](void* object) { index->Add(object, block.get()); });
  FIndex = std::move(index);
}

int TCellStore::FindText(std::string_view text) const {
  for (const auto& block : FBlocks) {
    const auto width = static_cast<std::size_t>(block->Width);
    for (std::size_t r = 0; r < block->Rows(); ++r) {
      // Only stored cells are compared. In a row of width 5 with 3 stored, an empty text that
      // matches none of those is found at column 3.
      const std::size_t stored = block->StoredOf(r);
      for (std::size_t c = 0; c < stored; ++c)
        if (block->Cell(r, c) == text) return static_cast<int>(StartOf(*block) + r * width + c);
      // The cells after the stored ones are empty.
      if (text.empty() && stored < width)
        return static_cast<int>(StartOf(*block) + r * width + stored);
    }
  }
  return -1;
}

// Looks at first, first + step and so on, and returns the lowest of these whose text matches. The
// step must be positive, as it is used as a divisor.
int TCellStore::FindTextEvery(int first, int step, std::string_view text) const {
  if (first >= FCount) return -1;
  const auto stride = static_cast<std::size_t>(step);
  // The first of the cells looked at in blocks [from, to), or -1. `stop`
  // says when a match before block b is known, which ends the search.
  const auto search = [&](std::size_t from, std::size_t to, const auto& stop) {
    // Starts are summed up from FStarts instead of going through LocateAfterHint, which writes the
    // store's hint: this search may run on several threads at once.
    int next = FStarts.Start(from);  // block b's first cell
    for (std::size_t b = from; b < to; ++b) {
      const int start = next;
      next += FStarts.SizeOf(b);
      if (stop(start)) return -1;
      // The first index looked at in this block: first, first + step, ...
      const int index = start <= first ? first : first + (start - first + step - 1) / step * step;
      const TCellBlock& block = *FBlocks[b];
      const std::size_t size = block.Size();
      const auto width = static_cast<std::size_t>(block.Width);
      // With first 2, step 5 and a block that starts at 13, the cells looked at are 2, 7, 12, 17,
      // so index is 17 and k is 4. If the step jumps over the whole block, k is at or past its
      // size and neither loop below runs.
      std::size_t k = static_cast<std::size_t>(index - start);
      if (width == stride) {
        // One column of the block's rows.
        const std::size_t c = k % width;
        // A step equal to the width stays in the same column, so the row and column are divided
        // out once and not for each cell.
        for (std::size_t r = k / width; r < block.Rows(); ++r) {
          const bool match = block.CellIs(r, c, text);
          if (match) return start + static_cast<int>(r * width + c);
        }
        continue;
      }
      for (; k < size; k += stride) {
        std::size_t r, c;
        block.DivideByWidth(k, r, c);
        if (block.Cell(r, c) == text) return start + static_cast<int>(k);
      }
    }
    return -1;
  };
  const std::size_t firstBlock = BlockOf(first);
  const std::size_t blocks = FBlocks.size() - firstBlock;
  // A long search is shared out among helper threads, each taking a run of
  // blocks; a match in a run ends the search of the runs after it.
  const std::size_t parts = PartsOf(kSearchJob, blocks);
  if (parts < 2) return search(firstBlock, FBlocks.size(), [](int) { return false; });
  std::atomic<int> best{INT_MAX};
  // Ten blocks in 4 parts give the bounds 0, 2, 5, 7 and 10, so the runs join without gap or
  // overlap.
  const auto bound = [&](std::size_t p) { return firstBlock + blocks * p / parts; };
  RunParts(parts, [&](std::size_t p) {
    // A run gives up only when a match is known before its current block. A match in a later run
    // never stops an earlier one, so the lowest index still wins.
    const int found = search(bound(p), bound(p + 1), [&](int start) {
      return best.load(std::memory_order_relaxed) < start;
    });
    if (found < 0) return;
    int seen = best.load(std::memory_order_relaxed);
    // Lowers `best` to `found` unless another part has set a smaller one. A failed exchange
    // reloads `seen`, and the comparison is then made again.
    while (found < seen && !best.compare_exchange_weak(seen, found, std::memory_order_relaxed)) {
    }
  });
  // This relies on RunParts returning only when all parts are done, as they also refer to locals
  // of this call.
  const int found = best.load();
  return found == INT_MAX ? -1 : found;
}

// ---- whole stores --------------------------------------------------------------

void TCellStore::AppendStore(const TCellStore& other) {
  Changed();
  if (&other == this) {
    // Copies first: the blocks read are the ones that grow.
    std::vector<std::unique_ptr<TCellBlock>> copies;
    copies.reserve(FBlocks.size());
    for (const auto& block : FBlocks) copies.push_back(std::make_unique<TCellBlock>(*block));
    for (auto& copy : copies) {
      // The block's address stays the same when its pointer is moved into the list, so it can be
      // indexed beforehand.
      if (FIndex) copy->ForEachObject([&](void* object) { FIndex->Add(object, copy.get()); });
      copy->Index = static_cast<int>(FBlocks.size());
      FStarts.PushBack(static_cast<int>(copy->Size()));
      FCount += static_cast<int>(copy->Size());
      FBlocks.push_back(std::move(copy));
    }
    return;
  }
  for (const auto& from : other.FBlocks) {
    TCellBlock* const last = FBlocks.empty() ? nullptr : FBlocks.back().get();
    // Joining needs equal widths and a sum within both targets; otherwise the block is copied
    // whole as a new last block.
    if (last != nullptr && last->Width == from->Width &&
        last->Rows() + from->Rows() <= kTargetRows &&
        last->Data.size() + from->Data.size() <= kTargetUnits) {
      // Small pieces (a few pasted rows) join the last block instead of
      // leaving a trail of tiny blocks.
      for (std::size_t r = 0; r < from->Rows(); ++r) {
        last->AppendRowOf(*from, r, Index());
        FCount += last->Width;
        // Count and starts follow after each row, so that they match the blocks even if a later
        // row fails.
        Shift(FBlocks.size() - 1, last->Width);
      }
      continue;
    }
    auto copy = std::make_unique<TCellBlock>(*from);
    if (FIndex) copy->ForEachObject([&](void* object) { FIndex->Add(object, copy.get()); });
    copy->Index = static_cast<int>(FBlocks.size());
    FStarts.PushBack(static_cast<int>(copy->Size()));
    FCount += static_cast<int>(copy->Size());
    FBlocks.push_back(std::move(copy));
  }
}

// Takes over the blocks without copying their cells and adds them at the end in the order given,
// with no joining of small ones. Null blocks and blocks without rows are dropped, and the caller's
// list is left empty.
void TCellStore::AdoptBlocks(std::vector<std::unique_ptr<TCellBlock>>&& blocks) {
  Changed();
  for (auto& block : blocks) {
    if (!block || block->Rows() == 0) continue;
    block->Index = static_cast<int>(FBlocks.size());
    FStarts.PushBack(static_cast<int>(block->Size()));
    FCount += static_cast<int>(block->Size());
    FBlocks.push_back(std::move(block));
  }
  blocks.clear();
}
