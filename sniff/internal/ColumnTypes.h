// Private to sniff/: do not include outside it.
//
// The type of a sampled column from its values, as the component's
// InferTypes gives it (the plain forms of host/rtl/ValueText.h, the
// narrowest that every value reads as; empty values and the marks of a
// missing value saying nothing), and for a column of dates written another
// way the date pattern (host/rtl/DatePattern.h) of a small list of common
// ones that reads every value.
//
//   const TColumnType t = TypeOfColumn({"19-Sep-03", "2-Oct-03", ""});
//   t.Type == "Date(%d-%b-%y)"
//
// Threads: any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lst_sniff_detail {

struct TColumnType {
  std::string Type = "String";  // as FieldTypes names it
  int Values = 0;               // the values that said something
  std::string Example;          // the first of them
  // A String column whose values two patterns read as different dates
  // (03/04/2024): those patterns; the column stays String.
  std::vector<std::string> Rivals;
};

[[nodiscard]] TColumnType TypeOfColumn(const std::vector<std::string_view>& values);

// Whether `value` reads as a value of `type` (a TypeOfColumn type).
[[nodiscard]] bool ReadsAs(const std::string& type, std::string_view value);

// Whether a value says nothing of a type: empty, blanks, or a mark of a
// missing value.
[[nodiscard]] bool SaysNothing(std::string_view value) noexcept;

}  // namespace lst_sniff_detail
