// The run-time's Variant: one value of a few kinds, tagged with the classic
// VarType codes, and its conversions.
//
// Owns: its string, when it holds one. A Variant is a plain value: copy and
// move freely. Threads: no shared state; one object per thread at a time.
//
// Conversions (VarToInt, ...) follow the classic rules:
//   Unassigned gives "", 0, 0.0, false;
//   Null raises EVariantError, except VarToStr which gives "";
//   Boolean True is -1 as a number; numbers are true when non-zero;
//   a string is parsed with the functions of Convert.h (EConvertError when
//   it does not parse), and "True"/"False" (any case) are booleans;
//   a double to an integer rounds to the nearest, halves to even;
//   a value out of the target range raises EVariantError.
// The message of EVariantError names both types:
//   "Could not convert variant of type (Null) into type (Integer)".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/rtl/Currency.h"
#include "host/rtl/DateTime.h"

// The classic VarType codes of the kinds a Variant can hold.
enum TVarTypeCode : std::uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varBoolean = 0x000B,
  varInt64 = 0x0014,
  varString = 0x0100,
};

class Variant {
 public:
  Variant() noexcept = default;  // Unassigned (varEmpty)
  Variant(std::int16_t v) noexcept : FType(varSmallint), FInt(v) {}
  Variant(int v) noexcept : FType(varInteger), FInt(v) {}
  Variant(double v) noexcept : FType(varDouble), FDouble(v) {}
  Variant(Currency v) noexcept : FType(varCurrency), FCurr(v.Value) {}
  Variant(bool v) noexcept : FType(varBoolean), FInt(v ? 1 : 0) {}
  Variant(std::string v) noexcept : FType(varString), FString(std::move(v)) {}
  Variant(std::string_view v) : FType(varString), FString(v) {}
  Variant(const char* v) : FType(varString), FString(v) {}

  [[nodiscard]] static Variant Null() noexcept {
    Variant v;
    v.FType = varNull;
    return v;
  }
  [[nodiscard]] static Variant Unassigned() noexcept { return Variant(); }
  // A 64-bit integer (a factory, so that no call with a plain integer
  // becomes ambiguous).
  [[nodiscard]] static Variant FromInt64(std::int64_t i) noexcept {
    Variant v;
    v.FType = varInt64;
    v.FCurr = i;
    return v;
  }
  [[nodiscard]] static Variant FromDate(TDateTime d) noexcept {
    Variant v(d);
    v.FType = varDate;
    return v;
  }

  [[nodiscard]] std::uint16_t VarType() const noexcept { return FType; }
  [[nodiscard]] bool IsNull() const noexcept { return FType == varNull; }
  [[nodiscard]] bool IsEmpty() const noexcept { return FType == varEmpty; }

  // The held string, or nullptr when the variant is not a string. Valid until
  // the variant is changed or destroyed.
  [[nodiscard]] const std::string* GetStringPtr() const noexcept {
    return FType == varString ? &FString : nullptr;
  }

  // Raw access by kind. REQUIRES: VarType() is the kind read.
  [[nodiscard]] int GetInt() const noexcept { return FInt; }  // SmallInt, Integer
  [[nodiscard]] bool GetBool() const noexcept { return FInt != 0; }
  [[nodiscard]] double GetDouble() const noexcept { return FDouble; }  // Double, Date
  [[nodiscard]] Currency GetCurrency() const noexcept { return Currency{FCurr}; }
  [[nodiscard]] std::int64_t GetInt64() const noexcept { return FCurr; }  // Int64

  // Same kind and same value (Null == Null, Unassigned == Unassigned).
  friend bool operator==(const Variant& a, const Variant& b) noexcept;

 private:
  std::uint16_t FType = varEmpty;
  int FInt = 0;            // SmallInt, Integer, Boolean (0 or 1)
  double FDouble = 0.0;    // Double, Date
  std::int64_t FCurr = 0;  // Currency (scaled by 10,000), Int64
  std::string FString;     // String
};

// The type name used in messages: "Empty", "Null", "Smallint", "Integer",
// "Double", "Currency", "Date", "Boolean", "Int64", "String" ("Unknown"
// otherwise).
[[nodiscard]] std::string_view VarTypeName(std::uint16_t varType) noexcept;

[[nodiscard]] inline std::uint16_t VarType(const Variant& v) noexcept {
  return v.VarType();
}
[[nodiscard]] inline bool VarIsNull(const Variant& v) noexcept {
  return v.IsNull();
}
[[nodiscard]] inline bool VarIsEmpty(const Variant& v) noexcept {
  return v.IsEmpty();
}

// Null and Unassigned give ""; integers decimal; Boolean "True"/"False";
// Double via FloatToStr; Currency via CurrToStr; Date via DateTimeToStr.
[[nodiscard]] std::string VarToStr(const Variant& v);
[[nodiscard]] int VarToInt(const Variant& v);
// As VarToInt over the 64-bit range (strings via StrToInt64).
[[nodiscard]] std::int64_t VarToInt64(const Variant& v);
[[nodiscard]] double VarToDouble(const Variant& v);
[[nodiscard]] Currency VarToCurr(const Variant& v);
[[nodiscard]] bool VarToBool(const Variant& v);
// Numbers are taken as TDateTime; strings via StrToDateTime (a date, with or
// without time) or else StrToTime. Boolean raises EVariantError.
[[nodiscard]] TDateTime VarToDateTime(const Variant& v);
