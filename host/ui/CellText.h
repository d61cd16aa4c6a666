// Values laid into the cells of a column: shown as host/rtl/VisibleText.h
// shows people-facing text (control characters as escapes, text that is not
// UTF-8 read as Latin-1), cut with an ellipsis when wider than the column,
// padded with blanks to exactly its width.
//
//   CellText("Oslo", 6, taLeftJustify)        == "Oslo  "
//   CellText("42", 5, taRightJustify)         == "   42"
//   CellText("Gothenburg", 6, taLeftJustify)  == "Gothe…"
//   CellText("a\tb", 6, taLeftJustify)        == "a\\tb  "
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1 };

// The ellipsis that marks a cut text (one cell).
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// `value` (raw field text) in exactly `width` cells (none for a width
// below 1).
[[nodiscard]] std::string CellText(std::string_view value, int width, TAlignment alignment);
// Visible text cut to at most `width` cells, the last of them an ellipsis
// when something was cut; not padded.
[[nodiscard]] std::string CutText(std::string_view visible, int width);
// `value` (raw field text) as lines of at most `width` cells (at least one),
// each shown visibly, for reading a value whole: its own line breaks (LF)
// end lines, and a longer line breaks after its last blank that fits, or
// where the width ends when it has none (never inside a character).
//   WrapText("one two three", 8) == {"one two ", "three"}
[[nodiscard]] std::vector<std::string> WrapText(std::string_view value, int width);
