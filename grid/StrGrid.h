// TStrGrid: the in-memory table of the component. A string list whose items
// are the cells of a rectangular grid, stored row after row, with the settings
// of the delimited text format that its file reader and writer use.
//
//   TStrGrid grid;
//   grid.LoadFromFile("people.txt");           // header line becomes row 0
//   std::string name = grid.GetCells(0, 1);    // column 0 of the first record
//   grid.SetCells(1, 1, "42");
//   grid.SaveToFile("people.txt");
//
// Cell layout: the cell in column c of row r is item c + r * ColCount. Each
// item also has the list's object slot; by convention only the first cell of
// a row carries a value there (the row id the dataset assigns).
//
// Invariants: Count == RowCount * ColCount after every fill (LoadFromFile,
// PasteFromClipboard) and after every row operation; the row operations need
// ColCount >= 1, which every fill that produces cells ensures. The inherited
// Clear removes the cells and keeps both counts (the next fill sets them);
// ClearAll empties the counts too. Streaming stores the counts as read,
// without comparing them with the cells.
//
// Errors: the grid adds no checks of its own. A cell or row outside the grid
// fails with the list's EStringListError "List index out of bounds (<index>)"
// from the first item it touches. SaveToFile raises EInOutError naming the
// file; LoadFromFile raises it when it cannot read the whole file (never for
// a missing one);
// PasteFromClipboard lets the clipboard's EClipboardError through and
// refuses a line it would have to cut (EClipboardLineError).
//
// Side text: a row may carry text of its file that is none of its cells
// (TRowText): After, the fields its line had beyond the header's count,
// kept as they stood and written back after the row's cells, and Before,
// whole lines that stand before the row. They are not items of the list and
// do not count in Count. A deleted row takes its After with it and leaves
// its Before to the row after it, or to the tail text after the last row.
//
// Storage: the string list's item operations are overridden and the cells
// kept in a TCellStore (grid/internal/CellStore.h): blocks of rows, so that
// InsertRow and DeleteRow touch one block; a loaded row is its line cut in
// place, at two bytes a cell besides its text; the empty cells that end a
// row (a short record's padding) cost nothing; an index from object values
// to blocks serves IndexOfObject. Every item operation keeps the string
// list's results and index errors.
//
// Owns:    the cells (their texts and object slots) and the side texts.
//          Never the object values.
// Borrows: nothing.
// Threads: one thread at a time, also for const calls (lookups keep a
//          position cache). LoadFromFile may split a large file on helper
//          threads; they end before it returns.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/TextLayout.h"
#include "host/classes/StringList.h"
#include "host/rtl/FileVersion.h"

class TCellStore;

class TFiler;
class TReader;
class TTextFile;
class TWriter;

// The default divider and quote character of the delimited text format.
inline constexpr char kDefaultDivChar = '\t';
inline constexpr char kDefaultSepChar = '"';

// The text of an empty cell: an empty view that still points at a character,
// so that copying it never hands a null pointer to memcpy.
inline constexpr std::string_view kEmptyCell{"", 0};

// The side texts of a grid row (see TStrGrid); empty views when it has none.
struct TRowText {
  std::string_view Before;  // whole lines, each with its line end, written before the row
  std::string_view After;   // written after the row's cells, before its line end
  // The fields its line had when fewer than the grid's columns (a short
  // record, written back so: only the cells after them that have a value
  // add fields); 0 for a full row.
  std::size_t Fields = 0;
  // With PreserveText: the row's line (or lines) exactly as read, with its
  // own line end (none for a last line without one), kept while none of its
  // cells is set to another text; the writer writes it instead of the
  // cells. Only rows the writer would not give back the same have one.
  bool HasRaw = false;
  std::string_view Raw;
};

class TStrGrid : public TStringList {
 public:
  TStrGrid();
  ~TStrGrid() override;

  [[nodiscard]] std::string GetClassName() const override { return "TStrGrid"; }

