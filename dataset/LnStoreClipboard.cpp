// TLineStore: bringing clipboard text into a table, by appending its rows
// or by reopening the table from it (or from a line of names as if the
// clipboard held it); and the other helpers of hosts that write tables
// whole.
#include <string>

#include "dataset/LnStore.h"

#include <algorithm>
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/RowsInView.h"
#include "grid/ClipboardImport.h"
#include "grid/StrGrid.h"
#include "host/db/DBErrors.h"
#include "host/rtl/ReadableFile.h"

namespace {

[[noreturn]] void RefusePaste(int line, int fields, int columns) {
  DatabaseError("Clipboard line " + std::to_string(line) + " has " + std::to_string(fields) +
                (fields == 1 ? " field" : " fields") + ", the table " + std::to_string(columns) +
                "; nothing appended");
}

}  // namespace

void TLineStore::PasteFromClipboard() {
  const int first = FGrid->GetRowCount();
  const int columns = FGrid->GetColCount();
  {
    TStrGrid pasted;
    if (columns < 1) {
      // No field to take a line: the first one there is, is refused.
      pasted.PasteFromClipboard();
      if (pasted.GetRowCount() > 0) RefusePaste(1, pasted.GetColCount(), columns);
    } else {
      int firstLine = 0;
      try {
        // Into the table's columns: a line the table cannot take whole is
        // refused, never cut.
        firstLine = pasted.PasteFromClipboard(columns);
      } catch (const EClipboardLineError& e) {
        RefusePaste(e.GetLine(), e.GetFields(), columns);
      }
      // With a header line the first line must have the table's columns (it
      // would be the header of such a text); without one a line may be
      // short, as the file's own lines may, and stays so.
      if (FGrid->GetHeaderLine() && firstLine != 0 && firstLine != columns)
        RefusePaste(1, firstLine, columns);
    }
    // Every cell must be one the file's format can carry: nothing is
    // appended otherwise.
    if (pasted.GetColCount() == FGrid->GetColCount() &&
        pasted.GetColCount() == FFieldNames->GetCount()) {
      for (int r = 0; r < pasted.GetRowCount(); ++r) {
        // A short line is written with its own fields.
        const std::size_t own = pasted.GetRowText(r).Fields;
        const int fields = own != 0 ? static_cast<int>(own) : pasted.GetColCount();
        for (int c = 0; c < fields; ++c)
          if (const char* why = FGrid->CheckCell(pasted.GetCellView(c, r), c, fields))
            DatabaseError("Cannot paste line " + std::to_string(r + 1) + " of the clipboard into " +
                          SourceText() + ": field '" + FFieldNames->Get(c) + "': its value " + why);
      }
    }
    // A pasted cell longer than its slot widens it, so that its record shows
    // it whole; first, so that a table that cannot grow so far takes nothing.
    if (FFieldOffsets && pasted.GetRowCount() > 0 && pasted.GetColCount() == FieldCount() &&
        FGrid->GetColCount() == FieldCount())
      GrowSlots(pasted.LongestCells());
    FGrid->AddGrid(pasted);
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

int TLineStore::ReadRowIds(int first, int count, std::int32_t* ids) const {
  if (!FFieldOffsets) return 0;
  const int rows = FGrid->GetRowCount();
  if (first < 0 || count <= 0 || first >= rows) return rows;
  const int end = first + std::min(count, rows - first);
  for (int row = first; row < end; ++row)
    *ids++ = lst_dataset_detail::FromItem(FGrid->GetRObject(row));
  return rows;
}
