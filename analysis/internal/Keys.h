// Internal to analysis/: do not include from other layers.
//
// A cell as the analysis keeps it: a text column's cell as a view of its
// bytes, a typed column's as one 64-bit word whose unsigned order is the
// order of the type's values (so that the same word sorts, hashes and
// compares): whole numbers with the sign bit flipped, doubles with their bits
// made monotonic (-0 is 0), dates as day numbers, date-times as milliseconds
// since day 0, Booleans as 0 and 1.
//
// A typed cell whose text is empty or not of the type's plain form
// (host/rtl/ValueText.h: "NA", "12abc") is null. A text column has no null
// key (its empty cell is the empty text), but its statistics count as null
// an empty cell, one of spaces alone and the texts that say a value is
// missing (host/rtl/ValueText.h's IsMissingMark).
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/CellValue.h"
#include "host/db/DBEnums.h"

namespace lst_analysis_detail {

// How a column's cells are kept, by its field type: Integer, Largeint,
// Smallint, Word and AutoInc as whole numbers; Float and Currency as
// doubles; Boolean, Date, DateTime; every other type as text.
enum TKeyKind : std::uint8_t { kkText, kkInteger, kkFloat, kkBoolean, kkDate, kkDateTime };
[[nodiscard]] TKeyKind KeyKindOf(TFieldType type) noexcept;
[[nodiscard]] inline bool IsNumberKind(TKeyKind kind) noexcept {
  return kind == kkInteger || kind == kkFloat;
}

// One cell of a key. A text: Text and its length in Word. A typed value:
// Text null and the value's word in Word; a null typed cell: Text ==
// NullMark().
struct TKeyCell {
  const char* Text = nullptr;
  std::uint64_t Word = 0;
};
[[nodiscard]] inline const char* NullMark() noexcept {
  static const char mark = 0;
  return &mark;
}
[[nodiscard]] inline std::string_view TextOf(const TKeyCell& cell) noexcept {
  return {cell.Text, static_cast<std::size_t>(cell.Word)};
}
[[nodiscard]] inline bool IsNullCell(const TKeyCell& cell) noexcept {
  return cell.Text == NullMark();
}

// The word of a typed cell's text; false for a null one. REQUIRES: kind !=
// kkText.
[[nodiscard]] bool ReadKeyWord(TKeyKind kind, std::string_view text, std::uint64_t& word) noexcept;
// The cell of `text` in a column of `kind`.
[[nodiscard]] inline TKeyCell KeyCellOf(TKeyKind kind, std::string_view text) noexcept {
  if (kind == kkText) return {text.data(), text.size()};
  TKeyCell cell;
  if (!ReadKeyWord(kind, text, cell.Word)) cell.Text = NullMark();
  return cell;
}

// The word of a whole number, and the number of a word.
[[nodiscard]] inline std::uint64_t IntegerWord(std::int64_t value) noexcept {
  return static_cast<std::uint64_t>(value) ^ (std::uint64_t{1} << 63);
}
[[nodiscard]] inline std::int64_t WordInteger(std::uint64_t word) noexcept {
  return static_cast<std::int64_t>(word ^ (std::uint64_t{1} << 63));
}
[[nodiscard]] std::uint64_t FloatWord(double value) noexcept;
[[nodiscard]] double WordFloat(std::uint64_t word) noexcept;

// The value of a cell of a column of `kind` (the text a view into the
// cell's own bytes).
[[nodiscard]] TCellValue ValueOfCell(TKeyKind kind, const TKeyCell& cell) noexcept;

// The order of two cells of one column: text by bytes (unsigned), a
// typed value by its word, null first. -1, 0 or 1.
[[nodiscard]] inline int CompareCells(TKeyKind kind, const TKeyCell& a,
                                      const TKeyCell& b) noexcept {
  if (kind == kkText) {
    const std::size_t n = a.Word < b.Word ? a.Word : b.Word;
    const int c = n == 0 ? 0 : std::memcmp(a.Text, b.Text, n);
    if (c != 0) return c < 0 ? -1 : 1;
    return a.Word < b.Word ? -1 : (a.Word > b.Word ? 1 : 0);
  }
  const bool an = IsNullCell(a);
  const bool bn = IsNullCell(b);
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  return a.Word < b.Word ? -1 : (a.Word > b.Word ? 1 : 0);
}
// Whether the n bytes at a and at b are the same. Most keys are short
// (names, cities, codes): for up to 16 bytes two overlapping loads from each
// side, all within the n bytes, compare them without a call.
[[nodiscard]] inline bool SameBytes(const char* a, const char* b, std::size_t n) noexcept {
  const auto load8 = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  const auto load4 = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  if (n >= 8 && n <= 16) return load8(a) == load8(b) && load8(a + n - 8) == load8(b + n - 8);
  if (n >= 4 && n < 8) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  return std::memcmp(a, b, n) == 0;
}
[[nodiscard]] inline bool SameCell(TKeyKind kind, const TKeyCell& a, const TKeyCell& b) noexcept {
  if (kind == kkText) return a.Word == b.Word && SameBytes(a.Text, b.Text, a.Word);
  return a.Text == b.Text && a.Word == b.Word;
}

// The hash of a cell (XXH3); a key of several cells chains them through the
// seed.
[[nodiscard]] std::uint64_t HashCell(TKeyKind kind, const TKeyCell& cell,
                                     std::uint64_t seed = 0) noexcept;

// Whether a text column's cell counts as null in the statistics: empty,
// spaces alone, or a missing mark with spaces around it.
[[nodiscard]] bool IsNullText(std::string_view text) noexcept;

}  // namespace lst_analysis_detail
