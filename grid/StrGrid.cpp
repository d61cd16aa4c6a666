// The grid's cell addressing, row operations, streaming and side texts.
#include "grid/StrGrid.h"

#include <algorithm>
#include <string>

#include "grid/DelimitedReader.h"
#include "grid/internal/CellStore.h"
#include "grid/internal/HelperThreads.h"
#include "host/classes/Filer.h"

// The store is made once, here, and the methods below dereference FCells without a null test,
// relying on it.
TStrGrid::TStrGrid() : FCells(std::make_unique<TCellStore>()) {}

// Defined in this file because unique_ptr can only delete a complete type, and CellStore.h,
// included above, completes TCellStore.
TStrGrid::~TStrGrid() = default;

int TStrGrid::GetCount() const {
  return FCells->GetCount();
}

std::string_view TStrGrid::GetView(int index) const {
  CheckIndex(index);
  return FCells->View(index);
}

void TStrGrid::Clear() {
  FCells->Clear();
}

int TStrGrid::IndexOf(std::string_view text) const {
  return FCells->FindText(text);
}

// `out` needs room for FColCount views; a grid without columns leaves it untouched. Every cell is
// checked before Views runs, so a row that is cut short raises the error with nothing written to
// `out`.
void TStrGrid::GetRowViews(int row, std::string_view* out) const {
  if (FColCount <= 0) return;
  const int first = CellIndex(0, row);
  // In column order, so that the error names the first cell missing.
  for (int c = 0; c < FColCount; ++c) CheckIndex(CellIndex(c, row));
  FCells->Views(first, FColCount, out);
}

void TStrGrid::TRowReader::Read(int row, std::string_view* out) {
  const int cols = FGrid.FColCount;
  if (cols <= 0) return;
  // The cells of a row are consecutive, so testing its first and last cell is enough. When only
  // the last is missing, the first missing index is the cell count: with 3 columns and 7 cells,
  // row 2 begins at 6, which exists, ends at 8, which does not, and the error names 7.
  const int first = FGrid.CellIndex(0, row);
  FGrid.CheckIndex(first);
  // The error names the first cell missing, as GetRowViews's does.
  if (FGrid.CellIndex(cols - 1, row) >= FGrid.FCells->GetCount())
    FGrid.CheckIndex(std::max(first, FGrid.FCells->GetCount()));
  FGrid.FCells->RowViewsFrom(FHint, first, cols, out);
}

std::string_view TStrGrid::TRowReader::Cell(int col, int row) {
  const int index = FGrid.CellIndex(col, row);
  FGrid.CheckIndex(index);
  return FGrid.FCells->ViewFrom(FHint, index);
}

TRowText TStrGrid::TRowReader::Text(int row) {
  const int first = FGrid.CellIndex(0, row);
  FGrid.CheckIndex(first);
  return FGrid.FCells->RowTextFrom(FHint, first);
}

void TStrGrid::CheckIndex(int index) const {
  if (index < 0 || index >= FCells->GetCount()) IndexError(index);
}

void TStrGrid::Put(int index, std::string_view text) {
  CheckIndex(index);
  FCells->Put(index, text);
}

void* TStrGrid::GetObject(int index) const {
  CheckIndex(index);
  return FCells->GetObject(index);
}

void TStrGrid::PutObject(int index, void* object) {
  CheckIndex(index);
  FCells->PutObject(index, object);
}

// Row firstRow + i gets the number firstValue + i as its object: the pointer carries an integer
// and is not an address to follow.
void TStrGrid::PutRObjectRun(int firstRow, int count, std::intptr_t firstValue) {
  if (count <= 0) return;
  if (FColCount <= 0) {
    for (int i = 0; i < count; ++i)
      PutRObject(firstRow + i, reinterpret_cast<void*>(firstValue + i));
    return;
  }
  // Both ends of the run are checked before the store is touched, so a range that is partly
  // outside the grid changes no object.
  CheckRows(firstRow, count);
  FCells->PutObjectRun(CellIndex(0, firstRow), FColCount, count, firstValue);
}

