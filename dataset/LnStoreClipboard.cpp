// TLineStore: bringing clipboard text into a table, by appending its rows
// or by reopening the table from it (or from a line of names as if the
// clipboard held it); and the other helpers of hosts that write tables
// whole.
#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/RowsInView.h"
#include "grid/StrGrid.h"
#include "host/rtl/ReadableFile.h"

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
    // the view (under a filter they are out of view until it is built
    // again).
    FView->Appended(rows - first);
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

void TLineStore::CreateTable(const std::vector<std::string>& fieldNames) {
  if (fieldNames.empty()) throw ELstpkgError("CreateTable needs the field names");
  std::string line;
  for (const std::string& name : fieldNames) {
    if (name.find_first_of("\t\r\n") != std::string::npos)
      throw ELstpkgError("The field name '" + name + "' holds a TAB or a line end");
    if (!line.empty()) line += '\t';
    line += name;
  }
  Close();
  FGridSrc = gsClipboard;
  FCreateText = line + "\r\n";
  struct TRestore {
    TLineStore& Table;
    ~TRestore() {
      Table.FCreateText.reset();
      Table.FGridSrc = Table.FKeepInForm ? gsResource : gsFile;
    }
  } restore{*this};
  Open();
  MarkModified();
}

void TLineStore::MarkModified() noexcept {
  if (FFieldOffsets) FModified = true;
}

void TLineStore::RequireReadableFile() const {
  RequireReadable(FTableFile);
}
