// The plain text forms of typed values (see ValueText.h): strict readers that
// walk [begin, end) once, and writers into a caller's buffer. Numbers go
// through std::from_chars / std::to_chars, so no locale is ever consulted.
#include "host/rtl/ValueText.h"

#include <charconv>
#include <system_error>

#include "host/rtl/Convert.h"
#include "host/rtl/SysStrings.h"

namespace {

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Exactly `count` digits at text[at]; false when any is missing.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) noexcept {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// [+|-]digits, all of them, as a T.
template <class T>
bool ReadInteger(std::string_view text, T& value) noexcept {
  text = TrimSpaces(text);
  // from_chars takes a '-' but not a '+'; a digit must follow the sign.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  const std::size_t first = !plus && !text.empty() && text.front() == '-' ? 1 : 0;
  if (first >= text.size() || !IsDigit(text[first])) return false;
  T result{};
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, result, 10);
  if (r.ec != std::errc() || r.ptr != end) return false;
  value = result;
  return true;
}

// YYYY-MM-DD at the start of `text`.
bool ReadDate(std::string_view text, std::int32_t& day) noexcept {
  int y = 0, m = 0, d = 0;
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, m) ||
      text[7] != '-' || !Digits(text, 8, 2, d)) {
    return false;
  }
  return TryEncodeStampDate(y, m, d, day);
}

char* Two(char* out, int value) noexcept {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

}  // namespace

bool ReadIntText(std::string_view text, std::int32_t& value) noexcept {
  return ReadInteger(text, value);
}

bool ReadInt64Text(std::string_view text, std::int64_t& value) noexcept {
  return ReadInteger(text, value);
}

bool ReadFloatText(std::string_view text, double& value) noexcept {
  // The run time's float syntax is exactly this one, spaces included.
  return TryStrToFloat(text, value);
}

bool ReadBoolText(std::string_view text, bool& value) noexcept {
  text = TrimSpaces(text);
  // ASCII letters only: folding with | 0x20 makes no other byte a letter.
  char folded[6] = {};
  if (text.size() > 5) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    folded[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
  }
  const std::string_view word(folded, text.size());
  if (word == "true" || word == "yes" || word == "1") {
    value = true;
    return true;
  }
  if (word == "false" || word == "no" || word == "0") {
    value = false;
    return true;
  }
  return false;
}

bool ReadDateText(std::string_view text, std::int32_t& day) noexcept {
  text = TrimSpaces(text);
  std::int32_t d = 0;
  if (text.size() != 10 || !ReadDate(text, d)) return false;
  day = d;
  return true;
}

bool ReadDateTimeText(std::string_view text, TTimeStamp& value) noexcept {
  text = TrimSpaces(text);
  std::int32_t day = 0;
  if (!ReadDate(text, day)) return false;
  if (text.size() == 10) {
    value = TTimeStamp{0, day};
    return true;
  }
  // hh:mm[:ss[.f[f[f]]]] after one ' ' or 'T'.
  int h = 0, n = 0, s = 0, ms = 0;
  if ((text[10] != ' ' && text[10] != 'T') || !Digits(text, 11, 2, h) || text.size() < 16 ||
      text[13] != ':' || !Digits(text, 14, 2, n)) {
    return false;
  }
  std::size_t at = 16;
  if (at < text.size()) {
    if (text[at] != ':' || !Digits(text, at + 1, 2, s)) return false;
    at += 3;
    if (at < text.size()) {
      const std::size_t digits = text.size() - at - 1;
      if (text[at] != '.' || digits < 1 || digits > 3 || !Digits(text, at + 1, digits, ms))
        return false;
      for (std::size_t d = digits; d < 3; ++d) ms *= 10;  // ".5" is 500 ms
    }
  }
  if (h > 23 || n > 59 || s > 59) return false;
  value = TTimeStamp{((h * 60 + n) * 60 + s) * 1000 + ms, day};
  return true;
}

namespace {

// The shape of a number in the float syntax (the integer syntax is the case
// without point and exponent), read without converting it.
struct TNumberShape {
  std::size_t IntDigits = 0;
  bool Point = false;
  bool Exponent = false;
};

// True when all of `text` (no spaces around it) is a number in the float
// syntax of ReadFloatText; its shape goes to `shape`.
bool ScanNumber(std::string_view text, TNumberShape& shape) noexcept {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t intBegin = i;
  while (i < n && IsDigit(text[i])) ++i;
  shape.IntDigits = i - intBegin;
  std::size_t fracDigits = 0;
  if (i < n && text[i] == '.') {
    shape.Point = true;
    const std::size_t fracBegin = ++i;
    while (i < n && IsDigit(text[i])) ++i;
    fracDigits = i - fracBegin;
  }
  if (shape.IntDigits + fracDigits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    shape.Exponent = true;
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == n || !IsDigit(text[i])) return false;
    while (i < n && IsDigit(text[i])) ++i;
  }
  return i == n;
}