// REQUIRES: count >= 1, since a count of 0 would check the row before firstRow. Cell indexes grow
// with the row, so the rows in between need no check of their own.
void TStrGrid::CheckRows(int firstRow, long long count) const {
  // Computed as long long because the sum can pass the int range: row 2147483600 with a count of
  // 100 ends at 2147483699, which is refused below before the narrowing cast.
  const long long lastRow = firstRow + count - 1;
  CheckIndex(CellIndex(0, firstRow));
  if (lastRow > INT_MAX) IndexError(INT_MAX);
  CheckIndex(CellIndex(0, static_cast<int>(lastRow)));
}

void TStrGrid::InsertObject(int index, std::string_view text, void* object) {
  // An index equal to the count is allowed and appends; CheckIndex would refuse it.
  if (index < 0 || index > FCells->GetCount()) IndexError(index);
  FCells->Insert(index, text, object);
}

// Takes out a single cell and leaves FRowCount alone, so the cells after it move one place towards
// the start. DeleteRow is the one that keeps rows and count together.
void TStrGrid::Delete(int index) {
  CheckIndex(index);
  FCells->Erase(index, 1);
}

int TStrGrid::AddObject(std::string_view text, void* object) {
  const int index = FCells->GetCount();
  FCells->Insert(index, text, object);
  return index;
}

void TStrGrid::AddStrings(const TStrings& other) {
  // Tested before TStringList, because a grid is a string list too and that cast would also
  // succeed. The other grid's cells go over in one store operation; unlike AddGrid, this compares
  // no widths and does not raise FRowCount.
  if (const auto* grid = dynamic_cast<const TStrGrid*>(&other)) {
    FCells->AppendStore(*grid->FCells);
    return;
  }
  const int count = other.GetCount();  // fixed first: `other` may be this list
  const auto* list = dynamic_cast<const TStringList*>(&other);
  for (int i = 0; i < count; ++i) {
    if (list != nullptr)
      AddObject(list->GetView(i), list->GetObject(i));
    else
      AddObject(other.Get(i), other.GetObject(i));
  }
}

void TStrGrid::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  // The texts are copied because a view does not own its characters, and the first Put overwrites
  // one of the two cells before the other has received its text.
  const std::string text1(FCells->View(index1));
  const std::string text2(FCells->View(index2));
  void* const object1 = FCells->GetObject(index1);
  void* const object2 = FCells->GetObject(index2);
  FCells->Put(index1, text2);
  FCells->Put(index2, text1);
  FCells->PutObject(index1, object2);
  FCells->PutObject(index2, object1);
}

// The text and the object belong to the first cell of the new row. A row just past the last cell
// is accepted and appends. FRowCount is raised after the insert, so an insert that throws leaves
// the count as it was.
void TStrGrid::InsertRow(int row, std::string_view text, void* object) {
  const int first = CellIndex(0, row);
  if (first < 0 || first > FCells->GetCount()) IndexError(first);
  // One store operation for the whole row: a single block changes.
  FCells->Insert(first, text, object, FColCount - 1);
  ++FRowCount;
}

void TStrGrid::DeleteRow(int row) {
  const int first = CellIndex(0, row);
  CheckIndex(first);
  // Without columns, or with one, a row counts as a single cell.
  const int cells = FColCount > 1 ? FColCount : 1;
  const int present = FCells->GetCount() - first;
  // With 3 columns and 8 cells, row 2 begins at 6 and has 2 of its 3 cells: those two are erased,
  // the error names 6, and FRowCount stays as it was.
  if (present < cells) {
    // A row cut short (cells streamed without their counts): the cells that
    // are there go, as one item delete after another would remove them,
    // then the next delete meets the end of the list.
    FCells->Erase(first, present);
    IndexError(first);
  }
  FCells->Erase(first, cells);
  --FRowCount;
}

