// TSortedView: the records of a table in the order of its index fields
// (IndexFieldNames), as a list of grid rows, one 32-bit entry a record in
// view. The cursor of a table with an index runs through it as it runs
// through the filter list otherwise; the grid (and so the file) keeps its
// own order. Do not include outside dataset/.
//
//   TSortedView view(grid, {{0, ftString, false}});  // by column 0, ascending
//   view.Build(rows);              // rows in view, ascending: grid order
//   int row = view.Row(0);         // the first record in the index order
//   int p = view.PositionOf(row);  // 0
//
// Order: field after field, each by its type's order, reversed for a
// descending field; records equal in every index field by their grid row,
// so the order is complete and stable. A string field orders by its cell's
// bytes as unsigned values (a shorter text that begins a longer one first;
// a zero byte inside a cell counts). A typed field (Integer, Largeint,
// Float, Boolean, Date, DateTime) orders by the value its cell reads as in
// the plain forms of host/rtl/ValueText.h, a null value (an empty cell, or
// one not of the form) before every other, so after them when descending;
// -0 and 0 are one value.
//
// Snapshot: like the filter list, the view is not sorted again when records
// change. Insert puts a new record where the caller says (where the cursor
// was), an edit leaves a record where it was; each notes whether the order
// still holds (Changed). While it holds, PositionOf and FindKey search by
// halving; once it does not, they look at every entry in view order, so the
// answers stay those of the view as it stands, until the next Build.
//
// Building sorts the rows by radix passes over keys of their cells' bytes,
// on the helper threads for a large view (RowSorter.h). Memory: the view's
// entries (4 bytes a record in view), a 16-byte fence every kFenceStep
// entries (half a byte a record), and while Build runs 52 bytes more a
// record.
//
// Searching: a comparison reads a cell, which in a large table is a few
// cache misses, so FindKey first narrows its range on the fences (the
// first index field's order key at every kFenceStep-th position, read at
// the Build) and compares cells only within the range they leave: a handful
// of cells instead of one per halving. The fences describe the view as
// built: any insert, removal or change drops them, and searching halves the
// whole view again until the next Build.
//
// Errors: Row raises EListError "List index out of bounds (n)" for a
// position outside the view, as the filter list does. Build raises
// std::bad_alloc only; the view is then as it was.
//
// Owns:    the list of rows in view.
// Borrows: the grid, for the view's life; the view never changes it, and
//          the caller tells it of every row inserted or deleted.
// Threads: one thread at a time, with the grid; Build reads the grid on
//          helper threads too, each through a reader of its own, and returns
//          when they are done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/internal/TypedValues.h"
#include "host/db/DBEnums.h"

class TStrGrid;

namespace lst_dataset_detail {

// One field of an index.
struct TIndexField {
  int Column = 0;              // its grid column
  TFieldType Type = ftString;  // the order it sorts by: ftString, or a typed one
  bool Descending = false;     // the order reversed
};

// Whether a field of this type orders by value (else by its text).
[[nodiscard]] bool IsTypedOrder(TFieldType type) noexcept;
// A value as a 64-bit number whose unsigned order is the value's order
// (within the one domain a field's values share).
[[nodiscard]] std::uint64_t OrderKey(const TCompareValue& value) noexcept;
// The order key of a cell of a typed field; false when its value is null.
[[nodiscard]] bool CellOrderKey(TFieldType type, std::string_view text,
                                std::uint64_t& key) noexcept;
// <0, 0, >0 as cell `a` of a field of this order type comes before, with or
// after cell `b`, ascending: texts by their bytes, typed values by value with
// null first.
[[nodiscard]] int CompareCells(TFieldType type, std::string_view a, std::string_view b) noexcept;

// A key value of FindKey for one index field, in that field's order.
struct TIndexKey {
  std::string Text;         // a string field: the text a cell must equal
  bool Null = false;        // a typed field: the key is null (as empty cells are)
  std::uint64_t Order = 0;  // a typed field, not null: OrderKey of the value
};

class TSortedView {
 public:
  TSortedView(const TStrGrid& grid, std::vector<TIndexField> fields);
  TSortedView(const TSortedView&) = delete;
  TSortedView& operator=(const TSortedView&) = delete;

  [[nodiscard]] const std::vector<TIndexField>& GetFields() const noexcept { return FFields; }

  // Makes the view the given grid rows (each at most once) in the index
  // order; ties keep the order given, which callers make ascending.
  void Build(std::vector<std::int32_t> rows);

  [[nodiscard]] int Count() const noexcept { return static_cast<int>(FRows.size()); }
  // The grid row at `position`; EListError outside 0..Count-1.
  [[nodiscard]] int Row(int position) const;
  // The position of grid row `row`; -1 when it is not in view.
  [[nodiscard]] int PositionOf(int row) const;
  // True while every entry stands in the index order.
  [[nodiscard]] bool InOrder() const noexcept { return FInOrder; }
  // The rows in view, in view order.
  [[nodiscard]] const std::vector<std::int32_t>& Rows() const noexcept { return FRows; }

  // A row was inserted into the grid in front of grid row `row` (every
  // entry from `row` on moves down one); it joins the view at `position`
  // (0..Count). The caller fills its cells, then calls Changed(position).
  void Insert(int position, int row);
  // Grid rows [first, first + count) were appended to the grid; they join
  // the view at its end, in that order, and the order is checked.
  void Append(int first, int count);
  // The record at `position` was deleted from the grid; its entry leaves
  // the view and every later grid row moves up one.
  void Remove(int position);
  // The record at `position` changed (or arrived): the order still holds
  // when it stands between its neighbours.
  void Changed(int position);

  // The first position (in view order) whose leading index fields equal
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
  // as the fences tell it; the whole view when there are none.
  void FenceRange(const TIndexKey& key, std::size_t& lo, std::size_t& hi) const;

  static constexpr std::size_t kFenceStep = 32;

  const TStrGrid& FGrid;
  const std::vector<TIndexField> FFields;  // the index, most significant first
  std::vector<std::int32_t> FRows;         // grid rows in view, in view order
  bool FInOrder = true;                    // every entry in the index order
  std::vector<TFence> FFences;             // of positions 0, kFenceStep, ...; empty: none
};

}  // namespace lst_dataset_detail
