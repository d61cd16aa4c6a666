// TExactSum: a fixed-point accumulator of 68 signed limbs of 32-bit digits,
// and its one rounding to a double.
#include "analysis/internal/ExactSum.h"

#include <bit>
#include <cstring>
#include <vector>

namespace lst_analysis_detail {

namespace {

constexpr std::uint64_t kDigitMask = 0xffffffffu;

// The bit `i` of the digits (32 a digit, least significant first).
bool BitOf(const std::vector<std::uint32_t>& digits, long long i) noexcept {
  if (i < 0) return false;
  const auto at = static_cast<std::size_t>(i / 32);
  return at < digits.size() && ((digits[at] >> (i % 32)) & 1u) != 0;
}

// Whether any bit below `i` is set.
bool AnyBelow(const std::vector<std::uint32_t>& digits, long long i) noexcept {
  if (i <= 0) return false;
  const auto whole = static_cast<std::size_t>(i / 32);
  for (std::size_t d = 0; d < whole && d < digits.size(); ++d)
    if (digits[d] != 0) return true;
  const int part = static_cast<int>(i % 32);
  return part != 0 && whole < digits.size() && (digits[whole] & ((1u << part) - 1)) != 0;
}

// The number digits * 2^lsbExponent (plus, with `sticky`, something less
// than 2^lsbExponent but more than 0) rounded to the nearest double, ties to
// even; negated when `negative`. REQUIRES: lsbExponent <= -1074, so that the
// last bit a double can keep is one of the digits'.
double RoundToDouble(const std::vector<std::uint32_t>& digits, int lsbExponent, bool sticky,
                     bool negative) noexcept {
  long long top = -1;
  for (std::size_t d = digits.size(); d-- > 0;) {
    if (digits[d] != 0) {
      top = static_cast<long long>(d) * 32 + 31 - std::countl_zero(digits[d]);
      break;
    }
  }
  if (top < 0) return negative ? -0.0 : 0.0;
  // The last bit a double keeps: 52 below the top one, but not below the
  // subnormals' last bit, 2^-1074.
  long long keep = top - 52;
  const long long subnormalBit = -1074 - static_cast<long long>(lsbExponent);
  if (keep < subnormalBit) keep = subnormalBit;
  std::uint64_t mantissa = 0;
  for (long long i = top; i >= keep; --i) mantissa = (mantissa << 1) | BitOf(digits, i);
  const bool half = BitOf(digits, keep - 1);
  const bool rest = sticky || AnyBelow(digits, keep - 1);
  if (half && (rest || (mantissa & 1u) != 0)) ++mantissa;
  const double magnitude =
      std::ldexp(static_cast<double>(mantissa), static_cast<int>(keep) + lsbExponent);
  return negative ? -magnitude : magnitude;
}

}  // namespace

void TExactSum::AddAt(TUInt128 magnitude, int bit, bool negative) noexcept {
  if (FPending >= (1u << 30)) Normalize();
  ++FPending;
  const int limb = bit / 32;
  TUInt128 shifted = magnitude << (bit % 32);
  for (int i = limb; shifted != 0 && i < kLimbs; ++i) {
    const auto digit = static_cast<std::int64_t>(static_cast<std::uint64_t>(shifted) & kDigitMask);
    FLimbs[static_cast<std::size_t>(i)] += negative ? -digit : digit;
    shifted >>= 32;
  }
}

void TExactSum::Add(double value, std::uint64_t count) noexcept {
  if (value == 0 || count == 0) return;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto exponent = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int bit = 0;
  if (exponent != 0) {
    mantissa |= std::uint64_t{1} << 52;
    bit = exponent - 1;
  }
  AddAt(static_cast<TUInt128>(mantissa) * count, bit, (bits >> 63) != 0);
}

void TExactSum::AddInteger(TInt128 value) noexcept {
  if (value == 0) return;
  const bool negative = value < 0;
  const TUInt128 magnitude =
      negative ? -static_cast<TUInt128>(value) : static_cast<TUInt128>(value);
  AddAt(magnitude, kBitOfOne, negative);
}

void TExactSum::Merge(const TExactSum& other) noexcept {
  TExactSum copy = other;
  copy.Normalize();
  Normalize();
  for (std::size_t i = 0; i < FLimbs.size(); ++i) FLimbs[i] += copy.FLimbs[i];
  FPending = 1;
}

void TExactSum::Normalize() noexcept {
  for (std::size_t i = 0; i + 1 < FLimbs.size(); ++i) {
    const std::int64_t carry = FLimbs[i] >> 32;  // arithmetic: a borrow is -1
    FLimbs[i] -= carry * (std::int64_t{1} << 32);
    FLimbs[i + 1] += carry;
  }
  FPending = 0;
}

namespace {

// The magnitude of a normalized accumulator as digits, and its sign.
std::vector<std::uint32_t> MagnitudeOf(std::array<std::int64_t, 68> limbs, bool& negative) {
  negative = limbs.back() < 0;
  if (negative) {
    // Two's complement of the whole number, digit by digit.
    std::int64_t borrow = 0;
    for (auto& limb : limbs) {
      const std::int64_t v = -limb - borrow;
      borrow = v < 0 ? 1 : 0;
      limb = v + (borrow << 32);
    }
  }
  std::vector<std::uint32_t> digits(limbs.size());
  for (std::size_t i = 0; i < limbs.size(); ++i) digits[i] = static_cast<std::uint32_t>(limbs[i]);
  return digits;
}

}  // namespace

double TExactSum::ToDouble() const noexcept {
  TExactSum copy = *this;
  copy.Normalize();
  bool negative = false;
  const std::vector<std::uint32_t> digits = MagnitudeOf(copy.FLimbs, negative);
  return RoundToDouble(digits, -kBitOfOne, false, negative);
}

double TExactSum::Quotient(std::uint32_t divisor) const noexcept {
  TExactSum copy = *this;
  copy.Normalize();
  bool negative = false;
  std::vector<std::uint32_t> digits = MagnitudeOf(copy.FLimbs, negative);
  // Two more digits below the sum's last bit, so that the quotient keeps 64
  // bits past any double's last one; the remainder only says whether the
  // division was exact.
  digits.insert(digits.begin(), 2, 0);
  std::uint64_t remainder = 0;
  for (std::size_t d = digits.size(); d-- > 0;) {
    const std::uint64_t current = (remainder << 32) | digits[d];
    digits[d] = static_cast<std::uint32_t>(current / divisor);
    remainder = current % divisor;
  }
  return RoundToDouble(digits, -kBitOfOne - 64, remainder != 0, negative);
}

}  // namespace lst_analysis_detail
