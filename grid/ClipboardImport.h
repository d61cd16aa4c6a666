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
// TStrGrid::kWidthSampleRecords lines); shorter lines are padded with empty
// cells, longer ones cut.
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
