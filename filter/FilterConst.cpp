// Filter constants converted to the type of the field they are compared
// with (see FilterConst.h).
#include "filter/FilterConst.h"

#include <string_view>

#include "host/rtl/Convert.h"

namespace {

bool IsText(const Variant& value) {
  return VarType(value) == varString;
}

// Only a text goes through parse; any other value takes VarToDateTime whichever parser was passed.
// The result holds both a day number and a time of day, and the caller picks the part it needs.
TTimeStamp StampOf(const Variant& value, TDateTime (*parse)(std::string_view)) {
  return DateTimeToTimeStamp(IsText(value) ? parse(*value.GetStringPtr()) : VarToDateTime(value));
}

}  // namespace

std::int32_t FilterConstInt(const Variant& value) {
  return IsText(value) ? StrToInt(*value.GetStringPtr()) : VarToInt(value);
}

std::int64_t FilterConstInt64(const Variant& value) {
  return IsText(value) ? StrToInt64(*value.GetStringPtr()) : VarToInt64(value);
}

double FilterConstFloat(const Variant& value) {
  return IsText(value) ? StrToFloat(*value.GetStringPtr()) : VarToDouble(value);
}

// No IsText branch here, unlike the numeric conversions: VarToBool reads a text itself, so "True"
// and "1" need no separate parser.
bool FilterConstBool(const Variant& value) {
  return VarToBool(value);
}

TTimeStamp FilterConstDate(const Variant& value) {
  return StampOf(value, StrToDate);
}

TTimeStamp FilterConstTime(const Variant& value) {
  return StampOf(value, StrToTime);
}

TTimeStamp FilterConstDateTime(const Variant& value) {
  return StampOf(value, StrToDateTime);
}