// Answers a row, not a cell: with 3 columns, an object found at cell 7 gives row 2. With a column
// count of 0 the cell index itself is the answer.
int TStrGrid::IndexOfObject(const void* object) const {
  const int index = FCells->FindObject(object);
  if (index < 0) return -1;
  // Streaming can leave cells with a column count of 0; never divide by it.
  return FColCount > 0 ? index / FColCount : index;
}

int TStrGrid::FindInColumn(int col, std::string_view text, int firstRow) const {
  if (FColCount <= 0 || col < 0 || col >= FColCount || firstRow < 0) return -1;
  // Only rows that are both counted and completely stored are searched.
  const int rows = std::min(FRowCount, FCells->GetCount() / FColCount);
  if (firstRow >= rows) return -1;
  // Walks down one column by stepping a whole row at a time: with 4 columns, column 1 from row 2
  // looks at cells 9, 13, 17 and so on, and a match at 17 is row 17 / 4 = 4.
  const int found = FCells->FindTextEvery(CellIndex(col, firstRow), FColCount, text);
  // The search is given no end, so it can match in cells past the last full row; such a match
  // counts as not found.
  if (found < 0 || found / FColCount >= rows) return -1;
  return found / FColCount;
}

// The rows that can be read without an index check on each cell. FRowCount may promise more than
// the cells fill: 5 rows of 3 columns with 13 cells stored give 4.
int TStrGrid::FullRows() const noexcept {
  return FColCount > 0 ? std::min(FRowCount, FCells->GetCount() / FColCount) : 0;
}

int TStrGrid::PartsForRows(int rows) const noexcept {
  // A large grid is scanned in parts on helper threads (a scan writes
  // nothing to the store).
  const auto cells = static_cast<std::size_t>(std::max(rows, 0)) *
                     static_cast<std::size_t>(std::max(FColCount, 0));
  // Capped at the number of rows, so that no part is left without one, and at least 1 is allowed
  // for even when there are no rows.
  return static_cast<int>(
      std::min<unsigned>(PartsOf(kMeasureJob, cells), static_cast<unsigned>(std::max(rows, 1))));
}

std::vector<std::size_t> TStrGrid::LongestCells() const {
  const int cols = std::max(FColCount, 0);
  std::vector<std::size_t> longest(static_cast<std::size_t>(cols), 0);
  if (cols == 0) return longest;
  const int rows = FullRows();
  // Rows [first, last) into out[0, cols); the cells a row does not store are
  // empty and change nothing.
  const auto scan = [this, cols](int first, int last, std::size_t* out) {
    // Local to each call, so parts running at the same time do not share a buffer.
    std::vector<std::string_view> scratch;
    FCells->ScanRows(first, last - first, cols, scratch,
                     [out](const std::string_view* cells, std::size_t stored, const TRowText&) {
                       for (std::size_t c = 0; c < stored; ++c)
                         out[c] = std::max(out[c], cells[c].size());
                     });
  };
  const int parts = PartsForRows(rows);
  if (parts == 1) {
    scan(0, rows, longest.data());
    return longest;
  }
  // Each part gets its own array of maxima, so the threads write to separate memory and need no
  // lock.
  std::vector<std::vector<std::size_t>> partial(static_cast<std::size_t>(parts),
                                                std::vector<std::size_t>(longest.size(), 0));
  // The end of one part is the start of the next, so no row is skipped or scanned twice: 10 rows
  // in 3 parts are split at 0, 3, 6 and 10. The product is taken as long long because rows * p may
  // not fit an int.
  const auto bound = [rows, parts](int p) {
    return static_cast<int>(static_cast<long long>(rows) * p / parts);
  };
  RunParts(static_cast<std::size_t>(parts), [&](std::size_t p) {
    const int part = static_cast<int>(p);
    scan(bound(part), bound(part + 1), partial[p].data());
  });
  // Runs after all parts have finished. A maximum does not depend on order, so the result equals
  // that of a single scan.
  for (const std::vector<std::size_t>& part : partial)
    for (std::size_t c = 0; c < longest.size(); ++c) longest[c] = std::max(longest[c], part[c]);
  return longest;
}

