// Parsing and printing of integers, floats, currency, dates and times in the
// run-time's one fixed format (see Convert.h). Nothing here depends on the C
// locale: numbers go through std::from_chars / std::to_chars.
#include "host/rtl/Convert.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"

namespace {

// Cursor over [begin, end) of the text being parsed.
struct TScan {
  const char* P;
  const char* End;

  [[nodiscard]] bool AtEnd() const noexcept { return P == End; }
  [[nodiscard]] bool Is(char c) const noexcept { return P != End && *P == c; }
  [[nodiscard]] bool IsDigit() const noexcept { return P != End && *P >= '0' && *P <= '9'; }
  void SkipBlanks() noexcept {
    while (P != End && *P == ' ') ++P;
  }
  // Reads 1..maxDigits decimal digits; false when there is none.
  bool Digits(int maxDigits, int& value) noexcept {
    // On false neither P nor value has changed. Digits past maxDigits stay unread, so in
    // "20245-01" the year stops at 2024 and the '5' then fails the caller's test for '-'.
    if (!IsDigit()) return false;
    value = 0;
    for (int n = 0; n < maxDigits && IsDigit(); ++n) value = value * 10 + (*P++ - '0');
    return true;
  }
};

TScan ScanOf(std::string_view text) noexcept {
  return TScan{text.data(), text.data() + text.size()};
}

int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Shared by the StrTo... functions that raise: for "abc" the message reads "'abc' is not a valid
// integer value".
[[noreturn]] void Invalid(const char* what, std::string_view text) {
  throw EConvertError(Format("'%s' is not a valid %s", {text, what}));
}

// The pieces of a number in the float syntax, without converting it.
struct TDecimal {
  bool Negative = false;
  // These pointers lead into the parsed text, so a TDecimal must not outlive it.
  const char* IntBegin = nullptr;  // integer digits [IntBegin, IntEnd)
  const char* IntEnd = nullptr;
  const char* FracBegin = nullptr;  // fraction digits [FracBegin, FracEnd)
  const char* FracEnd = nullptr;
  long Exponent = 0;  // saturated at +-kExponentLimit
};

constexpr long kExponentLimit = 100000;

// Checks the whole text, blanks at both ends included, and records where the digits lie. The
// caller converts them: TryStrToFloat to a double, StrToCurr digit by digit. The contents of d
// count only when the result is true.
bool ParseDecimal(std::string_view text, TDecimal& d) noexcept {
  TScan s = ScanOf(text);
  s.SkipBlanks();
  if (s.Is('+') || s.Is('-')) d.Negative = *s.P++ == '-';
  d.IntBegin = s.P;
  while (s.IsDigit()) ++s.P;
  d.IntEnd = s.P;
  d.FracBegin = d.FracEnd = s.P;
  if (s.Is('.')) {
    ++s.P;
    d.FracBegin = s.P;
    while (s.IsDigit()) ++s.P;
    d.FracEnd = s.P;
  }
  // One side of the point may be empty: "5." and ".5" pass, while "." and a bare sign fail.
  if (d.IntBegin == d.IntEnd && d.FracBegin == d.FracEnd) return false;
  if (s.Is('e') || s.Is('E')) {
    ++s.P;
    bool negExp = false;
    if (s.Is('+') || s.Is('-')) negExp = *s.P++ == '-';
    if (!s.IsDigit()) return false;
    long e = 0;
    while (s.IsDigit()) {
      // Once e has reached the limit, further digits are read but no longer counted, so an
      // exponent of any length cannot overflow the long.
      if (e < kExponentLimit) e = e * 10 + (*s.P - '0');
      ++s.P;
    }
    d.Exponent = negExp ? -e : e;
  }
  s.SkipBlanks();
  return s.AtEnd();
}

// Leaves the cursor right behind the day, so that the caller decides what may follow: blanks, the
// end or a time.
bool ParseDate(TScan& s, TDateTime& value) noexcept {
  int y = 0, m = 0, d = 0;
  if (!s.Digits(4, y) || !s.Is('-')) return false;
  ++s.P;
  if (!s.Digits(2, m) || !s.Is('-')) return false;
  ++s.P;
  if (!s.Digits(2, d)) return false;
  return TryEncodeDate(y, m, d, value);
}

// Seconds are optional, and a fraction is taken only after seconds: "12:30" and "12:30:15.5" pass.
// A fourth fraction digit stays unread and fails the caller's test for the end.
bool ParseTime(TScan& s, TDateTime& value) noexcept {
  int h = 0, n = 0, sec = 0, ms = 0;
  if (!s.Digits(2, h) || !s.Is(':')) return false;
  ++s.P;
  if (!s.Digits(2, n)) return false;
  if (s.Is(':')) {
    ++s.P;
    if (!s.Digits(2, sec)) return false;
    if (s.Is('.')) {
      ++s.P;
      const char* start = s.P;
      if (!s.Digits(3, ms)) return false;
      for (auto digits = s.P - start; digits < 3; ++digits) ms *= 10;  // ".5" is 500 ms
    }
  }
  return TryEncodeTime(h, n, sec, ms, value);
}

// A date combined with a time of day, in the TDateTime encoding where the
// fraction of a negative value still counts forward from midnight.
TDateTime Combine(TDateTime date, TDateTime time) noexcept {
  // Day -1 at 06:00 is -1 - 0.25 = -1.25; adding would give -0.75, which has another whole part.
  return date < 0 ? date - time : date + time;
}

}  // namespace

