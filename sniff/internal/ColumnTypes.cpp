// The types of sampled columns (see ColumnTypes.h).
#include "sniff/internal/ColumnTypes.h"

#include <optional>

#include "host/rtl/DatePattern.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/ValueText.h"

namespace lst_sniff_detail {

namespace {

// The forms in InferTypes' order of preference, by their ValueText bit.
struct TKindName {
  unsigned Kind;
  const char* Name;
};
constexpr TKindName kKinds[] = {
    {vkInt, "Integer"},
#if LST_HOST_VERSION >= 4
    {vkInt64, "Largeint"},
#endif
    {vkFloat, "Float"},    {vkDate, "Date"}, {vkDateTime, "DateTime"}, {vkBool, "Boolean"},
};

// Date forms common in data files that the plain forms do not read. A
// pattern reads a month's name whole or in three letters alike.
struct TCandidate {
  const char* Pattern;
  bool WithTime;
};
constexpr TCandidate kCandidates[] = {
    {"%d-%b-%y", false},         {"%d-%b-%Y", false},         {"%d %b %Y", false},
    {"%d %B %Y", false},         {"%b %d %Y", false},         {"%b %d, %Y", false},
    {"%B %d, %Y", false},        {"%d/%m/%Y", false},         {"%m/%d/%Y", false},
    {"%d.%m.%Y", false},         {"%Y/%m/%d", false},         {"%d/%m/%y", false},
    {"%m/%d/%y", false},         {"%d.%m.%y", false},         {"%Y%m%d", false},
    {"%d/%m/%Y %H:%M", true},    {"%m/%d/%Y %H:%M", true},    {"%d/%m/%Y %H:%M:%S", true},
    {"%m/%d/%Y %H:%M:%S", true}, {"%m/%d/%Y %I:%M %p", true}, {"%m/%d/%Y %I:%M:%S %p", true},
    {"%d.%m.%Y %H:%M", true},    {"%d.%m.%Y %H:%M:%S", true}, {"%d-%b-%Y %H:%M:%S", true},
    {"%Y/%m/%d %H:%M", true},    {"%Y/%m/%d %H:%M:%S", true}, {"%F %T.%f", true},
    {"%FT%T.%f", true},          {"%a %b %e %T %Y", true},
};

std::string PatternType(const TCandidate& c) {
  return std::string(c.WithTime ? "DateTime(" : "Date(") + c.Pattern + ")";
}

// The pattern of a type "Date(P)" or "DateTime(P)"; none for another type.
std::optional<TDatePattern> PatternOf(const std::string& type) {
  for (const std::string_view head : {std::string_view("Date("), std::string_view("DateTime(")}) {
    if (type.size() > head.size() && type.compare(0, head.size(), head) == 0 && type.back() == ')')
      return TDatePattern::Compile(
          std::string_view(type).substr(head.size(), type.size() - head.size() - 1),
          head.size() > 5);
  }
  return std::nullopt;
}

}  // namespace

bool SaysNothing(std::string_view value) noexcept {
  const std::string_view text = TrimSpaces(value);
  return text.empty() || IsMissingMark(text);
}

TColumnType TypeOfColumn(const std::vector<std::string_view>& values) {
  TColumnType result;
  unsigned kinds = vkAllKinds;
  std::vector<std::string_view> said;
  for (const std::string_view value : values) {
    if (SaysNothing(value)) continue;
    if (said.empty()) result.Example = std::string(value);
    said.push_back(value);
    kinds = ReadableKinds(value, kinds);
  }
  result.Values = static_cast<int>(said.size());
  if (said.empty()) return result;
#if LST_HOST_VERSION < 4
  // Whole numbers that need 64 bits: a Float would round digits away.
  if ((kinds & vkInt64) != 0 && (kinds & vkInt) == 0) return result;
#endif
  for (const TKindName& k : kKinds) {
    if ((kinds & k.Kind) != 0) {
      result.Type = k.Name;
      return result;
    }
  }
  // Dates in another form: every pattern that reads every value; of those
  // that read them as the same dates, the one that writes most of them back
  // as they stand.
  struct TFit {
    const TCandidate* Candidate;
    std::vector<TTimeStamp> Stamps;
    int Exact;
  };
  std::vector<TFit> fits;
  for (const TCandidate& c : kCandidates) {
    const TDatePattern pattern = TDatePattern::Compile(c.Pattern, c.WithTime);
    TFit fit{&c, {}, 0};
    std::string written(pattern.GetMaxLength(), '\0');
    bool all = true;
    for (const std::string_view value : said) {
      TTimeStamp stamp{};
      // A year before 1000 is a two-digit year that a four-digit pattern
      // took for one.
      int year = 0, month = 0, day = 0;
      if (pattern.Read(value, stamp)) DecodeStampDate(stamp.Date, year, month, day);
      if (year < 1000) {
        all = false;
        break;
      }
      fit.Stamps.push_back(stamp);
      const std::size_t n = pattern.Write(stamp, written.data());
      if (std::string_view(written.data(), n) == TrimSpaces(value)) ++fit.Exact;
    }
    if (all) fits.push_back(std::move(fit));
  }
  if (fits.empty()) return result;
  const auto sameStamps = [](const TFit& a, const TFit& b) {
    for (std::size_t i = 0; i < a.Stamps.size(); ++i)
      if (a.Stamps[i].Date != b.Stamps[i].Date || a.Stamps[i].Time != b.Stamps[i].Time)
        return false;
    return true;
  };
  const TFit* best = &fits.front();
  for (const TFit& f : fits) {
    if (!sameStamps(f, fits.front())) {
      result.Rivals = {fits.front().Candidate->Pattern, f.Candidate->Pattern};
      return result;
    }
    if (f.Exact > best->Exact) best = &f;
  }
  result.Type = PatternType(*best->Candidate);
  return result;
}

bool ReadsAs(const std::string& type, std::string_view value) {
  if (const std::optional<TDatePattern> pattern = PatternOf(type)) {
    TTimeStamp stamp{};
    return pattern->Read(value, stamp);
  }
  for (const TKindName& k : kKinds)
    if (type == k.Name) return ReadableKinds(value, k.Kind) != 0;
  return true;  // every text is a String
}

}  // namespace lst_sniff_detail
