// Text patterns of the extended filter language, made once and matched
// against many texts.
//
// Two spellings make one kind of pattern:
//   - a LIKE pattern: '%' stands for any run of characters (none included),
//     '_' for any one character, and an optional escape character makes the
//     character after it stand for itself;
//   - a text constant with stars: '*' stands for any run; nothing else is
//     special.
// A character is one of the selected code page (host/rtl/Locale.h), read
// when the pattern is made: a whole UTF-8 sequence in UTF-8, a lead byte
// with its trail byte in a double-byte code page, a byte otherwise; a byte
// that begins no whole character is one character of its own.
//
// A pattern is cut at its runs into pieces of fixed length, each a mix of
// literal bytes and one-character wildcards. Matching puts each piece at its
// leftmost place after the one before (which leaves the most room for the
// rest, so no step is ever taken back), the last one at the text's end when
// the pattern does not end in a run. A text of n bytes thus costs at most
// n times the pattern's length, and the common shapes less: a pattern
// without a wildcard is one comparison, "lit%" "%lit" and "%lit%" one
// comparison or one search.
//
// Case: a pattern compares bytes. For a comparison that ignores case, make
// the pattern from the upper-case text (AnsiUpperCase, which keeps lengths
// and never makes a '%', '_' or '*') and match upper-case texts.
//
//   const TTextPattern p = TTextPattern::Like("py%", TTextPattern::kNoEscape);
//   p.Matches("python");   // true
//   TTextPattern::Stars("*lts").Matches("22.04 LTS")  // false: case counts
//
// Threads: a pattern is read-only once made; any number of threads may
// match with it at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TTextPattern {
 public:
  // No escape character.
  static constexpr int kNoEscape = -1;

  // The LIKE pattern `pattern`; `escape` is a byte value 0..255, or
  // kNoEscape. An escape character in the last place stands for itself
  // (the parser refuses such a pattern; see LikeEndsInEscape).
  [[nodiscard]] static TTextPattern Like(std::string_view pattern, int escape);
  // The text constant `text`, each '*' a run.
  [[nodiscard]] static TTextPattern Stars(std::string_view text);
  // True when `pattern` ends in an escape character that escapes nothing.
  [[nodiscard]] static bool LikeEndsInEscape(std::string_view pattern, int escape) noexcept;

  // True when the whole of `text` matches.
  [[nodiscard]] bool Matches(std::string_view text) const noexcept;

  // What the pattern asks, as far as a reader needs to know it (a listing,
  // a translation into another language's LIKE).
  enum TShape : std::uint8_t {
    psExact,     // no wildcard: the text is Literal()
    psPrefix,    // Literal() then a run
    psSuffix,    // a run then Literal()
    psContains,  // a run, Literal(), a run
    psAny,       // only runs: every text
    psGeneral,   // anything else
  };
  [[nodiscard]] TShape GetShape() const noexcept { return FShape; }
  // The literal bytes of the shapes psExact to psContains.
  [[nodiscard]] const std::string& Literal() const noexcept { return FLiteral; }
  // The pattern written as a LIKE pattern without an escape ('%' runs, '_'
  // one character); nothing when a literal '%' or '_' is part of it, which
  // such a pattern cannot say.
  [[nodiscard]] std::optional<std::string> PlainLike() const;
  // The pattern written as a LIKE pattern whose escape character is
  // `escape`, placed before every literal '%', '_' and `escape`.
  [[nodiscard]] std::string LikeWithEscape(char escape) const;

 private:
  // A fixed-length part of a piece: `AnyChars` one-character wildcards,
  // then the literal bytes `Literal`.
  struct TStep {
    int AnyChars = 0;
    std::string Literal;
  };
  // Fixed-length text between two runs.
  struct TPiece {
    std::vector<TStep> Steps;
    [[nodiscard]] bool IsLiteral() const noexcept {
      return Steps.size() == 1 && Steps[0].AnyChars == 0;
    }
  };
  enum TCharMode : std::uint8_t { cmByte, cmUtf8, cmDoubleByte };

  TTextPattern() = default;
  // One pattern item at a time, in order: a literal byte, a one-character
  // wildcard, a run.
  void AddByte(char c);
  void AddAnyChar();
  void AddRun();
  void Finish();

  [[nodiscard]] std::size_t CharLength(std::string_view text, std::size_t at) const noexcept;
  // Where `piece` ends when it begins at `at`; npos when it does not match
  // there.
  [[nodiscard]] std::size_t MatchAt(const TPiece& piece, std::string_view text,
                                    std::size_t at) const noexcept;
  // Where the leftmost match of `piece` at or after `from` ends; npos when
  // there is none.
  [[nodiscard]] std::size_t FindPiece(const TPiece& piece, std::string_view text,
                                      std::size_t from) const noexcept;
  // True when `piece` matches the end of `text` and begins at or after
  // `from`.
  [[nodiscard]] bool MatchesEnd(const TPiece& piece, std::string_view text,
                                std::size_t from) const noexcept;
  [[nodiscard]] bool MatchGeneral(std::string_view text) const noexcept;
  // Appends the pattern as a LIKE pattern, `escape` before each literal
  // '%', '_' and escape; without an escape (kNoEscape), false at the first
  // literal '%' or '_'.
  [[nodiscard]] bool WriteLike(std::string& out, int escape) const;

  std::vector<TPiece> FPieces;  // in order; none empty
  bool FLeadingRun = false;     // the pattern begins with a run
  bool FTrailingRun = false;    // the pattern ends with a run
  bool FPendingRun = false;     // while made: a run came after the last piece
  TCharMode FCharMode = cmByte;
  TShape FShape = psExact;
  std::string FLiteral;  // psExact..psContains: the one piece's bytes
};
