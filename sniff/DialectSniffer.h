// What a sample of a delimited text file tells of its dialect, and why: the
// divider, the quote character, whether the first line names the fields,
// the comment character, the line ends, a byte-order mark, fields that span
// lines, the code page, and the types of the columns. Each choice comes
// with the evidence for it in a sentence a person can check ("',' divides
// 1,000 of 1,000 sampled records into 7 fields"), and says when the sample
// fits another choice as well, so that a host never guesses silently.
//
//   TSniffedDialect d = SniffDialect(firstMegabyte);
//   for (const TSniffFinding& f : d.Findings)
//     std::cout << f.Subject << ": " << f.Evidence << (f.Ambiguous ? " (ambiguous)" : "") << '\n';
//   table.SetDChar(d.Divider); table.SetHeaderLine(d.HeaderLine); ...
//
// How each is found (the sample's first MaxRecords records; blank lines and
// comment lines apart):
//   divider   of TAB, ',', ';', '|', ':' and runs of blanks (spaces and
//             TABs, those at a line's ends ignored), the one that divides
//             the most records into one count of two or more fields, ties
//             to more fields, then in that order; another one that divides
//             nearly as many (19 of 20) alike makes the choice ambiguous.
//             A field that begins with the quote is one field, as the
//             component reads it.
//   quote     '"' when a field begins with it and closes before a divider
//             or the line's end, else '\'' when that does; no quote when a
//             field begins with '"' and does not close (quoting would swallow
//             the dividers after it); '"' (the default, which makes no
//             difference) when no field begins with a quote.
//   spanning  a quoted field that closes only on a later line.
//   comments  '#' or '%' beginning lines that come before the first record
//             or do not divide as the records do.
//   header    line 1 against the columns the rest of the sample types: a
//             value that does not read as its column's type speaks for a
//             header, one that does for a record; when every column holds
//             text, line 1 is taken for a header (the format's default) and
//             the choice is marked ambiguous.
//   types     of each column, as the component's InferTypes types it
//             (Integer, Largeint with the version-4 host, Float, Date,
//             DateTime, Boolean, else String; empty values and NA, N/A, NaN,
//             null and None saying nothing), and for a column of dates in
//             another form the pattern that reads every value of it
//             ("Date(%d-%b-%y)"); a column that two patterns read alike
//             (03/04/2024) stays text, and the finding says so.
//   line ends LF, CR LF, CR or a mix; whether the last line has one (known
//             only for a whole file).
//   encoding  ASCII, UTF-8, or 8-bit text: OEM (code page 866) when most of
//             its bytes above 0x7F lie in 0x80..0xAF, where that code page
//             keeps its Cyrillic letters, else an ANSI code page (Latin-1 or
//             Windows-1251).
//
// Nothing here reads a file or raises: a sample is what it is, and an empty
// one gives the format's defaults with findings that say so.
//
// Threads: any; nothing is shared.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TSniffLineEnds : std::uint8_t {
  slNone,   // the sample has no line end
  slLF,     // LF
  slCRLF,   // CR LF
  slCR,     // CR alone
  slMixed,  // more than one of them
};

enum TSniffEncoding : std::uint8_t {
  seAscii,     // no byte above 0x7F
  seUtf8,      // UTF-8, and some characters beyond ASCII
  seEightBit,  // bytes that are not UTF-8: an ANSI code page (Latin-1, 1251)
  seOem,       // bytes that are not UTF-8, most of them where CP866 has its letters
};

// One choice and its evidence.
struct TSniffFinding {
  std::string Subject;     // "divider", "quote", "fields that span lines", "comments",
                           // "header", "line ends", "byte-order mark", "encoding", or
                           // "type of NAME"
  std::string Evidence;    // the choice and why, one sentence
  bool Ambiguous = false;  // the sample fits another choice as well
};

struct TSniffedDialect {
  char Divider = '\t';        // the divider (see BlankDivider)
  bool BlankDivider = false;  // runs of blanks divide the fields (Divider is ' ')
  char Quote = '"';           // '\0': no quoting
  bool QuoteSeen = false;     // a field begins with a quote character
  bool SpanningFields = false;
  char CommentChar = '\0';  // '\0': no comments
  bool HeaderLine = true;
  TSniffLineEnds LineEnds = slNone;
  bool FinalLineEnd = true;  // the last line has a line end (a whole file only)
  bool ByteOrderMark = false;
  TSniffEncoding Encoding = seAscii;
  // The fields: line 1's texts with a header line, else Field1..FieldN; and
  // each one's type as FieldTypes names it ("String", "Integer", ...,
  // "Date(%d-%b-%y)").
  std::vector<std::string> Names;
  std::vector<std::string> Types;
  int Records = 0;  // records sampled (the header line apart)
  bool WholeFile = false;
  std::vector<TSniffFinding> Findings;  // in the order of the subjects above

  [[nodiscard]] bool IsAmbiguous() const noexcept;
  // The "Name=Type" lines of FieldTypes for the columns that are not String.
  [[nodiscard]] std::vector<std::string> FieldTypeLines() const;
};

struct TSniffOptions {
  int MaxRecords = 1000;   // the records looked at, at most
  bool WholeFile = false;  // the sample is the whole file (else its last line may be cut)
};

[[nodiscard]] TSniffedDialect SniffDialect(std::string_view sample,
                                           const TSniffOptions& options = {});
