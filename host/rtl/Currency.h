// Fixed-point currency and its packed-BCD form.
//
// Currency holds a 64-bit integer scaled by 10,000 (four decimal places):
// 12.5 is Value 125000. TFMTBcd is the database engine's 34-byte packed-BCD
// number; the filter blob copies its first 18 bytes, so the layout matters:
//
//   byte 0      Precision: the number of digits held in Fraction (1..32).
//   byte 1      SignSpecialPlaces: bit 7 = sign (1 = negative), bit 6 =
//               special (never set here), bits 0-5 = decimal places, i.e. how
//               many of the Precision digits come after the decimal point.
//   bytes 2-33  Fraction: packed BCD, two digits per byte, high nibble first,
//               most significant digit first; Precision digits in all, padded
//               on the left with zeros; nibbles after the first Precision
//               digits are zero.
//
// Example: 12.5 with precision 32 and 2 places is Precision 0x20,
// SignSpecialPlaces 0x02, Fraction bytes 0..13 = 0x00, byte 14 = 0x12,
// byte 15 = 0x50, bytes 16..31 = 0x00 (the digits 000...0012 50).
#pragma once

#include <compare>
#include <cstdint>

struct Currency {
  std::int64_t Value = 0;  // the amount times 10,000

  // Nearest currency to d (halves away from zero). Raises EConvertError
  // when d is not finite or outside the 64-bit range.
  [[nodiscard]] static Currency FromDouble(double d);
  [[nodiscard]] double ToDouble() const noexcept { return static_cast<double>(Value) / 10000.0; }

  friend constexpr bool operator==(Currency, Currency) noexcept = default;
  friend constexpr auto operator<=>(Currency, Currency) noexcept = default;
};

[[nodiscard]] inline double CurrToDouble(Currency c) noexcept {
  return c.ToDouble();
}
[[nodiscard]] inline Currency DoubleToCurr(double d) {
  return Currency::FromDouble(d);
}

struct TFMTBcd {
  std::uint8_t Precision;          // number of digits in Fraction
  std::uint8_t SignSpecialPlaces;  // bit 7 sign, bit 6 special, bits 0-5 places
  std::uint8_t Fraction[32];       // packed BCD, most significant digit first
};
static_assert(sizeof(TFMTBcd) == 34);

// Writes value into bcd with `precision` digits in all, `decimals` of them
// after the point. The value is rounded to `decimals` places (halves away from
// zero). Returns false, leaving bcd zeroed, when precision is not 1..32,
// decimals is not 0..4 or exceeds precision, or the integer part needs more
// than precision - decimals digits. Zero is never negative.
bool CurrToFMTBCD(Currency value, TFMTBcd& bcd, int precision = 32, int decimals = 4) noexcept;
