// Internal to grid/: do not include from other layers.
//
// One block of the grid's cell sequence: a run of consecutive rows of Width
// cells each, so that the block holds Rows() * Width cells of the flat
// sequence in row-major order. A row stores only its cells up to its last
// non-empty one; the cells after them (a short record's padding, trailing
// empty fields) cost nothing and read as empty.
//
// Row encodings, in Data (16-bit units), chosen per row:
//   rkNarrow  the row's cells packed one after another in one text, one
//             separator byte between two cells: two units for the text's
//             start (see kInOwn), then each stored cell's end as an offset
//             from the start, one unit each. A row of loaded file text is its
//             line, cut in place so that its cells sit packed like this.
//   rkWide    the same for a text of 64 KiB or more: two units for the
//             start, two for the number of cells n, the low 16 bits of each
//             end (one unit each), then for each multiple m of 64 Ki up to
//             the last end the first cell whose end reaches m (two units
//             each): a cell's end is its low bits plus 64 Ki for every such
//             cell at or before it, so a long row costs two bytes a cell too.
//   rkRefs    one 64-bit text reference (four units) a cell, for the row's
//             first cells (those put so far, with room to grow): a row whose
//             cells are put one at a time, so that putting one costs no
//             repacking.
// A row with no stored cell has no units at all (rkNarrow). Cell c of a
// packed row runs from the end of cell c - 1 plus the separator (0 for the
// first cell) to its own end.
//
// Text reference (rkRefs cells, side texts; TTextRef): bits 0..31 the
// offset, bits 32..62 the length, bit 63 set when the offset is into Own
// rather than Base. The empty text is the reference 0.
//
// Row data (grid/internal/RowData.h, in RowData): what belongs to a row
// besides its cells, each kind keyed by row. A row's first cell may carry an
// object (the dataset's row id); those are kept as runs of rows whose values
// count up by one, so that a table numbered 1..N costs one run a block
// instead of a slot a row; objects of other cells (rare) are kept one by one.
// Side text is text that belongs to a row but is none of its cells: After,
// the raw text that followed the row's last cell on its line (surplus
// fields, written back unchanged after the cells), and Before, whole lines
// that stand before the row (comment lines). Short records note the fields
// their lines had.
//
// Only this block decodes its rows' units; the store and the loader reach
// them through the readers and builders below.
//
// Owns:    Own, the rows, their row data; a share of Piece.
// Borrows: nothing (Base points into Piece or at a static empty string).
// Threads: one thread at a time; a block built by a loader thread is handed
//          over whole. The const readers write nothing.
//
// Invariants: First has Rows() + 1 entries, their unit indices ascending,
// the last one Data.size(); RowData's object runs have no value 0 (null);
// its cell objects are of columns > 0, never null, one a cell; its sides are
// one a row at most, never both texts empty; its short runs have 0 < Fields <
// Width; OwnDead counts the bytes of Own that nothing refers to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/StrGrid.h"
#include "grid/internal/RowData.h"

class TObjectIndex;

// Appends whole lines of side text to `text`. A lone CR that ends `text` and
// an LF that begins `more` would read back as one CR LF, and a line would be
// lost: the line that ends in CR is then ended CR LF.
inline void AppendSideLines(std::string& text, std::string_view more) {
  if (!text.empty() && text.back() == '\r' && !more.empty() && more.front() == '\n')
    text.push_back('\n');
  text.append(more);
}

// The errors of texts and rows beyond what a block can hold (EStringListError).
[[noreturn]] void CellTextTooLong(std::size_t size);
[[noreturn]] void RowTooWide(std::size_t cells);

// A piece of loaded file text. Written only by the loader before any block
// refers to it; immutable afterwards.
struct TTextPiece {
  std::unique_ptr<char[]> Bytes;  // the text, with slack after Size for wide loads
  std::size_t Size = 0;           // bytes of text
};

