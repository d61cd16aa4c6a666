// Private to dataset/: do not include outside it.
//
// TFileStream: a table file read straight through, for TLineStore's
// OpenStream and StreamRecords. The file is never mapped (a file changed
// under a mapping would end the process); it is read into the buffers of a
// few parts at a time, in one of two ways:
//   - side by side, for a regular file whose records are its lines (no
//     quoted line breaks): each part reads its own share of the file with
//     pread() on the thread that makes it, from one byte before its share
//     to the first line end after it, and holds the records that begin in
//     its share (a record across a cut is the part's it begins in, read on
//     past the share's end; a share inside one long record holds none);
//   - in turn, for a pipe or with quoted line breaks (whose cuts can only be
//     found from the start): each part takes what the part before left of
//     its last record and reads on with read() to about kPartBytes, then
//     gives what follows its last complete record to the next (without
//     quoted line breaks a record ends at a line end, found from the end;
//     with them the records are found from the start, so that a cut is
//     never inside a quoted field).
// The splitting into fields and the filter run on the helper threads side
// by side (host/rtl/OrderedParts.h), and the parts are handed to the sink
// in order by the calling thread; both ways give the same records.
//
// The rules are the loader's (grid/internal/FileLoader.h) as
// TDelimitedReader (grid/DelimitedReader.h) states them: a byte-order mark
// at the start is no text; an OEM file is converted as it is read; with a
// comment character, comment lines and empty lines are no records (nor,
// before it, the header); without one empty lines are no records, unless
// an escape character makes them records of one empty field; a record has
// the header's number of fields, padded with empty ones, its surplus fields
// counted for the summary; without a header line the columns are as many
// as the widest of the first kWidthSampleRecords records has fields.
//
// Memory: the buffers of a fixed number of parts (the threads + 2; each
// kPartBytes and the line that crosses its end, or the record that is
// longer, and for a sink that wants texts a view per field of each record
// in view), whatever the file's size.
//
// Errors: as the loader's, naming the file: "Cannot read file 'F': line 6
// is longer than 1073741824 bytes", "... the quoted field that begins on
// line 9 (record 5) is not closed before the end of the file", a read
// error. They are raised when the part at fault is handed over: the
// records before it have been.
//
// Owns:    the descriptor, what was read ahead of the parts.
// Borrows: nothing.
// Threads: Run from one thread; it starts and ends its helpers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dataset/internal/FilterPlan.h"
#include "grid/TextLayout.h"
#include "host/rtl/UniqueFd.h"

class TRecordStreamSink;

namespace lst_dataset_detail {

struct TStreamDialect {
  char Divider = '\t';
  char Quote = '"';  // NUL: none
  char Escape = '\0';
  char Comment = '\0';
  bool Oem = false;
  bool HeaderLine = true;
  bool QuotedLineBreaks = false;  // honoured only with a quote character and no escape one
  std::size_t MaxLine = std::size_t{1} << 30;
};

struct TFileStream {
  // A part's share of the file, about (a record longer than it is read whole).
  static constexpr std::size_t kPartBytes = std::size_t{1} << 20;

  TFileStream(TUniqueFd fd, std::string fileName, const TStreamDialect& dialect);

  // Reads the head of the file: answers the field names (the header's
  // fields, or Field1..FieldN), and keeps what follows for Run.
  std::vector<std::string> ReadHead();
  // Reads the records after the head; hands those that pass `plan` to
  // `sink`, each with the cells of `columns` (a grid column per text, -1:
  // the empty text), of the field types `types` (one per column).
  void Run(const TFilterPlan& plan, const std::vector<int>& columns,
           const std::vector<TFieldType>& types, TRecordStreamSink& sink);

  TUniqueFd Fd;
  std::string FileName;
  TStreamDialect Dialect;
  std::size_t Columns = 1;    // the table's columns, from the head
  std::string Carry;          // read, not yet given to a part
  bool Eof = false;           // the read reached the file's end
  long long LinesBefore = 0;  // lines of the file before Carry's first byte
  long long RecordsRead = 0;  // records handed so far (for messages)
  TSurplusSummary Surplus;    // of the records handed so far
  bool Ran = false;
  // The share of a part (tests make it small, to cut a small file often).
  std::size_t PartBytes = kPartBytes;
  // Whether a regular file may be read side by side (tests turn it off to
  // take the way a pipe is read over the same files).
  bool SideBySide = true;
};

// The surplus summary of what `stream` handed so far.
[[nodiscard]] inline TSurplusSummary StreamedSurplus(const TFileStream& stream) noexcept {
  return stream.Surplus;
}

}  // namespace lst_dataset_detail
