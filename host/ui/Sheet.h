// A sheet: a table of texts that the browse screen shows in place of the
// table's grid, as VisiData shows its frequency sheet of a column and its
// describe sheet of every column. The host makes it (TBrowseHost in
// Browser.h) and says what Enter on a row does: filter the table to the
// row's records, or go to a field of the table.
//
// A sheet hands out its rows when they are drawn, so one of a million
// distinct values costs no text until it is on screen. TSheetView draws a
// sheet in an area of the screen and moves through its rows.
//
// Threads: the user-interface thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/CellText.h"
#include "host/ui/Keys.h"
#include "host/ui/TextScreen.h"

struct TSheetColumn {
  std::string Name;
  TAlignment Alignment = taLeftJustify;
};

// What Enter on a row does.
enum TSheetChoiceKind : std::uint8_t {
  sckNone,    // nothing
  sckFilter,  // set Text as the table's filter
  sckField,   // make the field named Text the current one
};
struct TSheetChoice {
  TSheetChoiceKind Kind = sckNone;
  std::string Text;
};

class TSheet {
 public:
  TSheet() = default;
  virtual ~TSheet();
  TSheet(const TSheet&) = delete;
  TSheet& operator=(const TSheet&) = delete;

  // What the sheet is, for the status line ("frequencies of City").
  [[nodiscard]] virtual std::string GetTitle() const = 0;
  // What Enter does, for the key line ("Enter: filter to the value").
  [[nodiscard]] virtual std::string GetEnterHelp() const { return {}; }
  [[nodiscard]] virtual const std::vector<TSheetColumn>& GetColumns() const = 0;
  [[nodiscard]] virtual std::size_t GetRowCount() const = 0;
  // The raw texts of row `row` (shown visibly), one per column.
  virtual void GetRow(std::size_t row, std::vector<std::string>& cells) const = 0;
  [[nodiscard]] virtual TSheetChoice Choose(std::size_t /*row*/) const { return {}; }
};

class TSheetView {
 public:
  // REQUIRES: a sheet; borrowed for the view's life.
  explicit TSheetView(const TSheet& sheet);

  // The header row at `top`, then height - 1 rows.
  void SetBounds(int top, int width, int height);
  [[nodiscard]] std::size_t GetRow() const noexcept { return FRow; }
  // Up, Down, PgUp, PgDn, Home, End, g, G; false for another key.
  bool HandleKey(const TKey& key);
  void Draw(TTextScreen& screen);

 private:
  // The widths of the columns: their names and the values of the first
  // rows, each at most kMaxWidth cells.
  void Measure();

  const TSheet& FSheet;
  std::vector<int> FWidths;
  std::vector<std::string> FCells;  // a row's scratch
  std::size_t FRow = 0;             // the current row
  std::size_t FFirst = 0;           // the first row on screen
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 2;
};
