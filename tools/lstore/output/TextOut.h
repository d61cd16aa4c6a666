// The text forms in which lstore prints a table: TSV for scripts, an aligned
// table for people, JSON, CSV, a Markdown table, and raw, the table's own
// file format. They work on plain rows of 8-bit text, so they know nothing
// of datasets.
//
// TSV: the first line holds the field names, then one line per record; fields
// are separated by TAB and lines end with LF. In names and values a
// backslash, TAB, LF and CR are written as \\, \t, \n and \r, so every line
// of the output is one record.
//
// Table: the names, a rule of dashes under each, then the records, every
// column padded to its widest entry (a column of numbers on the left, so
// that they stand right-aligned) and columns two blanks apart. It is for
// people: entries are shown as VisibleText shows them (a TAB as \t, ESC as
// \e, ...), so that a value can neither break the layout nor drive the
// terminal. Widths are terminal cells of that text (DisplayWidth of
// host/rtl/VisibleText.h: a wide character takes two).
//
// JSON: an array of objects, one per record, mapping each field name to its
// value: a string, or for a column of numbers or truth values the value
// itself (12, -0.5, 1e+21, true), and null for an empty value of a typed
// column. A text that is valid UTF-8 is written as it is; any other text is
// read byte for byte as Latin-1 (each byte is the code point of its value),
// so the output is always valid UTF-8 JSON. A name that an earlier column
// already has (a header may repeat names) is written with "#2", "#3", ...
// after it, so that every column keeps its value in readers that keep one
// value per key (JsonKeys).
//
// CSV (RFC 4180): the names, then one line per record, fields separated by
// commas and lines ended with CR LF. A field that holds a comma, a quote,
// CR or LF is enclosed in quotes, its quotes doubled; so is the empty only
// field of a line, which would otherwise be an empty line. Bytes are
// written as they are (no code-page or UTF-8 assumption).
//
// Markdown: a pipe table, "| a | b |" lines under a rule of dashes, columns
// padded as in the aligned table; entries are shown as there, with every
// '|' written as \| so that it stays inside its cell.
//
// Raw: the table's own format, as its write-back writes a file: its
// divider, its quoting (grid/DelimitedWriter.h), its code page and its line
// end; the names line only when the table has a header line. A record is
// the values given: a short record of the file comes out padded, which its
// write-back keeps short (the grid's own knowledge, not the fields').
//
// Every form is written as it streams, a line at a time: nothing holds the
// whole text (the table measures its widths in a first pass of its own).
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/DelimitedWriter.h"
#include "host/rtl/VisibleText.h"

enum TTextFormat : unsigned char { tfTable, tfTsv, tfJson, tfCsv, tfMarkdown, tfRaw };

// What the raw form writes like: a table's file format.
struct TRawDialect {
  char Divider = '\t';
  char Quote = '"';                // NUL: no quoting
  bool Oem = false;                // lines go out in the OEM code page
  std::string LineBreak = "\r\n";  // after every line
  bool HeaderLine = true;          // the names are a line of their own
  char Comment = '\0';             // a first field beginning with it is quoted
};

// What a column holds, for the forms that show values by kind. The values
// of a typed column are its field type's plain texts (host/rtl/ValueText.h),
// empty for no value: numbers are JSON numbers as they stand, truth values
// "true" or "false".
enum TColumnKind : unsigned char {
  ckText,       // any text (a string field)
  ckNumber,     // a number: right-aligned, bare in JSON
  ckBoolean,    // true or false: bare in JSON
  ckTypedText,  // a date or date-time: a JSON string
};

// `text` with backslash, TAB, LF and CR written as \\, \t, \n, \r.
[[nodiscard]] std::string EscapeTsv(std::string_view text);
// The values joined by TAB, each escaped as EscapeTsv does.
[[nodiscard]] std::string TsvLine(const std::vector<std::string>& values);

// The values joined by TAB, each as VisibleText shows it: a record as a
// person reads it on a terminal.
[[nodiscard]] std::string VisibleLine(const std::vector<std::string>& values);

// `text` as a JSON string literal, quotes included (see the Latin-1 rule).
[[nodiscard]] std::string JsonString(std::string_view text);
// Appends JsonString(text) to `out`.
void AppendJsonString(std::string& out, std::string_view text);
// The object keys for columns of these names, in order: each name as it is,
// except that the second and later columns of a name (bytes compared
// exactly) get "#n" after it, n counting from 2 and skipping a key that
// another column has: A, A, B, A give A, A#2, B, A#3.
[[nodiscard]] std::vector<std::string> JsonKeys(const std::vector<std::string>& names);

// TSV lines (as WriteTsv writes them) built in memory: a value is escaped
// straight into the buffer, 16 bytes at a time, and the buffer grows as
// needed. Parts of a table formatted on helper threads each have their own
// and are handed to the stream in order.
//
// Owns:    the buffer. Threads: one thread at a time.
class TTsvText {
 public:
  TTsvText() = default;
  TTsvText(const TTsvText&) = delete;
  TTsvText& operator=(const TTsvText&) = delete;

