// Splits one line of delimited text into fields: the reference statement of
// the field rules, kept plain so that it can be read as their definition.
// Production does not use it: the grid's file loader (grid/internal/
// FileLoader) splits whole files in place with its own fast scanner, and the
// tests and fuzz targets check that the loader agrees with this reader on
// every line. A change of the rules is made here first, then in the loader.
//
// A field that begins with the quote character is quoted: inside it the quote
// characters are taken left to right; two in a row stand for one quote
// character of the content, unless the pair is followed directly by the
// divider or the end of the line, which closes the field (the pair adds
// nothing); a single quote character followed by the divider or the end of
// the line closes the field, followed by anything else it is content. The
// divider inside a quoted field is content. A quoted field with no closing
// quote runs to the end of the line. Any other field runs to the next divider.
// A quote character NUL switches quoting off.
//
// With an escape character E (NUL: none, the default), a field's content,
// once its quotes are taken, is unescaped: E followed by t, n, r or 0 stands
// for TAB, LF, CR or a zero byte, E followed by E for one E; before any other byte, and
// at the content's end, E stands for itself. The escapes never change where
// a field ends: the divider and the quotes are found first.
//
// Examples (divider TAB written as |, quote character "):
//   a|b|        -> a; b; (empty)        "a|b"|c      -> a|b; c
//   "say ""hi""" -> say "hi"             ab"cd|x      -> ab"cd; x
//   "ab"cd"|x   -> ab"cd; x             "ab""|x      -> ab; x
//   ""|x        -> (empty); x           (empty line) -> (empty)
//   with the escape character \:  a\tb|c\\d|e\x  -> a<TAB>b; c\d; e\x
//
// Bytes are classified by a 256-entry table built once per reader; a field
// is a view into the line unless it holds a doubled quote or an escape, when
// it is assembled once in a reused scratch buffer. Besides the loader's
// reference, the reader splits a row's surplus fields (TStrGrid::
// SplitSurplus) for a host that shows them.
//
// Owns:    FScratch, the content of a field with doubled quotes, and
//          FUnescaped, that of a field with an escape.
// Borrows: the line given to Reset(), until the next Reset(). A view from
//          GetField() points into that line or into the reader's own
//          buffers and is valid until the next Next() or Reset().
// Threads: one reader per thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TDelimitedReader {
 public:
  // REQUIRES: divider != NUL and divider != quote.
  TDelimitedReader(char divider, char quote, char escape = '\0') noexcept;
  TDelimitedReader(const TDelimitedReader&) = delete;  // FField may point into FScratch
  TDelimitedReader& operator=(const TDelimitedReader&) = delete;

  // Starts on a line (without its line end). Every line, even an empty one,
  // has at least one field.
  void Reset(std::string_view line) noexcept;
  // Cuts the next field; false once the line has no more fields.
  [[nodiscard]] bool Next();
  // REQUIRES: the last Next() answered true.
  [[nodiscard]] std::string_view GetField() const noexcept { return FField; }
  // The rest of the line after the field cut last, from the divider that
  // ended it; empty when that field was the line's last. (What the loader
  // keeps as a row's surplus fields.) REQUIRES: as GetField.
  [[nodiscard]] std::string_view GetRest() const noexcept {
    return FMore ? FLine.substr(FPos - 1) : std::string_view();
  }

 private:
  enum TByteClass : std::uint8_t { bcContent, bcDivider, bcQuote };

  void TakeQuoted();
  void TakeUnquoted() noexcept;
  // FField unescaped (into FUnescaped when it holds the escape character).
  void Unescape();

  std::array<TByteClass, 256> FClass{};  // class of each byte value; constant after construction
  std::string_view FLine;                // the line being split
  std::size_t FPos = 0;                  // start of the next field
  bool FMore = false;                    // a field remains to be taken
  std::string_view FField;               // the field cut last
  std::string FScratch;                  // content of a field with a doubled quote
  std::string FUnescaped;                // content of a field with an escape
  char FQuote;                           // quote character, NUL for none
  char FEscape;                          // escape character, NUL for none
};

// The fields of a row's surplus text (TRowText::After: what its line had
// after the fields taken, the divider that ended the last of them first), as
// a reader of these settings takes fields; none for an empty text. A quote
// character equal to the divider quotes nothing.
[[nodiscard]] std::vector<std::string> SplitSurplusFields(std::string_view after, char divider,
                                                          char quote, char escape);