// Tells a caller how many parts ScanRows will use for the same `rows`, for example to set up one
// result per part. It holds as long as the grid does not change in between.
std::size_t TStrGrid::ScanParts(int rows) const noexcept {
  return static_cast<std::size_t>(PartsForRows(std::min(rows, FullRows())));
}

// Visit may be called from several threads at once, each with its own part number p, so a visitor
// must keep what it collects apart by p. Rows beyond the full ones are left out without an error.
void TStrGrid::ScanRows(int rows, TRowVisitor& visitor) const {
  const int cols = FColCount;
  rows = std::min(rows, FullRows());
  if (cols <= 0 || rows <= 0) return;
  const int parts = PartsForRows(rows);
  RunParts(static_cast<std::size_t>(parts), [&](std::size_t p) {
    const auto part = static_cast<long long>(p);
    const auto first = static_cast<int>(rows * part / parts);
    const auto last = static_cast<int>(rows * (part + 1) / parts);
    // The row's cells: the ones it stores, then empty ones up to its width,
    // put back to empty only where the row before wrote more.
    std::vector<std::string_view> scratch(static_cast<std::size_t>(cols), kEmptyCell);
    // Entries of `scratch` from `written` on are empty. With 5 columns, a row of 5 stored cells
    // followed by one of 2 clears entries 2 to 4; a next row of 3 has nothing to clear.
    std::size_t written = 0;
    FCells->ScanRows(first, last - first, cols, scratch,
                     [&](const std::string_view* cells, std::size_t stored, const TRowText&) {
                       for (std::size_t c = stored; c < written; ++c) scratch[c] = kEmptyCell;
                       written = stored;
                       visitor.Visit(p, std::span<const std::string_view>(
                                            cells, static_cast<std::size_t>(cols)));
                     });
  });
}

void TStrGrid::SetRowCells(int row, const std::string_view* texts, int count) {
  if (count <= 0) return;
  const int first = CellIndex(0, row);
  CheckIndex(first);
  // Both ends are checked before PutCells, so a row that is cut short is refused without a cell
  // being written.
  CheckIndex(CellIndex(count - 1, row));
  FCells->PutCells(first, count, texts);
}

TRowText TStrGrid::GetRowText(int row) const {
  const int first = CellIndex(0, row);
  CheckIndex(first);
  return FCells->GetRowText(first);
}

// A row's side texts are addressed by the index of its first cell. This form passes only the texts
// around the row; the overload below passes the whole record, with its field count and raw text.
void TStrGrid::SetRowText(int row, std::string_view before, std::string_view after) {
  const int first = CellIndex(0, row);
  CheckIndex(first);
  FCells->PutRowText(first, before, after);
}

void TStrGrid::SetRowText(int row, const TRowText& text) {
  const int first = CellIndex(0, row);
  CheckIndex(first);
  FCells->PutRowText(first, text);
}

const std::string& TStrGrid::GetTailText() const noexcept {
  return FCells->GetTail();
}

void TStrGrid::SetTailText(std::string_view text) {
  FCells->SetTail(text);
}

void TStrGrid::AddGrid(const TStrGrid& other) {
  // Grids of different widths are not joined, and the caller is not told: the appended cells would
  // fall into the wrong columns.
  if (FColCount != other.FColCount) return;
  const int rows = other.FRowCount;  // read first: `other` may be this grid
  FCells->AppendStore(*other.FCells);
  FRowCount += rows;
}

// Also forgets the file layout and the surplus, which the overload with a column count leaves as
// they are.
void TStrGrid::ClearAll() {
  ClearAll(0);
  FLayout = {};
  FSurplus = {};
}

std::vector<std::string> TStrGrid::SplitSurplus(std::string_view after) const {
  return SplitSurplusFields(after, FDivChar, FSepChar, FEscapeChar, GetBlankRules());
}

void TStrGrid::ClearAll(int colCount) {
  Clear();
  FRowCount = 0;
  FColCount = colCount;
}