// The date is stored before the rest of the text is checked, so value may have changed even when
// trailing characters make the result false.
bool TryStrToDate(std::string_view text, TDateTime& value) noexcept {
  TScan s = ScanOf(text);
  s.SkipBlanks();
  if (!ParseDate(s, value)) return false;
  s.SkipBlanks();
  return s.AtEnd();
}

bool TryStrToTime(std::string_view text, TDateTime& value) noexcept {
  TScan s = ScanOf(text);
  s.SkipBlanks();
  if (!ParseTime(s, value)) return false;
  s.SkipBlanks();
  return s.AtEnd();
}

// Reads a date with an optional time; a date alone means midnight. Unlike TryStrToDate and
// TryStrToTime, it writes value only on success.
bool TryStrToDateTime(std::string_view text, TDateTime& value) noexcept {
  TScan s = ScanOf(text);
  s.SkipBlanks();
  TDateTime date = 0, time = 0;
  if (!ParseDate(s, date)) return false;
  const char* afterDate = s.P;
  s.SkipBlanks();
  if (!s.AtEnd()) {
    // An unmoved cursor means that no blank followed the date, so "2024-01-02T10:00" is refused.
    if (s.P == afterDate || !ParseTime(s, time)) return false;
    s.SkipBlanks();
    if (!s.AtEnd()) return false;
  }
  value = Combine(date, time);
  return true;
}

namespace {

// The width is a minimum: 5 with width 2 gives "05", and a longer number is not cut. The buffer
// limits value to 8 characters.
void AppendPadded(std::string& out, int value, int width) {
  char buf[8];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  for (auto n = r.ptr - buf; n < width; ++n) out.push_back('0');
  out.append(buf, r.ptr);
}

}  // namespace