  // --- the string list's items, kept in the cell store ---
  [[nodiscard]] int GetCount() const override;
  [[nodiscard]] std::string Get(int index) const override { return std::string(GetView(index)); }
  [[nodiscard]] std::string_view GetView(int index) const override;
  void Put(int index, std::string_view text) override;
  [[nodiscard]] void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  void InsertObject(int index, std::string_view text, void* object) override;
  void Delete(int index) override;
  void Clear() override;
  int Add(std::string_view text) override { return AddObject(text, nullptr); }
  int AddObject(std::string_view text, void* object) override;
  void AddStrings(const TStrings& other) override;
  [[nodiscard]] int IndexOf(std::string_view text) const override;
  void Reserve(int /*count*/) override {}  // blocks grow one at a time
  void Exchange(int index1, int index2) override;

  // --- cells (only the flat index is checked: column ColCount of row r is the
  // first cell of row r + 1) ---
  [[nodiscard]] std::string GetCells(int col, int row) const { return Get(CellIndex(col, row)); }
  // As GetCells, without a copy; valid until the grid changes next.
  [[nodiscard]] std::string_view GetCellView(int col, int row) const {
    return TStrGrid::GetView(CellIndex(col, row));
  }
  // The views of the row's cells into out[0, ColCount): as GetCellView for
  // each column, with the same index error for a row outside the grid.
  void GetRowViews(int row, std::string_view* out) const;
  // Where a reader read last in the grid's storage: a block, its first
  // cell, and the storage's layout then, which tells whether they still
  // hold. Its fields are the storage's own.
  struct TCellHint {
    std::size_t Block = 0;
    int Start = 0;
    std::uint64_t Layout = 0;  // none yet
  };
  // Reads rows and cells with a position of its own: the grid's own reads
  // keep one position for all callers, so that only one thread may use
  // them, while each thread may read the grid through a reader of its own
  // as long as the grid does not change. Rows read in order cost no search.
  //
  // Borrows: the grid, for the reader's life.
  class TRowReader {
   public:
    explicit TRowReader(const TStrGrid& grid) noexcept : FGrid(grid) {}
    // As GetRowViews, with the same index error for a row outside the grid.
    void Read(int row, std::string_view* out);
    // As GetCellView, with the same index error.
    [[nodiscard]] std::string_view Cell(int col, int row);
    // As GetRowText, with the same index error.
    [[nodiscard]] TRowText Text(int row);

   private:
    const TStrGrid& FGrid;
    TCellHint FHint;  // where the reader read last
  };
  // The first row from `firstRow` on whose cell in `col` (0..ColCount-1)
  // equals `text`, looking only at rows that have all their cells; -1 if
  // none.
  [[nodiscard]] int FindInColumn(int col, std::string_view text, int firstRow = 0) const;
  // Replaces the text; the object value stays.
  void SetCells(int col, int row, std::string_view text) { Put(CellIndex(col, row), text); }
  // As SetCells(c, row, texts[c]) for c in [0, count), count <= ColCount,
  // in one go (the texts may be views of the row's own cells). The row is
  // checked first: an index error changes nothing.
  void SetRowCells(int row, const std::string_view* texts, int count);