std::string_view TStrGrid::GetLineBreak() const noexcept {
  return LineBreakFor(FLineEnd, FLayout);
}

void TStrGrid::TrimToCounts() noexcept {
  // Multiplied as long long, since two large counts can overflow an int. With 3 rows of 4 columns,
  // 14 cells are cut to 12; a shorter list is not filled up. The cast below fits, because `keep`
  // is then less than the int cell count.
  const long long keep = static_cast<long long>(FRowCount) * FColCount;
  if (keep < 0) return;
  if (FCells->GetCount() > keep) FCells->Truncate(static_cast<int>(keep));
}

// The order matters: the base class streams the cells, the two counts turn them into rows, and the
// readers of the row properties check their row numbers against those counts. RowsAsRead comes
// after RowTexts because its check compares the text after the cells too.
void TStrGrid::DefineProperties(TFiler& filer) {
  TStringList::DefineProperties(filer);
  const bool hasData = GetCount() > 0;
  filer.DefineProperty(
      "RowCount", [this](TReader& reader) { ReadRow(reader); },
      [this](TWriter& writer) { WriteRow(writer); }, hasData);
  filer.DefineProperty(
      "ColCount", [this](TReader& reader) { ReadCol(reader); },
      [this](TWriter& writer) { WriteCol(writer); }, hasData);
  filer.DefineProperty(
      "RowTexts", [this](TReader& reader) { ReadRowTexts(reader); },
      [this](TWriter& writer) { WriteRowTexts(writer); }, HasRowTexts());
  filer.DefineProperty(
      "RowFields", [this](TReader& reader) { ReadRowFields(reader); },
      [this](TWriter& writer) { WriteRowFields(writer); }, FCells->HasShorts());
  filer.DefineProperty(
      "RowsAsRead", [this](TReader& reader) { ReadRowsAsRead(reader); },
      [this](TWriter& writer) { WriteRowsAsRead(writer); }, FCells->HasRaws());
  // A file without a byte order mark, with a final line end and with CR LF or no first line end is
  // the default, and no FileLayout is written for it.
  const bool defaultLayout = !FLayout.ByteOrderMark && FLayout.FinalLineEnd &&
                             (FLayout.FirstLineEnd.empty() || FLayout.FirstLineEnd == "\r\n");
  filer.DefineProperty(
      "FileLayout", [this](TReader& reader) { ReadFileLayout(reader); },
      [this](TWriter& writer) { WriteFileLayout(writer); }, !defaultLayout);
}

void TStrGrid::ReadRow(TReader& reader) {
  // Stored as read, even when it promises more rows than there are cells; FullRows limits it by
  // the cells present.
  FRowCount = reader.ReadInteger();
}
void TStrGrid::ReadCol(TReader& reader) {
  FColCount = reader.ReadInteger();
  // The cells were streamed one at a time, before their width was known:
  // now they become rows, as a load makes them.
  FCells->Regroup(FColCount);
}
void TStrGrid::WriteRow(TWriter& writer) const {
  writer.WriteInteger(FRowCount);
}
void TStrGrid::WriteCol(TWriter& writer) const {
  writer.WriteInteger(FColCount);
}

bool TStrGrid::HasRowTexts() const {
  return FCells->HasRowTexts();
}

namespace {

// A line of side text as a message quotes it: its first bytes.
std::string Quoted(std::string_view line) {
  constexpr std::size_t kShown = 40;
  if (line.size() <= kShown) return "'" + std::string(line) + "'";
  return "'" + std::string(line.substr(0, kShown)) + "...'";
}

// "the text before row 3", as the form numbers the rows.
std::string BeforeName(int row, int rows) {
  return row == rows ? "the text after the last row" : "the text before row " + std::to_string(row);
}
std::string AfterName(int row) {
  return "the text after the cells of row " + std::to_string(row);
}

}  // namespace