namespace {

// The integer syntax of StrToInt, for values of `bits` bits (32 or 64).
bool ParseInteger(std::string_view text, int bits, long long& value) noexcept {
  TScan s = ScanOf(text);
  // Only leading blanks are skipped. A trailing one reaches the digit loops and makes the text
  // invalid, unlike in the float syntax.
  s.SkipBlanks();
  bool negative = false;
  if (s.Is('+') || s.Is('-')) negative = *s.P++ == '-';
  // Shifting a 64-bit one by 64 is undefined, hence the separate case for the full mask.
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  std::uint64_t magnitude = 0;
  if (s.Is('$')) {
    ++s.P;
    if (s.AtEnd()) return false;
    for (; !s.AtEnd(); ++s.P) {
      const int h = HexValue(*s.P);
      // A value above mask >> 4 has its top four bits in use, so one more digit would push bits
      // out. Leading zeros do no harm, as the test is on the value and not on the number of
      // digits.
      if (h < 0 || magnitude > (mask >> 4)) return false;
      magnitude = magnitude * 16 + static_cast<unsigned>(h);
    }
    // All bits may be used: $FFFFFFFF is -1 as a 32-bit value.
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    const auto result =
        static_cast<std::int64_t>((magnitude & sign) != 0 ? magnitude | ~mask : magnitude);
    // The lowest value has no negation of the same width.
    if (negative && magnitude == sign) return false;
    // The sign applies after the bits are read as a signed value: as 32 bits, "-$FFFFFFFF" is
    // -(-1) = 1.
    value = negative ? -result : result;
    return true;
  }
  if (!s.IsDigit()) return false;
  // The negative side reaches one further: for 32 bits the limit is 2147483647, or 2147483648
  // after a '-'.
  const std::uint64_t limit = (std::uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
  for (; !s.AtEnd(); ++s.P) {
    if (!s.IsDigit()) return false;
    const auto digit = static_cast<unsigned>(*s.P - '0');
    // Tests before multiplying, so nothing wraps. At 214748364 with a next digit 8, (2147483647 -
    // 8) / 10 is 214748363 and the text is refused; after a '-' the bound is 214748364 and it
    // passes.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // Negating while still unsigned lets a magnitude of 2^63 become the lowest value without signed
  // overflow.
  value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  return true;
}

}  // namespace

bool TryStrToInt(std::string_view text, int& value) noexcept {
  long long v = 0;
  if (!ParseInteger(text, 32, v)) return false;
  // The cast loses nothing, as ParseInteger with 32 bits yields only values that fit.
  value = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(std::string_view text, long long& value) noexcept {
  return ParseInteger(text, 64, value);
}

long long StrToInt64(std::string_view text) {
  long long value = 0;
  if (!TryStrToInt64(text, value)) Invalid("integer value", text);
  return value;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value)) Invalid("integer value", text);
  return value;
}

// The default also stands in for a number out of range, not just for text that is no number.
int StrToIntDef(std::string_view text, int defaultValue) noexcept {
  int value = 0;
  return TryStrToInt(text, value) ? value : defaultValue;
}

// ParseDecimal goes first and keeps out words such as "inf" and "nan", which from_chars would
// accept.
bool TryStrToFloat(std::string_view text, double& value) noexcept {
  TDecimal d;
  if (!ParseDecimal(text, d)) return false;
  // from_chars takes neither a '+' nor blanks: hand it the bare number.
  const char* first = d.IntBegin;
  const char* last = text.data() + text.size();
  while (last > first && last[-1] == ' ') --last;
  double result = 0;
  const auto r = std::from_chars(first, last, result, std::chars_format::general);
  if (r.ptr != last) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small is zero; too large is an error. The decimal exponent of the
    // first significant digit tells which.
    long magnitude = d.Exponent;
    // "12e400" gives 400 + 2 = 402, an error; "0.001e-400" gives -400 - 2 = -402, a zero.
    const char* p = d.IntBegin;
    while (p < d.IntEnd && *p == '0') ++p;
    if (p < d.IntEnd) {
      magnitude += static_cast<long>(d.IntEnd - p);
    } else {
      p = d.FracBegin;
      while (p < d.FracEnd && *p == '0') {
        ++p;
        --magnitude;
      }
    }
    if (magnitude > 0) return false;
    result = 0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  // The text given to from_chars began after the sign, so the sign is put back here.
  value = d.Negative ? -result : result;
  return true;
}

double StrToFloat(std::string_view text) {
  double value = 0;
  if (!TryStrToFloat(text, value)) Invalid("floating point value", text);
  return value;
}

// Works on the decimal digits in integer arithmetic, so a value such as 0.1 never passes through a
// binary double and no precision is lost on large amounts.
Currency StrToCurr(std::string_view text) {
  TDecimal d;
  if (!ParseDecimal(text, d)) Invalid("floating point value", text);
  // The value is digits * 10^shift with digits = integer and fraction digits
  // run together; the result is that times 10^4, rounded.
  long shift = d.Exponent - static_cast<long>(d.FracEnd - d.FracBegin) + 4;
  const long count = static_cast<long>(d.IntEnd - d.IntBegin) + (d.FracEnd - d.FracBegin);
  // Indexes the integer and fraction digits as one run, as if the point were not there.
  auto digitAt = [&](long i) -> int {
    const long nInt = d.IntEnd - d.IntBegin;
    return i < nInt ? d.IntBegin[i] - '0' : d.FracBegin[i - nInt] - '0';
  };
  // Digits kept: all of them plus `shift` zeros, or all but the last -shift.
  const long kept = shift >= 0 ? count : count + shift;
  // As in ParseInteger, the negative side may reach 2^63.
  const std::uint64_t limit = d.Negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  auto push = [&](int digit) {
    if (magnitude > (limit - static_cast<unsigned>(digit)) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + static_cast<unsigned>(digit);
    }
  };
  // "1.5" has shift 3: 15 and three zeros make 15000. "12.34567" has shift -1: six digits give
  // 123456, and the dropped 7 rounds it to 123457, which is 12.3457.
  for (long i = 0; i < kept && !overflow; ++i) push(digitAt(i));
  if (shift >= 0) {
    // Zero stays zero whatever the shift, so "0e99999" skips the loop; any other value overflows
    // after a few zeros, which ends it early.
    for (long i = 0; i < shift && magnitude != 0 && !overflow; ++i) push(0);
  } else if (kept >= 0 && kept < count && digitAt(kept) >= 5) {
    // The first dropped digit decides: halves round away from zero.
    if (magnitude == limit) {
      overflow = true;
    } else {
      // With kept at 0 this still rounds up: "5e-5" becomes 1, which is 0.0001. A negative kept,
      // as for "1e-6", never gets here and leaves 0.
      ++magnitude;
    }
  }
  if (overflow) Invalid("floating point value", text);
  const std::int64_t value =
      d.Negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return Currency{value};
}

TDateTime StrToDate(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToDate(text, value)) Invalid("date", text);
  return value;
}

