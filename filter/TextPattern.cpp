// Text patterns: made from a LIKE pattern or a text with stars, matched
// piece by piece (see TextPattern.h).
#include "filter/TextPattern.h"

#include <cstring>

#include "host/rtl/Locale.h"

namespace {

bool IsContinuation(unsigned char b) noexcept {
  return (b & 0xC0) == 0x80;
}

}  // namespace

// The escape is tested before the wildcards, so with '!' as escape "10!%" is the literal text
// "10%". An escape in the last place has nothing to protect and goes on to the other tests, where
// it is an ordinary byte unless it is itself '%' or '_'.
TTextPattern TTextPattern::Like(std::string_view pattern, int escape) {
  TTextPattern p;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (escape != kNoEscape && static_cast<unsigned char>(c) == escape && i + 1 < pattern.size()) {
      p.AddByte(pattern[++i]);
    } else if (c == '%') {
      p.AddRun();
    } else if (c == '_') {
      p.AddAnyChar();
    } else {
      p.AddByte(c);
    }
  }
  p.Finish();
  return p;
}

// '%' and '_' are literal bytes here, which is why PlainLike can fail for such a pattern.
TTextPattern TTextPattern::Stars(std::string_view text) {
  TTextPattern p;
  for (const char c : text) {
    if (c == '*') {
      p.AddRun();
    } else {
      p.AddByte(c);
    }
  }
  p.Finish();
  return p;
}

// A byte after an escape is used up by it and cannot begin another pair: with '!', "a!" gives true
// and "a!!" false.
bool TTextPattern::LikeEndsInEscape(std::string_view pattern, int escape) noexcept {
  if (escape == kNoEscape) return false;
  bool escaped = false;
  for (const char c : pattern) {
    if (escaped) {
      escaped = false;
    } else if (static_cast<unsigned char>(c) == escape) {
      escaped = true;
    }
  }
  return escaped;
}

// A piece is the stretch between two runs; a step is a count of wildcards followed by literal
// bytes. "a_b%c" becomes one piece with the steps (0, "a") and (1, "b"), then one with (0, "c").
void TTextPattern::AddByte(char c) {
  if (FPieces.empty() || FPendingRun) {
    if (FPieces.empty() && FPendingRun) FLeadingRun = true;
    FPieces.emplace_back();
    FPendingRun = false;
  }
  std::vector<TStep>& steps = FPieces.back().Steps;
  if (steps.empty()) steps.emplace_back();
  steps.back().Literal.push_back(c);
}

void TTextPattern::AddAnyChar() {
  if (FPieces.empty() || FPendingRun) {
    if (FPieces.empty() && FPendingRun) FLeadingRun = true;
    FPieces.emplace_back();
    FPendingRun = false;
  }
  std::vector<TStep>& steps = FPieces.back().Steps;
  // A wildcard after literal bytes begins the next step.
  if (steps.empty() || !steps.back().Literal.empty()) steps.emplace_back();
  ++steps.back().AnyChars;
}

// The run is only noted; the next byte or wildcard opens the new piece. So "a%%b" equals "a%b",
// and no piece is left empty.
void TTextPattern::AddRun() {
  FPendingRun = true;
}

// Must follow the last Add call, for only then is a pending run known to be the trailing one.
void TTextPattern::Finish() {
  if (FPieces.empty()) {
    // Nothing but runs matches every text; nothing at all only the empty one.
    FLeadingRun = FTrailingRun = FPendingRun;
    FShape = FPendingRun ? psAny : psExact;
  } else {
    FTrailingRun = FPendingRun;
    if (FPieces.size() == 1 && FPieces[0].IsLiteral()) {
      FLiteral = FPieces[0].Steps[0].Literal;
      if (FLeadingRun) {
        FShape = FTrailingRun ? psContains : psSuffix;
      } else {
        FShape = FTrailingRun ? psPrefix : psExact;
      }
    } else {
      FShape = psGeneral;
    }
  }
  FPendingRun = false;
  // The mode is taken once, so a pattern keeps it when the code page changes later.
  if (IsUtf8CodePage()) {
    FCharMode = cmUtf8;
  } else if (SysLocale().FarEast) {
    FCharMode = cmDoubleByte;
  }
}

// Needs at < text.size(). A malformed or cut sequence counts as one byte, so the result is at
// least 1 and stays within the text; the matching loops rely on both. In UTF-8, E2 82 AC gives 3,
// but E2 82 at the text's end gives 1.
std::size_t TTextPattern::CharLength(std::string_view text, std::size_t at) const noexcept {
  const auto b = static_cast<unsigned char>(text[at]);
  const std::size_t left = text.size() - at;
  switch (FCharMode) {
    case cmUtf8: {
      std::size_t n = 1;
      if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
      } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
      } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
      }
      if (n > left) return 1;
      for (std::size_t i = 1; i < n; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 1;
      }
      return n;
    }
    case cmDoubleByte:
      return IsLeadByte(b) && left >= 2 ? 2 : 1;
    default:
      return 1;
  }
}

