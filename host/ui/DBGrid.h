// TDBGrid: a data-aware grid of text cells, the terminal's form of the
// classic database grid. It shows the records of a data source's dataset,
// one a row under a header row of field names, and moves and edits them
// through the dataset framework's own operations.
//
// The records on screen are the dataset's record buffers: the grid's data
// link asks for as many buffers as it has rows, so the framework's buffer
// ring is the window onto the records, and scrolling is the ring's fetching
// the records that come into view. Drawing reads the fields of the
// buffers on screen only, so its cost and that of every move are set by the
// size of the window, never by the number of records. Column widths come
// from the fields (a string field's size, measured by the open), so no
// record off screen is read for them either.
//
// Columns: one per field, in field order, as wide as the field's display
// width and its name, at most GetMaxColumnWidth() cells, or as wide as the
// user made the column (+ - _, up to the grid's width); a value wider than
// its column is cut with an ellipsis; numeric fields are right-aligned. The
// columns scroll sideways so that the current one is in view; pinned columns
// (the current one and those left of it, !) stay at the left while the
// others scroll, a line after them, as long as the current column still
// fits beside them.
//
// Keys (HandleKey): Up, Down, PgUp, PgDn (a page, keeping the current
// row's place on screen), Home and g (first record), End and G (last
// record), Left and Right (column), Tab and Shift-Tab (column, round from
// the last to the first), { and } (first and last column), ! (pins the
// columns up to the current one; on the last pinned column: unpins), + and
// - (widen, narrow the current column by 4 cells), _ (fits it to its name
// and the values on screen; again: its own width); e or Enter edits the
// current cell, i inserts a record, a appends one. While a cell is edited the keys go to its editor
// (host/ui/LineEdit.h): Enter posts, Tab posts and edits the next field,
// Esc cancels; underneath are the framework's Edit, Insert, Append, Post and
// Cancel, and the link's UpdateData hands the edited text to the field.
//
// Errors of the dataset (a post refused, a value that does not convert)
// pass out of HandleKey as exceptions; the editor stays open after a failed
// post, so that the text can be mended.
//
// Owns:    its data link and its column list.
// Borrows: the data source (SetDataSource), for as long as it is set; the
//          fields of its dataset, while the dataset is open.
// Threads: the user-interface thread only, like its dataset.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/db/DataLink.h"
#include "host/ui/CellText.h"
#include "host/ui/Keys.h"
#include "host/ui/LineEdit.h"
#include "host/ui/TextScreen.h"

class TDataSet;
class TField;

// The cells a field's values take (before the grid's cap): a string
// field's size, the longest text of a number, date or flag.
[[nodiscard]] int FieldDisplayWidth(const TField& field);
// Numbers stand right-aligned.
[[nodiscard]] TAlignment FieldAlignment(const TField& field);

class TDBGrid {
 public:
  TDBGrid();
  ~TDBGrid();
  TDBGrid(const TDBGrid&) = delete;
  TDBGrid& operator=(const TDBGrid&) = delete;

  [[nodiscard]] TDataSource* GetDataSource() const noexcept { return FDataLink.GetDataSource(); }
  void SetDataSource(TDataSource* source) { FDataLink.SetDataSource(source); }
  [[nodiscard]] TDataSet* GetDataSet() const noexcept { return FDataLink.GetDataSet(); }

  // The screen area: the header row at `top`, then height - 1 rows of
  // records (at least one), `width` cells from column 0.
  void SetBounds(int top, int width, int height);
  [[nodiscard]] int GetTop() const noexcept { return FTop; }
  [[nodiscard]] int GetWidth() const noexcept { return FWidth; }
  [[nodiscard]] int GetVisibleRowCount() const noexcept { return FDataLink.GetBufferCount(); }

  // The widest a column gets, in cells (at least 3; default 32).
  [[nodiscard]] int GetMaxColumnWidth() const noexcept { return FMaxColumnWidth; }
  void SetMaxColumnWidth(int value);

  // The current column (an index into the dataset's fields) and the first
  // one on screen.
  [[nodiscard]] int GetCol() const noexcept { return FCol; }
  void SetCol(int value);
  [[nodiscard]] int GetLeftCol() const noexcept { return FLeftCol; }
  [[nodiscard]] int GetColCount() const noexcept { return static_cast<int>(FColumns.size()); }
  // The field of the current column; null without columns.
  [[nodiscard]] TField* GetSelectedField() const noexcept;
  // The cells of a column (header included), after the cap.
  [[nodiscard]] int GetColumnWidth(int col) const;
  // Sets a column's width in cells (1 up to the grid's width); 0: the
  // width of its field again. Kept while the dataset has as many fields.
  void SetColumnWidth(int col, int width);
  // The columns pinned at the left (0: none).
  [[nodiscard]] int GetPinnedCount() const noexcept { return FPinned; }
  void SetPinnedCount(int value);

  // Answers false for a key that is not the grid's (the caller's then).
  bool HandleKey(const TKey& key);
  // True while a cell is being edited.
  [[nodiscard]] bool GetEditing() const noexcept { return FEditor.has_value(); }
  // The text in the cell editor, while a cell is edited.
  [[nodiscard]] std::optional<std::string> GetEditorText() const {
    return FEditor ? std::optional<std::string>(FEditor->GetText()) : std::nullopt;
  }
  // Opens the cell editor on the current cell: the dataset goes into edit
  // state (Edit), or into insert state for a new record in front of the
  // current one (Insert) or at the end (Append).
  void EditCell();
  void NewRecord(bool append);
  // Records posted through the cell editor since the grid was made.
  [[nodiscard]] int GetPostCount() const noexcept { return FPostCount; }

  // Draws the header and every record row of the area.
  void Draw(TTextScreen& screen);

 private:
  class TGridDataLink : public TDataLink {
   public:
    explicit TGridDataLink(TDBGrid& grid) : FGrid(grid) {}

   protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void EditingChanged() override;
    void UpdateData() override;

   private:
    TDBGrid& FGrid;
  };

  struct TColumn {
    TField* Field;  // borrowed from the dataset while it is open
    std::string Title;
    int Width;
    TAlignment Alignment;
  };

  // Where a column stands on screen.
  struct TPlaced {
    int Col;
    int X;      // its first cell
    int Width;  // its cells on screen (cut at the grid's right edge)
  };
  void BuildColumns();
  void ScrollToCol();
  // The pinned columns that the layout keeps: none when the current column
  // would not fit beside them.
  [[nodiscard]] int PinnedInLayout() const;
  // The columns on screen, left to right, and the cell of the line after
  // the pinned ones (-1 for none).
  [[nodiscard]] std::vector<TPlaced> Layout(int* pinLine = nullptr) const;
  void FitColumn();
  void PageDown();
  void PageUp();
  void OpenEditor(std::string text);
  // Enter or Tab in the editor: post (or drop an edit that changed
  // nothing); a refusal raises and leaves the editor open.
  void Accept(bool nextField);
  void CloseEditor() noexcept { FEditor.reset(); }
  void DrawRecords(TTextScreen& screen, const std::vector<TPlaced>& placed, int pinLine);

  TGridDataLink FDataLink{*this};
  std::vector<TColumn> FColumns;
  int FTop = 0;
  int FWidth = 0;
  int FMaxColumnWidth = 32;
  int FCol = 0;
  int FLeftCol = 0;  // the first of the columns that scroll
  int FPinned = 0;
  std::vector<int> FSetWidths;       // per column: the width the user set, 0 for none
  std::optional<TLineEdit> FEditor;  // the cell editor, while open
  int FPostCount = 0;
};