  // --- side text (see above); `row` is checked as the row's first cell ---
  // Valid until the grid changes next.
  [[nodiscard]] TRowText GetRowText(int row) const;
  // Both empty: the row carries none. A row kept as read (HasRaw) loses its
  // text when After changes.
  void SetRowText(int row, std::string_view before, std::string_view after);
  // All of them: Before, After, the short-record count (0, or one not below
  // ColCount: a full row) and the text as read (none unless HasRaw).
  void SetRowText(int row, const TRowText& text);
  // The lines after the last row: written at the end of the file.
  [[nodiscard]] const std::string& GetTailText() const noexcept;
  void SetTailText(std::string_view text);
  // What a side text must be to be written back as what it claims to be,
  // with this grid's format: the one rule for text that comes from outside
  // (a form), so that no side text can write a record or a field of its own.
  //   tkLines (Before, a table's comments before its header): whole lines,
  //     each ended by CR LF, LF or CR, each empty or beginning with
  //     CommentChar;
  //   tkTail (the tail): the same, but the last line may end the file
  //     without a line end;
  //   tkAfter: the fields a line had beyond the header's count: no line end
  //     (with QuotedLineBreaks none outside a quoted field), and unless empty
  //     the divider first.
  // Answers why `text` is not such a text ("holds a line that is not a
  // comment: 'EVIL row'"), to follow the text's name; "" when it is one.
  enum TSideTextKind : std::uint8_t { tkLines, tkTail, tkAfter };
  [[nodiscard]] std::string SideTextFault(TSideTextKind kind, std::string_view text) const;
  // The first side text of the grid that SideTextFault refuses, named
  // ("the text before row 3 holds ..."); "" when there is none.
  [[nodiscard]] std::string SideTextsFault() const;
  // The fields of a row's After text (the surplus fields of its line, the
  // divider that ended its last cell first), as the reader takes fields with
  // this grid's divider, quote and escape characters: the values a host
  // shows beyond the row's cells. Empty for an empty text.
  [[nodiscard]] std::vector<std::string> SplitSurplus(std::string_view after) const;
  // What the last load found of such rows (nothing after ClearAll or a
  // clipboard import): see TSurplusSummary. Not kept up to date by edits.
  [[nodiscard]] const TSurplusSummary& GetSurplusSummary() const noexcept { return FSurplus; }

  // Object value of a row's first cell.
  [[nodiscard]] void* GetRObject(int row) const { return GetObject(CellIndex(0, row)); }
  void PutRObject(int row, void* object) { PutObject(CellIndex(0, row), object); }
  // As PutRObject(firstRow + i, firstValue + i) for i in [0, count), the
  // values kept as integers in the object slots (as row numbers are), in one
  // pass. The rows are checked first: an index error changes nothing.
  void PutRObjectRun(int firstRow, int count, std::intptr_t firstValue);
  // Object value of the item at a flat index.
  [[nodiscard]] void* GetCObject(int index) const { return GetObject(index); }
  void PutCObject(int index, void* object) { PutObject(index, object); }

  // --- rows ---
  // Inserts a row in front of `row` (0..RowCount; RowCount appends): `text`
  // with `object` in column 0, empty cells with null objects after it.
  void InsertRow(int row, std::string_view text, void* object);
  // Removes the row's ColCount cells (0..RowCount-1).
  void DeleteRow(int row);
  // The row whose cells hold the first occurrence of `object`, searching all
  // cells in row-major order; -1 if none. Answers a row, never an item index,
  // for every caller (also through a TStrings reference).
  [[nodiscard]] int IndexOfObject(const void* object) const override;
  // Appends `other`'s rows (texts and objects) when the column counts agree;
  // does nothing otherwise. `other` may be this grid.
  void AddGrid(const TStrGrid& other);

  // The length in bytes of the longest cell of each column (ColCount
  // entries) over the rows that have all their cells; 0 for a column without
  // such a row. Passes over the cells in storage order (parts of a large
  // grid on helper threads), without the per-cell index checks of
  // GetCellView.
  [[nodiscard]] std::vector<std::size_t> LongestCells() const;

  // A reader of rows for ScanRows. Visit is called from several threads at
  // once, each with its own part number, and must keep the parts apart (one
  // result per part, joined by the caller afterwards); it must not throw.
  class TRowVisitor {
   public:
    // `cells`: the row's ColCount cells, valid for the call.
    virtual void Visit(std::size_t part, std::span<const std::string_view> cells) noexcept = 0;

