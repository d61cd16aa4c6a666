// People-facing text: control characters made visible (see VisibleText.h).
#include "host/rtl/VisibleText.h"

// newlocale, uselocale and wcwidth are POSIX, declared in the C headers.
#include <locale.h>
#include <wchar.h>

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at p (at least one byte
// before end), with its code point in `cp`; 0 when the bytes there are no
// such sequence (a stray continuation byte, an overlong form, a surrogate,
// more than U+10FFFF, a sequence cut by the end).
std::size_t DecodeUtf8(const unsigned char* p, const unsigned char* end,
                       std::uint32_t& cp) noexcept {
  const unsigned char c = *p;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  int more = 0;
  std::uint32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    more = 1, cp = c & 0x1Fu, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    more = 2, cp = c & 0x0Fu, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    more = 3, cp = c & 0x07u, min = 0x10000;
  } else {
    return 0;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
  }
  if (end - p <= more) return 0;  // the sequence runs past the end
  for (int i = 1; i <= more; ++i) {
    if ((p[i] & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (p[i] & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return static_cast<std::size_t>(more) + 1;
}

}  // namespace

bool IsValidUtf8(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::uint32_t cp = 0;
    const std::size_t n = DecodeUtf8(p, end, cp);
    if (n == 0) return false;
    p += n;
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

namespace {

// The C library's character tables for UTF-8, whatever locale the process
// runs in; null when the system has no UTF-8 locale at all.
locale_t Utf8Locale() noexcept {
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      if (const locale_t l = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr)))
        return l;
    }
    return static_cast<locale_t>(nullptr);
  }();
  return locale;
}

// Without any UTF-8 locale: the wide blocks of East Asian scripts and the
// common combining marks, which cover nearly all text met in tables.
int FallbackWidth(char32_t c) noexcept {
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace

int CharWidth(char32_t c) noexcept {
  if (c < 0x300) return 1;  // ASCII, Latin-1 and its extensions: no wide or zero-width ones
  const locale_t utf8 = Utf8Locale();
  if (utf8 == static_cast<locale_t>(nullptr)) return FallbackWidth(c);
  // uselocale switches this thread only.
  const locale_t old = ::uselocale(utf8);
  const int width = ::wcwidth(static_cast<wchar_t>(c));
  ::uselocale(old);
  return width < 0 ? 1 : width;
}

std::size_t FitWidth(std::string_view text, std::size_t cells, std::size_t* width) noexcept {
  const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = begin + text.size();
  const auto* p = begin;
  std::size_t used = 0;
  while (p < end) {
    std::uint32_t cp = 0;
    std::size_t n = 1;
    std::size_t w = 1;
    if (*p >= 0x80) {
      n = DecodeUtf8(p, end, cp);
      if (n == 0) {
        n = 1;  // a byte that is no UTF-8: one cell
      } else {
        w = static_cast<std::size_t>(CharWidth(cp));
      }
    }
    if (used + w > cells) break;
    used += w;
    p += n;
  }
  if (width != nullptr) *width = used;
  return static_cast<std::size_t>(p - begin);
}

std::size_t DisplayWidth(std::string_view text) noexcept {
  std::size_t width = 0;
  (void)FitWidth(text, static_cast<std::size_t>(-1), &width);
  return width;
}

namespace {

// `text` as VisibleText shows it, but for the bytes of `kept`, which stay as
// they are.
std::string VisibleExcept(std::string_view text, std::string_view kept) {
  if (IsVisibleAsIs(text)) return std::string(text);
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t at = text.find_first_of(kept, start);
    AppendVisible(out, text.substr(start, at - start));
    if (at == std::string_view::npos) return out;
    out += text[at];
    start = at + 1;
  }
}

}  // namespace

std::string VisibleMessage(std::string_view text) {
  return VisibleExcept(text, "\\");
}

std::string VisibleLines(std::string_view text) {
  return VisibleExcept(text, "\\\t\n");
}
