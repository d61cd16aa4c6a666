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

// Puts the active record back where the link had it, however the reading of the rows ends.
struct TActiveRecordKept {
  TDataLink& Link;
  int Saved;
  explicit TActiveRecordKept(TDataLink& link) : Link(link), Saved(link.GetActiveRecord()) {}
  ~TActiveRecordKept() { Link.SetActiveRecord(Saved); }
  TActiveRecordKept(const TActiveRecordKept&) = delete;
  TActiveRecordKept& operator=(const TActiveRecordKept&) = delete;
};

// The cells + and - widen or narrow a column by.
constexpr int kWidthStep = 4;
// The line after the pinned columns.
constexpr std::string_view kPinLine = "\xE2\x94\x82";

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
    // The widths the user set belong to the columns of these fields.
    if (FSetWidths.size() != static_cast<std::size_t>(fields.GetCount()))
      FSetWidths.assign(static_cast<std::size_t>(fields.GetCount()), 0);
    FColumns.reserve(static_cast<std::size_t>(fields.GetCount()));
    for (int i = 0; i < fields.GetCount(); ++i) {
      TField* field = fields.GetField(i);
      std::string title = VisibleText(field->GetDisplayName());
      const int nameWidth = static_cast<int>(DisplayWidth(title));
      const int set = FSetWidths[static_cast<std::size_t>(i)];
      const int width =
          set > 0 ? set
                  : std::clamp(std::max(nameWidth, FieldDisplayWidth(*field)), 1, FMaxColumnWidth);
      FColumns.push_back(TColumn{field, std::move(title), width, FieldAlignment(*field)});
    }
  }
  FCol = std::clamp(FCol, 0, std::max(GetColCount() - 1, 0));
  FLeftCol = std::clamp(FLeftCol, 0, FCol);
  FPinned = std::min(FPinned, GetColCount());
  ScrollToCol();
}

void TDBGrid::SetColumnWidth(int col, int width) {
  if (col < 0 || col >= GetColCount()) return;
  FSetWidths[static_cast<std::size_t>(col)] =
      width <= 0 ? 0 : std::clamp(width, 1, std::max(FWidth, 1));
  BuildColumns();
}

void TDBGrid::SetPinnedCount(int value) {
  FPinned = std::clamp(value, 0, GetColCount());
  ScrollToCol();
}

void TDBGrid::FitColumn() {
  const TColumn& column = FColumns[static_cast<std::size_t>(FCol)];
  int widest = static_cast<int>(DisplayWidth(column.Title));
  {
    const TActiveRecordKept kept(FDataLink);
    for (int r = 0; r < FDataLink.GetRecordCount(); ++r) {
      FDataLink.SetActiveRecord(r);
      widest = std::max(widest,
                        static_cast<int>(DisplayWidth(VisibleText(column.Field->GetAsString()))));
    }
  }
  widest = std::clamp(widest, 1, std::max(FWidth, 1));
  // Fitted already: the same key gives the column its own width back.
  const bool fitted = FSetWidths[static_cast<std::size_t>(FCol)] != 0 && column.Width == widest;
  SetColumnWidth(FCol, fitted ? 0 : widest);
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

int TDBGrid::PinnedInLayout() const {
  const int pinned = std::min(FPinned, GetColCount());
  if (pinned == 0 || FCol < pinned) return pinned;
  int x = 0;
  for (int c = 0; c < pinned; ++c) x += FColumns[static_cast<std::size_t>(c)].Width + 1;
  return x + FColumns[static_cast<std::size_t>(FCol)].Width <= FWidth ? pinned : 0;
}

void TDBGrid::ScrollToCol() {
  if (FColumns.empty()) {
    FCol = FLeftCol = FPinned = 0;
    return;
  }
  const int pinned = PinnedInLayout();
  // The pinned columns are always shown; the others scroll behind them.
  FLeftCol = std::max(FLeftCol, pinned);
  if (FCol < pinned) return;
  if (FCol < FLeftCol) {
    FLeftCol = FCol;
    return;
  }
  int start = 0;
  for (int c = 0; c < pinned; ++c) start += FColumns[static_cast<std::size_t>(c)].Width + 1;
  // The right end of the current column when FLeftCol is the first to
  // scroll (columns one blank apart); move right until it fits, or until
  // the current column is the first.
  auto rightEnd = [&] {
    int x = start;
    for (int c = FLeftCol; c <= FCol; ++c) x += FColumns[static_cast<std::size_t>(c)].Width + 1;
    return x - 1;
  };
  while (FLeftCol < FCol && rightEnd() > FWidth) ++FLeftCol;
}

std::vector<TDBGrid::TPlaced> TDBGrid::Layout(int* pinLine) const {
  std::vector<TPlaced> placed;
  if (pinLine != nullptr) *pinLine = -1;
  const int pinned = PinnedInLayout();
  int x = 0;
  const auto place = [&](int c) {
    if (x >= FWidth) return false;
    const int width = FColumns[static_cast<std::size_t>(c)].Width;
    placed.push_back({c, x, std::min(width, FWidth - x)});
    x += width + 1;
    return true;
  };
  for (int c = 0; c < pinned; ++c)
    if (!place(c)) return placed;
  if (pinned > 0 && pinLine != nullptr && x - 1 < FWidth) *pinLine = x - 1;
  for (int c = std::max(FLeftCol, pinned); c < GetColCount(); ++c)
    if (!place(c)) break;
  return placed;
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
  } else if (key.Is('{')) {
    SetCol(0);
  } else if (key.Is('}')) {
    SetCol(GetColCount() - 1);
  } else if (FColumns.empty() && (key.Is('!') || key.Is('+') || key.Is('-') || key.Is('_'))) {
    // No column to pin or size.
  } else if (key.Is('!')) {
    SetPinnedCount(FPinned > 0 && FCol == FPinned - 1 ? 0 : FCol + 1);
  } else if (key.Is('+')) {
    SetColumnWidth(FCol, GetColumnWidth(FCol) + kWidthStep);
  } else if (key.Is('-')) {
    SetColumnWidth(FCol, std::max(GetColumnWidth(FCol) - kWidthStep, 1));
  } else if (key.Is('_')) {
    FitColumn();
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
  int pinLine = -1;
  const std::vector<TPlaced> placed = Layout(&pinLine);
  for (const TPlaced& p : placed) {
    const TColumn& column = FColumns[static_cast<std::size_t>(p.Col)];
    screen.Put(FTop, p.X, CellText(column.Title, p.Width, column.Alignment), tsHeader);
  }
  if (pinLine >= 0) screen.Put(FTop, pinLine, kPinLine, tsHeader);
  DrawRecords(screen, placed, pinLine);
}

void TDBGrid::DrawRecords(TTextScreen& screen, const std::vector<TPlaced>& placed, int pinLine) {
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
      if (pinLine >= 0) screen.Put(y, pinLine, kPinLine, rowStyle);
      for (const TPlaced& p : placed) {
        const TColumn& column = FColumns[static_cast<std::size_t>(p.Col)];
        const bool here = current && p.Col == FCol;
        if (here && FEditor) {
          editorX = p.X;
        } else {
          screen.Put(y, p.X, CellText(column.Field->GetAsString(), p.Width, column.Alignment),
                     here ? tsCurrentCell : rowStyle);
        }
      }
    }
  }
  if (FEditor && editorX >= 0) {
    FEditor->Draw(screen, FTop + 1 + active, editorX, FWidth - editorX, tsEditor);
  } else {
    screen.SetCursor(-1, -1);
  }
}
