// Private to dataset/: do not include outside it.
//
// Sets made once and asked many times whether they hold a value: the
// constants of a filter's IN, asked for every row's cell. Open addressing
// in a table of at least twice as many slots as values, a power of two.
//
// TTextSet: the hash reads a text's length and at most its first and last
// eight bytes, so that asking costs the same few loads for a cell of any
// length; a cell whose length no text has is refused by one bit test, and
// most other misses end at an empty slot or at a stored hash that differs,
// before any byte is compared. TIntSet: whole numbers (the values of
// integer, date and Boolean cells).
//
// Owns:    copies of the values.
// Threads: read-only once made; any number of threads may ask at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/rtl/WordScan.h"

namespace lst_dataset_detail {

class TTextSet {
 public:
  TTextSet() = default;
  // The set of `texts` (repeats count once).
  explicit TTextSet(const std::vector<std::string>& texts) {
    std::size_t slots = 8;
    while (slots < 2 * texts.size()) slots *= 2;
    FMask = slots - 1;
    FSlots.assign(slots, TSlot{});
    FTexts.reserve(texts.size());
    for (const std::string& text : texts) {
      if (Contains(text)) continue;
      FTexts.push_back(text);
      FLengths |= LengthBit(text.size());
      const std::uint64_t hash = Hash(text);
      std::size_t i = static_cast<std::size_t>(hash) & FMask;
      while (FSlots[i].Text != 0) i = (i + 1) & FMask;
      FSlots[i] = TSlot{hash, static_cast<std::uint32_t>(FTexts.size())};
    }
  }

  [[nodiscard]] bool Contains(std::string_view text) const noexcept {
    if ((FLengths & LengthBit(text.size())) == 0) return false;
    const std::uint64_t hash = Hash(text);
    for (std::size_t i = static_cast<std::size_t>(hash) & FMask; FSlots[i].Text != 0;
         i = (i + 1) & FMask) {
      if (FSlots[i].Hash == hash && FTexts[FSlots[i].Text - 1] == text) return true;
    }
    return false;
  }
  [[nodiscard]] std::size_t Size() const noexcept { return FTexts.size(); }

 private:
  struct TSlot {
    std::uint64_t Hash = 0;
    std::uint32_t Text = 0;  // 1 + index into FTexts; 0: an empty slot
  };

  // One bit for each length up to 62, the last for every longer one.
  [[nodiscard]] static std::uint64_t LengthBit(std::size_t n) noexcept {
    return std::uint64_t{1} << (n < 63 ? n : 63);
  }
  [[nodiscard]] static std::uint64_t Hash(std::string_view text) noexcept {
    const std::size_t n = text.size();
    // Multiply-xorshift mixing: every input bit reaches the low bits the
    // table is indexed by.
    std::uint64_t h;
    if (n <= 8) {
      h = (LoadShortWord(text.data(), n < 8 ? n : 0) | (n == 8 ? LoadWord(text.data()) : 0)) + n;
    } else {
      h = LoadWord(text.data()) ^ (LoadWord(text.data() + n - 8) * 0xC2B2AE3D27D4EB4Full) ^ n;
    }
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
  }

  std::vector<std::string> FTexts;
  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
  std::uint64_t FLengths = 0;  // LengthBit of every text's length
};

class TIntSet {
 public:
  TIntSet() = default;
  explicit TIntSet(const std::vector<std::int64_t>& values) {
    std::size_t slots = 8;
    while (slots < 2 * values.size()) slots *= 2;
    FMask = slots - 1;
    FSlots.assign(slots, TSlot{});
    for (const std::int64_t v : values) {
      std::size_t i = Index(v);
      while (FSlots[i].Used && FSlots[i].Value != v) i = (i + 1) & FMask;
      FSlots[i] = TSlot{v, true};
    }
  }
  [[nodiscard]] bool Contains(std::int64_t v) const noexcept {
    if (FSlots.empty()) return false;
    for (std::size_t i = Index(v); FSlots[i].Used; i = (i + 1) & FMask) {
      if (FSlots[i].Value == v) return true;
    }
    return false;
  }

 private:
  struct TSlot {
    std::int64_t Value = 0;
    bool Used = false;
  };
  [[nodiscard]] std::size_t Index(std::int64_t v) const noexcept {
    const std::uint64_t h = static_cast<std::uint64_t>(v) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & FMask;
  }

  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
};

}  // namespace lst_dataset_detail
