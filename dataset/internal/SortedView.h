// TSortedView: the index of IndexFieldNames over the rows in view: it sorts
// them into their list (a TRowList of TRowsInView's, through which the
// cursor runs), keeps track of whether that order still holds, and searches
// it. The grid (and so the file) keeps its own order. Do not include outside
// dataset/.
//
//   TRowList list;
//   TSortedView view(grid, list, {{0, ftString, false}});  // column 0, ascending
//   view.Build(rows, grid.GetRowCount());  // rows in view, ascending
//   int row = list.Row(0);                // the first record in the index order
//   int p = view.PositionOf(row);          // 0
//
// Order: field after field, each by its type's order, reversed for a
// descending field; records equal in every index field by their grid row,
// so the order is complete and stable. A string field orders by its cell's
// bytes as unsigned values (a shorter text that begins a longer one first;
// a zero byte inside a cell counts), as the filter compares; or, when the
// field asks for it, by the bytes of the cell's order text (OrderText):
// its upper case (CaseInsensitive: host/rtl's AnsiUpperCase of the selected
// code page, as the filter ignores case), and with Natural its runs of
// digits as the whole numbers they write (so "file2" before "file10").
// A typed field (Integer, Largeint, Float, Boolean, Date, DateTime) orders
// by the value its cell reads as in the plain forms of host/rtl/ValueText.h
// (a Date or DateTime field with a Pattern: in that pattern), a null value
// (an empty cell, or one not of the form) before every other, so after them
// when descending; -0 and 0 are one value.
//
// Snapshot: like the filter list, the view is not sorted again when records
// change. A new record joins the list where its caller puts it (where the
// cursor was), an edit leaves a record where it was, a delete takes its
// entry out; Changed and Appended note whether the order still holds. While
// it holds, PositionOf and FindKey search by halving (FindKey on the leading
// index fields, the first equal record); once it does not, they look at the
// entries in list order, so the answers stay those of the view as it
// stands, until the next Build.
//
// Building sorts the rows by radix passes over keys of their cells' bytes,
// on the helper threads for a large view (RowSorter.h). Memory: the list's
// entries (4 bytes a record in view), a 16-byte fence every kFenceStep
// entries (half a byte a record), and while Build runs 52 bytes more a
// record.
//
// Fences: a comparison reads a cell, which in a large table is a few cache
// misses, so Build also keeps the first index field's order key (a text's
// first bytes, or a typed value's order) of every kFenceStep-th entry, side
// by side in memory, and FindKey narrows its range on them first and
// compares cells only within the range they leave: a handful of cells
// instead of one per halving. They describe the list as built: any insert,
// removal or change drops them, and searching halves the whole list again
// until the next Build.
//
// Errors: Build raises std::bad_alloc only; the list and the view are then
// as they were.
//
// Owns:    the index fields, the fences and the order flag.
// Borrows: the grid and the list, for the view's life; the view changes
//          only the list, by Build, and its owner tells it of every edit.
// Threads: one thread at a time, with the grid; Build reads the grid on
//          helper threads too, each through a reader of its own, and returns
//          when they are done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/internal/RowList.h"
#include "dataset/internal/TypedValues.h"
#include "host/db/DBEnums.h"

class TStrGrid;

namespace lst_dataset_detail {

// One field of an index.
struct TIndexField {
  int Column = 0;              // its grid column
  TFieldType Type = ftString;  // the order it sorts by: ftString, or a typed one
  bool Descending = false;     // the order reversed
  // A string field: the case of letters does not count; runs of digits
  // order as numbers.
  bool CaseInsensitive = false;
  bool Natural = false;
  // A Date or DateTime field whose cells are written in this pattern (null:
  // the plain form). Borrowed from the table, for the view's life.
  const TDatePattern* Pattern = nullptr;