// A number of no more digits before the point than this, and no exponent,
// is a finite double whatever its digits: 10^300 is below the largest.
constexpr std::size_t kSureFloatDigits = 300;

}  // namespace

unsigned ReadableKinds(std::string_view text, unsigned wanted) noexcept {
  text = TrimSpaces(text);
  unsigned kinds = 0;
  if (text.empty()) return kinds;
  TNumberShape shape;
  if ((wanted & (vkInt | vkInt64 | vkFloat)) != 0 && ScanNumber(text, shape)) {
    const bool integer = !shape.Point && !shape.Exponent;
    if (integer && shape.IntDigits <= 9) {
      kinds |= vkInt | vkInt64;  // fewer than 10 digits fit 32 bits
    } else if (integer) {
      // Long enough to need the value (leading zeros may still fit).
      std::int32_t i = 0;
      std::int64_t j = 0;
      if ((wanted & vkInt) != 0 && ReadIntText(text, i)) kinds |= vkInt;
      if (shape.IntDigits <= 18 || ReadInt64Text(text, j)) kinds |= vkInt64;
    }
    double d = 0;
    if ((wanted & vkFloat) != 0 &&
        ((!shape.Exponent && shape.IntDigits <= kSureFloatDigits) || ReadFloatText(text, d))) {
      kinds |= vkFloat;
    }
  }
  // Every date and date-time begins with four digits and a '-'.
  if ((wanted & (vkDate | vkDateTime)) != 0 && text.size() >= 10 && text[4] == '-') {
    TTimeStamp stamp{};
    if (ReadDateTimeText(text, stamp))
      kinds |= text.size() == 10 ? vkDate | vkDateTime : vkDateTime;
  }
  bool b = false;
  if ((wanted & vkBool) != 0 && text.size() <= 5 && ReadBoolText(text, b)) kinds |= vkBool;
  return kinds & wanted;
}

std::size_t WriteIntText(std::int64_t value, char* out) noexcept {
  return static_cast<std::size_t>(std::to_chars(out, out + kValueTextMax, value).ptr - out);
}

std::size_t WriteFloatText(double value, char* out) noexcept {
  // The shortest form that reads back as the same double: "0.1", "1e+308",
  // "-0". Fixed or exponent form, whichever is shorter.
  return static_cast<std::size_t>(std::to_chars(out, out + kValueTextMax, value).ptr - out);
}

std::size_t WriteBoolText(bool value, char* out) noexcept {
  const std::string_view word = value ? "true" : "false";
  word.copy(out, word.size());
  return word.size();
}

std::size_t WriteDateText(std::int32_t day, char* out) noexcept {
  int y = 0, m = 0, d = 0;
  DecodeStampDate(day, y, m, d);
  char* p = Two(out, y / 100);
  p = Two(p, y % 100);
  *p++ = '-';
  p = Two(p, m);
  *p++ = '-';
  p = Two(p, d);
  return static_cast<std::size_t>(p - out);
}

std::size_t WriteDateTimeText(const TTimeStamp& value, char* out) noexcept {
  char* p = out + WriteDateText(value.Date, out);
  const int ms = value.Time % 1000;
  const int seconds = value.Time / 1000;
  *p++ = ' ';
  p = Two(p, seconds / 3600);
  *p++ = ':';
  p = Two(p, seconds / 60 % 60);
  *p++ = ':';
  p = Two(p, seconds % 60);
  if (ms != 0) {
    *p++ = '.';
    *p++ = static_cast<char>('0' + ms / 100);
    p = Two(p, ms % 100);
  }
  return static_cast<std::size_t>(p - out);
}

bool IsMissingMark(std::string_view text) noexcept {
  static constexpr std::string_view kMarks[] = {"na", "n/a", "#n/a", "nan", "null", "none", "<na>"};
  // Most cells begin with no letter of a mark: one test turns them away.
  if (text.empty() || ((text[0] | 0x20) != 'n' && text[0] != '#' && text[0] != '<')) return false;
  for (std::string_view mark : kMarks)
    if (SameText(text, mark)) return true;
  return false;
}
