// Internal to analysis/: do not include from other layers.
//
// Sums that do not depend on the order of their terms, and the compensated
// ones that a group's running total can afford.
//
// TExactSum holds a sum of doubles (each times a count) and of whole numbers
// exactly, as one fixed-point number wide enough for every double (a 2,176-bit
// accumulator, about 550 bytes): adding is a few integer additions, the
// result is the exact sum rounded once to the nearest double (ties to even),
// and the mean the exact sum divided by the count, rounded once. So the
// statistics of a column come out bit for bit the same whatever order the
// values arrive in and however the work was cut into parts. It is for a few
// accumulators (one per column), not one per group.
//
// TCompensatedSum is Neumaier's compensated sum (a running total and the sum
// of the rounding errors that the additions made): 16 bytes, an error of a
// few units in the last place whatever the number of terms, for a group's
// sum and mean. Its last bit may depend on the order of the terms when they
// cancel to far below their own size.
//
// TMoments is the count, mean and sum of squared deviations of Welford's
// method, merged by Chan's formula, for a group's standard deviation.
//
// Threads: each object by one thread at a time.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace lst_analysis_detail {

// GCC's 128-bit integers (not standard C++, hence the __extension__).
__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;

class TExactSum {
 public:
  // Adds value * count. REQUIRES: value finite.
  void Add(double value, std::uint64_t count = 1) noexcept;
  // Adds a whole number; |value| < 2^96.
  void AddInteger(TInt128 value) noexcept;
  // Adds another sum.
  void Merge(const TExactSum& other) noexcept;
  // The sum rounded to the nearest double (an infinity when it lies beyond
  // the doubles).
  [[nodiscard]] double ToDouble() const noexcept;
  // The sum divided by `divisor`, rounded once. REQUIRES: 0 < divisor < 2^31.
  [[nodiscard]] double Quotient(std::uint32_t divisor) const noexcept;

 private:
  // Limb i holds digits of weight 2^(32 i - 1074): 68 limbs reach past the
  // largest double times 2^62, the most a sum of counted terms can grow by.
  static constexpr int kLimbs = 68;
  static constexpr int kBitOfOne = 1074;  // the bit of weight 2^0
  // Adds (or subtracts) magnitude * 2^(bit - 1074); magnitude < 2^96.
  void AddAt(TUInt128 magnitude, int bit, bool negative) noexcept;
  // Carries every limb into the next, leaving each in [0, 2^32) and the
  // last one signed.
  void Normalize() noexcept;

  std::array<std::int64_t, kLimbs> FLimbs{};
  // Additions since the last Normalize: each adds less than 2^32 to a limb,
  // so a limb holds 2^30 of them with room to spare.
  std::uint32_t FPending = 0;
};

class TCompensatedSum {
 public:
  void Add(double value) noexcept {
    const double sum = FSum + value;
    // Whichever term is larger in magnitude holds the bits the sum kept.
    if (std::fabs(FSum) >= std::fabs(value))
      FError += (FSum - sum) + value;
    else
      FError += (value - sum) + FSum;
    FSum = sum;
  }
  void Merge(const TCompensatedSum& other) noexcept {
    Add(other.FSum);
    FError += other.FError;
  }
  [[nodiscard]] double Value() const noexcept { return FSum + FError; }

 private:
  double FSum = 0;
  double FError = 0;
};

class TMoments {
 public:
  void Add(double value) noexcept {
    ++FCount;
    const double delta = value - FMean;
    FMean += delta / static_cast<double>(FCount);
    FSquares += delta * (value - FMean);
  }
  void Merge(const TMoments& other) noexcept {
    if (other.FCount == 0) return;
    if (FCount == 0) {
      *this = other;
      return;
    }
    const double a = static_cast<double>(FCount);
    const double b = static_cast<double>(other.FCount);
    const double delta = other.FMean - FMean;
    FCount += other.FCount;
    const double n = static_cast<double>(FCount);
    FMean += delta * b / n;
    FSquares += other.FSquares + delta * delta * a * b / n;
  }
  [[nodiscard]] std::int64_t Count() const noexcept { return FCount; }
  // The sample standard deviation (n - 1 in the divisor); NaN below two values.
  [[nodiscard]] double SampleDeviation() const noexcept {
    if (FCount < 2) return std::nan("");
    return std::sqrt(FSquares / static_cast<double>(FCount - 1));
  }

 private:
  std::int64_t FCount = 0;
  double FMean = 0;
  double FSquares = 0;  // the sum of squared deviations from the mean
};

}  // namespace lst_analysis_detail
