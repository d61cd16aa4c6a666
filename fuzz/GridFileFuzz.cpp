// Fuzz target of the delimited-file reader: loads the input as a file into a
// grid with random format settings, checks the grid's shape, compares it with
// a plain record-by-record reading (the text file's line rules and the
// reference reader's record and field rules, which the file loader follows;
// the rest of a record after the header's count of fields is the row's
// surplus), saves it, loads the saved file again and compares the two
// grids, surplus included. With PreserveText the saved file must be the
// input byte for byte.
//
// Input: byte 0 the divider (NUL becomes TAB: a divider is never NUL), byte 1
// the quote character (NUL: no quoting), byte 2 bit 0 set for an OEM file,
// bit 1 for a file without a header line, bits 2-3 the line end written
// (TLineEnd; 3 is CR LF too, and the file is loaded in parts on helper
// threads as a large file is: any work is worth a part), bit 4 for '#' as
// the comment character, bit 5 for '\\' as the escape character, bit 6 for
// PreserveText, bit 7 for QuotedLineBreaks; the file's bytes follow.
// Allowed to escape: EInOutError from saving; from loading only for a
// quoted field the file does not close (with QuotedLineBreaks).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTempFile.h"
#include "grid/DelimitedReader.h"
#include "grid/StrGrid.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Parallelism.h"

