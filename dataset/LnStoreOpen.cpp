// TLineStore: construction and destruction, opening (reading the source,
// taking the header, sizing the fields, numbering the rows) and closing
// (writing the table back when it changed, releasing what the open built).
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/RowsInView.h"
#include "dataset/internal/TypedValues.h"
#include "filter/FkDBComm.h"
#include "grid/ClipboardImport.h"
#include "grid/StrGrid.h"
#include "host/app/Application.h"
#include "host/db/DBErrors.h"
#include "host/db/FieldDefs.h"
#include "host/db/Fields.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/FileVersion.h"
#include "host/rtl/MemoryInfo.h"
#include "host/rtl/TextFile.h"

using lst_dataset_detail::FromItem;
using lst_dataset_detail::kMaxFieldDefSize;
using lst_dataset_detail::kSlotReserve;
using lst_dataset_detail::ToItem;

ELstpkgError::~ELstpkgError() = default;

TLineStore::TLineStore(TComponent* owner)
    : TDataSet(owner),
      FGrid(std::make_unique<TStrGrid>()),
      FView(std::make_unique<lst_dataset_detail::TRowsInView>(*FGrid)),
      FFieldNames(std::make_unique<TStringList>()),
      FFieldTypes(std::make_unique<TStringList>()),
      FColumnNames(std::make_unique<TStringList>()) {}

TLineStore::~TLineStore() {
  // TDataSet's destructor cannot reach our InternalClose: close here, while
  // the grid and the names still exist, so that the write-back finds them.
  DestroyingClose();
  FFieldOffsets.reset();
}

void TLineStore::ReadDataGrid() {
  switch (FGridSrc) {
    case gsFile:
      // The header step must see only what this read produced: a file that
      // cannot be opened leaves the grid untouched, so empty it first. The
      // names of a file table come from its header line alone (names kept
      // from an earlier table or read from the form would otherwise give a
      // missing file fields).
      FGrid->ClearAll();
      FFieldNames->Clear();
      FHeaderText.clear();
      FHeaderAsRead.reset();
      FGrid->LoadFromFile(FTableFile, FFileVersion);
      break;
    case gsClipboard:
      FGrid->ClearAll();
      FHeaderText.clear();
      FHeaderAsRead.reset();
      if (FCreateText) {
        FGrid->PasteText(*FCreateText);
      } else {
        FGrid->PasteFromClipboard();
      }
      break;
    case gsResource:
      break;
  }
}

void TLineStore::TakeFieldNames() {
  if (FGrid->GetHeaderLine()) {
    if (FGrid->GetRowCount() == 0) return;
    FFieldNames->Clear();
    for (int c = 0; c < FGrid->GetColCount(); ++c) FFieldNames->Add(FGrid->GetCellView(c, 0));
    // The comments before the header are kept apart: a deleted row would
    // hand them to the first record, and the write-back puts them back in
    // front of the header. So is the header line as read.
    const TRowText header = FGrid->GetRowText(0);
    FHeaderText.assign(header.Before);
    FHeaderAsRead =
        header.HasRaw ? std::optional<std::string>(std::string(header.Raw)) : std::nullopt;
    FGrid->SetRowText(0, {}, {});
    FGrid->DeleteRow(0);
    return;
  }
  // Numbered fields, or the names given. An empty file is still a table of
  // one field, as it is with a header line; an empty clipboard is no table.
  if ((FGridSrc == gsFile ? FGrid->GetColCount() : FGrid->GetRowCount()) == 0) return;
  const int columns = FGrid->GetColCount();
  const int given = FColumnNames->GetCount();
  if (given > columns)
    DatabaseError("ColumnNames names " + std::to_string(given) + " fields, but " + SourceText() +
                  " has " + std::to_string(columns));
  FFieldNames->Clear();
  for (int c = 0; c < columns; ++c) {
    const std::string_view name = c < given ? FColumnNames->GetView(c) : std::string_view();
    FFieldNames->Add(name.empty() ? "Field" + std::to_string(c + 1) : std::string(name));
  }
}

void TLineStore::CheckRoomForFields() {
  // What one column costs once it is a field, beyond its cells: its name in
  // the list, its definition, its field object, its entry in the index by
  // name, a slot in each record buffer; and what a host spends on it to
  // write the records out (lstore's peak over a table of 200,000 and 400,000
  // one-letter columns: 313 bytes a column to count the records, 580 to show
  // them as tsv, 646 as an aligned table, 740 as json). An estimate: it only
  // has to tell a table that cannot fit from one that can, and the outputs
  // are what the table is opened for.
  constexpr std::size_t kFieldBytes = 800;
  const auto columns = static_cast<std::size_t>(std::max(FGrid->GetColCount(), 0));
  // Fields that take less than this always fit: an ordinary open reads no
  // memory figures.
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (columns <= kMiB / kFieldBytes) return;
  const std::optional<TMemoryInfo> memory = ReadMemoryInfo();
  if (!memory) return;
  const std::size_t room = memory->Room();
  if (columns <= room / kFieldBytes) return;
  const std::size_t need = (columns * kFieldBytes + kMiB - 1) / kMiB;
  FGrid->ClearAll();
  FFieldNames->Clear();
  DatabaseError("Table data of " + SourceText() + " has " + std::to_string(columns) +
                " columns: their fields would need about " + std::to_string(need) +
                " MiB of memory, and " + std::to_string(room / kMiB) + " MiB are free");
}

