// Text as people see it on a terminal: what a table shows must never drive
// the terminal. A cell holding ESC ] 0 ; ... BEL would retitle the window,
// ESC [ 2 J clear the screen; shown raw, data could forge what the user reads.
//
// VisibleText keeps printable text as it is and writes every control
// character as a visible escape, in the style of the TSV escapes:
//   \\  a backslash          \t \n \r  TAB, LF, CR
//   \e  ESC                  \xHH      any other byte below 0x20, and DEL
//   \u0080 .. \u009f         the C1 control characters of UTF-8 text
// Text that is not valid UTF-8 is read byte for byte as Latin-1 (as lstore's
// JSON does), so its bytes 0x80..0x9F are C1 controls and shown as \xHH, and
// its other high bytes come out as the UTF-8 of their Latin-1 letters. The
// result is always valid UTF-8 without control characters.
//
// Machine formats (TSV, CSV, JSON, the table's own format) keep their own
// escaping rules; this is for the people-facing ones only.
//
//   VisibleText("a\tb")        == "a\\tb"
//   VisibleText("\x1b[2J")     == "\\e[2J"
//   VisibleText("Z\xfcrich")   == "Z\xc3\xbcrich"   (Latin-1 u-umlaut)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// True when `text` is well-formed UTF-8: no stray continuation byte, no
// overlong form, no surrogate, nothing above U+10FFFF, no sequence cut at the
// end.
[[nodiscard]] bool IsValidUtf8(std::string_view text) noexcept;

// Appends the visible form of `text` to `out` (see above).
void AppendVisible(std::string& out, std::string_view text);
[[nodiscard]] std::string VisibleText(std::string_view text);

// A message as people see it (an error that may quote a key, a field or a
// file name): as VisibleText, but the message's own backslashes are kept
// (a path or an escape it names reads as written).
//   VisibleMessage("Field 'C:\\x\x1b' not found") == "Field 'C:\\x\\e' not found"
[[nodiscard]] std::string VisibleMessage(std::string_view text);

// Text a program lays out itself in columns and lines, which may hold data
// (a list of field names, an answer of several lines): as VisibleMessage,
// but TAB and LF stay as they are. Nothing in it can drive the terminal
// (CR, which would let a line be drawn over, is shown as \r), while its
// layout stays; text already shown visibly comes out as it is.
//   VisibleLines("a\tb\n\x1b]2;x\x07") == "a\tb\n\\e]2;x\\x07"
[[nodiscard]] std::string VisibleLines(std::string_view text);

// True when VisibleText(text) == text (no control character, valid UTF-8):
// a quick test that lets the common case skip the copy.
[[nodiscard]] bool IsVisibleAsIs(std::string_view text) noexcept;

// Terminal cells, for laying out people-facing text in columns. A character
// takes the cells the C library's UTF-8 tables give it (wcwidth): 2 for the
// wide and full-width characters of East Asian scripts and most emoji, 0 for
// combining marks and other zero-width characters, 1 otherwise (also for an
// unassigned code point, which a terminal shows as one replacement glyph).
// The tables are those of the C.UTF-8 locale, whatever the process's locale,
// so that a layout never depends on the user's language settings.
//
//   DisplayWidth("Oslo") == 4
//   DisplayWidth("\xe4\xb8\xad\xe6\x96\x87") == 4      (two CJK characters)
//   DisplayWidth("e\xcc\x81") == 1                (e and a combining acute)
//   FitWidth("\xe4\xb8\xad\xe6\x96\x87", 3) == 3        (bytes of the first character)
//
// Meant for the output of VisibleText, which has no control characters;
// given other text, a control character counts one cell and a byte that is
// not part of valid UTF-8 counts one cell.
[[nodiscard]] int CharWidth(char32_t c) noexcept;
[[nodiscard]] std::size_t DisplayWidth(std::string_view text) noexcept;
// The length in bytes of the longest start of `text` that takes at most
// `cells` cells. It never ends inside a character, and the zero-width
// characters that follow the last character it keeps stay with it.
// `width`, when given, receives the cells of that start.
[[nodiscard]] std::size_t FitWidth(std::string_view text, std::size_t cells,
                                   std::size_t* width = nullptr) noexcept;
