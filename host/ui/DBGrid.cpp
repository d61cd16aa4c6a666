// The data-aware text grid (see DBGrid.h): columns from the fields, the
// window of records from the data link, keys to dataset operations.
#include "host/ui/DBGrid.h"

#include <algorithm>

#include "host/db/DataSet.h"
#include "host/db/Fields.h"
#include "host/rtl/VisibleText.h"

namespace {

// Ends a stretch of DisableControls, also when the moves in it raised.
struct TControlsDisabled {
  TDataSet& DataSet;
  explicit TControlsDisabled(TDataSet& dataSet) : DataSet(dataSet) { DataSet.DisableControls(); }
  ~TControlsDisabled() {
    try {
      DataSet.EnableControls();
    } catch (...) {
      // The links hear of the change at the next draw; the move stands.
    }
  }
  TControlsDisabled(const TControlsDisabled&) = delete;
  TControlsDisabled& operator=(const TControlsDisabled&) = delete;
};

}  // namespace

int FieldDisplayWidth(const TField& field) {
  switch (field.GetDataType()) {
    case ftString:
    case ftBytes:
    case ftVarBytes:
      return FieldSizeOf(field);
    case ftSmallint:
      return 6;  // -32768
    case ftWord:
      return 5;  // 65535
    case ftInteger:
    case ftAutoInc:
      return 11;  // -2147483648
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      return 20;  // -9223372036854775808
#endif
    case ftBoolean:
      return 5;  // False
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return 15;
    case ftDate:
      return 10;
    case ftTime:
      return 8;
    case ftDateTime:
      return 19;
    default:
      return 10;
  }
}

TAlignment FieldAlignment(const TField& field) {
  switch (field.GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
#if LST_HOST_VERSION >= 4
    case ftLargeint:
#endif
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return taRightJustify;
    default:
      return taLeftJustify;
  }
}

// ---- The data link ----------------------------------------------------------

void TDBGrid::TGridDataLink::ActiveChanged() {
  FGrid.CloseEditor();
  FGrid.BuildColumns();
}

void TDBGrid::TGridDataLink::LayoutChanged() {
  FGrid.BuildColumns();
  TDataLink::LayoutChanged();
}

void TDBGrid::TGridDataLink::EditingChanged() {
  // Posted or cancelled, by the editor or by anyone else: the editor's text
  // is no longer the record's.
  if (!GetEditing()) FGrid.CloseEditor();
}

void TDBGrid::TGridDataLink::UpdateData() {
  // The framework asks for pending values before it posts.
  if (!FGrid.FEditor || FGrid.FColumns.empty()) return;
  TField* field = FGrid.GetSelectedField();
  TDataSet* ds = GetDataSet();
  if (field == nullptr || ds == nullptr) return;
  if (FGrid.FEditor->GetChanged() || ds->GetState() == dsInsert)
    field->SetAsString(FGrid.FEditor->GetText());
}

// ---- The grid ---------------------------------------------------------------

TDBGrid::TDBGrid() = default;

TDBGrid::~TDBGrid() {
  // The link leaves its data source with the member; nothing to cancel: a
  // pending edit belongs to the dataset and its owner.
  FEditor.reset();
}

void TDBGrid::SetBounds(int top, int width, int height) {
  FTop = top;
  FWidth = std::max(width, 0);
  FDataLink.SetBufferCount(std::max(height - 1, 1));
  ScrollToCol();
}

void TDBGrid::SetMaxColumnWidth(int value) {
  FMaxColumnWidth = std::max(value, 3);
  BuildColumns();
}

void TDBGrid::BuildColumns() {
  FColumns.clear();
  TDataSet* ds = GetDataSet();
  if (ds != nullptr && FDataLink.GetActive()) {
    const TFields& fields = ds->GetFields();
    FColumns.reserve(static_cast<std::size_t>(fields.GetCount()));
    for (int i = 0; i < fields.GetCount(); ++i) {
      TField* field = fields.GetField(i);
      std::string title = VisibleText(field->GetDisplayName());
      const int nameWidth = static_cast<int>(DisplayWidth(title));
      const int width =
          std::clamp(std::max(nameWidth, FieldDisplayWidth(*field)), 1, FMaxColumnWidth);
      FColumns.push_back(TColumn{field, std::move(title), width, FieldAlignment(*field)});
    }
  }
  FCol = std::clamp(FCol, 0, std::max(GetColCount() - 1, 0));
  FLeftCol = std::clamp(FLeftCol, 0, FCol);
  ScrollToCol();
}

