// TSV, lstore's form for scripts: the first line holds the field names,
// then one line per record; fields are separated by TAB and lines end with
// LF. In names and values a backslash, TAB, LF, CR and a zero byte are
// written as \\, \t, \n, \r and \0, so every line of the output is one
// record and no value ends early in a reader that stops at a zero byte. The
// escaping is one loop (TsvWriter.cpp), which every TSV text of lstore goes
// through. Read with the same escapes and no quoting (a table's EscapeChar
// '\\' and SepChar NUL: lstore's `--from tsv`), the output gives every value
// back as it was; so that it does for a first name that begins with the
// bytes of the UTF-8 byte-order mark too, the output then begins with the
// mark.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/lstore/output/RecordWriter.h"

// `text` with backslash, TAB, LF, CR and NUL written as \\, \t, \n, \r, \0.
[[nodiscard]] std::string EscapeTsv(std::string_view text);
// The text that EscapeTsv wrote as `escaped`: \t, \n, \r, \0 and \\ stand
// for TAB, LF, CR, a zero byte and a backslash. Raises EConvertError "A
// backslash ends the text; write \\ for one" or "Unknown escape \x (use
// \t, \n, \r, \0 or \\)".
[[nodiscard]] std::string UnescapeTsv(std::string_view escaped);
// The values joined by TAB, each escaped as EscapeTsv does.
[[nodiscard]] std::string TsvLine(const std::vector<std::string>& values);

// TSV lines built in memory: a value is escaped straight into the buffer,
// 16 bytes at a time, and the buffer grows as needed. Parts of a table
// formatted on helper threads each have their own and are handed to the
// stream in order.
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

// The TSV form as a record writer: the names line, then the records; the
// records read straight from a table are formatted in parts on helper
// threads (TsvInParts.h). Finish hands the rest over and flushes the stream.
class TTsvRecordWriter final : public TRecordWriter {
 public:
  TTsvRecordWriter(std::ostream& out, std::vector<std::string> names)
      : FOut(out), FNames(std::move(names)), FTsv(out) {}

  void BeginPass(int pass) override;
  void Record(std::span<const std::string_view> values) override;
  void RecordFromBuffer(std::span<const TBufferText> values) override;
  bool RecordsAtOnce(const TDirectRecords& records, int first, int count,
                     TProgressSteps* progress) override;
  void Finish() override { FTsv.Flush(); }

 private:
  std::ostream& FOut;
  std::vector<std::string> FNames;
  TTsvWriter FTsv;
};
