// Variant equality, type names and the VarTo... conversions.
#include "host/rtl/Variant.h"

#include <cmath>
#include <limits>

#include "host/rtl/Convert.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"
#include "host/rtl/SysStrings.h"

namespace {

// Being noreturn, it can end a switch default in functions that must return a value. The message
// takes both names from VarTypeName, so a Null asked for as an integer reads "(Null) into type
// (Integer)".
[[noreturn]] void CannotConvert(const Variant& v, std::uint16_t target) {
  throw EVariantError(Format("Could not convert variant of type (%s) into type (%s)",
                             {VarTypeName(v.VarType()), VarTypeName(target)}));
}

// Callers test the range first and call this before the narrowing cast or the multiplication.
// Since it never returns, the statement after the test runs only with a value that fits.
[[noreturn]] void Overflow(const Variant& v, std::uint16_t target) {
  throw EVariantError(Format("Overflow while converting variant of type (%s) into type (%s)",
                             {VarTypeName(v.VarType()), VarTypeName(target)}));
}

// A Boolean as a number: True is -1, as the classic variants have it.
int BoolNumber(const Variant& v) noexcept {
  // FInt holds 1 for True, so GetInt would give 1; the numeric conversions come through here to
  // get -1.
  return v.GetBool() ? -1 : 0;
}

}  // namespace

bool operator==(const Variant& a, const Variant& b) noexcept {
  // The tags must match before any field is read, so no conversion takes place: Variant(1) and
  // Variant(1.0) are unequal, and so are a Smallint 1 and an Integer 1.
  if (a.FType != b.FType) return false;
  switch (a.FType) {
    case varSmallint:
    case varInteger:
    case varBoolean:
      return a.FInt == b.FInt;
    case varDouble:
    case varDate:
      // Plain double comparison: a NaN is unequal even to itself, and 0.0 equals -0.0.
      return a.FDouble == b.FDouble;
    case varCurrency:
    case varInt64:
      // Both kinds keep their value in FCurr, so currencies compare exactly, as scaled integers.
      return a.FCurr == b.FCurr;
    case varString:
      return a.FString == b.FString;
    default:
      return true;  // Empty, Null
  }
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view VarTypeName(std::uint16_t varType) noexcept {
  switch (varType) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "Smallint";
    case varInteger:
      return "Integer";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varBoolean:
      return "Boolean";
    case varInt64:
      return "Int64";
    case varString:
      return "String";
    default:
      return "Unknown";
  }
}

std::string VarToStr(const Variant& v) {
  switch (v.VarType()) {
    case varSmallint:
    case varInteger:
      return IntToStr(v.GetInt());
    case varInt64:
      return IntToStr(v.GetInt64());
    case varDouble:
      return FloatToStr(v.GetDouble());
    case varCurrency:
      return CurrToStr(v.GetCurrency());
    case varDate:
      return DateTimeToStr(v.GetDouble());
    case varBoolean:
      return v.GetBool() ? "True" : "False";
    case varString:
      // GetStringPtr gives nullptr for every other kind, so the dereference depends on this case
      // label.
      return *v.GetStringPtr();
    default:
      return std::string();  // Empty, Null
  }
}

int VarToInt(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
      return 0;
    case varSmallint:
    case varInteger:
      return v.GetInt();
    case varBoolean:
      return BoolNumber(v);
    case varDouble:
    case varDate: {
      // Nearest integer, halves to even (the default rounding mode).
      const double r = std::nearbyint(v.GetDouble());
      // The test is written as a negation so that NaN, which fails both comparisons, also raises;
      // casting such a value to int would be undefined. It looks at the rounded value:
      // 2147483647.4 passes, 2147483647.5 rounds to 2147483648 and raises.
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) Overflow(v, varInteger);
      return static_cast<int>(r);
    }
    case varCurrency: {
      const std::int64_t c = v.GetCurrency().Value;
      std::int64_t q = c / 10000;
      const std::int64_t r = c % 10000;  // same sign as c
      // Rounds halves to even in integer arithmetic. 2.5 is stored as 25000, giving q = 2 and r =
      // 5000; q is even and stays 2. 3.5 gives q = 3, which is odd and becomes 4. For -3.5, q = -3
      // and r = -5000, so the next line makes it -4. As r has one sign, at most one of the two
      // lines changes q.
      if (r > 5000 || (r == 5000 && q % 2 != 0)) ++q;
      if (r < -5000 || (r == -5000 && q % 2 != 0)) --q;
      // Checked after rounding, because the rounding step itself can carry q past the int range.
      if (q < std::numeric_limits<int>::min() || q > std::numeric_limits<int>::max()) {
        Overflow(v, varInteger);
      }
      return static_cast<int>(q);
    }
    case varInt64: {
      const std::int64_t i = v.GetInt64();
      if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
        Overflow(v, varInteger);
      }
      return static_cast<int>(i);
    }
    case varString:
      return StrToInt(*v.GetStringPtr());
    default:
      CannotConvert(v, varInteger);
  }
}