// Answers an empty string when the text may stand there, else the end of a sentence whose subject
// BeforeName or AfterName supplies. Lines before a row and in the tail must be empty or comments;
// without a comment character only empty ones pass. Text after a row must be empty or begin with a
// divider.
std::string TStrGrid::SideTextFault(TSideTextKind kind, std::string_view text) const {
  if (kind == tkAfter) {
    if (text.find_first_of("\r\n") != std::string_view::npos) {
      // With quoted line breaks a surplus field may hold one, inside its
      // quotes: the fields after the divider read as the rest of one record.
      const auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
      const bool lineBreaks = FQuotedLineBreaks && FEscapeChar == '\0' && !GetBlankRules().Any() &&
                              FSepChar != '\0' && FSepChar != FDivChar && !lineEnd(FSepChar) &&
                              !lineEnd(FDivChar);
      // A line end was found, so `text` is not empty and front() is valid.
      if (!lineBreaks || text.front() != FDivChar) return "holds a line end";
      const TDelimitedReader reader(FDivChar, FSepChar, '\0', true);
      // The divider is skipped, so span.End counts from the character after it, hence the + 1
      // below. A divider followed by a quoted a, LF, b is 6 characters and the record ends at 5,
      // so it passes; unquoted x, LF, y after the divider ends at 1, and 2 is not the size of 4.
      const TRecordSpan span = reader.FindRecord(text.substr(1), 0, true);
      if (!span.Complete || span.End + 1 != text.size()) return "holds a line end outside quotes";
    }
    if (!text.empty() && text.front() != FDivChar && !(FBlankDivider && IsSpaceOrTab(text.front())))
      return "does not begin with the divider: " + Quoted(text);
    return {};
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      // The last line of the file may have none.
      if (kind != tkTail) return "does not end with a line end";
      end = text.size();
    }
    const std::string_view line = text.substr(pos, end - pos);
    // Written back, any other line would read as a record.
    if (!line.empty() && (FCommentChar == '\0' || line.front() != FCommentChar))
      return "holds a line that is not a comment: " + Quoted(line);
    if (end == text.size()) break;
    // CR LF is one line end and takes 2 characters, a lone CR or LF takes 1. Counted separately,
    // the LF of a pair would look like an extra empty line.
    pos = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return {};
}

// Reports the first fault in file order: before a row, after it, then the tail. The texts are
// judged by the current divider, quote and comment characters, so a text that passed earlier can
// fail once one of these is changed.
std::string TStrGrid::SideTextsFault() const {
  if (!HasRowTexts()) return {};
  const int rows = FullRows();
  for (int r = 0; r < rows; ++r) {
    const TRowText text = FCells->GetRowText(r * FColCount);
    if (std::string fault = SideTextFault(tkLines, text.Before); !fault.empty())
      return BeforeName(r, rows) + " " + fault;
    if (std::string fault = SideTextFault(tkAfter, text.After); !fault.empty())
      return AfterName(r) + " " + fault;
  }
  if (std::string fault = SideTextFault(tkTail, FCells->GetTail()); !fault.empty())
    return BeforeName(rows, rows) + " " + fault;
  return {};
}

void TStrGrid::ReadRowTexts(TReader& reader) {
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const int row = reader.ReadInteger();
    const std::string before = reader.ReadString();
    const std::string after = reader.ReadString();
    const int rows = FullRows();
    // A form is outside input: a text that is not what it claims would
    // write records or fields of its own into the file.
    const bool tail = row == rows && after.empty();
    if (std::string fault = SideTextFault(tail ? tkTail : tkLines, before); !fault.empty())
      throw EFilerError(BeforeName(row, rows) + " " + fault);
    if (tail) {
      FCells->SetTail(before);
      continue;
    }
    // An entry numbered `rows` that has text after the cells also ends here: it is not the tail,
    // and there is no such row.
    if (row < 0 || row >= rows)
      reader.Error("row text for row " + std::to_string(row) + " of a grid of " +
                   std::to_string(rows) + " rows");
    if (std::string fault = SideTextFault(tkAfter, after); !fault.empty())
      throw EFilerError(AfterName(row) + " " + fault);
    FCells->PutRowText(row * FColCount, before, after);
  }
  reader.ReadListEnd();
}