TDateTime StrToTime(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToTime(text, value)) Invalid("time", text);
  return value;
}

TDateTime StrToDateTime(std::string_view text) {
  TDateTime value = 0;
  if (!TryStrToDateTime(text, value)) Invalid("date and time", text);
  return value;
}

std::string FloatToStr(double value) {
  // The words for NaN and the infinities are for output only: TryStrToFloat does not read them
  // back.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";  // also for -0
  char buf[40];
  // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as "0.3".
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string out;
  for (const char* p = buf; p < r.ptr; ++p) {
    if (*p != 'e') {
      out.push_back(*p);
      continue;
    }
    // "e+15" becomes "E15", "e-05" becomes "E-5".
    out.push_back('E');
    // to_chars puts a sign after the 'e' and at least two digits. Only a minus is kept, and the
    // zero skipping stops before the last digit.
    ++p;
    if (*p == '-') out.push_back('-');
    ++p;
    while (p + 1 < r.ptr && *p == '0') ++p;
    out.append(p, static_cast<std::size_t>(r.ptr - p));
    break;
  }
  return out;
}

std::string CurrToStr(Currency value) {
  const bool negative = value.Value < 0;
  // Negated as unsigned, because the lowest value has no positive counterpart in the signed type.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.Value)
                                           : static_cast<std::uint64_t>(value.Value);
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude / 10000);
  std::string out;
  // Written on its own since the integer part may be 0: -0.5 would otherwise lose its sign.
  if (negative) out.push_back('-');
  out.append(buf, r.ptr);
  auto fraction = static_cast<int>(magnitude % 10000);
  if (fraction != 0) {
    int width = 4;
    // Each zero removed also narrows the width, which keeps the leading zeros right: 500 becomes 5
    // with width 2, printed as ".05".
    while (fraction % 10 == 0) {
      fraction /= 10;
      --width;
    }
    out.push_back('.');
    AppendPadded(out, fraction, width);
  }
  return out;
}

// Writes the year-month-day order that ParseDate reads, with zeros in front.
std::string DateToStr(TDateTime value) {
  int y = 0, m = 0, d = 0;
  DecodeDate(value, y, m, d);
  std::string out;
  out.reserve(10);
  AppendPadded(out, y, 4);
  out.push_back('-');
  AppendPadded(out, m, 2);
  out.push_back('-');
  AppendPadded(out, d, 2);
  return out;
}

// Milliseconds are decoded but not printed, so 12:30:15.250 gives "12:30:15" and reading the text
// back loses them.
std::string TimeToStr(TDateTime value) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(value, h, n, s, ms);
  std::string out;
  out.reserve(8);
  AppendPadded(out, h, 2);
  out.push_back(':');
  AppendPadded(out, n, 2);
  out.push_back(':');
  AppendPadded(out, s, 2);
  return out;
}

std::string DateTimeToStr(TDateTime value) {
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  std::string out = DateToStr(value);
  // At midnight the date stands alone, which TryStrToDateTime reads back as the same moment.
  if (stamp.Time != 0) {
    out.push_back(' ');
    out.append(TimeToStr(value));
  }
  return out;
}