struct TCellBlock {
  enum TRowKind : std::uint32_t { rkNarrow = 0, rkWide = 1, rkRefs = 2 };
  static constexpr int kKindShift = 30;
  static constexpr std::uint32_t kUnitMask = (std::uint32_t{1} << kKindShift) - 1;
  // The most units a block holds; a row that needs more cannot be stored.
  static constexpr std::size_t kMaxUnits = kUnitMask;
  // A packed row's start: its text is in Own, at the offset in the other bits.
  static constexpr std::uint32_t kInOwn = std::uint32_t{1} << 31;
  static constexpr std::uint64_t kOwnBit = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kMaxLength = 0x7FFFFFFF;
  // Own arenas stay below this, so that every offset into one fits 31 bits.
  static constexpr std::size_t kMaxOwn = 0x7FFFFFFF;

  TCellBlock() = default;
  TCellBlock(const TCellBlock&) = default;
  TCellBlock& operator=(const TCellBlock&) = delete;

  // ---- references -----------------------------------------------------------
  [[nodiscard]] static TTextRef Ref(std::uint64_t offset, std::uint64_t length, bool own) noexcept {
    return offset | (length << 32) | (own ? kOwnBit : 0);
  }
  [[nodiscard]] static std::size_t LengthOf(TTextRef ref) noexcept {
    return static_cast<std::size_t>((ref >> 32) & kMaxLength);
  }
  [[nodiscard]] std::string_view ViewOf(TTextRef ref) const noexcept {
    const char* const base = (ref & kOwnBit) != 0 ? Own.data() : Base;
    return {base + static_cast<std::uint32_t>(ref), LengthOf(ref)};
  }

  // ---- the width ---------------------------------------------------------------
  void SetWidth(int width) noexcept {
    Width = width;
    WidthInverse = width > 1 ? ~std::uint64_t{0} / static_cast<std::uint64_t>(width) + 1 : 0;
  }
  // k / Width and k % Width for a cell k of the block. A multiplication by
  // the inverse instead of a division: exact for 32-bit values, and a
  // division costs several times more on the path of every cell read.
  void DivideByWidth(std::size_t k, std::size_t& row, std::size_t& col) const noexcept {
    if (WidthInverse == 0) {
      row = k;
      col = 0;
      return;
    }
    __extension__ using TWide = unsigned __int128;  // GCC's, for the high half of a product
    row = static_cast<std::size_t>((static_cast<TWide>(WidthInverse) * k) >> 64);
    col = k - row * static_cast<std::size_t>(Width);
  }

