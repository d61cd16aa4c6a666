// Byte-wise and ASCII case-insensitive comparison, trimming, case mapping and
// the double-byte aware character scan.
#include "host/rtl/SysStrings.h"

#include <cstring>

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
