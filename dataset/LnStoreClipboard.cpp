// TLineStore: bringing clipboard text into a table, by appending its rows
// or by reopening the table from it.
#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/SortedView.h"
#include "grid/StrGrid.h"

using lst_dataset_detail::ToItem;

void TLineStore::PasteFromClipboard() {
  const int first = FGrid->GetRowCount();
  {
    TStrGrid pasted;
    pasted.PasteFromClipboard();
    // A pasted cell longer than its slot widens it, so that its record shows
    // it whole; first, so that a table that cannot grow so far takes nothing.
    if (FFieldOffsets && pasted.GetRowCount() > 0 && pasted.GetColCount() == FieldCount() &&
        FGrid->GetColCount() == FieldCount())
      GrowSlots(pasted.LongestCells());
    FGrid->AddGrid(pasted);  // nothing when the column counts differ
  }
  const int rows = FGrid->GetRowCount();
  if (rows > first) {
    lst_dataset_detail::NumberRows(*FGrid, first, rows - first, FLastRowId + 1);
    FLastRowId += rows - first;
    // Without a filter every grid row is in view: the new ones at the end of
    // the sorted view too (under a filter they are out of view until it is
    // built again).
    if (FIndex != nullptr && !FilterActive()) FIndex->Append(first, rows - first);
  }
  // The rows are records now: the close must write them.
  if (rows > first) FModified = true;
  Last();
}

void TLineStore::CreateFromClipboard() {
  Close();
  FGridSrc = gsClipboard;
  // The source goes back however the open ends.
  struct TRestore {
    TLineStore& Table;
    ~TRestore() { Table.FGridSrc = Table.FKeepInForm ? gsResource : gsFile; }
  } restore{*this};
  Open();
}