TField* TDBGrid::GetSelectedField() const noexcept {
  if (FColumns.empty()) return nullptr;
  return FColumns[static_cast<std::size_t>(FCol)].Field;
}

int TDBGrid::GetColumnWidth(int col) const {
  return FColumns.at(static_cast<std::size_t>(col)).Width;
}

void TDBGrid::SetCol(int value) {
  if (FColumns.empty()) return;
  FCol = std::clamp(value, 0, GetColCount() - 1);
  ScrollToCol();
}

void TDBGrid::ScrollToCol() {
  if (FColumns.empty()) {
    FCol = FLeftCol = 0;
    return;
  }
  if (FCol < FLeftCol) {
    FLeftCol = FCol;
    return;
  }
  // The right end of the current column when FLeftCol is the first shown
  // (columns one blank apart); move right until it fits, or until the
  // current column is the first.
  auto rightEnd = [&] {
    int x = 0;
    for (int c = FLeftCol; c <= FCol; ++c) x += FColumns[static_cast<std::size_t>(c)].Width + 1;
    return x - 1;
  };
  while (FLeftCol < FCol && rightEnd() > FWidth) ++FLeftCol;
}

bool TDBGrid::HandleKey(const TKey& key) {
  if (FEditor) {
    switch (key.Code) {
      case kcTab:
        Accept(true);
        return true;
      case kcUp:
      case kcDown:
      case kcPageUp:
      case kcPageDown:
      case kcBackTab:
        return true;  // not while a cell is edited
      default:
        break;
    }
    switch (FEditor->HandleKey(key)) {
      case leAccept:
        Accept(false);
        break;
      case leCancel:
        if (TDataSet* ds = GetDataSet()) ds->Cancel();
        CloseEditor();
        break;
      case leEditing:
        break;
    }
    return true;
  }
  TDataSet* ds = GetDataSet();
  if (ds == nullptr || !ds->GetActive()) return false;
  switch (key.Code) {
    case kcUp:
      ds->Prior();
      return true;
    case kcDown:
      ds->Next();
      return true;
    case kcPageDown:
      PageDown();
      return true;
    case kcPageUp:
      PageUp();
      return true;
    case kcHome:
      ds->First();
      return true;
    case kcEnd:
      ds->Last();
      return true;
    case kcLeft:
      SetCol(FCol - 1);
      return true;
    case kcRight:
      SetCol(FCol + 1);
      return true;
    case kcTab:
      SetCol(FCol + 1 < GetColCount() ? FCol + 1 : 0);
      return true;
    case kcBackTab:
      SetCol(FCol > 0 ? FCol - 1 : GetColCount() - 1);
      return true;
    case kcEnter:
      EditCell();
      return true;
    default:
      break;
  }
  if (key.Is('g')) {
    ds->First();
  } else if (key.Is('G')) {
    ds->Last();
  } else if (key.Is('e')) {
    EditCell();
  } else if (key.Is('i')) {
    NewRecord(false);
  } else if (key.Is('a')) {
    NewRecord(true);
  } else {
    return false;
  }
  return true;
}

void TDBGrid::PageDown() {
  TDataSet& ds = *GetDataSet();
  const int rows = GetVisibleRowCount();
  // Down to the last row of the next page, then back up to the current
  // row's place on it: the ring fetches exactly the records of that page.
  const int below = rows - 1 - FDataLink.GetActiveRecord();
  const TControlsDisabled quiet(ds);
  const int moved = ds.MoveBy(rows + below);
  if (moved > rows) ds.MoveBy(rows - moved);
}

void TDBGrid::PageUp() {
  TDataSet& ds = *GetDataSet();
  const int rows = GetVisibleRowCount();
  const int above = FDataLink.GetActiveRecord();
  const TControlsDisabled quiet(ds);
  const int moved = -ds.MoveBy(-(rows + above));
  if (moved > rows) ds.MoveBy(moved - rows);
}

void TDBGrid::OpenEditor(std::string text) {
  FEditor.emplace(std::move(text));
}