   protected:
    ~TRowVisitor() = default;
  };
  // How many parts ScanRows cuts the first `rows` rows into (at least 1).
  [[nodiscard]] std::size_t ScanParts(int rows) const noexcept;
  // Hands the first `rows` rows (cut to the rows that have all their cells)
  // to the visitor: part p gets a run of whole rows, in order, and the parts
  // cover the rows in order. The parts of a large grid run on helper
  // threads; all are done when this returns. Cells are read as LongestCells
  // reads them.
  void ScanRows(int rows, TRowVisitor& visitor) const;

  [[nodiscard]] int GetRowCount() const noexcept { return FRowCount; }
  [[nodiscard]] int GetColCount() const noexcept { return FColCount; }
  // Removes every cell, sets both counts to 0 (Clear keeps the counts) and
  // forgets the layout of the file last read.
  void ClearAll();
  // Removes every cell and leaves no rows of `colCount` columns (>= 0): the
  // shape of a table whose columns are named but which has no records. The
  // layout of the file read stays.
  void ClearAll(int colCount);

  // --- the delimited text format (grid/DelimitedReader.h, DelimitedWriter.h) ---
  // Replaces the cells with the file's header line (row 0) and records and
  // sets both counts; every cell gets a null object. Lines of any length are
  // read whole; empty record lines are skipped (with an EscapeChar and no
  // CommentChar they are records of one empty field); a record with fewer fields
  // than the header is padded with empty cells; the fields after the
  // header's count are no cells: they are kept as they stood, divider first,
  // as the row's After text (see above), so that a write-back keeps them.
  // A byte-order mark at the file's start is not read as text. Without
  // HeaderLine every line is a record, and the columns are as many as the
  // widest of the first kWidthSampleRecords records has fields (at least
  // one). With a CommentChar, comment lines and empty lines are kept in
  // place as side text: those before the header as row 0's Before, those
  // before a record as its Before, those after the last record as the tail.
  // The layout found (GetTextLayout) replaces the grid's.
  // A file that cannot be opened leaves the grid as it was, without an
  // error. A load that does not reach the file's end raises EInOutError
  // naming the file and the reason (a read error; a line longer than 1 GiB,
  // with its line number; more cells than an int counts; "out of memory",
  // also before the system runs out: a file without an end stops where it
  // would pass the memory this process may use, see host/rtl/MemoryInfo.h)
  // and leaves the grid empty, counts too: part of a file is never taken
  // for the file. A file of 8 MiB or more tells its progress through
  // ReportProgress (host/rtl/Progress.h), "Loading" with the file name.
  void LoadFromFile(const std::string& fileName) override;
  // The same, telling which version of the file was read (nothing when it
  // could not be opened), for a write that must not overwrite another
  // program's change.
  void LoadFromFile(const std::string& fileName, std::optional<TFileVersion>& version);
  // Writes rows 0..RowCount-1, escaping (with an EscapeChar) and quoting
  // cells so that they read back the same (see grid/DelimitedWriter.h for
  // the one exception), each row between its
  // Before and After text, then the tail text, in the OEM code page when
  // WinText is false, each line (side text too) ended with GetLineBreak();
  // a short record with its own fields (TRowText::Fields). The layout read
  // is kept: the byte-order mark goes first when the file had one (or when
  // the text begins with its bytes), and with leAsRead a file whose last
  // line had no line end is written so again. Raises EInOutError naming the
  // file.
  void SaveToFile(const std::string& fileName) const override;
  // The same rows into a text file open for writing (see ReplaceFile), which
  // stays open.
  void SaveToText(TTextFile& file) const;

  // Replaces the cells with the clipboard's text: TAB ends a cell, CR a cell
  // and a row (see grid/ClipboardImport.h). The first line sets the column
  // count; without HeaderLine the widest of the first kWidthSampleRecords
  // lines does. A shorter line is kept short (TRowText::Fields), as a short
  // record of a file is, unless it is empty. The layout is the default one
  // but for its first line end, the text's own (before the clipboard's CR
  // LF), which LineEnd leAsRead writes. Raises EClipboardError when the
  // clipboard cannot be read, and EClipboardLineError for a line of more
  // cells than the columns (nothing is cut); the cells are gone then
  // (RowCount 0, ColCount 1).
  void PasteFromClipboard();
  // The same for `text`, as if the clipboard held it (as the clipboard
  // gives it: CR LF line ends), with the default layout.
  void PasteText(std::string_view text);
  // The same into `colCount` columns (at least 1), whatever the text's
  // lines; EClipboardLineError for a line of more cells. Answers the cells
  // of the text's first line (0 for a text of no lines).
  int PasteFromClipboard(int colCount);

