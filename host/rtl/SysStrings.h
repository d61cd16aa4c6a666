// String comparison and scanning of the run-time: byte-wise and ASCII
// case-insensitive comparison, trimming and case mapping, and a character
// scan that respects double-byte characters of the current locale.
//
// All functions work on 8-bit bytes ([begin, end) or string_view) and never
// look for a terminating NUL. Case mapping touches ASCII letters only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-wise comparison, bytes taken as unsigned: <0, 0 or >0. A proper prefix
// is smaller than the longer string.
[[nodiscard]] int CompareStr(std::string_view a, std::string_view b) noexcept;

// As CompareStr, but ASCII letters compare case-insensitively ('a' == 'A');
// other bytes compare as they are (after mapping a-z to A-Z).
[[nodiscard]] int CompareText(std::string_view a, std::string_view b) noexcept;

// CompareText(a, b) == 0.
[[nodiscard]] bool SameText(std::string_view a, std::string_view b) noexcept;

// The edits that make `a` into `b`: insertions, deletions, changes of a
// byte, and swaps of two neighbours ("Ctiy" is one from "City"); with
// `ignoreCase`, ASCII letters compare as CompareText does. For the nearest
// of a few names (a mistyped command or field), not for long texts: the
// cost is the product of the lengths.
[[nodiscard]] std::size_t EditDistance(std::string_view a, std::string_view b,
                                       bool ignoreCase = false);

// ASCII case mapping; other bytes are copied unchanged.
[[nodiscard]] std::string UpperCase(std::string_view s);
[[nodiscard]] std::string LowerCase(std::string_view s);

// Case mapping by the letters of the current code page (host/rtl/Locale.h):
// every lower-case letter becomes its upper-case letter, every other byte
// stays. The text keeps its length, so that two texts compare without regard
// to case as their upper-case forms compare byte by byte. A double-byte
// character stays as it is (its trail byte is no ASCII letter then); in
// UTF-8 the two-byte letters (Latin, Greek, Cyrillic) map too, and a
// sequence that is not UTF-8 stays byte for byte. AnsiUpperCaseTo writes
// into `out`, reusing its room.
[[nodiscard]] std::string AnsiUpperCase(std::string_view s);
void AnsiUpperCaseTo(std::string_view s, std::string& out);
// AnsiUpperCase(a) compared with AnsiUpperCase(b) as CompareStr does.
[[nodiscard]] int AnsiCompareText(std::string_view a, std::string_view b);

// The text without the spaces (0x20 only) at its ends. Inline: the value
// readers call it for every cell of a column they read.
[[nodiscard]] inline std::string_view TrimSpaces(std::string_view s) noexcept {
  std::size_t first = 0;
  std::size_t last = s.size();
  while (first < last && s[first] == ' ') ++first;
  while (last > first && s[last - 1] == ' ') --last;
  return s.substr(first, last - first);
}

// Remove leading and/or trailing bytes <= ' ' (blanks and control characters).
[[nodiscard]] std::string_view Trim(std::string_view s) noexcept;
[[nodiscard]] std::string_view TrimLeft(std::string_view s) noexcept;
[[nodiscard]] std::string_view TrimRight(std::string_view s) noexcept;

// The first c in [begin, end) that is a character of its own, i.e. not the
// trail byte of a double-byte character whose lead byte (per LeadBytes() of
// the current code page) comes before it. A lead byte in the last position
// has no trail byte inside the range and is taken as a single byte.
// Returns nullptr when there is none (or when begin == end).
[[nodiscard]] const char* AnsiStrScan(const char* begin, const char* end, char c) noexcept;
