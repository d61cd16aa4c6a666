// A value in the results of the table analysis (analysis/ColumnStats.h,
// Frequencies.h, GroupBy.h): none, a text, or a value of a typed field, and
// its text in the plain forms a delimited file holds (host/rtl/ValueText.h):
// whole numbers in decimal, floats as the shortest text that reads back as
// the same double ("0.1", "1e+300"), true and false, YYYY-MM-DD, YYYY-MM-DD
// hh:mm:ss[.fff].
//
//   for (const TCellValue& v : row) std::cout << CellValueText(v) << '\t';
//
// A text value is a view: of the table's own cell while the table does not
// change, or of the result that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/rtl/DateTime.h"

enum TCellKind : std::uint8_t {
  cvNull,      // no value: an empty cell, a cell not of its type's form, or no values at all
  cvText,      // Text
  cvInteger,   // Int
  cvFloat,     // Float (finite)
  cvBoolean,   // Int: 0 or 1
  cvDate,      // Int: the day number (TTimeStamp.Date: 0001-01-01 is 1)
  cvDateTime,  // Int: milliseconds since day 0 (the day number * MSecsPerDay + the time)
  cvOverflow,  // no value: a sum of whole numbers beyond the 64-bit range, or a
               // float result beyond the doubles
};

struct TCellValue {
  TCellKind Kind = cvNull;
  std::int64_t Int = 0;
  double Float = 0;
  std::string_view Text;

  [[nodiscard]] bool HasValue() const noexcept { return Kind != cvNull && Kind != cvOverflow; }
  [[nodiscard]] static TCellValue OfInteger(std::int64_t value) noexcept {
    return {cvInteger, value, 0, {}};
  }
  // A float; cvOverflow for an infinity or NaN, which have no plain form.
  [[nodiscard]] static TCellValue OfFloat(double value) noexcept;
};

// The plain text of the value; empty for cvNull and cvOverflow.
[[nodiscard]] std::string CellValueText(const TCellValue& value);
// The same, appended to `out`.
void AppendCellValueText(const TCellValue& value, std::string& out);
// Whether the value is a number (cvInteger or cvFloat): for right-aligned
// columns and JSON numbers.
[[nodiscard]] inline bool IsNumberValue(const TCellValue& value) noexcept {
  return value.Kind == cvInteger || value.Kind == cvFloat;
}
