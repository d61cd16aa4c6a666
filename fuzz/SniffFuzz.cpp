// Fuzz target of the dialect sniffer and of date patterns, the two readers
// of a file nobody described.
//
// The sniffer, on the input as a whole file and as a sample cut anywhere:
// it raises nothing, names one type for every field, a known divider and
// subjects in their order, and every type it proposes is one FieldTypes
// takes (a pattern among them compiles). Date patterns: the input's first
// line, compiled as a date's and as a date-time's pattern (a refusal is an
// EConvertError), reads each further line; a value read is written back in
// the pattern as a text that reads as the same value, unless the pattern
// cannot write it (a year outside '%y'), and never longer than its most.
// Allowed to escape: nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "host/rtl/DatePattern.h"
#include "host/rtl/Exceptions.h"
#include "sniff/DialectSniffer.h"

namespace {

void CheckSniff(std::string_view sample, bool whole) {
  const TSniffedDialect d = SniffDialect(sample, {50, whole});
  LST_FUZZ_CHECK(d.Names.size() == d.Types.size(), "a type for every field");
  LST_FUZZ_CHECK(std::string_view("\t,;|: ").find(d.Divider) != std::string_view::npos,
                 "a divider among the candidates");
  LST_FUZZ_CHECK(!d.Findings.empty() && d.Findings.front().Subject == "divider",
                 "the divider's finding first");
  for (const std::string& type : d.Types) {
    const std::size_t open = type.find('(');
    if (open == std::string::npos) continue;
    // Raises, and so fails the target, for a pattern that does not compile.
    (void)TDatePattern::Compile(std::string_view(type).substr(open + 1, type.size() - open - 2),
                                type.compare(0, open, "DateTime") == 0);
  }
}

void CheckPattern(std::string_view text, std::string_view rest, bool withTime) {
  TDatePattern pattern = [&] {
    try {
      return TDatePattern::Compile(text, withTime);
    } catch (const EConvertError&) {
      return TDatePattern::Compile("%F", false);
    }
  }();
  std::string out(pattern.GetMaxLength(), '\0');
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    TTimeStamp value{};
    if (!pattern.Read(line, value)) continue;
    LST_FUZZ_CHECK(value.Date >= 1 && value.Date <= kMaxStampDate && value.Time >= 0 &&
                       value.Time < MSecsPerDay,
                   "a value read lies within the calendar");
    if (!withTime) LST_FUZZ_CHECK(value.Time == 0, "a date has no time of day");
    const std::size_t n = pattern.Write(value, out.data());
    LST_FUZZ_CHECK(n <= pattern.GetMaxLength(), "a text no longer than the most");
    if (n == 0) continue;
    TTimeStamp back{};
    LST_FUZZ_CHECK(pattern.Read(std::string_view(out.data(), n), back),
                   "the written text reads again");
    LST_FUZZ_CHECK(back.Date == value.Date && back.Time == value.Time, "as the same value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckSniff(input, true);
  CheckSniff(input.substr(0, size / 2), false);
  const std::size_t firstEnd = input.find('\n');
  const std::string_view first = input.substr(0, firstEnd);
  const std::string_view rest =
      firstEnd == std::string_view::npos ? std::string_view() : input.substr(firstEnd + 1);
  CheckPattern(first, rest, false);
  CheckPattern(first, rest, true);
  return 0;
}