int TLineStore::StoredSlotSize(int field) const {
  return FromItem(FFieldNames->GetObject(field));
}

std::string TLineStore::SourceText() const {
  switch (FGridSrc) {
    case gsClipboard:
      return "the clipboard";
    case gsResource:
      return "the form";
    case gsFile:
      break;
  }
  return FTableFile.empty() ? std::string("the table") : "'" + FTableFile + "'";
}

void TLineStore::CheckGridShape() {
  const int names = FFieldNames->GetCount();
  const int rows = FGrid->GetRowCount();
  const int cols = FGrid->GetColCount();
  const long long cells = FGrid->GetCount();
  if (rows > 0 && cols != names) {
    DatabaseError("Table data of " + SourceText() +
                  " does not match its field names: " + std::to_string(names) + " field names, " +
                  std::to_string(cols) + " grid columns");
  }
  if (cells != static_cast<long long>(rows) * cols) {
    DatabaseError("Table data of " + SourceText() + " is damaged: " + std::to_string(cells) +
                  " cells in " + std::to_string(rows) + " rows of " + std::to_string(cols) +
                  " columns");
  }
  // A table without records (a header-only source, an empty clipboard under
  // kept names) simply has as many columns as names.
  if (cols != names) FGrid->ClearAll(names);
}

void TLineStore::InternalOpen() {
  // Only edits of this open may make its close write the file.
  FModified = false;
  FFileVersion.reset();
  // A file that cannot be opened gives a table without fields. One that
  // cannot be read to its end fails the open: its first rows are not the
  // table, and writing them back would cut the rest of the file.
  if (FGridSrc == gsFile) ReadDataGrid();
  // A table not read from its file replaces whatever the file holds; but
  // where there was no file, it creates one and never writes over a file
  // that appeared since.
  if (FGridSrc != gsFile && !FTableFile.empty()) FFileVersion = VersionIfAbsent(FTableFile);
  FOpenTypes.clear();
  FOpenPatterns.clear();
  try {
    try {
      if (FGridSrc != gsFile) ReadDataGrid();
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const EClipboardLineError&) {
      throw;
    } catch (...) {
      // A clipboard that cannot be read is not an error of the open: the
      // table then has what the read left (nothing).
    }
    CheckRoomForFields();
    if (FGridSrc != gsResource) TakeFieldNames();
  } catch (...) {
    // Not a source that cannot be read (memory, or a clipboard line that
    // would lose its last fields): a part of it that must not pass for the
    // whole.
    FGrid->ClearAll();
    FFieldNames->Clear();
    throw;
  }
  const int fields = FFieldNames->GetCount();
  if (fields == 0) return;
  CheckGridShape();
  std::vector<bool> named;
  std::vector<std::optional<TDatePattern>> patterns;
  std::vector<TFieldType> types = ResolveFieldTypes(&named, &patterns);

  // Slot sizes: the longest of the name and every cell of the column, plus
  // the reserve. The grid walks its cells in storage order in one pass (after
  // CheckGridShape it has exactly rows * fields of them), which also infers
  // the types when asked to. A typed field's slot holds every canonical text
  // of its type (or of its pattern), so a value set through it always fits.
  std::vector<std::size_t> longest =
      FInferTypes ? InferAndMeasure(types, named) : FGrid->LongestCells();
  for (int i = 0; i < fields; ++i) {
    const auto f = static_cast<std::size_t>(i);
    std::size_t& len = longest[f];
    len = std::max({len, FFieldNames->GetView(i).size(),
                    lst_dataset_detail::WidthOf(
                        types[f], f < patterns.size() && patterns[f] ? &*patterns[f] : nullptr)});
  }
  const int rows = FGrid->GetRowCount();
  std::vector<long long> slots(static_cast<std::size_t>(fields));
  for (int i = 0; i < fields; ++i) {
    const auto k = static_cast<std::size_t>(i);
    slots[k] = static_cast<long long>(longest[k]) + kSlotReserve;
  }
  int recordSize = 0;
  std::vector<int> offsets = LayOut(slots, recordSize);
  for (int i = 0; i < fields; ++i)
    FFieldNames->PutObject(i, ToItem(static_cast<int>(slots[static_cast<std::size_t>(i)])));
  InstallLayout(std::move(offsets), recordSize);
  FOpenTypes = std::move(types);
  FOpenPatterns = std::move(patterns);

  InternalInitFieldDefs();
  if (GetDefaultFields()) {
    CreateFields();
    BindFields(true);
    WidenDefaultFields();
  } else {
    BindFields(true);
  }

  lst_dataset_detail::NumberRows(*FGrid, 0, rows, 1);
  FLastRowId = rows;
  FCurRec = -1;
  SetBookmarkSize(4);
  if (GetFiltered()) ActivateFilters();
  InstallIndex(FIndexFieldNames);
}

