// The value a filter constant stands for when it is compared with a field of
// a typed kind, converted exactly as the blob builder converts it: a text
// (the quoted strings and number literals of a filter) is parsed by the run
// time's StrToInt, StrToInt64, StrToFloat, StrToDate, StrToTime or
// StrToDateTime; any other value (the true and false words, whose value is
// 1 or 0) goes through the variant conversions. The blob builder writes
// these values into the blob; an evaluator that compares typed values takes
// them from here, so that both read a constant alike.
//
// Each raises what its conversion raises: EConvertError quoting the text
// ("'12x' is not a valid integer value"), EVariantError for a value of a
// kind that does not convert.
#pragma once

#include <cstdint>

#include "host/rtl/DateTime.h"
#include "host/rtl/Variant.h"

[[nodiscard]] std::int32_t FilterConstInt(const Variant& value);
[[nodiscard]] std::int64_t FilterConstInt64(const Variant& value);
[[nodiscard]] double FilterConstFloat(const Variant& value);
// Variant to Boolean, text included ("True"/"False" or a number).
[[nodiscard]] bool FilterConstBool(const Variant& value);
// The time stamp of a date, a time of day or a date and time (the date part
// only counts for a date, the time part only for a time).
[[nodiscard]] TTimeStamp FilterConstDate(const Variant& value);
[[nodiscard]] TTimeStamp FilterConstTime(const Variant& value);
[[nodiscard]] TTimeStamp FilterConstDateTime(const Variant& value);
