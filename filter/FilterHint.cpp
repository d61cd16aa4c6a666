// Hints for filters that fail to compile (see FilterHint.h).
#include "filter/FilterHint.h"

#include <algorithm>
#include <utility>

#include "host/rtl/SysStrings.h"

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsAsciiWordByte(char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9');
}
// Bytes that a bare word of the lexer may hold (beyond its first).
bool IsWordStartByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return IsAsciiLetter(c) || (b >= 0x81 && b <= 0xFE);
}
// Where a field name may begin: the text's start, or after one of these.
bool EndsName(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b <= ' ' || c == '=' || c == '<' || c == '>' || c == '(' || c == ')' || c == '\'' ||
         c == ',' || c == '[';
}

bool IsKeyword(std::string_view word) {
  static constexpr const char* kWords[] = {"AND",   "OR",   "NOT", "NULL",  "TRUE",
                                           "FALSE", "LIKE", "IN",  "ESCAPE"};
  return std::any_of(std::begin(kWords), std::end(kWords),
                     [word](const char* k) { return SameText(word, k); });
}

// The text of a double-quoted constant at `at` as a filter writes it.
std::string SingleQuoted(std::string_view text, std::size_t at) {
  const std::size_t close = text.find('"', at + 1);
  if (close == std::string_view::npos) return {};
  std::string s = "'";
  for (const char c : text.substr(at + 1, close - at - 1)) {
    if (c == '\'') s += '\'';
    s += c;
  }
  return s + "'";
}

// The longest field name that stands in the text at a place where a name
// may begin, at or before `at`, and runs on past `at`: the name the lexer
// cut into pieces there.
std::string CutName(std::string_view text, std::size_t at,
                    const std::vector<std::string>& fieldNames) {
  std::size_t longest = 0;
  for (const std::string& name : fieldNames) longest = std::max(longest, name.size());
  std::string best;
  // Only a name that reaches `at` counts, so only starts that close to it.
  for (std::size_t start = at > longest ? at - longest : 0; start <= at && start < text.size();
       ++start) {
    if (start > 0 && !EndsName(text[start - 1])) continue;
    for (const std::string& name : fieldNames) {
      const std::size_t end = start + name.size();
      if (name.size() <= best.size() || end <= at || end > text.size()) continue;
      if (!SameText(text.substr(start, name.size()), name)) continue;
      if (end < text.size() && !EndsName(text[end]) && text[end] != ']') continue;
      best = name;
    }
  }
  return best;
}

// The run of bytes at `start` up to the next blank, sign, quote or
// parenthesis.
std::string_view RunFrom(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && !EndsName(text[end])) ++end;
  return text.substr(start, end - start);
}

std::string NameList(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += i + 1 == names.size() ? " or " : ", ";
    s += FilterFieldName(names[i]);
  }
  return s;
}

}  // namespace

std::string FilterFieldName(std::string_view name) {
  const bool bare = !name.empty() && IsAsciiLetter(name[0]) &&
                    std::all_of(name.begin(), name.end(), IsAsciiWordByte) && !IsKeyword(name);
  if (bare) return std::string(name);
  std::string s = "[";
  for (const char c : name) {
    s += c;
    if (c == ']') s += ']';
  }
  return s + "]";
}

std::vector<std::string> NearestNames(std::string_view name, const std::vector<std::string>& names,
                                      std::size_t most) {
  const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
  std::vector<std::pair<std::size_t, std::size_t>> found;  // distance, index
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& candidate = names[i];
    std::size_t d = EditDistance(name, candidate, true);
    const bool begins = !name.empty() && candidate.size() > name.size() &&
                        SameText(std::string_view(candidate).substr(0, name.size()), name);
    if (begins) d = std::min(d, limit);
    if (d <= limit && !SameText(candidate, name)) found.emplace_back(d, i);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> nearest;
  for (std::size_t k = 0; k < found.size() && k < most; ++k)
    nearest.push_back(names[found[k].second]);
  return nearest;
}

std::string FilterHint(std::string_view text, const TFilterErrorPlace& place,
                       const std::vector<std::string>& fieldNames, TFilterLanguage language) {
  const std::size_t at = std::min(place.Position, text.size());
  auto next = [&](std::size_t i) { return at + i < text.size() ? text[at + i] : '\0'; };
  const char c = next(0);

  if (place.Fault == ffSyntax) {
    if (c == '!') {
      return next(1) == '=' ? "'not equal' is written <> in a filter"
                            : "'not' is written NOT in a filter";
    }
    if (c == '=' && at > 0 && text[at - 1] == '=')
      return "'equal' is written with one = in a filter";
    if (c == '&') return "'and' is written AND in a filter";
    if (c == '|') return "'or' is written OR in a filter";
    if (c == '"') {
      const std::string quoted = SingleQuoted(text, at);
      return "a text stands in single quotes in a filter" +
             (quoted.empty() ? std::string() : ": " + quoted);
    }
    // Right after a quoted text that ended too early: a quote inside it.
    if (at > 1 && text[at - 1] == '\'' && IsWordStartByte(c)) {
      const std::size_t open = text.rfind('\'', at - 2);
      if (open != std::string_view::npos) {
        const std::size_t close = text.find('\'', at);
        if (close != std::string_view::npos) {
          std::string doubled(text.substr(open, close - open + 1));
          doubled.insert(at - 1 - open, 1, '\'');
          return "a quote inside a text is doubled: " + doubled;
        }
      }
    }
    if (language != flExtended && (SameText(place.Token, "LIKE") || SameText(place.Token, "IN"))) {
      return UpperCase(place.Token) + " belongs to the extended filters (ExtendedFilters)";
    }
    const std::string cut = CutName(text, at, fieldNames);
    if (!cut.empty())
      return "a field name like this one is written in brackets: " + FilterFieldName(cut);
    // Without the field names: a name cut where it holds a '-' or a byte
    // beyond ASCII, the lexer's token right after a word.
    if (at > 0 && IsAsciiWordByte(text[at - 1]) &&
        (c == '-' || static_cast<unsigned char>(c) >= 0x80)) {
      std::size_t start = at;
      while (start > 0 && !EndsName(text[start - 1])) --start;
      return "a field name like this one is written in brackets: " +
             FilterFieldName(RunFrom(text, start));
    }
    return {};
  }

  if (place.Fault == ffUnknownField) {
    // The name as the tree has it: brackets and "]]" undone.
    std::string name = place.Token;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
      for (std::size_t i = name.find("]]"); i != std::string::npos; i = name.find("]]", i + 1))
        name.erase(i, 1);
    }
    const std::vector<std::string> nearest = NearestNames(name, fieldNames);
    if (!nearest.empty()) return "did you mean " + NameList(nearest) + "?";
    // A bare word where a constant could stand (after a comparison sign)
    // was most likely meant as a text.
    std::size_t before = at;
    while (before > 0 && static_cast<unsigned char>(text[before - 1]) <= ' ') --before;
    const bool afterSign = before > 0 && (text[before - 1] == '=' || text[before - 1] == '<' ||
                                          text[before - 1] == '>');
    if (afterSign && !place.Token.empty() && IsWordStartByte(place.Token.front())) {
      return "a text stands in single quotes in a filter: '" + place.Token + "'";
    }
  }
  return {};
}
