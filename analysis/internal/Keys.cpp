// Reading cells as key words, and back.
#include "analysis/internal/Keys.h"

#include <bit>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "host/rtl/SysStrings.h"
#include "host/rtl/ValueText.h"

namespace lst_analysis_detail {

// Turns cell texts into ordered 64-bit words and back into values. KeyKindOf picks the kind from a
// column's field type; ReadKeyWord encodes a text by that kind, and its false becomes a null cell
// in KeyCellOf. ValueOfCell undoes the encoding and HashCell hashes the encoded form. A cell
// doesn't record its kind, so the same kind must be passed at every step.
TKeyKind KeyKindOf(TFieldType type) noexcept {
  switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
#if LST_HOST_VERSION >= 4
    case ftLargeint:
#endif
      return kkInteger;
    case ftFloat:
    case ftCurrency:
      return kkFloat;
    case ftBoolean:
      return kkBoolean;
    case ftDate:
      return kkDate;
    case ftDateTime:
      return kkDateTime;
    default:
      return kkText;
  }
}

std::uint64_t FloatWord(double value) noexcept {
  if (value == 0) value = 0;  // -0 and 0 are one value
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // Negatives have all bits inverted, so a larger magnitude gives a smaller word; the rest get the
  // top bit, which puts them above. 1.0 (0x3FF0000000000000) becomes 0xBFF0000000000000 and -1.0
  // becomes 0x400FFFFFFFFFFFFF.
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

double WordFloat(std::uint64_t word) noexcept {
  // In a word, a set top bit marks a value that is not negative, the reverse of the sign bit in a
  // double.
  const std::uint64_t bits = (word >> 63) != 0 ? word & ~(std::uint64_t{1} << 63) : ~word;
  return std::bit_cast<double>(bits);
}

bool ReadKeyWord(TKeyKind kind, std::string_view text, std::uint64_t& word) noexcept {
  switch (kind) {
    case kkInteger: {
      std::int64_t value = 0;
      if (!ReadInt64Text(text, value)) return false;
      word = IntegerWord(value);
      return true;
    }
    case kkFloat: {
      double value = 0;
      if (!ReadFloatText(text, value)) return false;
      word = FloatWord(value);
      return true;
    }
    case kkBoolean: {
      bool value = false;
      if (!ReadBoolText(text, value)) return false;
      word = value ? 1 : 0;
      return true;
    }
    case kkDate: {
      std::int32_t day = 0;
      if (!ReadDateText(text, day)) return false;
      word = static_cast<std::uint64_t>(day);
      return true;
    }
    case kkDateTime: {
      TTimeStamp stamp{};
      if (!ReadDateTimeText(text, stamp)) return false;
      // The day is widened before multiplying, as the milliseconds of some 25 days already
      // overflow 32 bits.
      word = static_cast<std::uint64_t>(std::int64_t{stamp.Date} * MSecsPerDay + stamp.Time);
      return true;
    }
    case kkText:
      break;
  }
  return false;
}

TCellValue ValueOfCell(TKeyKind kind, const TKeyCell& cell) noexcept {
  // Text goes first because it has no null: an empty cell stays an empty text value.
  if (kind == kkText) return {cvText, 0, 0, TextOf(cell)};
  if (IsNullCell(cell)) return {};
  switch (kind) {
    case kkInteger:
      return TCellValue::OfInteger(WordInteger(cell.Word));
    case kkFloat:
      return TCellValue::OfFloat(WordFloat(cell.Word));
    case kkBoolean:
      return {cvBoolean, static_cast<std::int64_t>(cell.Word), 0, {}};
    case kkDate:
      return {cvDate, static_cast<std::int64_t>(cell.Word), 0, {}};
    case kkDateTime:
      return {cvDateTime, static_cast<std::int64_t>(cell.Word), 0, {}};
    case kkText:
      break;
  }
  return {};
}

std::uint64_t HashCell(TKeyKind kind, const TKeyCell& cell, std::uint64_t seed) noexcept {
  if (kind == kkText)
    return XXH3_64bits_withSeed(cell.Text, static_cast<std::size_t>(cell.Word), seed);
  // A null cell: a hash of its own, apart from every value's.
  if (IsNullCell(cell)) return XXH3_64bits_withSeed(nullptr, 0, seed ^ 0x9e3779b97f4a7c15u);
  // Cells that SameCell finds equal hash alike under one seed; 0 and -0 do too, sharing a word.
  return XXH3_64bits_withSeed(&cell.Word, sizeof cell.Word, seed);
}

bool IsNullText(std::string_view text) noexcept {
  if (text.empty()) return true;
  // Trimming first lets one pass catch both blanks alone and a mark with spaces around it.
  const std::string_view trimmed = TrimSpaces(text);
  return trimmed.empty() || IsMissingMark(trimmed);
}

}  // namespace lst_analysis_detail
