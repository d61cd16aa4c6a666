// Finds where the records of delimited text end and splits a record into
// fields: the reference statement of the rules, kept plain so that it can
// be read as their definition, and usable on its own over any buffer (a job
// that streams a file record by record). The grid's file loader
// (grid/internal/FileLoader) splits whole files in place with its own fast
// scanner, and the tests and fuzz targets check that the loader agrees with
// this reader on every record. A change of the rules is made here first,
// then in the loader.
//
//   TDelimitedReader reader(',', '"', '\0', true);  // quoted fields may hold line breaks
//   for (std::size_t pos = 0; pos < text.size();) {
//     const TRecordSpan span = reader.FindRecord(text, pos, true);
//     if (!span.Complete) throw ...;            // a quoted field the text does not close
//     reader.Reset(text.substr(pos, span.End - pos));
//     while (reader.Next()) use(reader.GetField());
//     pos = span.Next;
//   }
//
// Records: CR LF, LF or a lone CR ends a line. Without quoted line breaks
// (the default) every line is a record. With them, a field that begins with
// the quote character runs to the quote that closes it (below) across line
// ends, which are then content, so that a record may span lines.
//
// A field that begins with the quote character is quoted: inside it the quote
// characters are taken left to right; two in a row stand for one quote
// character of the content, unless the pair is followed directly by the
// divider or the end of the line, which closes the field (the pair adds
// nothing); a single quote character followed by the divider or the end of
// the line closes the field, followed by anything else it is content. The
// divider inside a quoted field is content. A quoted field with no closing
// quote runs to the end of the line. Any other field runs to the next divider.
// A quote character NUL switches quoting off. With quoted line breaks, a
// quote followed by a line end closes its field and ends the record.
//
// With an escape character E (NUL: none, the default), a field's content,
// once its quotes are taken, is unescaped: E followed by t, n, r or 0 stands
// for TAB, LF, CR or a zero byte, E followed by E for one E; before any other byte, and
// at the content's end, E stands for itself. The escapes never change where
// a field ends: the divider and the quotes are found first. An escaped text
// is one line a record: with an escape character quoted fields hold no line
// breaks.
//
// Examples (divider TAB written as |, quote character "):
//   a|b|        -> a; b; (empty)        "a|b"|c      -> a|b; c
//   "say ""hi""" -> say "hi"             ab"cd|x      -> ab"cd; x
//   "ab"cd"|x   -> ab"cd; x             "ab""|x      -> ab; x
//   ""|x        -> (empty); x           (empty line) -> (empty)
//   with the escape character \:  a\tb|c\\d|e\x  -> a<TAB>b; c\d; e\x
//
// Blanks (TBlankRules; both off by default): with Runs, any run of spaces
// and TABs divides fields, whatever the divider given, and blanks at a
// line's start and end divide nothing (a line of blanks only is one empty
// field); with Trim, the spaces and TABs around a field are no part of its
// value: those before it are skipped (so that a quote after them opens a
// quoted field), those after an unquoted field's text dropped, and a quote
// followed by blanks and then the divider or the line's end closes its
// field; a quoted field's content keeps its blanks. (With Runs, Trim adds
// nothing: a blank is a divider.) Either makes a text one line a record,
// as an escape character does.
//   runs:  <sp>a<sp><sp>b<TAB>"c d"<sp>   -> a; b; c d
//   trim, divider ,:  <sp>a<sp>,<sp>"b<sp>"<sp>,c  -> a; b<sp>; c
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

#include "grid/TextLayout.h"

// Where a record of a text ends (TDelimitedReader::FindRecord).
struct TRecordSpan {
  std::size_t End = 0;    // the position of the line end that ends it, or the text's size
  std::size_t Next = 0;   // where the record after it starts: past that line end
  std::size_t Lines = 1;  // the lines it spans (line ends inside quoted fields, plus one)
  // False when the text ends before the record does: inside a quoted field
  // (OpenQuote is then that field's opening quote), or, unless the text's
  // end is the input's end, in a last line without its line end or after a
  // CR that may be the first half of a CR LF.
  bool Complete = true;
  std::size_t OpenQuote = std::string_view::npos;
};

class TDelimitedReader {
 public:
  // REQUIRES: divider != NUL and divider != quote; neither is CR or LF when
  // quotedLineBreaks (which an escape character or a blank rule turns off).
  TDelimitedReader(char divider, char quote, char escape = '\0', bool quotedLineBreaks = false,
                   TBlankRules blanks = {}) noexcept;
  TDelimitedReader(const TDelimitedReader&) = delete;  // FField may point into FScratch
  TDelimitedReader& operator=(const TDelimitedReader&) = delete;

  // Where the record that starts at `pos` (<= text.size()) of `text` ends;
  // `atEnd`: the text's end is the input's end. Reads only.
  [[nodiscard]] TRecordSpan FindRecord(std::string_view text, std::size_t pos,
                                       bool atEnd) const noexcept;
  // Starts on a record (without its final line end: [pos, End) of its
  // span). Every record, even an empty line, has at least one field.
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
  enum TByteClass : std::uint8_t { bcContent, bcDivider, bcQuote, bcLineEnd };

  void TakeQuoted();
  void TakeUnquoted() noexcept;
  // Where a quote followed by `at` closes its field: at the divider (or the
  // line's end) there, with Trim after blanks; npos when it does not.
  [[nodiscard]] std::size_t ClosingAt(std::size_t at) const noexcept;
  // The field cut ended at `close` (a divider or the line's end): where the
  // next one starts, past a run of blanks with Runs.
  void NextFrom(std::size_t close) noexcept;
  // True for a blank that is no divider (one Trim drops).
  [[nodiscard]] bool TrimmedAt(std::size_t at) const noexcept {
    return FTrim && IsSpaceOrTab(FLine[at]) &&
           FClass[static_cast<unsigned char>(FLine[at])] == bcContent;
  }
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
  bool FLineBreaks;                      // quoted fields may hold line breaks
  bool FRuns;                            // a run of blanks is the divider
  bool FTrim;                            // blanks around a field are dropped
};

// The fields of a row's surplus text (TRowText::After: what its line had
// after the fields taken, the divider that ended the last of them first), as
// a reader of these settings takes fields; none for an empty text. A quote
// character equal to the divider quotes nothing.
[[nodiscard]] std::vector<std::string> SplitSurplusFields(std::string_view after, char divider,
                                                          char quote, char escape,
                                                          TBlankRules blanks = {});
