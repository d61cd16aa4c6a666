// Bytes of a text eight at a time: a 64-bit word loaded from any address,
// and the bit trick that tells in a few instructions whether one of its
// bytes is zero, or equal to a given byte (after an XOR with that byte
// repeated), and which one comes first. Scanners of cells, record slots and
// output values use it to pass over the bytes that need no attention
// without looking at each.
//
//   const std::uint64_t tabs = RepeatByte('\t');
//   if (HasByte(LoadWord(p), tabs)) ...           // a TAB in p[0, 8)
//   FirstFlaggedByte(ZeroByteFlags(LoadWord(p)))  // where p's first NUL is
//
// All of it is inline: the scanners run it for every cell of large tables.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::uint64_t kWordOnes = 0x0101010101010101ull;   // 0x01 in every byte
inline constexpr std::uint64_t kWordHighs = 0x8080808080808080ull;  // each byte's high bit

// The eight bytes at p (any alignment), in memory order.
[[nodiscard]] inline std::uint64_t LoadWord(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// The n < 8 bytes at p as a word whose other bytes are zero, for the tests
// below (which bytes a word holds, not in which order). Reads nothing
// outside [p, p + n).
[[nodiscard]] inline std::uint64_t LoadShortWord(const char* p, std::size_t n) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    // Two overlapping moves instead of a call; the overlap holds the same
    // bytes in both, so OR-ing them is harmless.
    if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      return std::uint64_t{head} | (std::uint64_t{tail} << (8 * (n - 4)));
    }
    if (n == 0) return 0;
    const auto byte = [p](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(p[i])};
    };
    return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
  } else {
    std::uint64_t word = 0;
    std::memcpy(&word, p, n);
    return word;
  }
}

// `byte` in each of the eight bytes: the pattern HasByte and ByteFlags take.
[[nodiscard]] constexpr std::uint64_t RepeatByte(unsigned char byte) noexcept {
  return kWordOnes * byte;
}

// The high bit of each byte of `word` that is zero. Exact as to whether any
// byte is zero and as to which comes first in memory; on a little-endian
// machine a 0x01 byte just after a zero byte may be flagged as well, which
// no test here minds.
[[nodiscard]] constexpr std::uint64_t ZeroByteFlags(std::uint64_t word) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return (word - kWordOnes) & ~word & kWordHighs;
  } else {
    // The borrow of the short form runs towards the bytes that come first
    // in memory on this machine, so the exact form is needed here.
    constexpr std::uint64_t kLows = ~kWordHighs;
    return ~(((word & kLows) + kLows) | word | kLows);
  }
}

// True when one of the bytes of `word` is zero.
[[nodiscard]] constexpr bool HasZeroByte(std::uint64_t word) noexcept {
  return ZeroByteFlags(word) != 0;
}

// The high bit of each byte of `word` equal to the repeated byte `pattern`
// (RepeatByte), as ZeroByteFlags flags them.
[[nodiscard]] constexpr std::uint64_t ByteFlags(std::uint64_t word,
                                                std::uint64_t pattern) noexcept {
  return ZeroByteFlags(word ^ pattern);
}

// True when one of the bytes of `word` equals the repeated byte `pattern`.
[[nodiscard]] constexpr bool HasByte(std::uint64_t word, std::uint64_t pattern) noexcept {
  return ByteFlags(word, pattern) != 0;
}

// The memory position (0..7) of the first byte flagged in `flags`, which
// is the result of ZeroByteFlags or ByteFlags, or several of them OR-ed.
// REQUIRES: flags != 0.
[[nodiscard]] constexpr std::size_t FirstFlaggedByte(std::uint64_t flags) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(flags)) / 8;
  }
}
