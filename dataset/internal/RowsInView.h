// TRowsInView: the records a table shows, in the order it shows them: every
// grid row in grid order, or a filter's list, or either sorted by the index
// of IndexFieldNames. It is the one thing the cursor, the record count,
// bookmarks, FindKey and the edits ask, so that none of them needs to know
// which of these is in force. Do not include outside dataset/.
//
//   TRowsInView view(grid);
//   view.SetFilterRows({2, 5, 7}, true);   // a filter in force
//   view.SetIndex({{1, ftString, true}});  // sorted by column 1, descending
//   view.Count();                          // 3
//   int row = view.Row(0);                 // the grid row shown first
//
// The rows: with neither a filter in force nor an index, position p is grid
// row p and no list is kept. Otherwise the rows in view are a TRowList
// (RowList.h), in grid order under a filter alone, and ordered by the
// TSortedView (SortedView.h) under an index. A filter's list is a snapshot,
// as is the index's order: edits change them only by the records they add
// and delete. A new record joins the view at the position its caller gives
// (where the cursor was), and the grid in front of the record there (after
// the last record in view: at the end of both), whether or not it passes the
// filter; a deleted record leaves it; rows appended to the grid (a paste)
// join its end when no filter is in force, and stay out of view otherwise.
// Every entry keeps naming its record although the rows after an inserted
// or deleted one move by one: none of those entries is touched.
//
// A filter's list that is not in force (its switch-on failed part-way) is
// kept aside as it was built, for the next switch-on's parser; it is not
// kept in step with edits and never shown.
//
// REQUIRES of the owner: while a list is kept (a filter in force, or an
// index), every row it inserts into or deletes from the grid goes through
// Inserted and Removed, and rows it appends through Appended.
//
// Errors: Row raises EListError "List index out of bounds (n)" for a
// position outside the view while a list is kept (without one, a position
// is its grid row, unchecked). Sorting raises std::bad_alloc only: see
// SetIndex and Sort for what is in view then.
//
// Owns:    the list, the index, the filter's list kept aside.
// Borrows: the grid, for its life; it reads the grid and never changes it.
// Threads: one thread at a time, with the grid; but Row and Count from
//          several at once while nothing changes (ReadRecordTexts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dataset/internal/RowList.h"
#include "dataset/internal/SortedView.h"

class TStrGrid;

namespace lst_dataset_detail {

class TRowsInView {
 public:
  explicit TRowsInView(const TStrGrid& grid);
  ~TRowsInView();
  TRowsInView(const TRowsInView&) = delete;
  TRowsInView& operator=(const TRowsInView&) = delete;

  // Every grid row in view, in grid order: no filter's list, no index.
  void Clear() noexcept;

  // ---- the filter --------------------------------------------------------
  // A filter's list: `rows`, the grid rows that passed, ascending. In force,
  // they become the rows in view (in the index's order when there is one);
  // else they are kept aside. A sort that fails drops the index and leaves
  // the rows in view in grid order, then raises.
  void SetFilterRows(std::vector<std::int32_t> rows, bool inForce);
  // The list kept aside comes into force, as SetFilterRows(rows, true).
  void PutFilterInForce();
  // No filter's list: every grid row in view again (sorted by the index; a
  // sort that fails drops it, then raises).
  void DropFilter();
  [[nodiscard]] bool HasFilterList() const noexcept { return FFilter != kNoFilter; }
  [[nodiscard]] bool FilterInForce() const noexcept { return FFilter == kInForce; }
  // The filter's list, ascending: in force, the rows in view in grid order
  // (with the records inserted and deleted since); kept aside, as it was
  // built; without one, empty.
  [[nodiscard]] std::vector<std::int32_t> FilterRows() const;

  // ---- the index ----------------------------------------------------------
  // Sorts the rows in view by `fields` (none: grid order, no index). On
  // failure the view is as it was.
  void SetIndex(std::vector<TIndexField> fields);
  // Sorts the rows in view again by the index (none: nothing to do). A
  // failure drops the index and leaves the rows in grid order, then raises.
  void Sort();
  // The index; null when there is none.
  [[nodiscard]] const TSortedView* GetIndex() const noexcept { return FIndex.get(); }

  // ---- reading ------------------------------------------------------------
  [[nodiscard]] int Count() const noexcept;
  // The grid row at `position` (see Errors).
  [[nodiscard]] int Row(int position) const;
  // The position of grid row `row`; -1 when it is not in view. `hint`: a
  // position to look at first (the cursor), since the framework mostly asks
  // for the record it has just fetched. REQUIRES: 0 <= row < the grid's
  // rows.
  [[nodiscard]] int PositionOf(int row, int hint) const;
  // The first position whose cell in `column` equals `key` exactly; -1 when
  // none does.
  [[nodiscard]] int FindInColumn(int column, std::string_view key) const;
  // TSortedView::FindKey. REQUIRES: an index.
  [[nodiscard]] int FindKey(const std::vector<TIndexKey>& keys) const {
    return FIndex->FindKey(keys);
  }
  // The grid rows in view, in view order.
  [[nodiscard]] std::vector<std::int32_t> Rows() const;
  // TRowList::Touched of the list (0 without one).
  [[nodiscard]] std::size_t Touched() const noexcept { return FList.Touched(); }

  // ---- edits --------------------------------------------------------------
  // The grid row a new record shown at `position` takes (REQUIRES: 0 <=
  // position <= Count()): that of the record there, or the grid's end.
  [[nodiscard]] int RowForNew(int position) const;
  // The grid got a new row at RowForNew(position), shown at `position`. On
  // failure (std::bad_alloc) nothing changed.
  void Inserted(int position);
  // The record at `position` was deleted from the grid. REQUIRES: 0 <=
  // position < Count().
  void Removed(int position) noexcept;
  // `count` rows were appended at the grid's end.
  void Appended(int count);
  // The record at `position` was written: the index checks its order.
  void Changed(int position);

 private:
  enum TFilterState : std::uint8_t { kNoFilter, kKept, kInForce };

  // A list is kept: a filter in force, or an index.
  [[nodiscard]] bool Listed() const noexcept { return FFilter == kInForce || FIndex != nullptr; }
  // The grid rows in view, ascending.
  [[nodiscard]] std::vector<std::int32_t> RowsInGridOrder() const;
  // Makes `rows` (ascending) the rows in view, sorted by the index when
  // there is one (see SetFilterRows for a failure).
  void Show(std::vector<std::int32_t> rows);

  const TStrGrid& FGrid;
  TRowList FList;                       // the rows in view while Listed()
  std::unique_ptr<TSortedView> FIndex;  // orders FList; null: no index
  TFilterState FFilter = kNoFilter;
  std::vector<std::int32_t> FKept;  // the filter's list while kept aside
};

}  // namespace lst_dataset_detail