void TStrGrid::WriteRowTexts(TWriter& writer) const {
  writer.WriteListBegin();
  const int rows = FullRows();
  for (int r = 0; r < rows; ++r) {
    const TRowText text = FCells->GetRowText(r * FColCount);
    if (text.Before.empty() && text.After.empty()) continue;
    writer.WriteInteger(r);
    writer.WriteString(text.Before);
    writer.WriteString(text.After);
  }
  // The tail is written like a row numbered one past the last, with an empty second text: in a
  // grid of 5 rows as number 5. ReadRowTexts recognises it by exactly these two signs.
  if (!FCells->GetTail().empty()) {
    writer.WriteInteger(rows);
    writer.WriteString(FCells->GetTail());
    writer.WriteString({});
  }
  writer.WriteListEnd();
}

// Neighbouring rows with the same field count share one entry of first row, number of rows and
// fields. Counts of 0, 2, 2, 2, 0, 3 are written as 1, 3, 2 and 5, 1, 3; the zeros are left out,
// and ReadRowFields would refuse them.
void TStrGrid::WriteRowFields(TWriter& writer) const {
  writer.WriteListBegin();
  const int rows = FullRows();
  for (int r = 0; r < rows;) {
    const std::size_t fields = FCells->GetRowText(r * FColCount).Fields;
    int count = 1;
    while (r + count < rows && FCells->GetRowText((r + count) * FColCount).Fields == fields)
      ++count;
    if (fields != 0) {
      writer.WriteInteger(r);
      writer.WriteInteger(count);
      writer.WriteInteger(static_cast<std::int64_t>(fields));
    }
    r += count;
  }
  writer.WriteListEnd();
}

void TStrGrid::ReadRowFields(TReader& reader) {
  reader.ReadListBegin();
  while (!reader.EndOfList()) {
    const int row = reader.ReadInteger();
    const int count = reader.ReadInteger();
    const int fields = reader.ReadInteger();
    const int rows = FullRows();
    // Compared with rows - count because row + count could overflow on numbers from a stream. With
    // 10 rows and a count of 3, row 7 is the last allowed. A field count equal to the column count
    // is refused too: that row is not short.
    if (row < 0 || count < 1 || row > rows - count || fields < 1 || fields >= FColCount)
      reader.Error("RowFields: " + std::to_string(count) + " rows from row " + std::to_string(row) +
                   " of " + std::to_string(fields) + " fields, in a grid of " +
                   std::to_string(rows) + " rows of " + std::to_string(FColCount) + " columns");
    for (int r = row; r < row + count; ++r) {
      TRowText text = FCells->GetRowText(r * FColCount);
      text.Fields = static_cast<std::size_t>(fields);
      // The views in `text` refer to what the store holds for this row, which PutRowText replaces,
      // so they are pointed at copies first.
      const std::string before(text.Before), after(text.After), raw(text.Raw);
      text.Before = before;
      text.After = after;
      text.Raw = raw;
      FCells->PutRowText(r * FColCount, text);
    }
  }
  reader.ReadListEnd();
}

void TStrGrid::WriteRowsAsRead(TWriter& writer) const {
  writer.WriteListBegin();
  const int rows = FullRows();
  for (int r = 0; r < rows; ++r) {
    const TRowText text = FCells->GetRowText(r * FColCount);
    if (!text.HasRaw) continue;
    writer.WriteInteger(r);
    writer.WriteString(text.Raw);
  }
  writer.WriteListEnd();
}

