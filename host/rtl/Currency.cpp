// Currency from double, and Currency to packed BCD.
#include "host/rtl/Currency.h"

#include <cmath>
#include <cstring>

#include "host/rtl/Convert.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"

Currency Currency::FromDouble(double d) {
  const double scaled = std::round(d * 10000.0);  // halves away from zero
  // 2^63 is exactly representable; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(scaled) || scaled >= kLimit || scaled < -kLimit) {
    throw EConvertError(Format("%s is not a valid currency value", {FloatToStr(d)}));
  }
  return Currency{static_cast<std::int64_t>(scaled)};
}

bool CurrToFMTBCD(Currency value, TFMTBcd& bcd, int precision, int decimals) noexcept {
  std::memset(&bcd, 0, sizeof bcd);
  if (precision < 1 || precision > 32 || decimals < 0 || decimals > 4 || decimals > precision) {
    return false;
  }
  const bool negative = value.Value < 0;
  // The magnitude as unsigned, so that the most negative value does not overflow.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.Value)
                                     : static_cast<std::uint64_t>(value.Value);
  std::uint64_t scale = 1;
  for (int i = decimals; i < 4; ++i) scale *= 10;
  const std::uint64_t rest = magnitude % scale;
  magnitude /= scale;
  if (rest * 2 >= scale && scale > 1) ++magnitude;

  // Digits from the least significant, placed right-aligned in `precision`.
  TFMTBcd out{};
  out.Precision = static_cast<std::uint8_t>(precision);
  for (int i = precision - 1; i >= 0 && magnitude != 0; --i) {
    const auto digit = static_cast<std::uint8_t>(magnitude % 10);
    magnitude /= 10;
    out.Fraction[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
  }
  if (magnitude != 0) return false;  // more digits than precision allows

  bool nonZero = false;
  for (std::uint8_t b : out.Fraction) nonZero = nonZero || b != 0;
  out.SignSpecialPlaces = static_cast<std::uint8_t>(decimals | (negative && nonZero ? 0x80 : 0));
  bcd = out;
  return true;
}
