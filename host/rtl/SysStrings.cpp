// Byte-wise and ASCII case-insensitive comparison, trimming, case mapping and
// the double-byte aware character scan.
#include "host/rtl/SysStrings.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/rtl/Locale.h"

namespace {

constexpr unsigned char ToUpperAscii(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}
constexpr unsigned char ToLowerAscii(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

int CompareLengths(std::size_t a, std::size_t b) noexcept {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Upper case of a code point that UTF-8 writes in two bytes (U+0080 to
// U+07FF), when that upper case is written in two bytes too; else the code
// point itself. Latin-1, Latin Extended-A, Greek and Cyrillic.
char32_t Utf8Upper2(char32_t c) noexcept {
  if (c >= 0xE0 && c <= 0xFE) return c == 0xF7 ? c : c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Pairs upper, lower; from 0x139 to 0x148 and 0x179 to 0x17E the upper
    // letter is the odd one. 0x130, 0x131, 0x138, 0x149 and 0x17F have no
    // two-byte partner.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    const bool odd = (c & 1) != 0;
    if (oddUpper) return odd ? c : c - 1;
    return odd ? c - 1 : c;
  }
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
  switch (c) {
    case 0x3C2:  // final sigma
      return 0x3A3;
    case 0x3AC:
      return 0x386;
    case 0x3AD:
    case 0x3AE:
    case 0x3AF:
      return c - 0x25;
    case 0x3CC:
      return 0x38C;
    case 0x3CD:
    case 0x3CE:
      return c - 0x3F;
    default:
      break;
  }
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
    return (c & 1) != 0 ? c - 1 : c;
  if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) != 0 ? c : c - 1;
  if (c == 0x4CF) return 0x4C0;
  return c;
}

// AnsiUpperCase for UTF-8 text, into out[0, s.size()).
void Utf8UpperInto(std::string_view s, char* out) noexcept {
  const unsigned char* ascii = AnsiUpperTable();
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size()) {
      const auto t = static_cast<unsigned char>(s[i + 1]);
      if ((t & 0xC0) == 0x80) {
        const char32_t upper = Utf8Upper2((static_cast<char32_t>(b & 0x1F) << 6) | (t & 0x3F));
        out[i] = static_cast<char>(0xC0 | (upper >> 6));
        out[i + 1] = static_cast<char>(0x80 | (upper & 0x3F));
        i += 2;
        continue;
      }
    }
    out[i] = static_cast<char>(ascii[b]);
    ++i;
  }
}

}  // namespace

int CompareStr(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  if (n != 0) {
    // memcmp compares as unsigned char, which is the order we want.
    const int r = std::memcmp(a.data(), b.data(), n);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  return CompareLengths(a.size(), b.size());
}

int CompareText(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char ca = ToUpperAscii(static_cast<unsigned char>(a[i]));
    const unsigned char cb = ToUpperAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return CompareLengths(a.size(), b.size());
}

bool SameText(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

std::size_t EditDistance(std::string_view a, std::string_view b, bool ignoreCase) {
  const auto same = [ignoreCase](char x, char y) {
    if (!ignoreCase) return x == y;
    const auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    return fold(x) == fold(y);
  };
  // Three rows of the table at a time: the one before last, the last, this.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      row[j] =
          std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ToUpperAscii(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(ToLowerAscii(static_cast<unsigned char>(c)));
  return out;
}

void AnsiUpperCaseTo(std::string_view s, std::string& out) {
  out.resize(s.size());
  char* o = out.data();
  if (IsUtf8CodePage()) {
    Utf8UpperInto(s, o);
    return;
  }
  const unsigned char* upper = AnsiUpperTable();
  if (!SysLocale().FarEast) {
    for (std::size_t i = 0; i < s.size(); ++i)
      o[i] = static_cast<char>(upper[static_cast<unsigned char>(s[i])]);
    return;
  }
  const std::bitset<256>& lead = LeadBytes();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    o[i] = static_cast<char>(upper[b]);
    // A trail byte may look like an ASCII letter; it is part of its character.
    if (lead[b] && i + 1 < s.size()) {
      ++i;
      o[i] = s[i];
    }
  }
}

std::string AnsiUpperCase(std::string_view s) {
  std::string out;
  AnsiUpperCaseTo(s, out);
  return out;
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareStr(AnsiUpperCase(a), AnsiUpperCase(b));
}

std::string_view TrimLeft(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return s.substr(i);
}

std::string_view TrimRight(std::string_view s) noexcept {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return s.substr(0, n);
}

std::string_view Trim(std::string_view s) noexcept {
  return TrimRight(TrimLeft(s));
}

const char* AnsiStrScan(const char* begin, const char* end, char c) noexcept {
  if (begin == nullptr || begin >= end) return nullptr;
  if (!SysLocale().FarEast) {
    // Single-byte code page: every byte is a character of its own.
    const void* p =
        std::memchr(begin, static_cast<unsigned char>(c), static_cast<std::size_t>(end - begin));
    return static_cast<const char*>(p);
  }
  const std::bitset<256>& lead = LeadBytes();
  for (const char* p = begin; p < end; ++p) {
    if (*p == c) return p;
    // Skip the trail byte of a double-byte character, if it is inside the range.
    if (lead[static_cast<unsigned char>(*p)] && p + 1 < end) ++p;
  }
  return nullptr;
}