  // ---- reading rows -----------------------------------------------------------
  [[nodiscard]] std::size_t Rows() const noexcept { return First.size() - 1; }
  // Cells of the flat sequence in this block.
  [[nodiscard]] std::size_t Size() const noexcept {
    return Rows() * static_cast<std::size_t>(Width);
  }
  [[nodiscard]] static TRowKind KindIn(std::uint32_t first) noexcept {
    return static_cast<TRowKind>(first >> kKindShift);
  }
  [[nodiscard]] TRowKind KindOf(std::size_t r) const noexcept { return KindIn(First[r]); }
  [[nodiscard]] std::size_t UnitOf(std::size_t r) const noexcept { return First[r] & kUnitMask; }
  [[nodiscard]] std::size_t UnitsOf(std::size_t r) const noexcept {
    return UnitOf(r + 1) - UnitOf(r);
  }
  // The cells of row r that are stored; the others up to Width are empty.
  [[nodiscard]] std::size_t StoredOf(std::size_t r) const noexcept {
    const std::size_t units = UnitsOf(r);
    switch (KindOf(r)) {
      case rkNarrow:
        return units == 0 ? 0 : units - 2;
      case rkWide:
        return units == 0 ? 0 : Load32(UnitOf(r) + 2);
      default:
        return units / 4;
    }
  }
  [[nodiscard]] std::uint32_t Load32(std::size_t unit) const noexcept {
    std::uint32_t value;
    std::memcpy(&value, Data.data() + unit, sizeof value);
    return value;
  }
  [[nodiscard]] std::uint64_t Load64(std::size_t unit) const noexcept {
    std::uint64_t value;
    std::memcpy(&value, Data.data() + unit, sizeof value);
    return value;
  }
  // The bytes of a packed row's text up to its last stored cell's end
  // (REQUIRES: not rkRefs, stored cells).
  [[nodiscard]] std::size_t PackedLength(std::size_t r) const noexcept {
    if (KindOf(r) == rkNarrow) return Data[UnitOf(r + 1) - 1];
    const std::size_t u = UnitOf(r);
    const std::size_t n = Load32(u + 2);
    const std::size_t marks = (UnitOf(r + 1) - u - 4 - n) / 2;
    return (marks << 16) | Data[u + 4 + n - 1];  // every mark lies at or before the last cell
  }
  // The end of cell c of the rkWide row at unit u with n cells and `marks`
  // marks (see above).
  [[nodiscard]] std::size_t WideEnd(std::size_t u, std::size_t n, std::size_t marks,
                                    std::size_t c) const noexcept {
    // The marks at or before c: they ascend, so a binary search counts them.
    std::size_t lo = 0, hi = marks;
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (Load32(u + 4 + n + 2 * mid) <= c)
        lo = mid + 1;
      else
        hi = mid;
    }
    return (lo << 16) | Data[u + 4 + c];
  }
  // The text of a packed row with stored cells (REQUIRES: not rkRefs, units).
  [[nodiscard]] const char* PackedText(std::size_t r) const noexcept {
    const std::uint32_t start = Load32(UnitOf(r));
    return ((start & kInOwn) != 0 ? Own.data() : Base) + (start & ~kInOwn);
  }
  // Cell c of row r (REQUIRES: c < Width).
  [[nodiscard]] std::string_view Cell(std::size_t r, std::size_t c) const noexcept {
    const std::uint32_t first = First[r];
    const std::size_t u = first & kUnitMask;
    const std::size_t units = UnitOf(r + 1) - u;
    switch (KindIn(first)) {
      case rkNarrow: {
        if (c + 2 >= units) return {Base, 0};
        const std::uint16_t* const ends = Data.data() + u + 2;
        const std::size_t begin = c == 0 ? 0 : ends[c - 1] + std::size_t{1};
        return {PackedText(r) + begin, ends[c] - begin};
      }
      case rkWide: {
        if (units == 0) return {Base, 0};
        const std::size_t n = Load32(u + 2);
        if (c >= n) return {Base, 0};
        const std::size_t marks = (units - 4 - n) / 2;
        const std::size_t begin = c == 0 ? 0 : WideEnd(u, n, marks, c - 1) + 1;
        return {PackedText(r) + begin, WideEnd(u, n, marks, c) - begin};
      }
      default:
        if (4 * c >= units) return {Base, 0};
        return ViewOf(Load64(u + 4 * c));
    }
  }
  // The row's stored cells into out[0, StoredOf(r)); answers their number.
  std::size_t StoredViews(std::size_t r, std::string_view* out) const noexcept {
    const std::uint32_t first = First[r];
    const std::size_t u = first & kUnitMask;
    const std::size_t n = StoredOf(r);
    switch (KindIn(first)) {
      case rkNarrow: {
        if (n == 0) return 0;
        const char* const text = PackedText(r);
        const std::uint16_t* const ends = Data.data() + u + 2;
        std::size_t begin = 0;
        for (std::size_t c = 0; c < n; ++c) {
          out[c] = {text + begin, ends[c] - begin};
          begin = ends[c] + std::size_t{1};
        }
        return n;
      }
      case rkWide: {
        if (n == 0) return 0;
        const char* const text = PackedText(r);
        const std::size_t marks = (UnitsOf(r) - 4 - n) / 2;
        std::size_t begin = 0;
        std::size_t high = 0;  // the marks passed: the end's bits above the low 16
        for (std::size_t c = 0; c < n; ++c) {
          while (high < marks && Load32(u + 4 + n + 2 * high) <= c) ++high;
          const std::size_t end = (high << 16) | Data[u + 4 + c];
          out[c] = {text + begin, end - begin};
          begin = end + 1;
        }
        return n;
      }
      default:
        for (std::size_t c = 0; c < n; ++c) out[c] = ViewOf(Load64(u + 4 * c));
        return n;
    }
  }
  // All Width cells of row r into out[0, Width).
  void RowViews(std::size_t r, std::string_view* out) const noexcept {
    const std::size_t n = StoredViews(r, out);
    for (std::size_t c = n; c < static_cast<std::size_t>(Width); ++c) out[c] = {Base, 0};
  }
  // A packed 16-bit row's text and the ends of its stored cells, for a
  // reader that takes several cells of one row (the store remembers the row
  // read last this way). Cell c < Stored runs from the end of cell c - 1
  // plus the separator (0 for the first) to Ends[c]; the cells after them
  // are empty.
  struct TNarrowRow {
    const char* Text;
    const std::uint16_t* Ends;
    std::size_t Stored;
    [[nodiscard]] std::string_view Cell(std::size_t c) const noexcept {
      if (c >= Stored) return {Text, 0};
      const std::size_t begin = c == 0 ? 0 : Ends[c - 1] + std::size_t{1};
      return {Text + begin, Ends[c] - begin};
    }
  };
  // Row r as a TNarrowRow; false (out untouched) for a row of another kind.
  [[nodiscard]] bool NarrowRowOf(std::size_t r, TNarrowRow& out) const noexcept {
    const std::uint32_t first = First[r];
    if (KindIn(first) != rkNarrow) return false;
    const std::size_t u = first & kUnitMask;
    const std::size_t units = UnitOf(r + 1) - u;
    if (units == 0) {  // a row that stores nothing has no units (and its block perhaps no Data)
      out = {Base, nullptr, 0};
      return true;
    }
    out = {PackedText(r), Data.data() + u + 2, units - 2};
    return true;
  }
  // True when cell c of row r is `text`. A packed 16-bit row tells a cell's
  // length from its ends alone, before any byte is read: a column search
  // decides most rows there.
  [[nodiscard]] bool CellIs(std::size_t r, std::size_t c, std::string_view text) const noexcept {
    const std::uint32_t first = First[r];
    if (KindIn(first) != rkNarrow) return Cell(r, c) == text;
    const std::size_t u = first & kUnitMask;
    const std::size_t units = UnitOf(r + 1) - u;
    if (c + 2 >= units) return text.empty();
    const std::uint16_t* const ends = Data.data() + u + 2;
    const std::size_t begin = c == 0 ? 0 : ends[c - 1] + std::size_t{1};
    return ends[c] - begin == text.size() &&
           std::memcmp(PackedText(r) + begin, text.data(), text.size()) == 0;
  }

  // ---- reading row data --------------------------------------------------------
  // The side texts and short-record count of row r.
  [[nodiscard]] TRowText TextOf(std::size_t r) const noexcept;
  // TextOf for rows taken in ascending order, each without a search.
  class TTextCursor {
   public:
    explicit TTextCursor(const TCellBlock& block) noexcept : FBlock(block) {}
    // REQUIRES: r at or after the row asked for last.
    [[nodiscard]] TRowText At(std::size_t r) noexcept {
      const TRowData& data = FBlock.RowData;
      TRowText text;
      const std::vector<TRowSide>& sides = data.Sides.Items;
      while (FSide < sides.size() && sides[FSide].Row < r) ++FSide;
      if (FSide < sides.size() && sides[FSide].Row == r) {
        text.Before = FBlock.ViewOf(sides[FSide].Before);
        text.After = FBlock.ViewOf(sides[FSide].After);
      }
      const std::vector<TShortRun>& shorts = data.Shorts.Items;
      while (FShort < shorts.size() && shorts[FShort].Row + shorts[FShort].Count <= r) ++FShort;
      if (FShort < shorts.size() && shorts[FShort].Row <= r) text.Fields = shorts[FShort].Fields;
      const std::vector<TRowRaw>& raws = data.Raws.Items;
      while (FRaw < raws.size() && raws[FRaw].Row < r) ++FRaw;
      if (FRaw < raws.size() && raws[FRaw].Row == r) {
        text.HasRaw = true;
        text.Raw = FBlock.ViewOf(raws[FRaw].Text);
      }
      return text;
    }

   private:
    const TCellBlock& FBlock;
    std::size_t FSide = 0;   // the first side entry not passed yet
    std::size_t FShort = 0;  // the first short run not passed yet
    std::size_t FRaw = 0;    // the first raw text not passed yet
  };

  // ---- objects -------------------------------------------------------------
  [[nodiscard]] void* FirstObject(std::size_t r) const noexcept;
  // The object of cell k of the block (k = r * Width + c).
  [[nodiscard]] void* ObjectAt(std::size_t k) const noexcept;
  // The first cell of the block carrying `object` (never null), or -1; and
  // in `count` how many cells carry it (counting stops at 2).
  [[nodiscard]] long long FindObject(const void* object, int& count) const noexcept;
  // The first cell without an object, or -1.
  [[nodiscard]] long long FirstWithoutObject() const noexcept;
  // Calls add(object) for every object of the block.
  template <class F>
  void ForEachObject(F&& add) const {
    for (const TObjectRun& run : RowData.Objects.Items)
      for (std::uint32_t i = 0; i < run.Count; ++i)
        add(reinterpret_cast<void*>(run.Value + static_cast<std::intptr_t>(i)));
    for (const TCellObject& cell : RowData.CellObjects.Items) add(cell.Object);
  }
  [[nodiscard]] std::size_t ObjectCount() const noexcept;
  // Runs of row ids a lookup in this block walks.
  [[nodiscard]] std::size_t ObjectRuns() const noexcept { return RowData.Objects.Items.size(); }

  // ---- side texts ------------------------------------------------------------
  // The side entry of row r, or null.
  [[nodiscard]] const TRowSide* SideOf(std::size_t r) const noexcept { return RowData.Sides.Of(r); }
  [[nodiscard]] bool HasSides() const noexcept { return !RowData.Sides.Empty(); }
  // The fields row r's line had when they were fewer than Width (a short
  // record); 0 for any other row.
  [[nodiscard]] std::size_t FieldsOf(std::size_t r) const noexcept {
    const TShortRun* const run = RowData.Shorts.Of(r);
    return run != nullptr ? run->Fields : 0;
  }
  // The text row r was read from, while it is kept; null otherwise.
  [[nodiscard]] const TRowRaw* RawOf(std::size_t r) const noexcept { return RowData.Raws.Of(r); }
  [[nodiscard]] bool HasRaws() const noexcept { return !RowData.Raws.Empty(); }
  [[nodiscard]] bool HasShorts() const noexcept { return !RowData.Shorts.Empty(); }

  // ---- building (the loader, the clipboard) ------------------------------------
  // Appends a row of Width cells whose stored cells are packed in Base at
  // `start` with the given ends (each relative to start); n may be 0.
  // REQUIRES: the row's PackedUnits fit beside Data's (kMaxUnits).
  void AddPackedRow(std::uint32_t start, const std::uint32_t* ends, std::size_t n) {
    const std::size_t u = Data.size();
    Data.resize(u + PackedUnits(n, n == 0 ? 0 : ends[n - 1]));
    const TRowKind kind = EncodePacked(Data.data() + u, start, ends, n);
    First.back() = static_cast<std::uint32_t>(u) | (static_cast<std::uint32_t>(kind) << kKindShift);
    First.push_back(static_cast<std::uint32_t>(Data.size()));
  }
  // Units a packed row of n cells whose last one ends at `lastEnd` takes.
  [[nodiscard]] static std::size_t PackedUnits(std::size_t n, std::size_t lastEnd) noexcept {
    if (n == 0) return 0;
    return lastEnd < 0x10000 ? 2 + n : 4 + n + 2 * (lastEnd >> 16);
  }
  // Writes the PackedUnits(n, ends[n - 1]) units of a packed row (its start,
  // then its n ends) at `out`; answers the row's kind. Inline: the loader
  // calls it for every line.
  static TRowKind EncodePacked(std::uint16_t* out, std::uint32_t start, const std::uint32_t* ends,
                               std::size_t n) noexcept {
    if (n == 0) return rkNarrow;
    const auto put32 = [&out](std::uint32_t value) {
      *out++ = static_cast<std::uint16_t>(value);
      *out++ = static_cast<std::uint16_t>(value >> 16);
    };
    put32(start);
    if (ends[n - 1] < 0x10000) {
      for (std::size_t c = 0; c < n; ++c) *out++ = static_cast<std::uint16_t>(ends[c]);
      return rkNarrow;
    }
    put32(static_cast<std::uint32_t>(n));
    for (std::size_t c = 0; c < n; ++c) *out++ = static_cast<std::uint16_t>(ends[c]);
    std::uint32_t mark = 1;  // the next multiple of 64 Ki, in units of 64 Ki
    for (std::size_t c = 0; c < n; ++c)
      for (; (ends[c] >> 16) >= mark; ++mark) put32(static_cast<std::uint32_t>(c));
    return rkWide;
  }
  // Sets the After text of the last row to [offset, offset + length) of Base.
  void AddLoadedAfter(std::size_t offset, std::size_t length);
  // Sets the Before text of row r, whose After is not set yet (a row being
  // loaded, or the first row of a block being loaded), to [offset, offset +
  // length) of Base.
  void SetLoadedBefore(std::size_t r, std::size_t offset, std::size_t length);
  // Notes that row r was read from a line of `fields` fields (0 < fields <
  // Width), or (fields 0) that it is a full row. The loader notes its rows
  // in order, which extends a run at no cost.
  void SetFieldsOf(std::size_t r, std::size_t fields);
  // Keeps [offset, offset + length) of Base as the text row r was read from.
  // REQUIRES: no row after r has one (the loader adds them in order).
  void AddLoadedRaw(std::size_t r, std::size_t offset, std::size_t length) {
    RowData.Raws.Items.push_back(
        TRowRaw{static_cast<std::uint32_t>(r), Ref(offset, length, false)});
  }
  // Keeps a copy of `text` in Own as the text row r was read from, for the
  // loader's rows, added in order (its arenas stay well below kMaxOwn).
  void AddLoadedRawCopy(std::size_t r, std::string_view text) {
    const std::size_t offset = Own.size();
    Own.append(text);
    RowData.Raws.Items.push_back(
        TRowRaw{static_cast<std::uint32_t>(r), Ref(offset, text.size(), true)});
  }
  // Keeps a copy of `text` (in Own) as the text row r was read from.
  void PutRaw(std::size_t r, std::string_view text);
  // Row r no longer has the text it was read from.
  void DropRaw(std::size_t r) noexcept;

  // ---- changing (raise EStringListError for a text or row beyond the limits) --
  // Inserts `count` rows without stored cells in front of row r (r <= Rows()).
  void InsertRows(std::size_t r, std::size_t count);
  // Removes rows [r, r + count). Their objects leave `index` (when given);
  // the Before texts of the rows, joined in order, are answered for the row
  // after them (the caller puts them where that row is).
  [[nodiscard]] std::string EraseRows(std::size_t r, std::size_t count, TObjectIndex* index);
  // Replaces the cells of row r with cells[0, n) (n <= Width; the rest empty),
  // packed into Own. The views may point into this block. A row kept as
  // read stays so when the cells are the ones it has; it loses its text
  // otherwise.
  void PutRow(std::size_t r, const std::string_view* cells, std::size_t n);
  // Replaces the text of cell c of row r: a short row of loaded text is
  // packed again with it (the first put costs no growth of the block), any
  // other becomes (or stays) a row of references. Answers true when the
  // row's units may have grown. A row kept as read loses its text unless
  // the cell already is `text`, which then changes nothing.
  bool PutCell(std::size_t r, std::size_t c, std::string_view text);
  // Sets the object of cell k (null removes it), keeping `index` in step.
  void PutObject(std::size_t k, void* object, TObjectIndex* index);
  // As PutObject(r * Width, value + i) for the rows r .. r + count - 1.
  void PutFirstObjects(std::size_t r, std::size_t count, std::intptr_t value, TObjectIndex* index);
  // Sets the side texts of row r (both empty removes them).
  void PutSide(std::size_t r, std::string_view before, std::string_view after);
  // Puts `before` in front of the Before text of row r.
  void PrependBefore(std::size_t r, std::string_view before);
  // Moves rows [r, Rows()) into a new block (same Width, Piece and Base),
  // which is answered; objects move in `index` too.
  [[nodiscard]] std::unique_ptr<TCellBlock> SplitOff(std::size_t r, TObjectIndex* index);
  // Appends a copy of row r of `from` (which may be this block), its
  // objects and side texts; objects are added to `index`. REQUIRES: the same
  // Width.
  void AppendRowOf(const TCellBlock& from, std::size_t r, TObjectIndex* index);
  // Rewrites Own with only the texts referred to.
  void CompactOwn();
  // Fills Own, which must be empty, with the texts of `source` this block
  // refers to as Own texts (a block split off another's arena).
  void CopyOwnFrom(std::string_view source);
  // Compacts Own when most of it is dead and it is large enough to matter.
  void MaybeCompactOwn() noexcept;

  int Width = 1;                            // cells of every row, >= 1; set by SetWidth
  std::uint64_t WidthInverse = 0;           // ceil(2^64 / Width) (0 for 1), for DivideByWidth
  std::shared_ptr<const TTextPiece> Piece;  // loaded text that Base references point into
  const char* Base = "";                    // Piece's bytes, or "" when there is none
  std::string Own;                          // texts put after the load
  std::size_t OwnDead = 0;                  // bytes of Own nothing refers to any more
  std::vector<std::uint32_t> First{0};      // each row's first unit and kind; then Data.size()
  std::vector<std::uint16_t> Data;          // the rows' units
  TRowData RowData;                         // objects, side texts, short records, by row
  int Index = 0;                            // position among the store's blocks (set lazily)

 private:
  // Replaces the units of row r with `units` of kind `kind`.
  void ReplaceUnits(std::size_t r, const std::uint16_t* units, std::size_t count, TRowKind kind);
  // Counts the Own bytes row r refers to as dead.
  void DropRowText(std::size_t r) noexcept;
  // Makes room in Own for `bytes` more (compacting it when most is dead)
  // and answers the offset where they will go. Raises EStringListError when
  // Own cannot hold them; nothing referred to moves unless it compacts.
  std::size_t RoomInOwn(std::size_t bytes);
  // Appends `text` to Own and answers its offset; the text may be in Own.
  std::size_t AppendOwn(std::string_view text);
  // Puts cell c of a short packed row of loaded text by packing the row
  // again with it, into Own (its units keep their size unless its cells
  // do); false, nothing done, for another row.
  bool RepackWithCell(std::size_t r, std::size_t c, std::string_view text);
  // Makes row r rkRefs of `cells` cells (at least the cells it stores).
  void MakeRefs(std::size_t r, std::size_t cells);
  [[nodiscard]] TTextRef OwnRef(std::string_view text);
  void DropRef(TTextRef ref) noexcept {
    if ((ref & kOwnBit) != 0) OwnDead += LengthOf(ref);
  }
  // Removes the first-cell objects of rows [r, r + count), leaving index.
  void ClearFirstObjects(std::size_t r, std::size_t count, TObjectIndex* index);
};
