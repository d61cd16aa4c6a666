// Date patterns (see DatePattern.h): compiling a pattern into items, and
// reading and writing a value item by item over [begin, end).
#include "host/rtl/DatePattern.h"

#include <array>

#include "host/rtl/Exceptions.h"
#include "host/rtl/SysStrings.h"

namespace {

// Compiles a pattern into a flat list of items, then interprets that list in both directions.
// Compile makes the structural checks, so the item loops in Read and Write don't repeat them. Read
// moves one cursor through the text, gathers the parts in locals and checks them together once the
// last item has matched, because parts may come in any order. Write splits the value once and
// appends each item's text. The position of a name in its table is its number: months count from
// index 0 for January, weekdays from index 0 for Monday.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
// Monday first: 0001-01-01, day number 1, was a Monday.
constexpr std::array<std::string_view, 7> kDayNames = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Used only in the message for an unknown directive. The switch in Compile decides what is
// accepted, so a new directive belongs in both places.
constexpr std::string_view kDirectives =
    "%Y %y %m %b %h %B %d %e %j %a %A %H %I %p %M %S %f %F %T %D %R %%";

// A plain range test, unlike std::isdigit, has no undefined behaviour for negative char values.
bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). Bytes outside A..Z, including those above
// 0x7F, pass through unchanged.
char AsciiLower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// Whether text[at, at + word.size()) is `word`, ASCII case ignored.
bool SameWordAt(std::string_view text, std::size_t at, std::string_view word) noexcept {
  // Keeps text[at + i] below inside the text; a word cut short by the end of the text does not
  // match.
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (AsciiLower(text[at + i]) != AsciiLower(word[i])) return false;
  return true;
}

// 1 to `width` digits at text[at], as many as there are; false for none.
bool ReadDigits(std::string_view text, std::size_t& at, std::size_t width, int& value) noexcept {
  std::size_t n = 0;
  int v = 0;
  // The widest caller asks for 9 digits, so v reaches at most 999999999 and cannot overflow a
  // 32-bit int.
  while (n < width && at + n < text.size() && IsDigit(text[at + n])) {
    v = v * 10 + (text[at + n] - '0');
    ++n;
  }
  if (n == 0) return false;
  at += n;
  value = v;
  return true;
}

