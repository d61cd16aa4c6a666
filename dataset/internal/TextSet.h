// Private to dataset/: do not include outside it.
//
// A set of texts made once and asked many times whether it holds a text: the
// constants of a filter's IN, asked for every row's cell. Open addressing
// in a table of at least twice as many slots as texts, a power of two; the
// hash reads a text's length and at most its first and last eight bytes, so
// that asking costs the same few loads for a cell of any length, and a miss
// (most cells) usually ends at an empty slot or at a stored hash that
// differs, before any byte is compared.
//
// Owns:    copies of its texts.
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
      const std::uint64_t hash = Hash(text);
      std::size_t i = static_cast<std::size_t>(hash) & FMask;
      while (FSlots[i].Text != 0) i = (i + 1) & FMask;
      FSlots[i] = TSlot{hash, static_cast<std::uint32_t>(FTexts.size())};
    }
  }

  [[nodiscard]] bool Contains(std::string_view text) const noexcept {
    if (FSlots.empty()) return false;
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

  [[nodiscard]] static std::uint64_t Hash(std::string_view text) noexcept {
    const std::size_t n = text.size();
    std::uint64_t head, tail;
    if (n >= 8) {
      head = LoadWord(text.data());
      tail = LoadWord(text.data() + n - 8);
    } else {
      head = LoadShortWord(text.data(), n);
      tail = 0;
    }
    // Multiply-xorshift mixing: every input bit reaches the low bits the
    // table is indexed by.
    std::uint64_t h = (head ^ (std::uint64_t{n} << 56)) * 0x9E3779B97F4A7C15ull;
    h ^= (tail + n) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
  }

  std::vector<std::string> FTexts;
  std::vector<TSlot> FSlots;
  std::size_t FMask = 0;
};

}  // namespace lst_dataset_detail
