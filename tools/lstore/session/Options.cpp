// Parsers of the option values (see Options.h).
#include "tools/lstore/session/Options.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "host/rtl/CpuLimit.h"
#include "host/rtl/Parallelism.h"
#include "host/rtl/VisibleText.h"
#include "tools/lstore/session/FieldList.h"

// Turns the texts of option values and environment variables into the values the rest of lstore
// works with, or raises EUsageError. The parsers keep no state and take the text together with
// `what`, the name of the option or variable, which the error quotes. Most refusals go through one
// helper, so that their messages read alike. Lists of column names and field types come back as
// one string with a line break after each item, and column names are split by ParseFieldList
// first.
EUsageError::~EUsageError() = default;

namespace {
// Being [[noreturn]], it may stand as the last statement of a parser that returns a value.
[[noreturn]] void Bad(std::string_view what, std::string_view wants, std::string_view text) {
  throw EUsageError(std::string(what) + " wants " + std::string(wants) + ": '" + std::string(text) +
                    "'");
}
}  // namespace

char ParseDivider(std::string_view text, std::string_view what) {
  static constexpr std::string_view kWants = "one character, or tab, comma or semicolon";
  if (text == "tab") return '\t';
  if (text == "comma") return ',';
  if (text == "semicolon") return ';';
  // NUL cannot divide fields: the file format reserves it.
  if (text.size() != 1 || text[0] == '\0') Bad(what, kWants, text);
  return text[0];
}

char ParseQuote(std::string_view text, std::string_view what) {
  // NUL is the result that stands for no quote character, so a NUL given as the character itself
  // is refused below.
  if (text == "none") return '\0';
  if (text.size() != 1 || text[0] == '\0') Bad(what, "one character or none", text);
  return text[0];
}

bool ParseOnOff(std::string_view text, std::string_view what) {
  if (text == "on") return true;
  if (text == "off") return false;
  Bad(what, "on or off", text);
}

TReadForm ParseReadForm(std::string_view text, std::string_view what) {
  if (text == "raw") return rfRaw;
  if (text == "tsv") return rfTsv;
  Bad(what, "raw or tsv", text);
}

std::string ParseLineEnd(std::string_view text, std::string_view what) {
  if (text == "crlf") return "leCRLF";
  if (text == "lf") return "leLF";
  if (text == "keep") return "leAsRead";
  Bad(what, "crlf, lf or keep", text);
}

int ParseLimit(std::string_view text, std::string_view what) {
  // The empty text needs its own test, since find_first_not_of finds nothing wrong in it. Signs
  // and blanks are refused as non-digits.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    throw EUsageError(std::string(what) + " must be a whole number from 0");
  long long value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    // Larger numbers are capped, not refused: 3000000000 gives INT_MAX. Returning at the first
    // digit that passes it also keeps `value` from overflowing on long texts.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

// An optional last letter sets a shift by powers of 1024: "64K" is 64 << 10, or 65536. Fractions
// such as "1.5G" are refused, because only digits may stand before the letter.
std::size_t ParseByteCount(std::string_view text, std::string_view what) {
  static constexpr std::string_view kWants = "a size in bytes, or with K, M or G";
  std::string_view digits = text;
  unsigned shift = 0;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      default:
        break;
    }
    if (shift != 0) digits.remove_suffix(1);
  }
  // At most 12 digits keep the sum below 10^12, so the loop cannot overflow a 64-bit size_t. A
  // letter alone, "K", leaves no digits and is refused.
  if (digits.empty() || digits.size() > 12 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    Bad(what, kWants, text);
  std::size_t value = 0;
  for (const char c : digits) value = value * 10 + static_cast<std::size_t>(c - '0');
  // Compared before the shift, so that no high bits are lost in it. Zero is refused with or
  // without a letter.
  if (value == 0 || value > (SIZE_MAX >> shift)) Bad(what, kWants, text);
  return value << shift;
}

// Splits at every comma, with no quoting: "City,-Name" gives City ascending and Name descending.
std::vector<TIndexFieldName> ParseSortFields(std::string_view text, std::string_view what) {
  static constexpr std::string_view kWants =
      "field names separated by commas, '-' before a descending one";
  std::vector<TIndexFieldName> fields;
  std::string_view rest = text;
  for (;;) {
    const std::size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    const bool descending = !name.empty() && name.front() == '-';
    // Only one '-' is taken off; a second one stays as part of the name.
    if (descending) name.remove_prefix(1);
    if (!IsIndexFieldName(name)) Bad(what, kWants, text);
    fields.push_back({std::string(name), descending});
    // Without a further comma `name` was the whole rest, so this was the last item.
    if (comma == std::string_view::npos) return fields;
    rest.remove_prefix(comma + 1);
  }
}

void CheckThreadsVariable() {
  const char* const setting = std::getenv(kThreadsVariable);
  // Unset and empty both pass, leaving the choice of a thread count to others.
  if (setting == nullptr || *setting == '\0' || ParseThreadCount(setting)) return;
  throw EUsageError(std::string(kThreadsVariable) + " must be a whole number from 1 to " +
                    std::to_string(kMaxThreadSetting) + ": '" + VisibleText(setting) + "'");
}

std::string ParseColumnNames(std::string_view text, std::string_view what) {
  const std::vector<TFieldItem> items = ParseFieldList(text, what, fuNames);
  // An empty text parses to an empty list without an error, so it has to be refused here.
  if (items.empty()) throw EUsageError(std::string(what) + " wants the names of the fields");
  std::string lines;
  for (const std::string& name : NamesOf(items)) {
    // The result separates names by line breaks, so a break inside a name would make two names of
    // it.
    if (name.find_first_of("\r\n") != std::string::npos)
      throw EUsageError(std::string(what) + ": a name cannot hold a line break");
    lines += name + "\n";
  }
  return lines;
}

std::string ParseFieldTypes(std::string_view text, std::string_view what) {
  static constexpr std::string_view kWants = "Name=Type items separated by commas";
  std::string lines;
  std::size_t start = 0;
  for (;;) {
    // A comma inside a type's pattern, "Date(%b %d, %Y)", is the pattern's.
    std::size_t comma = start;
    // Counts open parentheses so that only a comma outside them ends the item: in "Day=Date(%b %d,
    // %Y),Id=Integer" the first comma is passed at depth 1. A ')' with none open is ignored, and a
    // '(' left open takes the rest of the text into the item.
    for (int depth = 0; comma < text.size() && (text[comma] != ',' || depth > 0); ++comma) {
      if (text[comma] == '(') ++depth;
      if (text[comma] == ')' && depth > 0) --depth;
    }
    // Makes the end of the text look like a failed find: substr then takes all that is left, and
    // the loop returns after this item.
    if (comma == text.size()) comma = std::string_view::npos;
    const std::string_view item = text.substr(start, comma - start);
    const std::size_t eq = item.rfind('=');
    // An item needs an '=' behind at least one byte. A trailing comma leaves an empty last item,
    // which fails here too.
    if (eq == std::string_view::npos || eq == 0) Bad(what, kWants, text);
    // The item is kept whole, name and type together; whether the type exists is not checked here.
    lines.append(item).push_back('\n');
    if (comma == std::string_view::npos) return lines;
    start = comma + 1;
  }
}
