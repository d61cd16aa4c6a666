// The text forms in which lstore prints a table, behind one face: a writer
// per form (TsvWriter.h, TableWriter.h, JsonWriter.h, CsvWriter.h,
// RawWriter.h), made by MakeRecordWriter from the form's name, takes the
// field names at its making and then the records, one at a time, in as many
// passes as the form needs. The writers work on plain rows of 8-bit text and
// the field type of each column, so they know nothing of datasets: the
// record source (Records.h) reads a table's records and hands them over,
// and any other source of rows (a file read straight through, say) can feed
// them alike. A row holds each value's text as the file has it; a typed
// column's type decides only how a form shows it (the table right-aligns
// numbers, JSON writes them bare).
//
//   auto writer = MakeRecordWriter(tfCsv, std::cout, names, types, {});
//   for (int pass = 0; pass < writer->GetPasses(); ++pass) {
//     writer->BeginPass(pass);
//     for (const auto& row : rows) writer->Record(row);
//   }
//   writer->Finish();
//
// Every form is written as it streams, a line at a time: nothing holds the
// whole text (the aligned forms measure their widths in a first pass of
// their own).
//
// Owns (each writer): the names as it writes them and a line's scratch.
// Borrows: the stream, for the writer's life. Threads: one at a time, but
//          for what RecordsAtOnce starts itself.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/TextLayout.h"
#include "host/db/DBEnums.h"

class TDirectRecords;
class TProgressSteps;

enum TTextFormat : unsigned char { tfTable, tfTsv, tfJson, tfCsv, tfMarkdown, tfRaw };

// What a column holds, for the forms that show values by kind, from the
// column's field type (ColumnKindOf: the types with plain text forms,
// host/db/FieldText.h; any other type is text). A typed column's texts read
// as its type by those forms; one that does not (empty, NA) is no value.
enum TColumnKind : unsigned char {
  ckText,       // any text (a string field, and a type without plain forms)
  ckNumber,     // a number: right-aligned, bare in JSON
  ckBoolean,    // true or false: bare in JSON
  ckTypedText,  // a date or date-time: a JSON string
};
[[nodiscard]] TColumnKind ColumnKindOf(TFieldType type) noexcept;

// A value as the cursor reads it out of a record buffer: the text at Text,
// up to its first zero byte and at most Limit bytes when Terminated (and
// then Text[Limit, Limit + TTsvText::kTerminatedSlack) may be read too),
// else exactly Text[0, Limit).
struct TBufferText {
  const char* Text;
  std::size_t Limit;
  bool Terminated;
};
// The text of `value`.
[[nodiscard]] std::string_view TextOf(const TBufferText& value) noexcept;

// What a record's line held beyond its values, for the form that writes
// records as their file has them (raw): a short record's own number of
// fields (0: a full record), and the text that followed its last field (the
// surplus fields, the divider first, as they stood).
struct TRowSides {
  std::size_t OwnFields = 0;
  std::string_view After;
};

// What the raw form writes like: a table's file format.
struct TRawDialect {
  char Divider = '\t';
  char Quote = '"';                // NUL: no quoting
  bool Oem = false;                // lines go out in the OEM code page
  std::string LineBreak = "\r\n";  // after every line
  bool HeaderLine = true;          // the names are a line of their own
  char Comment = '\0';             // a first field beginning with it is quoted
  char Escape = '\0';              // TAB, LF, CR, NUL and itself are escaped; NUL: none
  bool LineBreaks = false;         // a value holding a line break is quoted (QuotedLineBreaks)
  TBlankRules Blanks{};            // BlankDivider, TrimBlanks: what must be quoted
};

// How the aligned table (not the Markdown one, which keeps every value
// whole) lays out its columns, so that its first line comes within a
// bounded time and a value cannot push the others off a terminal.
struct TTableLayout {
  // Its first pass measures at most this many records; a later value wider
  // than its column is cut with an ellipsis.
  long long MeasuredRecords = 1000;
  // A column takes at most this many cells (0: no cap): the terminal's width.
  std::size_t MaxColumnWidth = 0;
};

class TRecordWriter {
 public:
  TRecordWriter() = default;
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;
  virtual ~TRecordWriter();

  // The passes over the records the form needs: 2 for a form that measures
  // its columns before it writes them.
  [[nodiscard]] virtual int GetPasses() const noexcept { return 1; }
  // The records the first of two passes takes at most (the first ones);
  // nullopt: all of them.
  [[nodiscard]] virtual std::optional<long long> GetMeasuredRecords() const noexcept {
    return std::nullopt;
  }
  // Before the records of pass `pass` (from 0): a form writes its head (the
  // names line) here.
  virtual void BeginPass(int pass) = 0;
  // One record: a value per name.
  virtual void Record(std::span<const std::string_view> values) = 0;
  // One record with what its line held beyond its values, given where the
  // values are the table's fields in its order: raw writes a short record
  // short and the surplus after it; the other forms write the values.
  virtual void RecordWithSides(std::span<const std::string_view> values, const TRowSides& sides) {
    (void)sides;
    Record(values);
  }
  // True for a form that writes the sides (raw): the source reads them.
  [[nodiscard]] virtual bool WantsSides() const noexcept { return false; }
  // One record as the cursor reads it. The values are measured and given
  // to Record; TSV escapes them as it measures.
  virtual void RecordFromBuffer(std::span<const TBufferText> values);
  // The records [first, first + count) of `records` at once, where the form
  // has a faster way than a record at a time (TSV: formatted in parts on
  // helper threads), each a step of `progress`. False: it has none, and the
  // caller hands them to Record.
  virtual bool RecordsAtOnce(const TDirectRecords& records, int first, int count,
                             TProgressSteps* progress);
  // After the last pass: the form's tail, and the stream flushed where the
  // form buffers.
  virtual void Finish() {}

 private:
  std::vector<std::string_view> FViews;  // RecordFromBuffer's scratch
};

// The writer of `format` for columns named `names`, of the field types
// `types` (one per name, or none: all ftString), whose rows hold values as
// the file has them; `raw` is the table's format for tfRaw, `layout` the
// aligned table's for tfTable.
[[nodiscard]] std::unique_ptr<TRecordWriter> MakeRecordWriter(TTextFormat format, std::ostream& out,
                                                              const std::vector<std::string>& names,
                                                              const std::vector<TFieldType>& types,
                                                              const TRawDialect& raw,
                                                              const TTableLayout& layout = {});
// The same for rows whose values lstore made itself (results computed from
// a table): a column of `kinds` holds its values in their plain forms
// already (host/rtl/ValueText.h), which json writes as they stand, empty as
// null.
[[nodiscard]] std::unique_ptr<TRecordWriter> MakeRecordWriter(TTextFormat format, std::ostream& out,
                                                              const std::vector<std::string>& names,
                                                              const std::vector<TColumnKind>& kinds,
                                                              const TRawDialect& raw);

// A small table of texts (every column text) in `format` (raw in the
// format's defaults), as the writers write it.
void WriteRows(std::ostream& out, const std::vector<std::string>& names,
               const std::vector<std::vector<std::string>>& rows, TTextFormat format);