  // Appends `text` escaped, after a TAB unless it is the first of its line.
  void Value(std::string_view text);
  // As Value for the text at `text` up to its first zero byte, and at most
  // `limit` bytes. The text is searched 16 bytes at a time, for its end and
  // the bytes to escape at once.
  // REQUIRES: text[0, limit + kTerminatedSlack) may be read.
  static constexpr std::size_t kTerminatedSlack = 16;
  void TerminatedValue(const char* text, std::size_t limit);
  // Ends the line with LF.
  void EndLine();
  // The lines so far; valid until the next change.
  [[nodiscard]] std::string_view Text() const noexcept { return {FBuffer.get(), FSize}; }
  // Room for `bytes` in all, kept from then on.
  void Reserve(std::size_t bytes) {
    if (bytes > FCapacity) Grow(bytes - FSize);
  }
  // Forgets the text so far, keeping the room and the place in the line (a
  // value after a part of a line handed over still gets its TAB).
  void Clear() noexcept { FSize = 0; }

 private:
  // Room for `bytes` more at FBuffer[FSize].
  void Room(std::size_t bytes) {
    if (FCapacity - FSize < bytes) Grow(bytes);
  }
  void Grow(std::size_t bytes);

  std::unique_ptr<char[]> FBuffer;  // the lines
  std::size_t FCapacity = 0;        // bytes of FBuffer
  std::size_t FSize = 0;            // bytes in use
  bool FLineStarted = false;        // a value is on the current line
};

// TSV lines gathered in one large buffer that is handed to the stream
// whenever it fills, so that a table of any size is written without
// holding it, never with an allocation per value.
//
// Owns:    the buffer. Borrows: `out`, for the writer's life.
// Threads: one thread at a time.
class TTsvWriter {
 public:
  explicit TTsvWriter(std::ostream& out) : FOut(out) {}
  TTsvWriter(const TTsvWriter&) = delete;
  TTsvWriter& operator=(const TTsvWriter&) = delete;
  // Drops what Flush has not handed over (a job that fails part way writes
  // no more).
  ~TTsvWriter() = default;

  // As TTsvText's.
  static constexpr std::size_t kTerminatedSlack = TTsvText::kTerminatedSlack;
  void Value(std::string_view text) {
    Room(2 * text.size());
    FText.Value(text);
  }
  void TerminatedValue(const char* text, std::size_t limit) {
    Room(2 * limit);
    FText.TerminatedValue(text, limit);
  }
  void EndLine() { FText.EndLine(); }
  // Hands the buffer to the stream and flushes it.
  void Flush();

 private:
  // Hands the buffer over first when `bytes` more would pass its size.
  void Room(std::size_t bytes);

  std::ostream& FOut;
  TTsvText FText;  // the lines not yet handed over
};

// The aligned table, or the Markdown one, in two passes over the same rows:
// Measure each row, then Start (the names and the rule) and Row each row
// again. A row holds one value per name.
//
// Owns:    the names as shown, the widths, a line's scratch.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TAlignedTableWriter {
 public:
  // `kinds`: one per name, or none (all text). `markdown`: the Markdown
  // pipe table.
  TAlignedTableWriter(std::ostream& out, const std::vector<std::string>& names,
                      std::vector<TColumnKind> kinds = {}, bool markdown = false);
  void Measure(std::span<const std::string_view> row);
  void Start();
  void Row(std::span<const std::string_view> row);

 private:
  // Appends `cell` as the table shows it.
  void AppendShown(std::string& out, std::string_view cell) const;
  // The line of `cells` (shown as AppendShown shows them unless `shown`),
  // padded.
  void WriteLine(std::span<const std::string_view> cells, bool shown);

  std::ostream& FOut;
  bool FMarkdown;                    // pipes around the cells, '|' escaped
  std::vector<std::string> FNames;   // as shown
  std::vector<std::size_t> FWidths;  // of each column, at least 1 (a rule of one dash)
  std::vector<bool> FRight;          // of each column: padded on the left
  std::string FLine, FCell;          // scratch, kept from line to line
};

// The JSON array, a record at a time; Finish closes it.
//
// Owns:    the keys as written ("\"Name\": "), a line's scratch.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TJsonWriter {
 public:
  // `kinds`: one per name, or none (all text).
  TJsonWriter(std::ostream& out, const std::vector<std::string>& names,
              std::vector<TColumnKind> kinds = {});
  // One value per name.
  void Record(std::span<const std::string_view> values);
  void Finish();

 private:
  std::ostream& FOut;
  std::vector<std::string> FKeys;
  std::vector<TColumnKind> FKinds;  // of each key
  std::string FLine;
  bool FAny = false;  // a record was written
};

// A small table of texts (every column text) in `format`, as the writers
// above write it.
void WriteRows(std::ostream& out, const std::vector<std::string>& names,
               const std::vector<std::vector<std::string>>& rows, TTextFormat format);
// CSV lines, a record (or the names) at a time.
//
// Owns:    a line's scratch.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TCsvWriter {
 public:
  explicit TCsvWriter(std::ostream& out) : FOut(out) {}
  void Record(std::span<const std::string_view> values);

 private:
  std::ostream& FOut;
  std::string FLine;
};

// Lines in a table's own format, a record (or the names) at a time.
//
// Owns:    the line encoder.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TRawWriter {
 public:
  TRawWriter(std::ostream& out, const TRawDialect& dialect);
  void Record(std::span<const std::string_view> values);

 private:
  std::ostream& FOut;
  TDelimitedWriter FWriter;
  std::string FLineBreak;
};
