// Internal to grid/: do not include from other layers.
//
// TFileLoader: the grid's file reading. The file is read in large pieces
// (the whole file at once when its size is known and below a limit); each
// piece ends after a line end, the unfinished line carried into the next.
// Lines are cut into fields in place inside the piece, which the cells then
// reference: a quoted field with doubled quote characters is collapsed in
// place (its content is never longer than its raw text), and OEM lines are
// converted in place before they are split. No cell text is copied.
//
// The field rules are those of TDelimitedReader (grid/DelimitedReader.h),
// and the line rules those of TTextFile: CR LF, LF or a lone CR end a line, a
// last line without a line end is a line, and an empty file has one empty
// header line. Empty record lines are skipped (with an escape character and
// no comment character they are records); a record gets exactly the
// header's number of cells (padded with empty cells, surplus fields kept
// aside as the row's After text). With an escape character each field is
// unescaped in place once it is cut (its content only gets shorter).
// A UTF-8 byte-order mark at the start is no text of the first line. Without
// a header line every line is a record, and the columns are as many as the
// widest of the first TStrGrid::kWidthSampleRecords records has fields.
// With a comment character, a line that begins with it is no record and not
// the header: such lines, and the empty lines among them, are side text,
// each run of them the Before text of the row after it (referenced in the
// piece where one piece holds both, copied otherwise), the last run the
// store's tail.
//
// With a blank rule (Blanks) the fields are cut as TDelimitedReader cuts
// them: blanks skipped and dropped where they stand, the fields packed as
// always; a line of blanks only is a record of one empty field.
//
// With quoted line breaks a record may span lines (a quoted field runs to
// its closing quote, as TDelimitedReader::FindRecord finds it); a piece then
// ends after its last complete record, and a quoted field still open at the
// file's end fails the load. With Preserve, each line the writer would not
// give back the same from its row keeps its text (TRowText::Raw): a
// reference into the piece, or a copy when a quoted field is collapsed in
// place.
//
// A large piece is split on helper threads at line ends (with quoted line
// breaks only at those a pre-pass proves outside quotes, QuoteScan.h); each
// thread builds the blocks of its own lines and they are joined in order,
// so the result is the same as a single pass. Comment lines before the
// header may fill any number of pieces: they are kept as they go.
//
// Errors: Run raises EInOutError naming the file when it cannot read the
// file to its end: a read error, a line longer than MaxLine ("line 6 is
// longer than 1073741824 bytes"; with quoted line breaks "record 4 (from
// line 6) is longer than ..."), a table of more cells than an int counts, a
// quoted field the file does not close ("the quoted field that begins on
// line 9 (record 5) is not closed before the end of the file"), memory that
// cannot be had (std::bad_alloc; EMemoryBudget, a bad_alloc, from the load's
// TMemoryBudget, asked before each piece and each block kept, when the load
// would pass what the process may use). The rows completed before it are in
// the store by then (each piece is added whole once it is split): the caller
// must not take them for the file.
//
// Owns:    the pieces until they are shared with the blocks.
// Borrows: the open descriptor and the file name, for the call.
// Threads: one loader per call; helper threads end before Run returns.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "grid/StrGrid.h"

class TCellStore;
struct TTextPiece;

struct TLoadFormat {
  char Divider = '\t';     // never NUL, never the quote character
  char Quote = '"';        // NUL: no quoting
  bool Oem = false;        // convert each line from the OEM code page first
  bool HeaderLine = true;  // false: the first line is a record too
  // Lines that begin with it are comments; NUL: none. With one, comment
  // lines and empty lines are kept as the rows' side text.
  char Comment = '\0';
  // The escape character of the fields' text (TDelimitedReader); NUL: none.
  // With one (and no comment character) an empty line is a record of one
  // empty field: an escaped text has no line that is no record. With one,
  // quoted fields hold no line breaks.
  char Escape = '\0';
  // The longest line (without its line end) the file may hold, and with
  // quoted line breaks the longest record; a piece stays below 4 GiB, so at
  // most 1 GiB.
  std::size_t MaxLine = std::size_t{1} << 30;
  // Keep, for the writer, the text of every line it would not give back
  // the same from its cells, and empty lines after the header as side text
  // (TStrGrid::GetPreserveText). The line end the writer writes (LineEnd,
  // with leAsRead the file's first one) decides which lines keep theirs.
  bool Preserve = false;
  TLineEnd LineEnd = leCRLF;
  // A field that begins with the quote character runs to its closing quote
  // across line ends (TStrGrid::GetQuotedLineBreaks; nothing without a quote
  // character, or with a divider or quote character that is a line end).
  bool QuotedLineBreaks = false;
  // The line end the writer writes, found by the loader itself (LineEnd,
  // with leAsRead the file's first).
  std::string_view LineBreak = "\r\n";
  // Runs of spaces and TABs as the divider, blanks around values dropped
  // (TDelimitedReader; TStrGrid::GetBlankDivider, GetTrimBlanks). Either
  // makes a text one line a record. With Preserve, a line whose blanks the
  // writer would not give back keeps its text.
  TBlankRules Blanks{};
  // The divider the writer writes between fields (with Blanks.Runs a space
  // or a TAB; else Divider).
  char WrittenDivider = '\t';
};

class TFileLoader {
 public:
  TFileLoader(int fd, const std::string& fileName, const TLoadFormat& format) noexcept
      : FFd(fd), FFileName(fileName), FFormat(format) {}
  TFileLoader(const TFileLoader&) = delete;
  TFileLoader& operator=(const TFileLoader&) = delete;

  // Appends the header and records to `cells` (which should be empty) and
  // sets the counts: rows is 1 once the header is in (0 without a header
  // line), then grows with each piece. `layout` is what the file showed of
  // its own (set as the reading finds it out).
  void Run(TCellStore& cells, int& rows, int& columns, TTextLayout& layout);
  // What Run found of the records with fields beyond the header's count
  // (added up piece by piece as it reads).
  [[nodiscard]] const TSurplusSummary& GetSurplusSummary() const noexcept { return FSurplus; }

 private:
  int FFd;
  const std::string& FFileName;
  TLoadFormat FFormat;
  TSurplusSummary FSurplus;
};

// One helper thread's share of a load: splits the records of the part
// [from, to) of `piece` into rows of `columns` cells, in place, and appends
// them to `cells` (side lines after the last row are dropped). The part
// starts at a record start, after a line end (d[from - 1]) or at the
// piece's first byte, and ends right after a line end or at the piece's
// Size. No byte at or after `to` is read: there the next part begins, which
// its own thread may be packing at the same moment. Run does this for each
// part; tests call it to place a part's end where a read past it faults.
void SplitPart(const TLoadFormat& format, std::shared_ptr<TTextPiece> piece, std::size_t from,
               std::size_t to, int columns, TCellStore& cells);
