// Private helpers of TLineStore's sources: the typed values of cells. A
// typed field reads and writes the text of its slot in the plain forms of
// host/rtl/ValueText.h; the filter compares such values across types.
// Do not include outside dataset/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "filter/FilterConst.h"
#include "host/db/DBEnums.h"
#include "host/rtl/DatePattern.h"
#include "host/rtl/DateTime.h"
#include "host/rtl/ValueText.h"
#include "host/rtl/Variant.h"

namespace lst_dataset_detail {

// The longest canonical text of the field type (0 for a string field and
// the types FieldTypes does not offer).
[[nodiscard]] constexpr int CanonicalWidth(TFieldType type) noexcept {
  switch (type) {
    case ftInteger:
      return 11;  // -2147483648
    case ftFloat:
      return 24;  // -2.2250738585072014e-308
    case ftBoolean:
      return 5;  // false
    case ftDate:
      return 10;  // 2024-05-17
    case ftDateTime:
      return 23;  // 2024-05-17 12:30:00.250
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      return 20;  // -9223372036854775808
#endif
    default:
      return 0;
  }
}

// The longest text a value of the field type (in `pattern`, when given) is
// written as.
[[nodiscard]] inline std::size_t WidthOf(TFieldType type, const TDatePattern* pattern) noexcept {
  const auto canonical = static_cast<std::size_t>(CanonicalWidth(type));
  return pattern != nullptr && pattern->GetMaxLength() > canonical ? pattern->GetMaxLength()
                                                                   : canonical;
}

// What a typed cell compares as. Numbers of every width compare with each
// other (a whole number held exactly, a float as a double); dates and
// date-times as milliseconds since 0001-01-01 minus one day (a date is its
// midnight); Booleans as 0 and 1 among themselves.
enum TValueDomain : std::uint8_t { vdNumber, vdTime, vdBoolean };
struct TCompareValue {
  TValueDomain Domain = vdNumber;
  bool IsFloat = false;  // vdNumber: F holds the value, else I does
  std::int64_t I = 0;
  double F = 0;
};

// The comparison value of a cell of a typed field; false when the text is
// empty or not of the type's form (the value is null). A Date or DateTime
// field whose cells are written in a `pattern` (FieldTypes'
// "Date(%d-%b-%y)") reads them in it instead of the plain form.
[[nodiscard]] inline bool ReadCompareValue(TFieldType type, std::string_view text,
                                           TCompareValue& value,
                                           const TDatePattern* pattern = nullptr) noexcept {
  if (pattern != nullptr && (type == ftDate || type == ftDateTime)) {
    TTimeStamp stamp{};
    if (!pattern->Read(text, stamp)) return false;
    value = TCompareValue{vdTime, false, std::int64_t{stamp.Date} * MSecsPerDay + stamp.Time, 0};
    return true;
  }
  switch (type) {
    case ftInteger: {
      std::int32_t i = 0;
      if (!ReadIntText(text, i)) return false;
      value = TCompareValue{vdNumber, false, i, 0};
      return true;
    }
#if LST_HOST_VERSION >= 4
    case ftLargeint: {
      std::int64_t i = 0;
      if (!ReadInt64Text(text, i)) return false;
      value = TCompareValue{vdNumber, false, i, 0};
      return true;
    }
#endif
    case ftFloat: {
      double d = 0;
      if (!ReadFloatText(text, d)) return false;
      value = TCompareValue{vdNumber, true, 0, d};
      return true;
    }
    case ftBoolean: {
      bool b = false;
      if (!ReadBoolText(text, b)) return false;
      value = TCompareValue{vdBoolean, false, b ? 1 : 0, 0};
      return true;
    }
    case ftDate: {
      std::int32_t day = 0;
      if (!ReadDateText(text, day)) return false;
      value = TCompareValue{vdTime, false, std::int64_t{day} * MSecsPerDay, 0};
      return true;
    }
    case ftDateTime: {
      TTimeStamp stamp{};
      if (!ReadDateTimeText(text, stamp)) return false;
      value = TCompareValue{vdTime, false, std::int64_t{stamp.Date} * MSecsPerDay + stamp.Time, 0};
      return true;
    }
    default:
      return false;
  }
}

// A constant (a filter's, or a FindKey key value) as a value of `type`,
// converted as the compiled blob has it (filter/FilterConst.h, which raises
// the conversion's error); false for a type without a typed comparison.
[[nodiscard]] inline bool ReadConstValue(TFieldType type, const Variant& v, TCompareValue& value) {
  switch (type) {
    case ftInteger:
      value = TCompareValue{vdNumber, false, FilterConstInt(v), 0};
      return true;
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      value = TCompareValue{vdNumber, false, FilterConstInt64(v), 0};
      return true;
#endif
    case ftFloat:
      value = TCompareValue{vdNumber, true, 0, FilterConstFloat(v)};
      return true;
    case ftBoolean:
      value = TCompareValue{vdBoolean, false, FilterConstBool(v) ? 1 : 0, 0};
      return true;
    case ftDate:
      value = TCompareValue{vdTime, false, std::int64_t{FilterConstDate(v).Date} * MSecsPerDay, 0};
      return true;
    case ftDateTime: {
      const TTimeStamp stamp = FilterConstDateTime(v);
      value = TCompareValue{vdTime, false, std::int64_t{stamp.Date} * MSecsPerDay + stamp.Time, 0};
      return true;
    }
    default:
      return false;
  }
}

static_assert(std::numeric_limits<long double>::digits >= 64,
              "comparing whole numbers with floats needs a 64-bit mantissa");

// The order of two values of one domain: -1, 0 or 1. REQUIRES: a.Domain ==
// b.Domain.
[[nodiscard]] inline int CompareValues(const TCompareValue& a, const TCompareValue& b) noexcept {
  if (!a.IsFloat && !b.IsFloat) return a.I < b.I ? -1 : (a.I > b.I ? 1 : 0);
  // A long double holds every 64-bit integer and every double exactly.
  const long double x = a.IsFloat ? static_cast<long double>(a.F) : static_cast<long double>(a.I);
  const long double y = b.IsFloat ? static_cast<long double>(b.F) : static_cast<long double>(b.I);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace lst_dataset_detail