// Returns the position after the piece, or npos. In UTF-8, "_b" against "éb" skips two bytes,
// finds the literal at 2 and returns 3.
std::size_t TTextPattern::MatchAt(const TPiece& piece, std::string_view text,
                                  std::size_t at) const noexcept {
  std::size_t p = at;
  for (const TStep& step : piece.Steps) {
    for (int i = 0; i < step.AnyChars; ++i) {
      if (p >= text.size()) return std::string_view::npos;
      p += CharLength(text, p);
    }
    const std::size_t n = step.Literal.size();
    // p never passes the text's end, so the subtraction cannot wrap, and the length test keeps
    // memcmp inside the text.
    if (text.size() - p < n || std::memcmp(text.data() + p, step.Literal.data(), n) != 0)
      return std::string_view::npos;
    p += n;
  }
  return p;
}

// Returns the end of the leftmost match, not its start, so that the caller can search on from
// there.
std::size_t TTextPattern::FindPiece(const TPiece& piece, std::string_view text,
                                    std::size_t from) const noexcept {
  const TStep& first = piece.Steps.front();
  if (first.AnyChars == 0) {
    // Only where the first literal bytes stand can the piece begin.
    for (std::size_t at = text.find(first.Literal, from); at != std::string_view::npos;
         at = text.find(first.Literal, at + 1)) {
      const std::size_t end = MatchAt(piece, text, at);
      if (end != std::string_view::npos) return end;
    }
    return std::string_view::npos;
  }
  // A piece that begins with a wildcard is tried at character starts only, and needs at least one
  // character.
  for (std::size_t at = from; at < text.size(); at += CharLength(text, at)) {
    const std::size_t end = MatchAt(piece, text, at);
    if (end != std::string_view::npos) return end;
  }
  return std::string_view::npos;
}

// The match may not reach back before `from`: "ab%b" refuses "ab", since the last piece would need
// 2 + 1 bytes. The size test also comes first because substr would throw on a wrapped position.
bool TTextPattern::MatchesEnd(const TPiece& piece, std::string_view text,
                              std::size_t from) const noexcept {
  if (piece.IsLiteral()) {
    const std::string& literal = piece.Steps[0].Literal;
    return text.size() >= from + literal.size() &&
           text.substr(text.size() - literal.size()) == literal;
  }
  // Characters differ in length, so the start cannot be reckoned back from the end and each place
  // is tried. At the text's end the step is 1, as CharLength needs a byte to read.
  for (std::size_t at = from; at <= text.size();
       at += at < text.size() ? CharLength(text, at) : 1) {
    if (MatchAt(piece, text, at) == text.size()) return true;
  }
  return false;
}

// Taking each middle piece at its leftmost place leaves the most text for the rest, so no
// backtracking is done. "%a_%b" on "xaybb" ends the first piece at 3, then finds "b" at the end.
bool TTextPattern::MatchGeneral(std::string_view text) const noexcept {
  std::size_t pos = 0;
  std::size_t i = 0;
  const std::size_t count = FPieces.size();
  if (!FLeadingRun) {
    pos = MatchAt(FPieces[0], text, 0);
    if (pos == std::string_view::npos) return false;
    // A lone piece is both first and last, and must not be placed a second time below.
    if (count == 1) return FTrailingRun || pos == text.size();
    i = 1;
  }
  // The last piece of a pattern that does not end in a run is placed at the
  // text's end instead of its leftmost place.
  const std::size_t free = FTrailingRun ? count : count - 1;
  for (; i < free; ++i) {
    pos = FindPiece(FPieces[i], text, pos);
    if (pos == std::string_view::npos) return false;
  }
  return FTrailingRun || MatchesEnd(FPieces[count - 1], text, pos);
}

bool TTextPattern::Matches(std::string_view text) const noexcept {
  switch (FShape) {
    case psExact:
      return text == FLiteral;
    case psPrefix:
      return text.starts_with(FLiteral);
    case psSuffix:
      return text.ends_with(FLiteral);
    case psContains:
      return text.find(FLiteral) != std::string_view::npos;
    case psAny:
      return true;
    default:
      return MatchGeneral(text);
  }
}

// With kNoEscape, a literal '%' or '_' gives false and leaves `out` half written. Otherwise the
// escape itself is escaped too: "50%!" with '!' becomes "50!%!!".
bool TTextPattern::WriteLike(std::string& out, int escape) const {
  if (FLeadingRun) out += '%';
  for (std::size_t i = 0; i < FPieces.size(); ++i) {
    if (i > 0) out += '%';
    for (const TStep& step : FPieces[i].Steps) {
      out.append(static_cast<std::size_t>(step.AnyChars), '_');
      for (const char c : step.Literal) {
        const bool special = c == '%' || c == '_' || static_cast<unsigned char>(c) == escape;
        if (special && escape == kNoEscape) return false;
        if (special) out += static_cast<char>(escape);
        out += c;
      }
    }
  }
  // A pattern of runs alone has both flags set, and its single '%' is already written.
  if (FTrailingRun && !(FPieces.empty() && FLeadingRun)) out += '%';
  return true;
}

std::optional<std::string> TTextPattern::PlainLike() const {
  std::string out;
  if (!WriteLike(out, kNoEscape)) return std::nullopt;
  return out;
}

std::string TTextPattern::LikeWithEscape(char escape) const {
  std::string out;
  (void)WriteLike(out, static_cast<unsigned char>(escape));
  return out;
}