// Handles here the kinds whose value may need more than 32 bits, and strings; the rest go to
// VarToInt, whose result widens without loss.
std::int64_t VarToInt64(const Variant& v) {
  switch (v.VarType()) {
    case varInt64:
      return v.GetInt64();
    case varDouble:
    case varDate: {
      const double r = std::nearbyint(v.GetDouble());
      // The upper bound is exclusive because 9223372036854775808.0 is 2^63, one more than the
      // largest int64; the largest itself has no exact double.
      if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) Overflow(v, varInt64);
      return static_cast<std::int64_t>(r);
    }
    case varCurrency: {
      const std::int64_t c = v.GetCurrency().Value;
      std::int64_t q = c / 10000;
      const std::int64_t r = c % 10000;
      if (r > 5000 || (r == 5000 && q % 2 != 0)) ++q;
      if (r < -5000 || (r == -5000 && q % 2 != 0)) --q;
      // No range test is needed: dividing by 10000 leaves at most about 9.2e14 in magnitude.
      return q;
    }
    case varString:
      return StrToInt64(*v.GetStringPtr());
    default:
      return VarToInt(v);  // Empty, Smallint, Integer, Boolean; Null raises
  }
}

double VarToDouble(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
      return 0.0;
    case varSmallint:
    case varInteger:
      return v.GetInt();
    case varInt64:
      // Beyond 2^53 in magnitude not every integer has a double, so the result may be rounded.
      return static_cast<double>(v.GetInt64());
    case varBoolean:
      return BoolNumber(v);
    case varDouble:
    case varDate:
      return v.GetDouble();
    case varCurrency:
      return v.GetCurrency().ToDouble();
    case varString:
      return StrToFloat(*v.GetStringPtr());
    default:
      CannotConvert(v, varDouble);
  }
}

Currency VarToCurr(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
      return Currency{};
    case varSmallint:
    case varInteger:
      // Widened before multiplying, since 2147483647 * 10000 does not fit in 32 bits.
      return Currency{std::int64_t{v.GetInt()} * 10000};
    case varBoolean:
      return Currency{std::int64_t{BoolNumber(v)} * 10000};
    case varInt64: {
      const std::int64_t i = v.GetInt64();
      // The limit is 922337203685477 whole units, the largest count that can be multiplied by
      // 10000 without overflowing int64.
      constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 10000;
      if (i > kLimit || i < -kLimit) Overflow(v, varCurrency);
      return Currency{i * 10000};
    }
    case varDouble:
    case varDate: {
      // std::round takes halves away from zero, unlike the nearbyint of the integer conversions:
      // 0.03125 scales to 312.5 and becomes 313, not 312.
      const double scaled = std::round(v.GetDouble() * 10000.0);
      if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) {
        Overflow(v, varCurrency);
      }
      return Currency{static_cast<std::int64_t>(scaled)};
    }
    case varCurrency:
      return v.GetCurrency();
    case varString:
      return StrToCurr(*v.GetStringPtr());
    default:
      CannotConvert(v, varCurrency);
  }
}

bool VarToBool(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
      return false;
    case varSmallint:
    case varInteger:
    case varBoolean:
      return v.GetInt() != 0;
    case varDouble:
    case varDate:
      return v.GetDouble() != 0.0;
    case varCurrency:
    case varInt64:
      // Both kinds read the raw FCurr, so a currency of 0.0001, stored as 1, is true without any
      // rounding.
      return v.GetInt64() != 0;
    case varString: {
      const std::string& s = *v.GetStringPtr();
      // The words are tried first, then any number: "0.0" is false and "2" is true, while "yes" is
      // neither and raises.
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      double d = 0;
      if (TryStrToFloat(s, d)) return d != 0.0;
      throw EConvertError(Format("'%s' is not a valid boolean value", {s}));
    }
    default:
      CannotConvert(v, varBoolean);
  }
}

TDateTime VarToDateTime(const Variant& v) {
  switch (v.VarType()) {
    case varEmpty:
      return 0.0;
    case varSmallint:
    case varInteger:
      return v.GetInt();
    case varDouble:
    case varDate:
      return v.GetDouble();
    case varCurrency:
      return v.GetCurrency().ToDouble();
    case varInt64:
      return static_cast<double>(v.GetInt64());
    case varString: {
      const std::string& s = *v.GetStringPtr();
      TDateTime value = 0;
      // A time alone is tried only after the text fails as a date, and value is returned only when
      // one of the two parsers succeeded.
      if (TryStrToDateTime(s, value) || TryStrToTime(s, value)) return value;
      throw EConvertError(Format("'%s' is not a valid date and time", {s}));
    }
    default:
      CannotConvert(v, varDate);  // Null, Boolean
  }
}