  [[nodiscard]] char GetDivChar() const noexcept { return FDivChar; }
  void SetDivChar(char divChar) noexcept { FDivChar = divChar; }  // never NUL
  [[nodiscard]] char GetSepChar() const noexcept { return FSepChar; }
  void SetSepChar(char sepChar) noexcept { FSepChar = sepChar; }  // NUL: no quoting
  [[nodiscard]] bool GetWinText() const noexcept { return FWinText; }
  void SetWinText(bool winText) noexcept { FWinText = winText; }  // false: OEM files
  // False: the text has no header line; every line is a record.
  [[nodiscard]] bool GetHeaderLine() const noexcept { return FHeaderLine; }
  void SetHeaderLine(bool headerLine) noexcept { FHeaderLine = headerLine; }
  // A line that begins with the comment character (NUL: none) is no record
  // and not the header; a load keeps such lines, and the empty lines among
  // them, as side text (the Before text of the row after them, or the tail).
  [[nodiscard]] char GetCommentChar() const noexcept { return FCommentChar; }
  void SetCommentChar(char commentChar) noexcept { FCommentChar = commentChar; }
  // The escape character (NUL: none): in a field, once its quotes are
  // taken, it followed by t, n, r or 0 stands for TAB, LF, CR or a zero
  // byte, and doubled
  // for itself (grid/DelimitedReader.h); the writer escapes those bytes
  // again. A text so escaped is exactly one line a record, so an empty line
  // is a record too (unless a CommentChar makes it side text). The clipboard
  // knows no escapes.
  [[nodiscard]] char GetEscapeChar() const noexcept { return FEscapeChar; }
  void SetEscapeChar(char escapeChar) noexcept { FEscapeChar = escapeChar; }
  [[nodiscard]] TLineEnd GetLineEnd() const noexcept { return FLineEnd; }
  void SetLineEnd(TLineEnd lineEnd) noexcept { FLineEnd = lineEnd; }
  // False (the default): the writer writes every row from its cells, and
  // side text with the line end it writes. True: a load keeps, for every
  // line the writer would not give back byte for byte from its cells (a
  // quoted field, a line end other than the one the writer writes, an
  // empty field alone on a line), the line as it was read (TRowText::Raw),
  // and empty lines after the header as side text, comment character or
  // not (but with an EscapeChar and no CommentChar, where they are
  // records); the writer writes that text for a row none of whose cells was set
  // since, and side text with its own line ends, so that an untouched row,
  // a comment and an empty line keep their bytes. A row that was set,
  // inserted or pasted is written from its cells, with the line end the
  // writer writes. A file whose last line had no line end keeps it so
  // through that line's text, not through LineEnd leAsRead. A text as read
  // stands for its row only in the format it was read in: once DivChar,
  // SepChar, WinText, CommentChar, EscapeChar, QuotedLineBreaks, BlankDivider
  // or TrimBlanks differ,
  // every row is written from its cells.
  [[nodiscard]] bool GetPreserveText() const noexcept { return FPreserveText; }
  void SetPreserveText(bool preserveText) noexcept { FPreserveText = preserveText; }
  // False (the default): every line is a record, and the writer writes a
  // line break in a cell as a space. True (with a quote character and no
  // EscapeChar, whose escaped text is one line a record): a field
  // that begins with the quote character runs to its closing quote across
  // line ends, and the writer writes a cell that holds a line break quoted,
  // with the line break as it is; a quoted field still open at the end of
  // the file fails the load, naming the line where it began.
  [[nodiscard]] bool GetQuotedLineBreaks() const noexcept { return FQuotedLineBreaks; }
  void SetQuotedLineBreaks(bool quotedLineBreaks) noexcept { FQuotedLineBreaks = quotedLineBreaks; }
  // False (the default): DivChar divides fields. True: any run of spaces
  // and TABs does, and blanks at a line's start and end divide nothing (a
  // file aligned in columns, /etc/services); the writer writes DivChar
  // between fields when it is a space or a TAB, else a TAB, and quotes an
  // empty value and one that holds a blank (CheckCell refuses them without
  // a SepChar, but an empty last value).
  [[nodiscard]] bool GetBlankDivider() const noexcept { return FBlankDivider; }
  void SetBlankDivider(bool blankDivider) noexcept { FBlankDivider = blankDivider; }
  // False (the default): a value keeps its blanks. True: the spaces and
  // TABs around a field are no part of its value (a quote after them still
  // opens a quoted field, whose content keeps its blanks); the writer quotes
  // a value that begins or ends with one (CheckCell refuses it without a
  // SepChar). Either rule makes a text one line a record (no
  // QuotedLineBreaks); with PreserveText a line whose blanks the writer
  // would not give back keeps its text.
  [[nodiscard]] bool GetTrimBlanks() const noexcept { return FTrimBlanks; }
  void SetTrimBlanks(bool trimBlanks) noexcept { FTrimBlanks = trimBlanks; }
  [[nodiscard]] TBlankRules GetBlankRules() const noexcept { return {FBlankDivider, FTrimBlanks}; }
  // The layout of the file last read; the default one after ClearAll or a
  // file that had nothing to find (after a clipboard import: see
  // PasteFromClipboard).
  [[nodiscard]] const TTextLayout& GetTextLayout() const noexcept { return FLayout; }
  void SetTextLayout(const TTextLayout& layout) noexcept { FLayout = layout; }
  // The line end the writer writes: LineEnd's, with leAsRead the first line
  // end of the file read, or CR LF when it had none.
  [[nodiscard]] std::string_view GetLineBreak() const noexcept;
  // Why the file's format cannot carry `text` as cell `col` of a line of
  // `fields` fields (one of DelimitedWriter.h's kCannotHold... texts, to
  // follow "its value "), or null when the writer writes it so that it
  // reads back the same.
  [[nodiscard]] const char* CheckCell(std::string_view text, int col, int fields) const noexcept;

