// Splits clipboard text into lines of cells for TStrGrid::PasteFromClipboard.
//
// Roles of the bytes, whatever the grid's own format settings: TAB ends a
// cell; CR ends a cell and a line, and an LF directly after it belongs to
// that line end and is dropped; every other byte below 32 becomes a space;
// everything else is content. A last line that does not end with CR is a
// line too unless it is empty. No quote character, no code-page conversion.
//
//   a|b<CR><LF>c      (| is TAB)  ->  line 1: a, b   line 2: c
//
// The grid built from it stays rectangular: its column count comes from the
// first line (for a grid without a header line, from the widest of the first
// TStrGrid::kWidthSampleRecords lines) or from the caller. A shorter line
// reads as padded with empty cells but is kept short, as a short record of a
// file is (an empty line, which a file could not hold as a record, is padded).
// A longer line is never cut: the import raises EClipboardLineError for it.
//
// Owns:    FScratch, the text of a cell that had control characters.
// Borrows: the text given to the constructor, for the splitter's life. A view
//          from Next() is valid until the next call.
// Threads: one splitter per thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/rtl/Exceptions.h"

// A clipboard line of more cells than the grid it is imported into has
// columns: taking it would cut its last fields off. Carries the line (from
// 1, every line of the text counted), its cells and the columns.
//   "Clipboard line 3 has 3 fields, more than the 2 of its first line"
class EClipboardLineError : public Exception {
 public:
  EClipboardLineError(int line, int fields, int columns, std::string message)
      : Exception(std::move(message)), FLine(line), FFields(fields), FColumns(columns) {}
  ~EClipboardLineError() override;
  [[nodiscard]] int GetLine() const noexcept { return FLine; }
  [[nodiscard]] int GetFields() const noexcept { return FFields; }
  [[nodiscard]] int GetColumns() const noexcept { return FColumns; }

 private:
  int FLine;
  int FFields;
  int FColumns;
};

class TClipboardSplitter {
 public:
  explicit TClipboardSplitter(std::string_view text) noexcept;
  TClipboardSplitter(const TClipboardSplitter&) = delete;
  TClipboardSplitter& operator=(const TClipboardSplitter&) = delete;

  // Cuts the next cell; `lastOfLine` tells whether it ends its line. False
  // once the text has no more cells.
  [[nodiscard]] bool Next(std::string_view& cell, bool& lastOfLine);

 private:
  enum TByteClass : std::uint8_t { bcContent, bcTab, bcCr, bcControl };

  std::array<TByteClass, 256> FClass{};  // constant after construction
  std::string_view FText;                // the whole clipboard text
  std::size_t FPos = 0;                  // start of the next cell
  bool FPending = false;                 // a TAB was the last byte: an empty cell follows
  std::string FScratch;                  // a cell with control characters, as spaces
};