void TDBGrid::EditCell() {
  TDataSet* ds = GetDataSet();
  TField* field = GetSelectedField();
  if (ds == nullptr || !ds->GetActive() || field == nullptr) return;
  // Edit puts an empty dataset into insert state instead.
  if (!FDataLink.GetEditing() && !FDataLink.Edit()) return;
  OpenEditor(field->GetAsString());
}

void TDBGrid::NewRecord(bool append) {
  TDataSet* ds = GetDataSet();
  if (ds == nullptr || !ds->GetActive() || FColumns.empty()) return;
  if (append) {
    ds->Append();
  } else {
    ds->Insert();
  }
  OpenEditor({});
}

void TDBGrid::Accept(bool nextField) {
  TDataSet* ds = GetDataSet();
  if (ds == nullptr) return;
  if (ds->GetState() == dsEdit && !FEditor->GetChanged()) {
    // Nothing typed: leaving it is no change to the table.
    ds->Cancel();
  } else {
    ds->Post();  // a refusal raises here and leaves the editor open
    ++FPostCount;
  }
  CloseEditor();
  // A value longer than its field may have widened it.
  BuildColumns();
  if (nextField && FCol + 1 < GetColCount()) {
    SetCol(FCol + 1);
    EditCell();
  }
}

// ---- Drawing ----------------------------------------------------------------

namespace {

// Puts the active record back where the link had it, however drawing ends.
struct TActiveRecordKept {
  TDataLink& Link;
  int Saved;
  explicit TActiveRecordKept(TDataLink& link) : Link(link), Saved(link.GetActiveRecord()) {}
  ~TActiveRecordKept() { Link.SetActiveRecord(Saved); }
  TActiveRecordKept(const TActiveRecordKept&) = delete;
  TActiveRecordKept& operator=(const TActiveRecordKept&) = delete;
};

}  // namespace

void TDBGrid::Draw(TTextScreen& screen) {
  const std::string blankRow(static_cast<std::size_t>(FWidth), ' ');
  if (FColumns.empty()) {
    const TDataSet* ds = GetDataSet();
    const char* what =
        ds != nullptr && ds->GetActive() ? "(the table has no fields)" : "(the table is closed)";
    screen.Put(FTop, 0, blankRow, tsHeader);
    screen.Put(FTop, 0, CutText(what, FWidth), tsHeader);
    for (int r = 1; r <= GetVisibleRowCount(); ++r) screen.Put(FTop + r, 0, blankRow, tsNormal);
    return;
  }
  screen.Put(FTop, 0, blankRow, tsHeader);
  int x = 0;
  for (int c = FLeftCol; c < GetColCount() && x < FWidth; ++c) {
    const TColumn& column = FColumns[static_cast<std::size_t>(c)];
    const int width = std::min(column.Width, FWidth - x);
    screen.Put(FTop, x, CellText(column.Title, width, column.Alignment), tsHeader);
    x += column.Width + 1;
  }
  DrawRecords(screen);
}

void TDBGrid::DrawRecords(TTextScreen& screen) {
  const int rows = GetVisibleRowCount();
  const int records = FDataLink.GetRecordCount();
  const int active = FDataLink.GetActiveRecord();
  const std::string blankRow(static_cast<std::size_t>(FWidth), ' ');
  int editorX = -1;
  {
    const TActiveRecordKept kept(FDataLink);
    for (int r = 0; r < rows; ++r) {
      const int y = FTop + 1 + r;
      const bool current = r == active && r < records;
      const TTextStyle rowStyle = current ? tsCurrentRow : tsNormal;
      screen.Put(y, 0, blankRow, rowStyle);
      if (r >= records) continue;
      FDataLink.SetActiveRecord(r);
      int x = 0;
      for (int c = FLeftCol; c < GetColCount() && x < FWidth; ++c) {
        const TColumn& column = FColumns[static_cast<std::size_t>(c)];
        const int width = std::min(column.Width, FWidth - x);
        const bool here = current && c == FCol;
        if (here && FEditor) {
          editorX = x;
        } else {
          screen.Put(y, x, CellText(column.Field->GetAsString(), width, column.Alignment),
                     here ? tsCurrentCell : rowStyle);
        }
        x += column.Width + 1;
      }
    }
  }
  if (FEditor && editorX >= 0) {
    FEditor->Draw(screen, FTop + 1 + active, editorX, FWidth - editorX, tsEditor);
  } else {
    screen.SetCursor(-1, -1);
  }
}
