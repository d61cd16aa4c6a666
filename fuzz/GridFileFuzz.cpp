// Fuzz target of the delimited-file reader: loads the input as a file into a
// grid with random format settings, checks the grid's shape, compares it with
// a plain line-by-line reading (the text file's line rules and the field
// splitter's field rules, which the file loader follows; the rest of a line
// after the header's count of fields is the row's surplus), saves it, loads
// the saved file again and compares the two grids, surplus included.
//
// Input: byte 0 the divider (NUL becomes TAB: a divider is never NUL), byte 1
// the quote character (NUL: no quoting), byte 2 bit 0 set for an OEM file,
// bit 1 for a file without a header line, bits 2-3 the line end written
// (TLineEnd; 3 is CR LF too), bit 4 for '#' as the comment character, bit 5
// for '\\' as the escape character; the file's bytes follow.
// Allowed to escape: EInOutError from saving (loading never raises).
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
  for (int i = 0; i < grid.GetCount(); ++i) {
    if (grid.GetView(i).find(std::string_view(pair, 2)) != std::string_view::npos) return false;
  }
  return true;
}

// The lines of a text file: CR LF, LF or a lone CR ends a line; a last line
// without a line end is a line; an empty file has none.
std::vector<std::string> LinesOf(std::string_view file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] != '\r' && file[i] != '\n') continue;
    lines.emplace_back(file.substr(start, i - start));
    if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < file.size()) lines.emplace_back(file.substr(start));
  return lines;
}

// The grid's cells as a line-by-line reading gives them: the header's fields,
// then for each non-empty line exactly as many fields (padded, or cut); and
// each row's surplus, the rest of its line after the fields taken.
// Without a header every non-empty line is a record, as wide as the widest
// of the first 1,000 (at least one field). With an escape character (and no
// comment character) an empty line is a record too.
std::vector<std::string> ModelCells(std::string_view file, char divider, char quote, bool oem,
                                    bool header, char comment, char escape, int& rows, int& columns,
                                    std::vector<std::string>& surplus) {
  const bool emptyRecords = escape != '\0' && comment == '\0';
  if (file.starts_with(kByteOrderMark)) file.remove_prefix(kByteOrderMark.size());  // no text
  std::vector<std::string> lines = LinesOf(file);
  // Comment lines, and with them empty lines, are side text: no records.
  if (comment != '\0')
    std::erase_if(lines, [&](const std::string& l) { return l.empty() || l[0] == comment; });
  if (lines.empty() && header) lines.emplace_back();
  TDelimitedReader reader(divider, quote, escape);
  std::vector<std::string> cells;
  rows = 0;
  columns = 0;
  if (!header) {
    columns = 1;
    int seen = 0;
    for (std::string line : lines) {
      if (line.empty() && !emptyRecords) continue;
      if (seen++ == TStrGrid::kWidthSampleRecords) break;
      if (oem) OemToAnsi(line.data(), line.size());
      reader.Reset(line);
      int fields = 0;
      while (reader.Next()) ++fields;
      columns = std::max(columns, fields);
    }
  }
  for (std::string& line : lines) {
    // An empty line holds no record.
    if ((rows > 0 || !header) && line.empty() && !emptyRecords) continue;
    if (oem) OemToAnsi(line.data(), line.size());
    reader.Reset(line);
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

  TStrGrid grid;
  Configure(grid, divider, quote, flags);
  grid.LoadFromFile(input);
  CheckShape(grid);
  if (divider != quote) {  // the splitter requires them to differ
    int rows = 0;
    int columns = 0;
    std::vector<std::string> surplus;
    const std::vector<std::string> cells =
        ModelCells({reinterpret_cast<const char*>(data + 3), size - 3}, divider, quote, oem, header,
                   grid.GetCommentChar(), grid.GetEscapeChar(), rows, columns, surplus);
    LST_FUZZ_CHECK(grid.GetRowCount() == rows, "the rows of a line-by-line reading");
    LST_FUZZ_CHECK(grid.GetColCount() == columns, "the columns of a line-by-line reading");
    for (int i = 0; i < grid.GetCount(); ++i) {
      LST_FUZZ_CHECK(grid.GetView(i) == cells[static_cast<std::size_t>(i)],
                     "the cells of a line-by-line reading");
    }
    for (int r = 0; r < rows; ++r) {
      LST_FUZZ_CHECK(grid.GetRowText(r).After == surplus[static_cast<std::size_t>(r)],
                     "the surplus of a line-by-line reading");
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
  const auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
  if (divider == quote || lineEnd(divider) || lineEnd(quote) || !RoundTrips(grid)) return 0;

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