  // Records that decide the columns of a text without a header line.
  static constexpr int kWidthSampleRecords = 1000;

  // --- streaming: the cell texts ("Strings"), then "RowCount" and "ColCount",
  // the counts written only when the grid has cells; then "RowTexts", only
  // when a row has side text or there is tail text: triples of a row, its
  // Before and its After text, the tail as the Before text of row RowCount.
  // Reading one for a row the cells do not hold raises EReadError, and one
  // that SideTextFault refuses (with the settings read so far) EFilerError,
  // which the reader reports as an error reading RowTexts. What a file's
  // text needs beyond its cells follows, each only when there is some, so
  // that the form of a table without it is as it always was: "RowFields",
  // triples of a first row, a count of rows and the fields their lines had
  // (short records); "RowsAsRead", pairs of a row and its text as read
  // (PreserveText); "FileLayout", the byte-order mark, the first line end
  // and whether the last line had one, when they are not the default. A
  // text as read that does not read as its row's cells, a field count of no
  // short record and a line end that is none raise EReadError naming the
  // property. ---
  void DefineProperties(TFiler& filer) override;
  void ReadRow(TReader& reader);
  void ReadCol(TReader& reader);
  void WriteRow(TWriter& writer) const;
  void WriteCol(TWriter& writer) const;
  void ReadRowTexts(TReader& reader);
  void WriteRowTexts(TWriter& writer) const;
  void ReadRowFields(TReader& reader);
  void WriteRowFields(TWriter& writer) const;
  void ReadRowsAsRead(TReader& reader);
  void WriteRowsAsRead(TWriter& writer) const;
  void ReadFileLayout(TReader& reader);
  void WriteFileLayout(TWriter& writer) const;
  // True when `text` is one record of this grid's format (one line end at
  // most, at its end; no comment nor empty line) that reads as `cells`,
  // padded with empty ones, with `after` beyond them: a text as read that
  // can stand for a row whose cells are `cells`.
  [[nodiscard]] bool ReadsAs(std::string_view text, std::span<const std::string_view> cells,
                             std::string_view after) const;