namespace {

void CheckShape(const TStrGrid& grid) {
  LST_FUZZ_CHECK(grid.GetColCount() >= 1 && (grid.GetRowCount() >= 1 || !grid.GetHeaderLine()),
                 "a loaded file has a header row of at least one column");
  LST_FUZZ_CHECK(static_cast<long long>(grid.GetCount()) ==
                     static_cast<long long>(grid.GetRowCount()) * grid.GetColCount(),
                 "Count == RowCount * ColCount");
  for (int i = 0; i < grid.GetCount(); ++i) {
    LST_FUZZ_CHECK(grid.GetObject(i) == nullptr, "loaded cells carry no object");
  }
}

// What the format cannot carry back: a quote character directly before the
// divider inside a cell (it reads back as the end of the field, the writer's
// documented limit); without a quote character, a record written as one
// empty field, of a one-column grid or short (an empty line, which holds no
// record).
bool RoundTrips(const TStrGrid& grid) {
  const char comment = grid.GetCommentChar();
  if (comment != '\0') {
    // Without quoting a line that begins with the comment character is a
    // comment; with the quote character as the comment character, so is a
    // quoted first field.
    if (comment == grid.GetSepChar()) return false;
    if (grid.GetSepChar() == '\0')
      for (int r = 0; r < grid.GetRowCount(); ++r) {
        const std::string_view first = grid.GetCellView(0, r);
        if (first.empty() ? comment == grid.GetDivChar() && grid.GetColCount() > 1
                          : first.front() == comment)
          return false;
      }
  }
  const char escape = grid.GetEscapeChar();
  // The escape character as the divider or the quote character is outside
  // what the format promises.
  if (escape != '\0' && (escape == grid.GetDivChar() || escape == grid.GetSepChar())) return false;
  // With escapes an empty line is a record, unless comments make it side text.
  if (grid.GetSepChar() == '\0' && (escape == '\0' || comment != '\0')) {
    // A line of one empty field: a one-column grid's, or a short record's;
    // with a comment character the header's too (an empty line is then a
    // comment line, not even an empty header).
    const bool headerToo = !grid.GetHeaderLine() || comment != '\0';
    for (int r = headerToo ? 0 : 1; r < grid.GetRowCount(); ++r) {
      if (grid.GetColCount() != 1 && grid.GetRowText(r).Fields != 1) continue;
      bool empty = true;
      for (int c = 0; c < grid.GetColCount() && empty; ++c) empty = grid.GetCellView(c, r).empty();
      if (empty) return false;
    }
    return true;
  }
  if (grid.GetSepChar() == '\0') return true;
  const char pair[] = {grid.GetSepChar(), grid.GetDivChar()};
  const char beforeCr[] = {grid.GetSepChar(), '\r'};
  const char beforeLf[] = {grid.GetSepChar(), '\n'};
  for (int i = 0; i < grid.GetCount(); ++i) {
    const std::string_view cell = grid.GetView(i);
    if (cell.find(std::string_view(pair, 2)) != std::string_view::npos) return false;
    // With quoted line breaks a quote before a line break closes the field too.
    if (grid.GetQuotedLineBreaks() &&
        (cell.find(std::string_view(beforeCr, 2)) != std::string_view::npos ||
         cell.find(std::string_view(beforeLf, 2)) != std::string_view::npos))
      return false;
  }
  return true;
}

// The records of the file as a plain reading finds them: after the
// byte-order mark, the header (comment lines before it skipped), then every
// record that is not an empty line nor a comment line; the texts without
// their line ends, in the code page they are split in. A comment line is
// one that begins with the comment character as the file holds it; the
// divider and quote character are found in converted text. False when a
// quoted field is still open at the end (the load must fail). `headerLine`:
// a line of the file is the header (not so in an empty file, or one of
// comments only). With an escape character (and no comment character) an
// empty line is a record too.
bool ModelRecords(std::string_view file, char divider, char quote, bool oem, bool header,
                  char comment, char escape, bool lineBreaks, std::vector<std::string>& records,
                  bool& headerLine) {
  const bool emptyRecords = escape != '\0' && comment == '\0';
  if (file.starts_with(kByteOrderMark)) file.remove_prefix(kByteOrderMark.size());  // no text
  const auto asRead = [oem](char c) {
    return oem ? static_cast<char>(AnsiToOemByte(static_cast<unsigned char>(c))) : c;
  };
  const TDelimitedReader reader(asRead(divider), asRead(quote), '\0', lineBreaks);
  const auto isLineEnd = [&](std::size_t at) { return file[at] == '\r' || file[at] == '\n'; };
  const auto pastLine = [&](std::size_t at) {
    while (at < file.size() && !isLineEnd(at)) ++at;
    if (at < file.size())
      at += file[at] == '\r' && at + 1 < file.size() && file[at + 1] == '\n' ? 2u : 1u;
    return at;
  };
  bool first = header;
  std::size_t p = 0;
  while (p < file.size()) {
    const bool empty = isLineEnd(p);
    // Comment lines, and with a comment character the empty lines among
    // them; after the header (or without one) every empty line that is no
    // record.
    if ((comment != '\0' && (file[p] == comment || empty)) || (empty && !first && !emptyRecords)) {
      p = pastLine(p);
      continue;
    }
    const TRecordSpan span = reader.FindRecord(file, p, true);
    if (!span.Complete) return false;
    std::string text(file.substr(p, span.End - p));
    if (oem) OemToAnsi(text.data(), text.size());
    records.push_back(std::move(text));
    first = false;
    p = span.Next;
  }
  headerLine = header && !records.empty();
  if (header && records.empty()) records.emplace_back();  // an empty file has one empty header line
  return true;
}

// The grid's cells as a plain reading gives them: the header's fields, then
// for each record exactly as many fields (padded, or cut); and each row's
// surplus, the rest of its record after the fields taken. Without a header
// every record is a record, as wide as the widest of the first 1,000 (at
// least one field).
std::vector<std::string> ModelCells(const std::vector<std::string>& records, char divider,
                                    char quote, char escape, bool header, bool lineBreaks,
                                    int& rows, int& columns, std::vector<std::string>& surplus) {
  TDelimitedReader reader(divider, quote, escape, lineBreaks);
  std::vector<std::string> cells;
  rows = 0;
  columns = 0;
  if (!header) {
    columns = 1;
    int seen = 0;
    for (const std::string& record : records) {
      if (seen++ == TStrGrid::kWidthSampleRecords) break;
      reader.Reset(record);
      int fields = 0;
      while (reader.Next()) ++fields;
      columns = std::max(columns, fields);
    }
  }
  for (const std::string& record : records) {
    reader.Reset(record);
    if (rows == 0 && header) {
      while (reader.Next()) {
        cells.emplace_back(reader.GetField());
        ++columns;
      }
      surplus.emplace_back();
    } else {
      bool taken = true;
      for (int c = 0; c < columns; ++c) {
        taken = taken && reader.Next();
        cells.emplace_back(taken ? reader.GetField() : "");
      }
      surplus.emplace_back(taken ? reader.GetRest() : std::string_view());
    }
    ++rows;
  }
  return cells;
}

void Configure(TStrGrid& grid, char divider, char quote, std::uint8_t flags) {
  grid.SetDivChar(divider);
  grid.SetSepChar(quote);
  grid.SetWinText((flags & 1) == 0);
  grid.SetHeaderLine((flags & 2) == 0);
  const unsigned lineEnd = (flags >> 2) & 3;
  grid.SetLineEnd(lineEnd <= leAsRead ? static_cast<TLineEnd>(lineEnd) : leCRLF);
  grid.SetCommentChar((flags & 16) != 0 ? '#' : '\0');
  grid.SetEscapeChar((flags & 32) != 0 ? '\\' : '\0');
  grid.SetPreserveText((flags & 64) != 0);
  grid.SetQuotedLineBreaks((flags & 128) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const char divider = data[0] == 0 ? '\t' : static_cast<char>(data[0]);
  const char quote = static_cast<char>(data[1]);
  const std::uint8_t flags = data[2];
  const bool oem = (flags & 1) != 0;
  const bool header = (flags & 2) == 0;
  static const std::string input = FuzzTempPath("grid-in");
  static const std::string saved = FuzzTempPath("grid-out");
  const TFuzzFilesGuard guard({input, saved});
  WriteFuzzFile(input, data + 3, size - 3);

  // In parts, the cuts between them fall inside records and quoted fields.
  struct TParts {
    TParallelism Saved = GetParallelism();
    explicit TParts(bool on) {
      if (on) SetParallelism({4, 1});
    }
    ~TParts() { SetParallelism(Saved); }
  } parts(((flags >> 2) & 3) == 3);
  TStrGrid grid;
  Configure(grid, divider, quote, flags);
  const auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
  // Records may span lines only with a quote character that, like the
  // divider, is no line end, and without an escape character.
  const bool lineBreaks = grid.GetQuotedLineBreaks() && grid.GetEscapeChar() == '\0' &&
                          quote != '\0' && !lineEnd(quote) && !lineEnd(divider) && divider != quote;
  const std::string_view file(reinterpret_cast<const char*>(data + 3), size - 3);
  std::vector<std::string> records;
  bool headerLine = false;
  const bool complete =
      divider == quote ||
      ModelRecords(file, divider, lineEnd(quote) ? '\0' : quote, oem, header, grid.GetCommentChar(),
                   grid.GetEscapeChar(), lineBreaks, records, headerLine);
  try {
    grid.LoadFromFile(input);
  } catch (const EInOutError&) {
    LST_FUZZ_CHECK(!complete, "only a quoted field left open fails the load");
    LST_FUZZ_CHECK(grid.GetRowCount() == 0 && grid.GetCount() == 0, "a failed load keeps nothing");
    return 0;
  }
  LST_FUZZ_CHECK(complete, "a quoted field left open fails the load");
  CheckShape(grid);
  if (divider != quote) {  // the splitter requires them to differ
    int rows = 0;
    int columns = 0;
    std::vector<std::string> surplus;
    const std::vector<std::string> cells =
        ModelCells(records, divider, lineEnd(quote) ? '\0' : quote, grid.GetEscapeChar(), header,
                   lineBreaks, rows, columns, surplus);
    LST_FUZZ_CHECK(grid.GetRowCount() == rows, "the rows of a record-by-record reading");
    LST_FUZZ_CHECK(grid.GetColCount() == columns, "the columns of a record-by-record reading");
    for (int i = 0; i < grid.GetCount(); ++i) {
      LST_FUZZ_CHECK(grid.GetView(i) == cells[static_cast<std::size_t>(i)],
                     "the cells of a record-by-record reading");
    }
    for (int r = 0; r < rows; ++r) {
      LST_FUZZ_CHECK(grid.GetRowText(r).After == surplus[static_cast<std::size_t>(r)],
                     "the surplus of a record-by-record reading");
    }
  }

  // The writer requires a divider that is not the quote character; a grid
  // can still be set up that way, and saving must then at least not fail.
  try {
    grid.SaveToFile(saved);
  } catch (const EInOutError&) {
    return 0;
  }
  // A divider or quote character that is itself a line end cannot survive
  // a line-based file: such settings are not compared either.
  if (divider == quote || lineEnd(divider) || lineEnd(quote)) return 0;
  // Kept as read, an unedited grid is its file again, byte for byte (but
  // for a header that no line of the file held: an empty file, or one of
  // comments only).
  if (grid.GetPreserveText() && (headerLine || !header))
    LST_FUZZ_CHECK(ReadFuzzFile(saved) == file, "an unedited grid kept as read is its file");
  if (!RoundTrips(grid)) return 0;

  TStrGrid again;
  Configure(again, divider, quote, flags);
  again.LoadFromFile(saved);
  CheckShape(again);
  LST_FUZZ_CHECK(again.GetRowCount() == grid.GetRowCount(), "reloading keeps the rows");
  LST_FUZZ_CHECK(again.GetColCount() == grid.GetColCount(), "reloading keeps the columns");
  for (int i = 0; i < grid.GetCount(); ++i) {
    LST_FUZZ_CHECK(again.GetView(i) == grid.GetView(i), "reloading keeps every cell");
  }
  for (int r = 0; r < grid.GetRowCount(); ++r) {
    LST_FUZZ_CHECK(again.GetRowText(r).After == grid.GetRowText(r).After,
                   "reloading keeps every row's surplus");
  }
  // Saving the reloaded grid writes the same file again.
  const std::string first = ReadFuzzFile(saved);
  again.SaveToFile(saved);
  LST_FUZZ_CHECK(ReadFuzzFile(saved) == first, "saving is stable");
  return 0;
}
