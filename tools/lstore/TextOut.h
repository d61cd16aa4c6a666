// The text forms in which lstore prints a table: TSV for scripts, an aligned
// table for people, and JSON. They work on plain rows of 8-bit text, so they
// know nothing of datasets.
//
// TSV: the first line holds the field names, then one line per record; fields
// are separated by TAB and lines end with LF. In names and values a
// backslash, TAB, LF and CR are written as \\, \t, \n and \r, so every line
// of the output is one record.
//
// Table: the names, a rule of dashes under each, then the records, every
// column padded to its widest entry and columns two blanks apart. Entries are
// escaped as in TSV so that a value cannot break the layout. Widths are
// terminal cells (DisplayWidth of host/rtl/VisibleText.h: a wide character
// takes two, a byte that is not UTF-8 one).
//
// JSON: an array of objects, one per record, mapping each field name to its
// value. A text that is valid UTF-8 is written as it is; any other text is
// read byte for byte as Latin-1 (each byte is the code point of its value),
// so the output is always valid UTF-8 JSON.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/rtl/VisibleText.h"

// A table as lstore prints it.
struct TTableText {
  std::vector<std::string> Names;              // the field names, in order
  std::vector<std::vector<std::string>> Rows;  // one entry per name in each row
};

enum TTextFormat : unsigned char { tfTable, tfTsv, tfJson };

// `text` with backslash, TAB, LF and CR written as \\, \t, \n, \r.
[[nodiscard]] std::string EscapeTsv(std::string_view text);
// The values joined by TAB, each escaped as EscapeTsv does.
[[nodiscard]] std::string TsvLine(const std::vector<std::string>& values);

// `text` as a JSON string literal, quotes included (see the Latin-1 rule).
[[nodiscard]] std::string JsonString(std::string_view text);

void WriteTsv(std::ostream& out, const TTableText& table);

// TSV lines (as WriteTsv writes them) gathered in one large buffer that is
// handed to the stream whenever it fills, so that a table of any size is
// written without holding it: a value is escaped straight into the buffer,
// 16 bytes at a time, never with an allocation.
//
// Owns:    the buffer. Borrows: `out`, for the writer's life.
// Threads: one thread at a time.
class TTsvWriter {
 public:
  explicit TTsvWriter(std::ostream& out);
  TTsvWriter(const TTsvWriter&) = delete;
  TTsvWriter& operator=(const TTsvWriter&) = delete;
  // Drops what Flush has not handed over (a job that fails part way writes
  // no more).
  ~TTsvWriter() = default;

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
  // Hands the buffer to the stream and flushes it.
  void Flush();

 private:
  // Room for `bytes` more at FBuffer[FSize]: hands the buffer over first
  // when it lacks the room, and widens it for a value larger than itself.
  void Room(std::size_t bytes);
  void Hand();  // writes FBuffer[0, FSize) to the stream

  std::ostream& FOut;
  std::unique_ptr<char[]> FBuffer;  // the lines not yet handed over
  std::size_t FCapacity = 0;        // bytes of FBuffer
  std::size_t FSize = 0;            // bytes in use
  bool FLineStarted = false;        // a value is on the current line
};
void WriteAlignedTable(std::ostream& out, const TTableText& table);
void WriteJson(std::ostream& out, const TTableText& table);
void WriteTable(std::ostream& out, const TTableText& table, TTextFormat format);