void TLineStore::WidenDefaultFields() {
  // A definition's size is 16-bit: the field made from it would read and
  // edit a longer value as its first 65535 bytes, and a host would print
  // those and write them back with what was typed. Such a field takes its
  // slot's size instead.
  TFields& list = GetFields();
  const int fields = FieldCount();
  for (int f = 0; f < list.GetCount(); ++f) {
    TField& field = *list.GetField(f);
    const int no = FieldNoOf(field);
    if (no < 1 || no > fields || field.GetDataType() != ftString) continue;
    if (const int slot = SlotSize(no - 1); slot > FieldSizeOf(field)) SetFieldSize(field, slot);
  }
}

void TLineStore::InternalInitFieldDefs() {
  // The types of the open (inferred ones included); else those FieldTypes
  // gives now.
  const std::vector<TFieldType> types =
      FOpenTypes.size() == static_cast<std::size_t>(FFieldNames->GetCount()) ? FOpenTypes
                                                                             : ResolveFieldTypes();
  TFieldDefs& defs = GetFieldDefs();
  defs.Clear();
  for (int i = 0; i < FFieldNames->GetCount(); ++i) {
    const TFieldType type = types[static_cast<std::size_t>(i)];
    // A wider slot than a definition can describe is given to its field
    // after the fields are made (WidenDefaultFields). A typed field has no
    // size: its value is binary.
    const int size = type == ftString ? std::clamp(StoredSlotSize(i), 0, kMaxFieldDefSize) : 0;
    TFieldDef::Create(defs, FFieldNames->Get(i), type, static_cast<std::uint16_t>(size), false,
                      i + 1);
  }
}

void TLineStore::Save(bool force) {
  if (FTableFile.empty() || !FModified || !FFieldOffsets) return;
  const int cols = std::min(FGrid->GetColCount(), FFieldNames->GetCount());
  // Only a table read from this file has a version to compare with; one
  // from the clipboard or the form replaces whatever the file holds.
  const TFileVersion* expected = force || !FFileVersion ? nullptr : &*FFileVersion;
  const auto write = [this](TTextFile& out) { FGrid->SaveToText(out); };
  const auto replace = [&] {
    try {
      FFileVersion = ReplaceFile(FTableFile, write, expected);
    } catch (const EReplaceFailed& e) {
      // The file is as this write left it (the new text, or the old one put
      // back): the next write must not take that for another program's.
      FFileVersion = e.GetVersion();
      throw;
    }
  };
  if (!FGrid->GetHeaderLine()) {
    replace();
    FModified = false;
    return;
  }
  // The names go in as one row: a wide header costs one packing, not one
  // per name.
  std::vector<std::string_view> names(static_cast<std::size_t>(std::max(cols, 0)));
  for (int c = 0; c < cols; ++c) names[static_cast<std::size_t>(c)] = FFieldNames->GetView(c);
  FGrid->InsertRow(0, {}, nullptr);
  // The header row leaves without its comments, which stay the table's.
  const auto removeHeader = [this] {
    FGrid->SetRowText(0, {}, {});
    FGrid->DeleteRow(0);
  };
  try {
    FGrid->SetRowCells(0, names.data(), cols);
    TRowText header;
    header.Before = FHeaderText;
    // The header line as it was read, while it is the line of these names.
    header.HasRaw = FHeaderAsRead.has_value() && FGrid->ReadsAs(*FHeaderAsRead, names, {});
    if (header.HasRaw) header.Raw = *FHeaderAsRead;
    FGrid->SetRowText(0, header);
    replace();
  } catch (...) {
    removeHeader();
    throw;
  }
  removeHeader();
  FModified = false;
}

void TLineStore::WriteBack() {
  Save(false);
}

void TLineStore::ForceWriteBack() {
  Save(true);
}

void TLineStore::InternalClose() {
  FStream.reset();
  if (FFieldNames->GetCount() == 0) return;
  // First, so that a failure leaves the table exactly as it was, and the
  // framework keeps it open. (The framework has posted or cancelled an edit
  // by now.)
  if (!FTableFile.empty() && FModified && FFieldOffsets) Save(false);
  // The view goes whole: dropping the filter alone would sort every row
  // again for nothing.
  FView->Clear();
  FParser.reset();
  BindFields(false);
  if (GetDefaultFields()) DestroyFields();
  if (!FKeepInForm) {
    FGrid->ClearAll();
    FFieldNames->Clear();
  }
  FFieldOffsets.reset();
  FOpenTypes.clear();
  FOpenPatterns.clear();
  FLastRowId = 0;
  FCurRec = -1;
}

void TLineStore::CancelChanges() {
  if (GetState() == dsEdit || GetState() == dsInsert) Cancel();
  FModified = false;
}

bool TLineStore::IsCursorOpen() {
  return FFieldOffsets.has_value();
}

void TLineStore::InternalHandleException() {
  Application().HandleException(this);
}