// The index of the name (whole, or its first three letters) at text[at]
// among `names`; -1 when none stands there.
template <std::size_t kCount>
int ReadName(std::string_view text, std::size_t& at,
             const std::array<std::string_view, kCount>& names) noexcept {
  // Whole names are tried before abbreviations. The other way round, "September" would match as
  // "Sep" and leave "tember" in front of the next item.
  for (std::size_t i = 0; i < kCount; ++i) {
    if (SameWordAt(text, at, names[i])) {
      at += names[i].size();
      return static_cast<int>(i);
    }
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    if (SameWordAt(text, at, names[i].substr(0, 3))) {
      at += 3;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// `value` as `width` digits, zeros in front.
char* WriteDigits(char* out, int value, int width) noexcept {
  // Fills from the right, so 7 in width 2 becomes "07". Digits beyond the width would be dropped
  // silently; callers pass a width that holds the value.
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

char* WriteText(char* out, std::string_view text) noexcept {
  // Writes no terminating zero; the text's end is known only from the returned pointer.
  text.copy(out, text.size());
  return out + text.size();
}

}  // namespace

TDatePattern TDatePattern::Compile(std::string_view text, bool withTime) {
  TDatePattern pattern;
  pattern.FText = std::string(text);
  pattern.FWithTime = withTime;
  // Throws on every call, so the code after a failed check is not reached and the half-built
  // pattern is discarded.
  const auto fail = [&](const std::string& what) {
    throw EConvertError(std::string(withTime ? "DateTime" : "Date") + " pattern '" +
                        std::string(text) + "': " + what);
  };
  if (text.empty()) fail("it is empty");

  // What the pattern gives, each at most once.
  enum TPart { kYear, kMonth, kDay, kYearDay, kWeekday, kHour, kAmPm, kMinute, kSecond, kFraction };
  // Indexed by TPart, so the order must follow the enumeration above.
  constexpr std::array<const char*, 10> kPartNames = {
      "the year", "the month", "the day",    "the day of the year", "the weekday",
      "the hour", "AM or PM",  "the minute", "the second",          "the fraction of a second"};
  std::array<bool, 10> given{};
  bool twelveHours = false;
  // Records one item and adds the most bytes Write can produce for it, which callers use to size
  // their buffer. The 9 for full names is the length of "September" and of "Wednesday".
  const auto add = [&](TItemKind kind, std::string_view directive) {
    TPart part = kYear;
    std::size_t length = 2;
    switch (kind) {
      case ikYear4:
        length = 4;
        break;
      case ikYear2:
        break;
      case ikMonth:
        part = kMonth;
        break;
      case ikMonthAbbr:
        part = kMonth;
        length = 3;
        break;
      case ikMonthName:
        part = kMonth;
        length = 9;
        break;
      case ikDay:
      case ikDaySpace:
        part = kDay;
        break;
      case ikYearDay:
        part = kYearDay;
        length = 3;
        break;
      case ikDayAbbr:
        part = kWeekday;
        length = 3;
        break;
      case ikDayName:
        part = kWeekday;
        length = 9;
        break;
      case ikHour12:
        twelveHours = true;
        [[fallthrough]];
      case ikHour24:
        part = kHour;
        break;
      case ikAmPm:
        part = kAmPm;
        break;
      case ikMinute:
        part = kMinute;
        break;
      case ikSecond:
        part = kSecond;
        break;
      case ikFraction:
        part = kFraction;
        length = 3;
        break;
      case ikLiteral:
      case ikBlanks:
        return;
    }
    // Relies on the enumeration's order: kHour and everything after it are parts of the time.
    if (!withTime && part >= kHour)
      fail("a date has no time of day ('" + std::string(directive) +
           "'); a DateTime field's pattern may have one");
    // Keyed by part rather than by directive, so "%b %m" and "%F %d" are refused too: each gives
    // the month or the day twice.
    if (given[part]) fail("it gives " + std::string(kPartNames[part]) + " twice");
    given[part] = true;
    pattern.FItems.push_back({kind, {}});
    pattern.FMaxLength += length;
  };
  const auto literal = [&](char c) {
    // Neighbouring literal characters share one item, so "a%%b" becomes the single literal "a%b".
    if (pattern.FItems.empty() || pattern.FItems.back().Kind != ikLiteral)
      pattern.FItems.push_back({ikLiteral, {}});
    pattern.FItems.back().Literal += c;
    ++pattern.FMaxLength;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      // A run of blanks becomes one item. With two in a row, the first would consume every space
      // in the text and the second would fail.
      pattern.FItems.push_back({ikBlanks, {}});
      ++pattern.FMaxLength;
      continue;
    }
    if (c != '%') {
      literal(c);
      continue;
    }
    if (i + 1 == text.size()) fail("it ends in a lone '%'");
    const char d = text[++i];
    // i already stands on the letter, so the directive starts one character back.
    const std::string_view directive = text.substr(i - 1, 2);
    switch (d) {
      case 'Y':
        add(ikYear4, directive);
        break;
      case 'y':
        add(ikYear2, directive);
        break;
      case 'm':
        add(ikMonth, directive);
        break;
      case 'b':
      case 'h':
        add(ikMonthAbbr, directive);
        break;
      case 'B':
        add(ikMonthName, directive);
        break;
      case 'd':
        add(ikDay, directive);
        break;
      case 'e':
        add(ikDaySpace, directive);
        break;
      case 'j':
        add(ikYearDay, directive);
        break;
      case 'a':
        add(ikDayAbbr, directive);
        break;
      case 'A':
        add(ikDayName, directive);
        break;
      case 'H':
        add(ikHour24, directive);
        break;
      case 'I':
        add(ikHour12, directive);
        break;
      case 'p':
        add(ikAmPm, directive);
        break;
      case 'M':
        add(ikMinute, directive);
        break;
      case 'S':
        add(ikSecond, directive);
        break;
      case 'f':
        add(ikFraction, directive);
        break;
      case 'F':
        // Composite directives are expanded here, so Read and Write need no case for them. The
        // directive passed along is still the one written, so an error quotes "%F" and not "%Y".
        add(ikYear4, directive);
        literal('-');
        add(ikMonth, directive);
        literal('-');
        add(ikDay, directive);
        break;
      case 'D':
        add(ikMonth, directive);
        literal('/');
        add(ikDay, directive);
        literal('/');
        add(ikYear2, directive);
        break;
      case 'T':
      case 'R':
        add(ikHour24, directive);
        literal(':');
        add(ikMinute, directive);
        if (d == 'T') {
          literal(':');
          add(ikSecond, directive);
        }
        break;
      case '%':
        literal('%');
        break;
      default:
        fail("'" + std::string(directive) + "' is no directive (" + std::string(kDirectives) + ")");
    }
  }
  if (!given[kYear]) fail("it gives no year (%Y or %y)");
  if (given[kYearDay] && (given[kMonth] || given[kDay]))
    fail("it gives the day of the year (%j) and a month or day");
  if (!given[kYearDay]) {
    if (!given[kMonth]) fail("it gives no month (%m, %b or %B)");
    if (!given[kDay]) fail("it gives no day (%d, %e or %j)");
  }
  if (twelveHours != given[kAmPm]) fail("'%I' and '%p' (AM or PM) go together");
  return pattern;
}

bool TDatePattern::Read(std::string_view text, TTimeStamp& value) const noexcept {
  text = TrimSpaces(text);
  std::size_t at = 0;
  // These defaults stand for parts the pattern leaves out. A yearDay of 0 and a weekday of -1 mean
  // "not given" and switch off the later steps that use them.
  int year = 0, month = 1, day = 1, yearDay = 0, weekday = -1;
  int hour = 0, minute = 0, second = 0, millis = 0;
  int pm = -1;  // -1: no %p
  bool shortYear = false;
  for (const TItem& item : FItems) {
    switch (item.Kind) {
      case ikLiteral:
        // substr throws when at is past the end, which would terminate here under noexcept. It
        // cannot happen, since items advance at only over characters they have matched.
        if (text.substr(at, item.Literal.size()) != item.Literal) return false;
        at += item.Literal.size();
        break;
      case ikBlanks:
        if (at >= text.size() || text[at] != ' ') return false;
        while (at < text.size() && text[at] == ' ') ++at;
        break;
      case ikYear4:
        if (!ReadDigits(text, at, 4, year)) return false;
        break;
      case ikYear2:
        if (!ReadDigits(text, at, 2, year)) return false;
        shortYear = true;
        break;
      case ikMonth:
        if (!ReadDigits(text, at, 2, month)) return false;
        break;
      case ikMonthAbbr:
      case ikMonthName:
        // ReadName's -1 for no match becomes month 0.
        month = ReadName(text, at, kMonthNames) + 1;
        if (month == 0) return false;
        break;
      case ikDaySpace:
        while (at < text.size() && text[at] == ' ') ++at;
        [[fallthrough]];
      case ikDay:
        if (!ReadDigits(text, at, 2, day)) return false;
        break;
      case ikYearDay:
        // Only the lower bound can be checked here, because the year may come later in the text.
        if (!ReadDigits(text, at, 3, yearDay) || yearDay < 1) return false;
        break;
      case ikDayAbbr:
      case ikDayName:
        weekday = ReadName(text, at, kDayNames);
        if (weekday < 0) return false;
        break;
      case ikHour24:
      case ikHour12:
        if (!ReadDigits(text, at, 2, hour)) return false;
        break;
      case ikAmPm:
        if (SameWordAt(text, at, "AM")) {
          pm = 0;
        } else if (SameWordAt(text, at, "PM")) {
          pm = 1;
        } else {
          return false;
        }
        at += 2;
        break;
      case ikMinute:
        if (!ReadDigits(text, at, 2, minute)) return false;
        break;
      case ikSecond:
        if (!ReadDigits(text, at, 2, second)) return false;
        break;
      case ikFraction: {
        // The start is kept because the number alone is not enough: "5" is 500 ms but "05" is 50
        // ms. The loop below takes digits by position and pads with zeros, so "123456" gives 123.
        const std::size_t from = at;
        int digits = 0;
        if (!ReadDigits(text, at, 9, digits)) return false;
        // The first three digits are the milliseconds; finer ones are dropped.
        millis = 0;
        for (std::size_t i = 0; i < 3; ++i)
          millis = millis * 10 + (from + i < at ? text[from + i] - '0' : 0);
        break;
      }
    }
  }
  if (at != text.size()) return false;
  // Applied only for %y, so 3 becomes 2003 and 69 becomes 1969, while "69" read by %Y stays the
  // year 69.
  if (shortYear) year += year < 69 ? 2000 : 1900;
  if (pm >= 0) {
    if (hour < 1 || hour > 12) return false;
    // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    hour = hour % 12 + (pm == 1 ? 12 : 0);
  }
  // No lower bounds are needed, since ReadDigits accepts no sign. A leap second written as 60 is
  // refused.
  if (hour > 23 || minute > 59 || second > 59) return false;
  std::int32_t date = 0;
  if (yearDay > 0) {
    std::int32_t first = 0;
    if (!TryEncodeStampDate(year, 1, 1, first)) return false;
    if (yearDay > (IsLeapYear(year) ? 366 : 365)) return false;
    // Day 1 of the year is first itself, hence the minus one.
    date = first + yearDay - 1;
  } else if (!TryEncodeStampDate(year, month, day, date)) {
    return false;
  }
  // Day number 1 is a Monday, index 0. For 2003-09-19, day number 731477, the remainder is 4,
  // which is Friday.
  if (weekday >= 0 && (date - 1) % 7 != weekday) return false;
  // The only assignment to value, reached after all checks, so a failed read leaves it alone. The
  // largest time, 23:59:59.999, is 86399999 and fits an int.
  value = TTimeStamp{((hour * 60 + minute) * 60 + second) * 1000 + millis, date};
  return true;
}

// Checks neither date nor time: the name tables are indexed straight from the decoded month and
// the day number, so a value outside the stated ranges could index past them.
std::size_t TDatePattern::Write(const TTimeStamp& value, char* out) const noexcept {
  int year = 0, month = 0, day = 0;
  DecodeStampDate(value.Date, year, month, day);
  const int seconds = value.Time / 1000;
  const int hour = seconds / 3600;
  char* p = out;
  for (const TItem& item : FItems) {
    switch (item.Kind) {
      case ikLiteral:
        p = WriteText(p, item.Literal);
        break;
      case ikBlanks:
        *p++ = ' ';
        break;
      case ikYear4:
        p = WriteDigits(p, year, 4);
        break;
      // A refusal here can come after earlier items have written to out; the returned 0 is what
      // tells the caller to ignore those bytes.
      case ikYear2:
        // Outside the window the text would read back as another century.
        if (year < 1969 || year > 2068) return 0;
        p = WriteDigits(p, year % 100, 2);
        break;
      case ikMonth:
        p = WriteDigits(p, month, 2);
        break;
      case ikMonthAbbr:
        p = WriteText(p, kMonthNames[static_cast<std::size_t>(month - 1)].substr(0, 3));
        break;
      case ikMonthName:
        p = WriteText(p, kMonthNames[static_cast<std::size_t>(month - 1)]);
        break;
      case ikDay:
        p = WriteDigits(p, day, 2);
        break;
      case ikDaySpace:
        // Keeps the item two places wide: 5 gives " 5" and 19 gives "19".
        if (day < 10) *p++ = ' ';
        p = WriteDigits(p, day, day < 10 ? 1 : 2);
        break;
      case ikYearDay: {
        std::int32_t first = 0;
        (void)TryEncodeStampDate(year, 1, 1, first);  // the year of a valid date
        // The inverse of the step in Read: 1 January gives "001".
        p = WriteDigits(p, value.Date - first + 1, 3);
        break;
      }
      case ikDayAbbr:
        p = WriteText(p, kDayNames[static_cast<std::size_t>((value.Date - 1) % 7)].substr(0, 3));
        break;
      case ikDayName:
        p = WriteText(p, kDayNames[static_cast<std::size_t>((value.Date - 1) % 7)]);
        break;
      case ikHour24:
        p = WriteDigits(p, hour, 2);
        break;
      case ikHour12:
        // Hours 0 and 12 both show as 12, and 13 shows as 01; %p carries the difference.
        p = WriteDigits(p, hour % 12 == 0 ? 12 : hour % 12, 2);
        break;
      case ikAmPm:
        p = WriteText(p, hour < 12 ? "AM" : "PM");
        break;
      case ikMinute:
        p = WriteDigits(p, seconds / 60 % 60, 2);
        break;
      case ikSecond:
        p = WriteDigits(p, seconds % 60, 2);
        break;
      case ikFraction:
        // The leading zeros matter: 50 ms is written "050", which reads back as 50, while "50"
        // would read as 500.
        p = WriteDigits(p, value.Time % 1000, 3);
        break;
    }
  }
  return static_cast<std::size_t>(p - out);
}
