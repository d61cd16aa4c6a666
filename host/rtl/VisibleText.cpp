// People-facing text: control characters made visible (see VisibleText.h).
#include "host/rtl/VisibleText.h"

#include <cstdint>

bool IsValidUtf8(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, cp = c & 0x1Fu, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, cp = c & 0x0Fu, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, cp = c & 0x07u, min = 0x10000;
    } else {
      return false;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
    }
    if (end - p <= more) return false;  // the sequence runs past the end
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += more + 1;
  }
  return true;
}

namespace {

constexpr const char* kHex = "0123456789abcdef";

// A byte below 0x20 or DEL, in its escape.
void AppendControl(std::string& out, unsigned char c) {
  switch (c) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case 0x1B:
      out += "\\e";
      return;
    default:
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
  }
}

bool IsControl(unsigned char c) noexcept {
  return c < 0x20 || c == 0x7F;
}

}  // namespace

bool IsVisibleAsIs(std::string_view text) noexcept {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c) || c == '\\') return false;
  }
  if (!IsValidUtf8(text)) return false;
  // C1 controls of UTF-8 text: C2 80 .. C2 9F.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xC2 &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return false;
  }
  return true;
}

void AppendVisible(std::string& out, std::string_view text) {
  const bool utf8 = IsValidUtf8(text);
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (IsControl(c)) {
      AppendControl(out, c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (utf8) {
      // A lead byte C2 followed by 80..9F encodes a C1 control; a valid text
      // always has the continuation byte.
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (c == 0xC2 && next < 0xA0) {
        out += "\\u00";
        out += kHex[next >> 4];
        out += kHex[next & 0xF];
        ++i;
      } else {
        out += static_cast<char>(c);
      }
    } else if (c < 0xA0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      // U+00A0..U+00FF in two bytes.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
}

std::string VisibleText(std::string_view text) {
  std::string out;
  AppendVisible(out, text);
  return out;
}