 private:
  friend struct TStrGridProbe;  // tests only: reads the storage's size

  // Flat index of a cell; an index outside int's range becomes one that the
  // list refuses.
  [[nodiscard]] int CellIndex(int col, int row) const noexcept {
    const long long index = static_cast<long long>(col) + static_cast<long long>(row) * FColCount;
    if (index > INT_MAX) return INT_MAX;
    if (index < INT_MIN) return INT_MIN;
    return static_cast<int>(index);
  }
  // Raises the list's index error unless the first cells of rows
  // [firstRow, firstRow + count) are all there (count >= 1).
  void CheckRows(int firstRow, long long count) const;
  // Raises the list's index error unless 0 <= index < Count.
  void CheckIndex(int index) const;
  // The rows with all their cells, and how many parts a scan of the first
  // `rows` of them is shared out in.
  [[nodiscard]] int FullRows() const noexcept;
  [[nodiscard]] int PartsForRows(int rows) const noexcept;
  // Drops cells beyond RowCount * ColCount, after a fill that was cut short.
  void TrimToCounts() noexcept;
  // PasteText and both PasteFromClipboard: `text` into `colCount` columns,
  // or (0) into those its lines give. Answers the cells of its first line.
  int FillFromText(std::string_view text, int colCount);
  // The settings a text is read in, for the texts kept as read.
  struct TReadFormat {
    char DivChar = kDefaultDivChar;
    char SepChar = kDefaultSepChar;
    char CommentChar = '\0';
    char EscapeChar = '\0';
    bool WinText = true;
    bool QuotedLineBreaks = false;
    TBlankRules Blanks;
    bool operator==(const TReadFormat&) const = default;
  };
  [[nodiscard]] TReadFormat CurrentReadFormat() const noexcept {
    return {FDivChar, FSepChar,          FCommentChar,   FEscapeChar,
            FWinText, FQuotedLineBreaks, GetBlankRules()};
  }
  // True when a row carries side text or there is tail text.
  [[nodiscard]] bool HasRowTexts() const;

  // The items. Held through a pointer so that this header does not need the
  // store's internal one; never null.
  std::unique_ptr<TCellStore> FCells;
  int FRowCount = 0;                // rows, header row included after a load
  int FColCount = 0;                // columns
  char FDivChar = kDefaultDivChar;  // field divider of the file format
  char FSepChar = kDefaultSepChar;  // quote character; NUL switches quoting off
  bool FWinText = true;             // true: ANSI files; false: OEM files
  bool FHeaderLine = true;          // the first line names the columns
  char FCommentChar = '\0';         // lines beginning with it are comments; NUL: none
  char FEscapeChar = '\0';          // escapes TAB, LF, CR, NUL and itself in fields; NUL: none
  TLineEnd FLineEnd = leCRLF;       // what the writer ends lines with
  bool FPreserveText = false;       // untouched rows are written as they were read
  bool FQuotedLineBreaks = false;   // quoted fields may hold line breaks
  bool FBlankDivider = false;       // a run of spaces and TABs divides fields
  bool FTrimBlanks = false;         // blanks around a field are no part of its value
  TReadFormat FRawFormat;           // the texts kept as read were read in it
  TTextLayout FLayout;              // of the file last read
  TSurplusSummary FSurplus;         // of the file last read
};
