// Encodes grid rows as lines of delimited text, so that the reader
// (grid/DelimitedReader.h) gives back the same cells.
//
// Rules, when the quote character is not NUL: a cell is written quoted (the
// quote character, the content with every quote character doubled, the quote
// character) when it contains the divider, begins with the quote character,
// is the empty only cell of a one-column row (which would otherwise be an
// empty line, and empty lines hold no record), or is the first cell of its
// line and the line would begin with the comment character (the cell begins
// with it, or is empty and the divider is that character): the line would
// read as a comment. Every other cell is written as
// it stands. CR and LF inside a cell are written as spaces (without an
// escape character, see below): the format is line-based and a line break
// would split the record; with quoted line breaks (and a quote character)
// such a cell is quoted instead and its line breaks written as they are.
// With the quote character NUL cells are
// written as they stand (CR and LF still become spaces), so a divider in a
// cell splits it on reading.
//
// The limits: a cell in which a quote character stands directly before the
// divider does not read back the same. It has to be quoted (it holds the
// divider), and the doubled quote before the divider then reads as the
// closing quote of the field (with quoted line breaks, a quote before a
// line break likewise). With quoting off, a cell that holds the divider, a
// first cell that begins with the comment character, and the empty only
// cell of a line (an empty line) do not; with a comment character that is
// the quote character, neither does a first cell that must be quoted; and a
// line break becomes a space unless it may be quoted. CheckCell tells such
// a cell from the others, so that an edit can be refused before it is made.
// (Settings that cannot carry a table at all are outside this promise: a
// divider or quote character that is CR or LF.)
//
// With an escape character E (NUL: none), a cell is escaped before it is
// quoted: E is written as E E, TAB as E t, LF as E n, CR as E r and a zero
// byte as E 0, which the reader with the same escape character turns back
// (so a line break survives, and a TAB divider in a cell needs no quotes);
// quoting then follows the rules above for what remains. Quoted line breaks
// do not apply: an escaped text is one line a record.
//
// Blanks (TBlankRules, DelimitedReader.h): with Runs the divider written
// between cells is the divider given when it is a space or a TAB, else a
// TAB, and a cell is quoted when it holds a space or a TAB (both divide on
// reading) or is empty (its dividers would read as one); with Trim, a cell
// that begins or ends with a blank is quoted (quotes keep its blanks). With
// the quote character NUL such cells cannot be written so that they read
// back the same (CheckCell; an empty last cell can: blanks that end a line
// divide nothing).
//
// OEM files: the finished line is converted from the ANSI to the OEM code
// page, the exact inverse of the reader's conversion, so a file keeps its
// code page.
//
// Owns:    the line buffer (reused from line to line).
// Borrows: nothing.
// Threads: one writer per thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "grid/TextLayout.h"

// Why a format cannot carry a value (TDelimitedWriter::CheckCell); each
// completes "its value ...".
inline constexpr const char* kCannotHoldLineBreak =
    "holds a line break, which the file's format keeps only inside quotes (QuotedLineBreaks)";
inline constexpr const char* kCannotHoldLineBreakUnquoted =
    "holds a line break, and the file's format has no quote character";
inline constexpr const char* kCannotHoldDivider =
    "holds the divider, and the file's format has no quote character";
inline constexpr const char* kCannotHoldQuoteBeforeDivider =
    "holds a quote character before the divider, which would read back as the end of the field";
inline constexpr const char* kCannotHoldQuoteBeforeLineBreak =
    "holds a quote character before a line break, which would read back as the end of the record";
inline constexpr const char* kCannotHoldCommentStart =
    "begins with the comment character, and the file's format has no quote character: the line "
    "would read as a comment";
inline constexpr const char* kCannotHoldQuotedComment =
    "must be quoted at the start of its line, and the quote character is the comment character: "
    "the line would read as a comment";
inline constexpr const char* kCannotHoldBlank =
    "holds a space or a TAB, which divide fields in the file's format, and it has no quote "
    "character";
inline constexpr const char* kCannotHoldEmptyBetween =
    "is empty, and the file's format has no quote character: the blanks around it would read as "
    "one divider";
inline constexpr const char* kCannotHoldEdgeBlank =
    "begins or ends with a space or a TAB, which the file's format trims, and it has no quote "
    "character";