  // Whether its cells order by a text made from them (OrderText).
  [[nodiscard]] bool HasOrderText() const noexcept {
    return Type == ftString && (CaseInsensitive || Natural);
  }
};

// Whether a field of this type orders by value (else by its text).
[[nodiscard]] bool IsTypedOrder(TFieldType type) noexcept;
// A value as a 64-bit number whose unsigned order is the value's order
// (within the one domain a field's values share).
[[nodiscard]] std::uint64_t OrderKey(const TCompareValue& value) noexcept;
// The order key of a cell of a typed field; false when its value is null.
[[nodiscard]] bool CellOrderKey(const TIndexField& field, std::string_view text,
                                std::uint64_t& key) noexcept;
// The text whose bytes a cell of a string field orders by: the cell itself,
// or for a field with an order text (HasOrderText) that text, made into
// `out`. A natural order text writes each run of digits as a number's key
// (a byte 0x30 + its count of digits without the leading zeros, or 0x39
// and four bytes of the count beyond 8 digits, then those digits), which
// orders among the other bytes as digits do; so numbers that differ only
// in leading zeros are equal.
[[nodiscard]] std::string_view OrderText(const TIndexField& field, std::string_view cell,
                                         std::string& out);
// The texts CompareCells makes, reused from comparison to comparison: one
// per thread.
struct TOrderScratch {
  std::string A, B;
};
// <0, 0, >0 as cell `a` of the field comes before, with or after cell `b`,
// ascending: texts by their bytes (or their order texts'), typed values by
// value with null first.
[[nodiscard]] int CompareCells(const TIndexField& field, std::string_view a, std::string_view b,
                               TOrderScratch& scratch);

// A key value of FindKey for one index field, in that field's order.
struct TIndexKey {
  std::string Text;         // a string field: the order text a cell's must equal
  bool Null = false;        // a typed field: the key is null (as empty cells are)
  std::uint64_t Order = 0;  // a typed field, not null: OrderKey of the value
};

class TSortedView {
 public:
  TSortedView(const TStrGrid& grid, TRowList& list, std::vector<TIndexField> fields);
  TSortedView(const TSortedView&) = delete;
  TSortedView& operator=(const TSortedView&) = delete;

  [[nodiscard]] const std::vector<TIndexField>& GetFields() const noexcept { return FFields; }

  // Makes the list the given grid rows (each at most once) in the index
  // order, over a grid of `gridRows` rows; ties keep the order given, which
  // callers make ascending.
  void Build(const std::vector<std::int32_t>& rows, int gridRows);

  // True while every entry stands in the index order.
  [[nodiscard]] bool InOrder() const noexcept { return FInOrder; }

  // An entry was inserted into the list or removed from it: the fences no
  // longer describe it (a removal keeps the order; an insert is followed by
  // Changed).
  void Edited() noexcept { FFences.clear(); }
  // The record at `position` changed (or arrived): the order still holds
  // when it stands between its neighbours.
  void Changed(int position);
  // The entries from `from` on were appended (in grid order): the order
  // still holds when each stands after the one before.
  void Appended(int from);

  // The position of grid row `row` in the list; -1 when it is not in it.
  [[nodiscard]] int PositionOf(int row) const;
  // The first position (in list order) whose leading index fields equal
  // `keys` (one per leading field, at most as many as there are fields);
  // -1 when none.
  [[nodiscard]] int FindKey(const std::vector<TIndexKey>& keys) const;

 private:
  // <0, 0, >0 as grid row a comes before, is, or comes after grid row b in
  // the index order.
  [[nodiscard]] int CompareRows(int a, int b) const;
  // <0, 0, >0 as grid row `row`'s leading fields come before, equal or come
  // after `keys`.
  [[nodiscard]] int CompareToKeys(int row, const std::vector<TIndexKey>& keys) const;
  [[nodiscard]] std::string_view Cell(int column, int row) const;
  // The order text of the field's cell in `row` (see OrderText).
  [[nodiscard]] std::string_view OrderCell(const TIndexField& field, int row,
                                           std::string& out) const;

  // The first index field's order key of a cell or of a key value: a text's
  // first bytes (whose order never contradicts the texts'), or a typed
  // value's order with null first. Compared ascending whatever the field's
  // direction.
  struct TFence {
    bool HasValue = false;
    std::uint64_t Key = 0;
    friend auto operator<=>(const TFence&, const TFence&) = default;
  };
  [[nodiscard]] TFence FenceOfText(std::string_view text) const noexcept;
  [[nodiscard]] TFence FenceOfKey(const TIndexKey& key) const;
  // The range [lo, hi) of positions where FindKey's first position can lie,
  // as the fences tell it; the whole list when there are none.
  void FenceRange(const TIndexKey& key, int& lo, int& hi) const;

  static constexpr std::size_t kFenceStep = 32;

  const TStrGrid& FGrid;
  TRowList& FList;                         // the rows in view, in the index order
  const std::vector<TIndexField> FFields;  // the index, most significant first
  bool FInOrder = true;                    // every entry in the index order
  std::vector<TFence> FFences;             // of positions 0, kFenceStep, ...; empty: none
  mutable TOrderScratch FScratch;          // the order texts of a comparison
};

}  // namespace lst_dataset_detail