void TStrGrid::ReadRowsAsRead(TReader& reader) {
  // Checked in the format read so far, and so kept for it.
  FRawFormat = CurrentReadFormat();
  reader.ReadListBegin();
  std::vector<std::string_view> cells(static_cast<std::size_t>(std::max(FColCount, 0)));
  while (!reader.EndOfList()) {
    const int row = reader.ReadInteger();
    const std::string raw = reader.ReadString();
    const int rows = FullRows();
    if (row < 0 || row >= rows)
      reader.Error("RowsAsRead: the text of row " + std::to_string(row) + " of a grid of " +
                   std::to_string(rows) + " rows");
    // A text written instead of the cells must be the cells: never lines
    // of their own, nor another row.
    TRowText text = FCells->GetRowText(row * FColCount);
    // The row is below FullRows, so all FColCount cells exist and the buffer, sized to the column
    // count, is filled completely.
    FCells->Views(row * FColCount, FColCount, cells.data());
    if (!ReadsAs(raw, cells, text.After))
      reader.Error("RowsAsRead: the text of row " + std::to_string(row) +
                   " is not that row as a line of the file");
    const std::string before(text.Before), after(text.After);
    text.Before = before;
    text.After = after;
    text.HasRaw = true;
    text.Raw = raw;
    FCells->PutRowText(row * FColCount, text);
  }
  reader.ReadListEnd();
}

void TStrGrid::WriteFileLayout(TWriter& writer) const {
  writer.WriteListBegin();
  writer.WriteBoolean(FLayout.ByteOrderMark);
  writer.WriteString(FLayout.FirstLineEnd);
  writer.WriteBoolean(FLayout.FinalLineEnd);
  writer.WriteListEnd();
}

void TStrGrid::ReadFileLayout(TReader& reader) {
  reader.ReadListBegin();
  // Filled locally and assigned to FLayout at the end, so an error halfway through the list leaves
  // the old layout in place.
  TTextLayout layout;
  layout.ByteOrderMark = reader.ReadBoolean();
  const std::string lineEnd = reader.ReadString();
  // The layout keeps static texts.
  for (const std::string_view known : {"\r\n", "\n", "\r"})
    if (lineEnd == known) layout.FirstLineEnd = known;
  if (!lineEnd.empty() && layout.FirstLineEnd.empty())
    reader.Error("FileLayout: a first line end that is none");
  layout.FinalLineEnd = reader.ReadBoolean();
  reader.ReadListEnd();
  FLayout = layout;
}

// True only when `text` is exactly one record in the current format, its fields are `cells` in
// order, and what follows them equals `after`. A line end after the record is allowed.
bool TStrGrid::ReadsAs(std::string_view text, std::span<const std::string_view> cells,
                       std::string_view after) const {
  const auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
  // A line stands for a row of one cell at least; an empty one only in an
  // escaped text without comments.
  const bool emptyLineIsRow = FEscapeChar != '\0' && FCommentChar == '\0';
  if (cells.empty() || text.empty() || (lineEnd(text.front()) && !emptyLineIsRow) ||
      (FCommentChar != '\0' && text.front() == FCommentChar))
    return false;
  // A line end cannot serve as the quote character, so such a setting is read as having none.
  const char quote = lineEnd(FSepChar) ? '\0' : FSepChar;
  const bool lineBreaks = FQuotedLineBreaks && FEscapeChar == '\0' && quote != '\0' &&
                          quote != FDivChar && !lineEnd(FDivChar);
  if (FDivChar == quote) return false;  // a format the reader cannot split
  TDelimitedReader reader(FDivChar, quote, FEscapeChar, lineBreaks, GetBlankRules());
  const TRecordSpan span = reader.FindRecord(text, 0, true);
  // Next lies behind the record's line end, so a second line in `text` makes it differ from the
  // size: a,b with CR LF passes, a,b with LF and c does not.
  if (!span.Complete || span.Next != text.size()) return false;
  reader.Reset(text.substr(0, span.End));
  bool taken = true;
  for (const std::string_view cell : cells) {
    // After the fields run out, Next is not called again and each remaining cell must be empty:
    // the line a,b matches the cells a, b and an empty third, but not a third cell with text.
    taken = taken && reader.Next();
    if ((taken ? reader.GetField() : std::string_view()) != cell) return false;
  }
  // With two cells, the line a,b,c,d passes only if `after` holds the part behind b. A line that
  // ran out of fields has no rest, so `after` must be empty.
  return (taken ? reader.GetRest() : std::string_view()) == after;
}