inline constexpr const char* kCannotHoldEmptyLine =
    "is empty and alone on its line, and the file's format has no quote character: an empty line "
    "holds no record";

class TDelimitedWriter {
 public:
  // REQUIRES: divider != NUL and divider != quote. `comment`: the comment
  // character of the file (NUL: none); `escape`: its escape character (NUL:
  // none). `quotedLineBreaks`: a cell that holds a line break is quoted, the
  // break kept (with a quote character and no escape character).
  TDelimitedWriter(char divider, char quote, bool oem, char comment = '\0', char escape = '\0',
                   bool quotedLineBreaks = false, TBlankRules blanks = {}) noexcept;
  TDelimitedWriter(const TDelimitedWriter&) = delete;
  TDelimitedWriter& operator=(const TDelimitedWriter&) = delete;

  // Starts a new line.
  void BeginLine() noexcept {
    FLine.clear();
    FFirstCell = true;
  }
  // Appends one cell (with a divider in front of every cell but the first).
  // onlyCell: the cell is the whole row (a one-column grid).
  void AddCell(std::string_view cell, bool onlyCell) {
    const bool lineStart = FFirstCell;
    if (!FFirstCell) FLine.push_back(FDivider);
    FFirstCell = false;
    AppendCell(FLine, cell, onlyCell, lineStart);
  }
  // Appends `text` as it stands (a row's surplus fields, which are kept as
  // read), converted with the line for OEM files.
  void AddText(std::string_view text) {
    if (!text.empty()) FLine.append(text);
    FFirstCell = false;
  }
  // Appends the encoded cell alone (no divider, no conversion) to `out`, for
  // callers that build many lines in one buffer. lineStart: the cell is the
  // first of its line.
  void AppendCell(std::string& out, std::string_view cell, bool onlyCell,
                  bool lineStart = false) const;
  // As AppendCell, writing at `out` and answering the end of what it wrote.
  // REQUIRES: room for 2 * cell.size() + 2 bytes at out.
  char* AppendCellTo(char* out, std::string_view cell, bool onlyCell,
                     bool lineStart = false) const noexcept;
  [[nodiscard]] char GetDivider() const noexcept { return FDivider; }
  // Why `cell`, written as AppendCell writes it, would not read back as the
  // same text (one of the kCannotHold... texts below), or null when it
  // would. Checks what the format can carry, not the limits of the grid.
  // lastCell: no cell follows it on its line.
  [[nodiscard]] const char* CheckCell(std::string_view cell, bool onlyCell, bool lineStart,
                                      bool lastCell = true) const noexcept;
  // The finished line without its line end, converted for OEM files.
  // Valid until the next BeginLine or AddCell.
  [[nodiscard]] std::string_view EndLine();

 private:
  // Bit flags, so that one pass ORs together what a cell holds.
  enum TByteClass : std::uint8_t {
    bcPlain = 0,
    bcDivider = 1,
    bcQuote = 2,
    bcLineBreak = 4,
    bcEscaped = 8,  // written as the escape character and a letter
  };

  // The classes of the bytes the cell holds, ORed together.
  [[nodiscard]] unsigned Holds(std::string_view cell) const noexcept;
  // True when `cell`, written as it stands, would make its line begin with
  // the comment character (lineStart: it is the line's first cell).
  [[nodiscard]] bool CommentLike(std::string_view cell, bool lineStart) const noexcept;
  // True when a blank rule needs `cell` quoted: with Runs an empty one or
  // one that holds a blank (`holds` says), with Trim one with a blank at an
  // end that is written as a blank.
  [[nodiscard]] bool BlanksNeedQuotes(std::string_view cell, unsigned holds) const noexcept;

  std::array<TByteClass, 256> FClass{};  // constant after construction
  std::string FLine;                     // the line being built
  bool FFirstCell = true;                // no divider before the next cell
  char FDivider;                         // field divider
  char FQuote;                           // quote character, NUL for none
  char FComment;                         // comment character, NUL for none
  char FEscape;                          // escape character, NUL for none
  bool FOem;                             // convert lines to the OEM code page
  bool FLineBreaks;                      // line breaks are written quoted, not as spaces
  bool FRuns;                            // a run of blanks divides on reading
  bool FTrim;                            // blanks around a value are dropped on reading
};
