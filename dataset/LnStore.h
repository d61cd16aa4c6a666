// TLineStore (unit LnStore): a delimited text file shown as a dataset.
//
// The table lives in a TStrGrid, one grid row per record; every column is a
// string field sized to its longest value (plus 5) when the table opens,
// unless FieldTypes gives it a type (see Typed fields below). The first line
// of the file (or of the clipboard text) names the fields and is never a
// record. Edits go into the grid at once; a table that changed is written
// back to FileName when it closes.
//
//   TLineStore table(nullptr);
//   table.SetFileName("people.txt");
//   table.Open();                       // fields from the header line
//   for (table.First(); !table.GetEof(); table.Next())
//     use(table.FieldByName("Name")->GetAsString());
//   table.Edit();
//   table.FieldByName("City")->SetAsString("Oslo");
//   table.Post();
//   table.Close();                      // rewrites people.txt
//
// Record buffer (FBufferSize = FRecordSize + 6 bytes, then the marks):
//   [0, FRecordSize)     the field slots in field order; field i's slot starts
//                        at FFieldOffsets[i] and is its slot size wide. A slot
//                        holds the value's bytes followed by a zero byte when
//                        shorter than the slot.
//   FInfoOffset + 0..3   the row id (int32, host byte order): the bookmark
//   FInfoOffset + 4      reserved, never read or written
//   FInfoOffset + 5      the bookmark flag (TBookmarkFlag)
//   [FBufferSize, +FMarkBytes)  which fields were set since the record was
//                        fetched (see internal/LnStoreDetail.h)
//
// Slots and values: the open makes each slot its column's longest value + 5
// wide. A value set through a field that is longer than its slot, and a
// pasted cell that is, widen the slot (and the string fields spanning it):
// the record is laid out again and the framework's buffers are replaced by
// ones of the new layout holding the same records, so a value is stored,
// read back and written whole. A post writes only the fields set since the
// record was fetched (or, for a new one, made); every other cell keeps its
// bytes, also a zero byte inside it. A field shows its value up to the first zero byte
// (and FindKey and ReadRecordTexts take the cell whole); a default field is
// as wide as its slot, also beyond the 65535 bytes a definition can
// describe, so it reads and edits a value of any length whole.
//
// Row ids: the open numbers the grid rows 1..RowCount; every new record and
// every row appended from the clipboard takes FLastRowId + 1. A row id is
// kept in the object slot of the row's first cell, names at most one row
// while the table is open, and is the record's 4-byte bookmark.
//
// The cursor FCurRec is -1 before the first record and the record count
// after the last; it is a position among the rows in view (FView,
// internal/RowsInView.h): every grid row in grid order (a position is then
// its grid row), or the rows of the filter in force, ascending, or either
// in the order of IndexFieldNames. A filter is in force exactly when
// Filtered is set and its list was built.
//
// Sorted view: IndexFieldNames ("City;Name DESC", empty by default) shows
// the records ordered by those fields, each by its type's order (a string
// field by its bytes as unsigned values, as the filter compares; a typed
// field by value, as the filter compares it, null values first), a
// descending one reversed, records equal in all of them in grid order;
// IndexCaseInsensitive and IndexNaturalOrder (both off by default) order
// the string fields by their upper case and their numbers instead.
// Navigation, RecNo, RecordCount, bookmarks, Locate and FindKey run through
// it; the grid, and so the file written back, keep their own order. Like
// the filter list it is a snapshot: a posted change leaves its record where
// it was and a new record appears where the cursor was (in the grid in
// front of the record there, or at the end). It is built at the open and
// rebuilt when IndexFieldNames, Filter or Filtered change and by Refresh,
// which keeps the current record. FindKey searches it by halving while its
// order holds; after an edit that broke the order it looks at the records
// in view order instead, so it finds the first match of the view as it
// stands, until the next rebuild.
//
// Typed fields: FieldTypes ("Name=Type" lines, empty by default) makes the
// named columns Integer, Largeint (version-4 host), Float, Boolean, Date or
// DateTime fields (host/db's field classes); the others stay String. The
// grid and the record slots keep the text as it stands in the file: a typed
// field reads its slot's text in the plain form of host/rtl/ValueText.h
// (an empty text, and one not of the form such as "NA" or "12abc", read as
// null) and a value set through it is written as its canonical text; a
// Date or DateTime field given a pattern ("Date(%d-%b-%y)") reads and
// writes its texts in that pattern instead (host/rtl/DatePattern.h). A value
// nobody set keeps its text byte for byte ("1.50" stays "1.50"). A typed
// field's slot is wide enough for every canonical text of its type; a text
// that fills its slot (which may have been cut) reads as null, never as the
// value its first bytes would make.
// InferFieldTypes proposes the lines for an open table; with InferTypes the
// open itself types the fields that FieldTypes does not name, by the same
// rule, in the pass that sizes the fields.
//
// Filtering is the table's own: the Filter text is compiled by the filter
// compiler, its tree is evaluated against every row, and each comparison of
// string fields and constants compares the two texts byte by byte
// (unsigned, case-sensitive; numbers and the true/false words as their
// texts, NULL as the empty text). A typed field compares by value: with a
// constant converted to its type as the compiled blob has it (a constant
// that does not convert fails the filter when it is compiled), with a field
// of the same kind (numbers with numbers, dates and date-times together,
// Booleans), and a field whose value is null passes no comparison; "= NULL"
// and "<> NULL" test for an empty text whatever the type. A typed Boolean
// field alone is the condition that it is true. By default the filter
// options and a trailing '*' reach only the compiled blob; with
// ApplyFilterOptions, foCaseInsensitive makes every text comparison ignore
// the case of the code page's letters (SysStrings' AnsiUpperCase) and,
// unless foNoPartialCompare is set, a text constant ending in '*' (more
// than the star) compared by = or <> with a string field matches a cell
// that begins with the text before the star. With ExtendedFilters the text
// is read in the extended language: LIKE, IN, and a '*' anywhere (see
// SetExtendedFilters). The list of rows in view is a
// snapshot, built when the table opens filtered, when Filtered is switched
// on and when the Filter text changes while it is on (with
// ApplyFilterOptions also when the options or the property change); edits
// do not re-evaluate it.
//
// Writing back: at the close (or at WriteBack), when FileName is set and
// the table changed, the header line and every record replace the file as
// a whole (see host/rtl/FileReplace.h: the old text stays until the new one
// is complete on the disk; links, owner, mode and attributes are kept). A
// table read from its file is written back only while the file is still
// the version that was read: when another program changed it meanwhile the
// write-back raises EFileChanged and the host may ask the user and call
// ForceWriteBack. A table made from the clipboard or the form for a name
// that held no file creates it, and raises EFileChanged when another
// program created one meanwhile. A failure leaves the old file untouched
// and the table open with every record, and is raised from Close
// (EInOutError); from the destructor it goes to
// Application().HandleException. A failure after the file was already
// written (its folder could not be flushed; EReplaceFailed) records the
// version written, so that the next write-back expects it.
//
// Reading: a file that cannot be opened (a missing one) gives a table
// without fields or records; one that cannot be read to its end (a read
// error, a line over 1 GiB, memory) fails the open with EInOutError naming
// the file and the reason, and leaves the table closed and empty, so that
// part of a file is never written back as the whole. A clipboard that
// cannot be read gives a table without fields; one with a line the table
// would have to cut fails the open (see CreateFromClipboard).
//
// Bookmarks compare (CompareBookmarks) by the order of the records they
// stand for in the view as it is now: by their positions when both are in
// view, one in view before one that is not, and two that are not (a record
// filtered out or deleted, or a closed table) by their row ids as numbers.
//
// Errors: EDatabaseError "No Records" (GetRecord, current record asked for
// with the cursor off the records), "Bookmark not found" (a bookmark that no
// row carries), a damaged-data error at the open (field names and grid
// disagree, see InternalOpen), a FieldTypes error at the open (see
// SetFieldTypes), SIndexFieldNotFound (the open, or SetIndexFieldNames) and
// a clipboard text that PasteFromClipboard cannot take whole ("Clipboard
// line 3 has 3 fields, the table 2; nothing appended"); the grid's
// EClipboardLineError from an open from the clipboard (CreateFromClipboard);
// EReadError from a form whose data is not what it claims (see
// DefineProperties); ELstpkgError from SetFileName, SetFieldTypes,
// SetHeaderLine, SetLineEnd and SetCommentChar while active; the grid's
// EStringListError for a cursor outside the records.
//
// Owns:    FGrid (every record), FFieldNames, FFieldTypes, FColumnNames, FFieldOffsets,
//          FView (the rows in view: the filter's list, the sorted view), while
//          a filter is installed FParser; the record buffers it hands out,
//          between AllocRecordBuffer and FreeRecordBuffer.
// Borrows: nothing (the clipboard and the application object are the
//          process's).
// Threads: the user-interface thread only, but for ReadRecordTexts (several
//          threads at once while the table does not change) and the helper
//          threads its own jobs start.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/TextLayout.h"
#include "host/classes/PropInfo.h"
#include "host/classes/StringList.h"
#include "host/db/DataSet.h"
#include "host/rtl/DatePattern.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FileVersion.h"
#include "host/rtl/Variant.h"

class TFakeExprParser;
class TFiler;
namespace lst_dataset_detail {
class TRowsInView;
struct TIndexField;
struct TFileStream;
}  // namespace lst_dataset_detail
class TReader;
class TRecordStreamSink;
class TStrGrid;
class TWriter;

// Where the next open fills the grid from.
enum TGridSrc : std::uint8_t {
  gsFile = 0,       // the file FileName; its first line names the fields
  gsClipboard = 1,  // the clipboard text; its first line names the fields
  gsResource = 2,   // the grid as it is (form data, or kept by KeepData)
};

// The package's own error: a property that cannot change now.
class ELstpkgError : public Exception {
 public:
  using Exception::Exception;
  ~ELstpkgError() override;
};

// The message of ELstpkgError raised by SetFileName (it ends with a space).
inline constexpr const char* SLstpkgActive = "Can't change this property while table is active ";
// The EDatabaseError of an IndexFieldNames entry that names no field of the
// table. %s: the name (the entry without its direction word).
inline constexpr const char* SIndexFieldNotFound = "Index field '%s' not found";

class TLineStore : public TDataSet {
 public:
  // An empty table: no fields, an empty grid (divider TAB, quote '"',
  // Windows text), source gsFile.
  explicit TLineStore(TComponent* owner);
  // Closes an open table first (writing it back when it changed; a failure
  // goes to Application().HandleException), then frees the grid and names.
  ~TLineStore() override;
  TLineStore(const TLineStore&) = delete;
  TLineStore& operator=(const TLineStore&) = delete;

  [[nodiscard]] std::string GetClassName() const override { return "TLineStore"; }

  // Published, after Name and Tag: DivChar, SepChar, WinText (always
  // written), HeaderLine (when false), LineEnd (when not leCRLF),
  // CommentChar, EscapeChar (when not NUL), PreserveText,
  // QuotedLineBreaks, BlankDivider and TrimBlanks (when true), KeepData
  // (always written), FileName (when not empty), ColumnNames and FieldTypes
  // (when not empty), InferTypes (when true), Filtered (when true), Filter (when not
  // empty), ApplyFilterOptions (when true), ExtendedFilters (when true),
  // IndexFieldNames (when not empty), IndexCaseInsensitive and
  // IndexNaturalOrder (when true), Active (when true), then the dataset's
  // events (when assigned).
  // FilterOptions and OnFilterRecord are not published.
  static const TPropList& PublishedProps();
  [[nodiscard]] const TPropList& GetPropList() const override;
  // The form data after the published properties: the component's own
  // definitions, "FldNames" (the field names, a list of strings; written
  // when there is a name), "HeaderText" (the comment lines before the
  // header; written when there are some), "HeaderAsRead" (the header line
  // as read, with PreserveText, when its names would not give it back the
  // same; reading one that does not read as the names raises EReadError),
  // then the grid's cell texts, "RowCount" and "ColCount" (written when the
  // grid has cells) and its row texts (TStrGrid::DefineProperties). A streamed Active is
  // applied by Loaded, after all of them are read. Reading a form into an
  // open table is refused (EReadError from the reader, with this table's
  // ELstpkgError) at its first property that would replace its data or
  // format; nothing of the table has changed then. Side texts that are not
  // what they claim (TStrGrid::SideTextFault: comment lines in
  // "HeaderText" and the Before texts of "RowTexts", surplus fields in its
  // After texts) are refused too: as each is read (EReadError "Error
  // reading LineStore1.RowTexts: the text before row 1 holds a line that
  // is not a comment: 'EVIL row'"), and by Loaded against the format read
  // in the end ("Error reading LineStore1 form data: ..."), which then
  // drops the form's data and does not open the table.
  void DefineProperties(TFiler& filer) override;

  // ---- framework operations of the public section, in slot order ---------
  // Records in view: the filter list's count while a filter is in force,
  // else the grid's rows.
  [[nodiscard]] int GetRecordCount() override;
  // 1-based number of the current record; 1 before the first record of a
  // non-empty table, 0 on an empty one.
  [[nodiscard]] int GetRecNo() override;
  // Filtered. While the table is active: a pending edit is posted or
  // cancelled, switching on parses the Filter text (unless a parser is
  // installed) and lists the rows that pass, switching off drops the list;
  // then the flag is recorded and the table moves to its first record, also
  // when the flag did not change. A text that does not compile (an empty
  // one raises SExprExpected), or an error while the rows are evaluated,
  // leaves the flag as it was. While inactive the flag is only recorded.
  void SetFiltered(bool value) override;
  // Without ApplyFilterOptions recorded only: the options reach the blob of
  // the next parse and never change which rows pass. With it, on an active
  // filtered table a new value is compiled and the list rebuilt first, as
  // for a new Filter text, then the table moves to its first record.
  void SetFilterOptions(TFilterOptions value) override;
  // Filter. While active and filtered, the text is parsed and the list
  // rebuilt first, then the table moves to its first record; a text that
  // does not compile leaves filter, list and Filter text as they were. Then
  // the text is recorded. Unfiltered, a parser left by a failed switch-on
  // is dropped, so that the next switch-on parses the new text.
  void SetFilterText(const std::string& value) override;
  // Posts a pending edit or insert (or cancels an unchanged one), then moves
  // to record `value` (1..GetRecordCount()); any other number is ignored. A
  // post that fails is raised before the cursor moves.
  void SetRecNo(int value) override;
  // The order of the records the bookmarks stand for in the view as it is
  // now (see Bookmarks above); 0 for one record, and for two empty
  // bookmarks; an empty one, or one of another size, as the framework
  // orders bookmarks (by their bytes).
  [[nodiscard]] int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

  // ---- own methods for applications --------------------------------------
  // Posts a pending edit or insert as SetRecNo does. Without an index, then
  // positions on the first record whose first field equals the first key
  // value exactly (the whole cell, a zero byte in it too; case counts);
  // further key values are ignored. With IndexFieldNames set: on the first
  // record of the sorted view whose leading index fields equal the key
  // values, one value per field, fewer allowed (more raise EDatabaseError
  // SKeyCountMismatch), found by halving while the view's order holds; for
  // a typed index field the key is a value: a text in the plain form its
  // cells are read in ("7" finds "007"; an empty text, Null or Unassigned
  // the null value; another text raises SInvalidFieldValue), or a value of
  // another kind converted as a filter constant is. Otherwise a string key
  // is compared as it is; any other kind by its VarToStr text (Null and
  // Unassigned as the empty text). With an active filter only records in
  // view count: the first matching one. False, position unchanged, when
  // nothing matches or no key is given.
  bool FindKey(const std::vector<Variant>& keyValues);
  bool FindKey(std::initializer_list<Variant> keyValues) {
    return FindKey(std::vector<Variant>(keyValues));
  }
  // Appends the clipboard's lines as records (the first line too), each in
  // the table's columns: a line of fewer fields is kept short, as a short
  // record of the file is (an empty line is a record of empty fields). With
  // HeaderLine the first line must have as many fields as the table.
  // Appended rows mark the table changed; then the table moves to its last
  // record. A text the table cannot take whole is refused, and nothing is
  // appended: EDatabaseError naming the first line at fault, "Clipboard line
  // 3 has 3 fields, the table 2; nothing appended" (a line of more fields
  // than the table, or with HeaderLine a first line of another count; a
  // table without fields refuses every line). An empty clipboard appends
  // nothing and raises nothing.
  // A cell that the file's format cannot carry (see InternalPost) raises
  // EDatabaseError too ("Cannot paste line 2 of the clipboard into 'q.tsv':
  // field 'City': its value holds the divider, and the file's format has no
  // quote character"), and nothing is appended.
  void PasteFromClipboard();
  // Closes the table and opens it again from the clipboard text: its first
  // line names the fields, the others are the records (without HeaderLine
  // every line is a record, as wide as the widest of the first 1,000). A
  // later line of more fields than that fails the open with the grid's
  // EClipboardLineError ("Clipboard line 3 has 3 fields, more than the 2 of
  // its first line") and leaves the table closed and empty. FileName stays,
  // so a later write-back writes this table to it. The source goes back to
  // what KeepData selects, also when the open fails.
  void CreateFromClipboard();
  // True when the table changed since it was opened or last written back:
  // the next close writes it back (when FileName is set).
  [[nodiscard]] bool GetModified() const noexcept { return FModified; }
  // Forgets the changes: a pending edit or insert is cancelled, and the next
  // close writes nothing back; the records stay in memory as they are until
  // then. For a host's "quit without writing", and for closing after a
  // write-back failed.
  void CancelChanges();
  // Writes the table back now, as the close would (when FileName is set and
  // the table changed; a pending edit stays pending), and the table stays
  // open. Raises EFileChanged when the file is no longer the version that
  // was read (or last written), and the EInOutError of a failed write;
  // either way the table is as it was, and so is the file, unless the error
  // is an EReplaceFailed (see above).
  void WriteBack();
  // The same, but writes also over a file that another program changed
  // since it was read: for a host whose user chose to overwrite.
  void ForceWriteBack();

  // ---- opt-in helpers for hosts that write tables whole ------------------
  // Marks the open table changed, so that its next close (or WriteBack)
  // writes it back although no record changed: for a host that writes a
  // table whole (one made from the clipboard or taken from a form, or a new
  // one). Nothing on a closed table.
  void MarkModified() noexcept;
  // Closes the table (written back when it changed) and opens it again from
  // one line of these names, TAB between them: what CreateFromClipboard makes
  // of a clipboard holding that line (with HeaderLine a table of these
  // fields and no records), without the clipboard. FileName stays, and the
  // table is marked changed, so that its close writes the new table there.
  // Raises ELstpkgError for no names, or for a name holding a TAB, CR or LF.
  void CreateTable(const std::vector<std::string>& fieldNames);
  // Raises EInOutError "Cannot open 'F': <reason>" unless FileName names a
  // file that can be read (host/rtl/ReadableFile.h): the open reads a file
  // it cannot open as an empty table without a word, and a host that would
  // rather say so asks first.
  void RequireReadableFile() const;
  // Copies the row ids (the records' bookmarks) of the table's rows [first,
  // first + count) in its own order, the file's (whatever the filter and
  // sort), to `ids`, as many as there are from `first` on, and answers the
  // number of rows: for a host that keeps track of the records a session
  // changed, to tell the file's records (the ids of the open, or of the
  // rows as last written back) from new ones. No rows on a closed table.
  int ReadRowIds(int first, int count, std::int32_t* ids) const;
  // Receives the texts of one record from ReadRecordTexts, one per field
  // asked for, valid for the call.
  class TRecordTextSink {
   public:
    virtual void Record(const std::string_view* texts) = 0;

   protected:
    ~TRecordTextSink() = default;
  };
  // For a host that writes many records out: the texts of `fields` (this
  // table's) in the records in view [first, first + count), in view order,
  // as the file holds them: a string field its cell whole, a zero byte in it
  // too, which the field itself shows only up to that byte (a persistent
  // field declared narrower than its column: the first Size bytes); a typed
  // field as `typed` says, by default its cell whole too, as written (the
  // file's text for a value nobody set, even one that does not read as the
  // type, such as "NA"; the canonical text of host/db/FieldText.h for one
  // set through the field, in the field's date pattern when it has one), so that a host shows the
  // value as the file holds it and leaves the reading of the value to the type; a field bound to no
  // column the empty text. The cells are read where they stand: no record
  // buffer is filled, the cursor does not move and no event fires, so that
  // several threads may read at once, each its own records, while the table
  // and the records in view stay as they are (no edit, no new view; a host
  // posts a pending edit first, as First does). Raises EDatabaseError
  // ("Field 'X' is not a field of Table1") for another dataset's field,
  // EListError for a range outside the records in view, and what the sink
  // raises.
  // What ReadRecordTexts gives of a typed field.
  enum TTypedText : std::uint8_t {
    ttWritten,  // its cell whole, as written ("1.50", "NA"): what a host shows
    ttValue,    // the plain text of its value ("1.5" for a cell "1.50"), empty
                // when it has none
    ttCell,     // the cell's own text ("1.50", " 7 ") when it reads as a value,
                // empty when it has none: for a reader that reads the value
                // from it itself, and so need not have it written out first
  };
  void ReadRecordTexts(int first, int count, const std::vector<const TField*>& fields,
                       TRecordTextSink& sink, TTypedText typed = ttWritten) const;
  // The text of `field`'s slot in the active record buffer, as ReadRecordTexts
  // gives it for a record in view: for a typed field the text as written,
  // where GetFieldData reads the value. Also for a record being edited (the
  // text of a value set through the field is its canonical one). False,
  // with `text` empty, when there is no active record or the field is not
  // one of the table's columns.
  bool GetFieldText(const TField& field, std::string& text) const;
  // What a record's line held beyond its fields, from ReadRecordSides.
  struct TRecordSides {
    // A short record's own number of fields (its line had fewer than the
    // table's; it is written back so, with every later field that got a
    // value); 0 for a full record.
    std::size_t OwnFields = 0;
    // The text its line had after the table's fields, the divider first:
    // the surplus fields as they stood (TStrGrid::SplitSurplus, or
    // SplitSurplusFields of grid/DelimitedReader.h, splits it), written back
    // after the record's fields.
    std::string_view After;
  };
  class TRecordSidesSink {
   public:
    // Valid for the call.
    virtual void Record(const TRecordSides& sides) = 0;

   protected:
    ~TRecordSidesSink() = default;
  };
  // The sides of the records in view [first, first + count), in view order,
  // read as ReadRecordTexts reads the texts (several threads at once; the
  // same errors), for a host that shows what the fields do not hold or
  // writes the records as the write-back does.
  void ReadRecordSides(int first, int count, TRecordSidesSink& sink) const;
  // What the open found in the file of records whose lines had fields beyond
  // the header's count: how many, the line of the first and the most surplus
  // fields one had (grid/StrGrid.h). Nothing for a table not read from a
  // file, and not kept up to date by edits.
  [[nodiscard]] TSurplusSummary GetSurplusSummary() const noexcept;

  // --- a file read straight through (LnStoreStream.cpp) ---
  // For a host that asks a question of a file too large to hold (how many
  // records pass the filter, which is the first with a key, the records in
  // view written out): OpenStream opens the table over the header of its
  // file alone, so that its fields, their types (FieldTypes) and a filter
  // set then are the table's as an Open gives them, but with no record;
  // StreamRecords then reads the file's records once, in parts on helper
  // threads, and hands those that pass the filter to the sink, in file
  // order, holding only a few parts at a time (a part is 1 MiB of the file,
  // or the record that is longer). The records are those Open would have
  // read (the same rules of lines, quotes, comments, escapes, byte-order
  // mark, code page, quoted line breaks), and they pass the filter as the
  // open table's filter passes them (the same plan). FileName may be a pipe
  // ("/dev/stdin"); the file is read with read(), never mapped. After the
  // stream GetSurplusSummary tells what it met of records with surplus
  // fields; the table stays open (without records) until Close, which
  // writes nothing.
  // Raises ELstpkgError "The table is open" when it is, "InferTypes needs
  // every value of the file: a streamed table cannot infer its types" with
  // InferTypes, EInOutError "Cannot open 'F': <reason>" for a file that
  // cannot be opened, and what the read raises (as Open does: "line 6 is
  // longer than 1073741824 bytes", "the quoted field that begins on line 9
  // (record 5) is not closed before the end of the file", a read error);
  // what the open raises.
  void OpenStream();
  // True from OpenStream until Close.
  [[nodiscard]] bool GetStreaming() const noexcept { return FStream != nullptr; }
  // REQUIRES: OpenStream, once. `fields` are this table's. Raises what the
  // read raises (the records before the part at fault have been handed
  // over), the filter's errors (as the open table's filter raises them,
  // when a record first reaches the node at fault), and what the sink
  // raises.
  void StreamRecords(const std::vector<const TField*>& fields, TRecordStreamSink& sink);

  // The "Name=Type" lines that would type the open table's columns: for each
  // field in order, the narrowest type that every value of its column in
  // the first `sampleRows` grid rows (all rows when 0 or fewer) reads as, in
  // the plain forms of host/rtl/ValueText.h: Integer, then Largeint (the
  // version-4 host only), Float, Date, DateTime, Boolean, else String. Empty
  // values (and spaces alone) say nothing; a column with no other value
  // stays String. On the version-3 host a column of whole numbers that need
  // 64 bits stays String (a Float would round digits away). With
  // `missingMarks`, the texts that say a value is missing (NA, N/A, #N/A,
  // NaN, null, None, <NA>, any case, spaces around) count as empty too.
  // Changes nothing: a host types the table by closing it, setting
  // FieldTypes and opening it again (switching KeepData on before the close
  // keeps the grid for that open, which then reads nothing), or sets
  // InferTypes before the one open. A large grid is read on helper threads.
  // An empty list when the table has no fields.
  [[nodiscard]] std::vector<std::string> InferFieldTypes(int sampleRows = 0,
                                                         bool missingMarks = false);

  // ---- properties --------------------------------------------------------
  [[nodiscard]] const std::string& GetFileName() const noexcept { return FTableFile; }
  // Raises ELstpkgError (SLstpkgActive) while the table is active, even for
  // the current name. A new non-empty name switches KeepData off.
  void SetFileName(const std::string& value);
  [[nodiscard]] bool GetKeepData() const noexcept { return FKeepInForm; }
  // KeepData: rows and names stay in memory across a close (and go into the
  // form); the next open uses them as they are (source gsResource).
  void SetKeepDataInMem(bool value) noexcept;
  [[nodiscard]] char GetDChar() const noexcept;  // DivChar: the field divider
  void SetDChar(char value) noexcept;
  [[nodiscard]] char GetSChar() const noexcept;  // SepChar: the quote character
  void SetSChar(char value) noexcept;
  [[nodiscard]] bool GetWT() const noexcept;  // WinText: false reads and writes OEM text
  void SetWT(bool value) noexcept;
  // HeaderLine (default true). False: the file (or clipboard text) has no
  // header line; every line is a record, the fields are named Field1,
  // Field2, ... (as many as the widest of the first 1,000 records has
  // fields), and the write-back writes no header. Raises ELstpkgError
  // (SLstpkgActive) while the table is active.
  [[nodiscard]] bool GetHeaderLine() const noexcept;
  void SetHeaderLine(bool value);
  // LineEnd (default leCRLF): the line end of the write-back; leAsRead
  // keeps the file's (its first line end, and no line end after the last
  // line when it had none). Raises ELstpkgError (SLstpkgActive) while the
  // table is active.
  [[nodiscard]] TLineEnd GetLineEnd() const noexcept;
  void SetLineEnd(TLineEnd value);
  // The line end the write-back writes: LineEnd resolved against the file
  // that was read ("\r\n", "\n" or "\r"; a static text).
  [[nodiscard]] std::string_view GetLineBreak() const noexcept;
  // CommentChar (default NUL: none). A line of the file that begins with it
  // is not a record and not the header. Comment lines, and with them the
  // empty lines, are kept where they stand and written back in place: those
  // before the header in front of it, those before a record in front of it
  // (a deleted record leaves them to the next one, or to the end), those
  // after the last record at the end. A first field that begins with the
  // character is quoted when written. Raises ELstpkgError (SLstpkgActive)
  // while the table is active.
  [[nodiscard]] char GetCommentChar() const noexcept;
  void SetCommentChar(char value);
  // EscapeChar (default NUL: none). The file's fields are escaped text: in
  // a field's content (its quotes taken first) the character followed by t,
  // n, r or 0 stands for TAB, LF, CR or a zero byte, doubled for itself, and
  // before any other byte for itself; the write-back escapes TAB, LF, CR, a
  // zero byte and the character again, so a value with a line break is
  // written and read back whole. Such a text is one line a record: an empty
  // line is a record of one empty field (unless CommentChar makes it side
  // text). Set to '\\' (and SepChar to NUL) for lstore's TSV, the form of
  // Miller's TSV and PostgreSQL's text format. Raises ELstpkgError (SLstpkgActive) while
  // the table is active.
  [[nodiscard]] char GetEscapeChar() const noexcept;
  void SetEscapeChar(char value);
  // PreserveText (default false: every record is written back from its
  // fields, with LineEnd). True: a record nobody set, inserted or pasted is
  // written back byte for byte as its line (or lines) stood in the file (its
  // quotes, spacing, code-page bytes, surplus fields, short shape and line
  // end; a last line without a line end stays so), and so are the header
  // line, the comment lines and the empty lines, which stay where they
  // stand with or without a CommentChar; a record that was set, inserted or
  // pasted is written from its fields with the line end LineEnd says. A
  // field set to the text it has changes nothing, and a post that set no
  // field does not mark the table changed. The grid keeps a line's text
  // only where its fields would not give it back the same (TStrGrid::
  // GetPreserveText). Raises ELstpkgError (SLstpkgActive) while the table
  // is active.
  [[nodiscard]] bool GetPreserveText() const noexcept;
  void SetPreserveText(bool value);
  // QuotedLineBreaks (default false: every line is a record, and a line
  // break cannot be posted). True (with a SepChar and no EscapeChar, whose
  // text is one line a record): a field that begins with
  // the quote character runs to its closing quote across line ends, so that
  // a record may span lines (as CSV files have them), and a value that holds
  // a line break is written quoted; a quoted field still open at the end of
  // the file fails the open, naming the line where it began. Raises
  // ELstpkgError (SLstpkgActive) while the table is active.
  [[nodiscard]] bool GetQuotedLineBreaks() const noexcept;
  void SetQuotedLineBreaks(bool value);
  // BlankDivider (default false). True: any run of spaces and TABs divides
  // the fields, whatever DivChar, and blanks at a line's start and end
  // divide nothing: a file aligned in columns (/etc/services) reads as its
  // columns. The write-back writes one DivChar between the fields of a row
  // it writes from its values (a space or a TAB; any other DivChar is
  // written as a TAB) and quotes a value that is empty or holds a blank;
  // without a SepChar the post refuses such a value (but an empty last
  // one). Raises ELstpkgError (SLstpkgActive) while the table is active.
  [[nodiscard]] bool GetBlankDivider() const noexcept;
  void SetBlankDivider(bool value);
  // TrimBlanks (default false). True: the spaces and TABs around a field
  // are no part of its value, which reads, compares, filters and sorts
  // without them; a quote after them still opens a quoted field, whose
  // content keeps its blanks. A value set with blanks at its ends is
  // written as given, quoted (refused by the post without a SepChar).
  // Either blank rule makes the text one line a record. Raises
  // ELstpkgError (SLstpkgActive) while the table is active.
  [[nodiscard]] bool GetTrimBlanks() const noexcept;
  void SetTrimBlanks(bool value);
  // FieldTypes: "Name=Type" lines; the name is the text before the line's
  // last '=' (a field's name as FieldByName finds it: ASCII case ignored;
  // spaces around it are dropped when no field has it as written), the type
  // one of String, Integer, Largeint, Float, Boolean, Date, DateTime (ASCII
  // case ignored, spaces around it allowed). Blank lines are
  // skipped; a field not named is a String field. Changing it raises
  // ELstpkgError (SLstpkgActive) while the table is active; it acts at the
  // next open, which fails with EDatabaseError quoting the line for a name
  // that is no field of the table, a type it does not know, a field typed
  // twice, a line without '=', and Largeint on the version-3 host. Date and
  // DateTime may be followed by a pattern in parentheses, the way the
  // column writes its values ("Traded=Date(%d-%b-%y)", host/rtl/
  // DatePattern.h: strftime-style directives, English month names, two-
  // digit years 69-99 as 19xx and 00-68 as 20xx); the field then reads its
  // cells in that pattern and writes a value set through it in it (the
  // write refused, EDatabaseError SInvalidFieldValue, for a value it cannot
  // hold, such as a year outside the two-digit window), and the open fails
  // quoting the line for a pattern that cannot give a date (the
  // EConvertError's text after it) or a pattern after another type. The
  // filter's date constants keep their own form.
  [[nodiscard]] const TStrings& GetFieldTypes() const noexcept { return *FFieldTypes; }
  void SetFieldTypes(const TStrings& value);
  // ColumnNames: the names of the fields of a table without a header line
  // (HeaderLine false), one a line, in column order; empty (the default):
  // Field1, Field2, ... Fewer names than columns, or an empty line, leave
  // the rest (or that one) FieldN; more names than the table has columns
  // fail the open with EDatabaseError ("ColumnNames names 4 fields, but
  // 'x.txt' has 3"). A table with a header line takes its names from it and
  // ignores this list. The names are not written back. Raises ELstpkgError
  // (SLstpkgActive) while the table is active.
  [[nodiscard]] const TStrings& GetColumnNames() const noexcept { return *FColumnNames; }
  void SetColumnNames(const TStrings& value);
  // InferTypes: false (the default) leaves every field FieldTypes does not
  // name a String field. True makes the open give each of them the type
  // InferFieldTypes(0, true) finds in its column, in the pass that sizes
  // the fields: one load, one reading of the cells. FieldTypes itself is not
  // changed. Raises ELstpkgError (SLstpkgActive) while the table is active.
  [[nodiscard]] bool GetInferTypes() const noexcept { return FInferTypes; }
  void SetInferTypes(bool value);
  // ApplyFilterOptions: false (the default) keeps FilterOptions out of the
  // evaluation; true lets foCaseInsensitive and the partial compare work
  // (see above). Changing it on an active filtered table rebuilds the list
  // and moves to the first record.
  [[nodiscard]] bool GetApplyFilterOptions() const noexcept { return FApplyFilterOptions; }
  void SetApplyFilterOptions(bool value);
  // ExtendedFilters: false (the default) reads the Filter text in the
  // classic language only, which refuses every extended text as it always
  // did. True reads it in the extended language (filter/FilterLanguage.h):
  // LIKE and NOT LIKE (the field's text, of any type, against '%' and '_',
  // with an optional ESCAPE 'c'), IN and NOT IN (as the comparisons "=" of
  // the constants joined by OR, looked up in a set made once), "]]" for a
  // ']' in a bracketed name, and with ApplyFilterOptions and the partial
  // compare a '*' anywhere in a text constant compared by = or <> with a
  // string field as any run of characters; with foCaseInsensitive all of
  // them ignore case. Changing it on an active filtered table compiles the
  // Filter text again (a text that does not compile in the new language
  // leaves everything as it was), rebuilds the list and moves to the first
  // record.
  [[nodiscard]] bool GetExtendedFilters() const noexcept { return FExtendedFilters; }
  void SetExtendedFilters(bool value);
  // IndexFieldNames: field names separated by ';' (ASCII case ignored, as
  // FieldByName finds them; blanks around a name and empty entries are
  // dropped), each may end in " DESC" (or " ASC"; any case) for its
  // direction; empty (the default): the records in grid order. While the
  // table is open, the names are looked up first (SIndexFieldNotFound for
  // one that names no field: nothing changes then), a pending edit is
  // posted or cancelled, the view is built and the table moves to its first
  // record. While closed the text is only recorded; the open looks it up
  // (and fails with the same error) unless the table has no fields.
  [[nodiscard]] const std::string& GetIndexFieldNames() const noexcept { return FIndexFieldNames; }
  void SetIndexFieldNames(const std::string& value);
  // IndexCaseInsensitive: false (the default) orders the string fields of
  // the index by their bytes; true by their upper case, as a filter with
  // foCaseInsensitive compares (host/rtl's AnsiUpperCase of the selected
  // code page), so that "apple" and "Apple" are equal there and the next
  // field or the grid order decides; FindKey's texts then match in any
  // case. IndexNaturalOrder: true orders every run of digits in those
  // fields as the whole number it writes ("file2" before "file10", "v1.9"
  // before "v1.10"; leading zeros do not count, "a01" equals "a1"), the
  // other bytes as before (or their upper case with IndexCaseInsensitive);
  // FindKey's texts then match by the same rule. Typed fields keep their
  // values' order. Changing either on an active table with an index posts
  // or cancels a pending edit, sorts the view again and moves to the first
  // record, as a new IndexFieldNames does.
  [[nodiscard]] bool GetIndexCaseInsensitive() const noexcept { return FIndexCaseInsensitive; }
  void SetIndexCaseInsensitive(bool value);
  [[nodiscard]] bool GetIndexNaturalOrder() const noexcept { return FIndexNaturalOrder; }
  void SetIndexNaturalOrder(bool value);

 protected:
  // ---- framework operations, in slot order -------------------------------
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
#if LST_HOST_VERSION < 4
  bool GetFieldData(TField* field, void* buffer) override;
#endif
  // Raises "No Records" for gmCurrent off the records when doCheck is set.
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) override;
  // FRecordSize cut to 16 bits (the framework's type).
  [[nodiscard]] std::uint16_t GetRecordSize() override;
  void InternalAddRecord(void* buffer, bool append) override;
  // Writes the table back first when it changed; a failure is raised before
  // anything else is released, so the table stays open as it was.
  void InternalClose() override;
  void InternalDelete() override;
  void InternalFirst() override;
  // Raises "Bookmark not found" when no row carries the row id.
  void InternalGotoBookmark(void* bookmark) override;
  void InternalHandleException() override;
  void InternalInitFieldDefs() override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalLast() override;
  // Raises EDatabaseError when field names and grid disagree (damaged form
  // data), naming the source (SourceText): "Table data of the form does not
  // match its field names: <n> field names, <c> grid columns" or "Table data
  // of the form is damaged: <k> cells in <r> rows of <c> columns". Nothing is
  // changed then.
  void InternalOpen() override;
  // Writes the fields set since the fetch into the record's grid row (a new
  // row for an insert). A value the file's format cannot carry, which the
  // write-back would give back as another value or other records, raises
  // EDatabaseError before anything changes: "Cannot post field 'summary'
  // of 'q.tsv': its value " and why (TStrGrid::CheckCell: a line break
  // without QuotedLineBreaks, the divider or a leading comment character
  // without a quote character, a quote character before the divider, ...).
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  [[nodiscard]] bool IsCursorOpen() override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  void SetBookmarkData(TRecordBuffer buffer, void* data) override;
  // Stores the value, widening the slot first when the value is longer, and
  // marks the field set.
  void SetFieldData(TField* field, void* buffer) override;
#if LST_HOST_VERSION >= 4
  using TDataSet::GetFieldData;
  bool GetFieldData(TField* field, void* buffer) override;
#endif
  // With an index, sorts the rows in view again and keeps the current
  // record current; without one there is nothing to refresh (the filter
  // list stays the snapshot it is).
  void InternalRefresh() override;
  // Checks the form's side texts once more against the format read (see
  // DefineProperties), then applies a streamed Active.
  void Loaded() override;
  // Makes the field's slot at least `size` wide (a new layout when it is
  // narrower) and the field as wide as its slot. Raises EDatabaseError
  // ("Record too large in 'FILE': ...") when the record would pass 2 GiB;
  // nothing changes then.
  void WidenField(TField& field, int size) override;

 private:
  friend struct TLineStoreProbe;  // tests only: reads the private state

  // Where the table's data comes from, for messages: "'people.txt'" (quoted),
  // "the form", "the clipboard", or "the table" for a file table without a
  // name.
  [[nodiscard]] std::string SourceText() const;
  // Why `text` cannot be the comment lines before the header (see
  // TStrGrid::SideTextFault), named; "" when it can.
  [[nodiscard]] std::string HeaderTextFault(std::string_view text) const;
  // Fills FGrid from FGridSrc; for a file or the clipboard the grid is
  // emptied first (counts too), so a source that cannot be read gives an
  // empty grid; for a file the names too, so that it gives no fields.
  // Raises whatever the source raises.
  void ReadDataGrid();
  // The field names of a table just read from a file or the clipboard: its
  // header row, which then leaves the grid, or without a header line those
  // of ColumnNames and Field1..FieldN (raising the error named there).
  // Nothing for a source that gave nothing.
  void TakeFieldNames();
  // Makes every default string field as wide as its slot, which its
  // definition could not say when it passes 65535 bytes.
  void WidenDefaultFields();
  // Refuses, with a clear error and an emptied grid, a table of more columns
  // than the memory left could hold as fields (a line of a hundred million
  // dividers): such an open would otherwise end in the out-of-memory killer.
  void CheckRoomForFields();
  // The grid row of the cursor. Raises EListError for a cursor outside the
  // rows in view while a filter's list or an index is in force.
  [[nodiscard]] int RealCurRec() const;
  // Filtering. ParseFilter compiles `text` with the current FilterOptions
  // and, only when that succeeded, makes the new parser the filter's; the
  // build that always follows replaces the filter's list. ActivateFilters
  // parses the Filter text when no parser is installed, then
  // BuildFilterList lists every grid row that passes and installs the list
  // (in force while Filtered is set, else kept aside), also the rows that
  // passed before an error. DeactivateFilters drops the list and the
  // parser. Outside these the two are both set or both null.
  // The options given are those to compile with (ParseFilter) or, when
  // ApplyFilterOptions (or `apply`) is set, to evaluate with
  // (BuildFilterList); the parameterless forms take the current ones.
  void ParseFilter(const std::string& text, TFilterOptions options, bool extended);
  void ParseFilter(const std::string& text, TFilterOptions options) {
    ParseFilter(text, options, FExtendedFilters);
  }
  void ParseFilter(const std::string& text) {
    ParseFilter(text, GetFilterOptions());
  }
  void ActivateFilters();
  void DeactivateFilters();
  void BuildFilterList(TFilterOptions options, bool apply);
  void BuildFilterList() {
    BuildFilterList(GetFilterOptions(), FApplyFilterOptions);
  }
  // The grid rows that pass the filter of FParser, ascending, into `rows`;
  // on an error, the rows that passed before it, then the error is raised.
  void EvaluateFilter(TFilterOptions options, bool apply, std::vector<std::int32_t>& rows);
  // Rebuilds the list of an active filtered table for new evaluation
  // settings, recompiling when the options change; the settings are
  // recorded by the caller afterwards, then the table moves to its first
  // record.
  void RebuildFilter(TFilterOptions options, bool apply);

  // The type of each field (in field order) by FieldTypes, in `named`
  // (when given) whether a line named it, and in `patterns` (when given)
  // the pattern of each Date or DateTime field that has one (empty when
  // none has); raises the errors listed at SetFieldTypes.
  [[nodiscard]] std::vector<TFieldType> ResolveFieldTypes(
      std::vector<bool>* named = nullptr,
      std::vector<std::optional<TDatePattern>>* patterns = nullptr) const;
  // The pattern the cells of grid column `column` are written in while the
  // table is open; null for the plain forms.
  [[nodiscard]] const TDatePattern* PatternOf(int column) const noexcept {
    const auto c = static_cast<std::size_t>(column);
    return column >= 0 && c < FOpenPatterns.size() && FOpenPatterns[c] ? &*FOpenPatterns[c]
                                                                       : nullptr;
  }
  // The longest cell of each column, as TStrGrid::LongestCells measures
  // them, found in the same pass that gives each field not `named` the type
  // of InferTypes.
  [[nodiscard]] std::vector<std::size_t> InferAndMeasure(std::vector<TFieldType>& types,
                                                         const std::vector<bool>& named) const;
  // GetFieldData and SetFieldData of a field that is not a string field,
  // on its slot of `size` bytes.
  [[nodiscard]] bool GetTypedFieldData(const TField& field, const char* slot, int size,
                                       void* buffer) const;
  void SetTypedFieldData(const TField& field, char* slot, int size, const void* buffer);

  // Raises ELstpkgError ("Cannot read form data into Table1 while it is
  // open") while a form is being read into this table and it is open: the
  // properties that replace its data or its file format (DivChar, SepChar,
  // WinText, HeaderLine, LineEnd, CommentChar, KeepData, "FldNames",
  // "HeaderText", the grid's cells and counts) would put
  // another table's rows under the open one, and its close would write them
  // into this table's file. The first of them refuses, before any changed.
  void CheckFormReadable() const;

  // The sorted view. IndexFields looks the entries of `text` up among the
  // fields (SIndexFieldNotFound) with the index's text orders; InstallIndex
  // sorts the rows in view by them (no entry: grid order), nothing changed
  // when the lookup fails. ResortIndex is the setters' common path: looks
  // the entries up, posts or cancels a pending edit, sorts again.
  // FindIndexKey is FindKey on it.
  [[nodiscard]] std::vector<lst_dataset_detail::TIndexField> IndexFields(
      const std::string& text) const;
  void InstallIndex(const std::string& text);
  void ResortIndex(const std::string& text);
  bool FindIndexKey(const std::vector<Variant>& keyValues);
  // The position in view of the record with row id `id`; -1 when no row
  // carries it or it is not in view (or the table is closed).
  [[nodiscard]] int PositionOfRowId(std::int32_t id) const;

  // Reader and writer of "FldNames". Reading replaces the names (without
  // slot sizes) between BeginUpdate and EndUpdate, EndUpdate however the
  // read ends; an error leaves the names read so far.
  void ReadFld(TReader& reader);
  void WriteFld(TWriter& writer) const;

  // Slot geometry of field i. REQUIRES: FFieldOffsets set, 0 <= i < fields.
  [[nodiscard]] int FieldCount() const noexcept;
  [[nodiscard]] int SlotSize(int field) const noexcept;
  // The offsets of slots of the given sizes, one per field name, and the size
  // of the data part they make. Raises EDatabaseError ("Record too large in
  // 'FILE': field 'X' needs N bytes after M") when it passes kMaxRecordSize.
  [[nodiscard]] std::vector<int> LayOut(const std::vector<long long>& slots, int& recordSize) const;
  // Makes the layout the table's: offsets, record, info and buffer sizes.
  void InstallLayout(std::vector<int> offsets, int recordSize) noexcept;
  // Widens every slot narrower than needed[i] (one entry per field; 0 needs
  // nothing) to hold it with room to spare, in one new layout, and replaces
  // the framework's record buffers by ones of that layout. The string fields
  // that spanned a widened slot span it again. Raises as LayOut; nothing
  // changes then. REQUIRES: the table is open with fields.
  void GrowSlots(const std::vector<std::size_t>& needed);
  // GrowSlots for one field.
  void GrowSlot(int field, std::size_t length);
  // Slot size stored beside name i (0 when none is stored).
  [[nodiscard]] int StoredSlotSize(int field) const;
  // Checks the grid against the names before the open uses both.
  void CheckGridShape();
  // A new, empty grid row for a record about to be written at the cursor,
  // carrying row id FLastRowId, in front of the record there in view and in
  // the grid (after the last record in view: at the end of both); shown in
  // view, and the cursor on it.
  void InsertRowAtCursor();
  // Writes the fields of a record buffer that were set since it was fetched
  // (or initialised) into grid row `row`.
  void StoreRecord(const char* buffer, int row);
  // Raises the EDatabaseError of InternalPost when the fields of the record
  // buffer that a post writes (every field of a new record, the ones set of
  // grid row `row` otherwise) hold a value the file's format cannot carry.
  void CheckRecordWritable(const char* buffer, int row) const;
  // WriteBack and ForceWriteBack: the header row goes in front, the grid
  // replaces FTableFile (compared with FFileVersion unless `force`), the
  // header row comes out again; the new version is recorded.
  void Save(bool force);

  std::unique_ptr<TFakeExprParser> FParser;  // parser of the filter installed, or null
  std::string FIndexFieldNames;              // IndexFieldNames
  TGridSrc FGridSrc = gsFile;                // where the next open reads from
  // With gsClipboard: the text to read in its place (CreateTable); none:
  // the clipboard.
  std::optional<std::string> FCreateText;
  // Slot start of each field; set exactly while the table is open with
  // fields (IsCursorOpen).
  std::optional<std::vector<int>> FFieldOffsets;
  std::unique_ptr<TStrGrid> FGrid;  // every record; never null
  // The rows in view, over FGrid: the filter's list and the sorted view;
  // never null.
  std::unique_ptr<lst_dataset_detail::TRowsInView> FView;
  std::unique_ptr<TStringList> FFieldNames;   // field names, slot size in each object
  std::unique_ptr<TStringList> FFieldTypes;   // FieldTypes, as given; never null
  std::unique_ptr<TStringList> FColumnNames;  // ColumnNames, as given; never null
  bool FApplyFilterOptions = false;           // ApplyFilterOptions
  bool FExtendedFilters = false;              // ExtendedFilters
  bool FInferTypes = false;                   // InferTypes
  bool FIndexCaseInsensitive = false;         // IndexCaseInsensitive
  bool FIndexNaturalOrder = false;            // IndexNaturalOrder
  // The type of each field while the table is open (set by the open for
  // InternalInitFieldDefs); empty otherwise.
  std::vector<TFieldType> FOpenTypes;
  // The pattern of each field while the table is open, for the Date and
  // DateTime fields FieldTypes gives one; empty when none has.
  std::vector<std::optional<TDatePattern>> FOpenPatterns;
  int FRecordSize = 0;                      // sum of the slot sizes
  std::vector<std::string_view> FRowViews;  // scratch of GetRecord and StoreRecord: a row's cells
  int FBufferSize = 0;                      // FRecordSize + 6
  int FMarkBytes = 0;                       // bytes of the set-field marks after it
  int FInfoOffset = 0;                      // == FRecordSize
  int FCurRec = 0;                          // the cursor (see above)
  std::string FTableFile;                   // FileName
  int FLastRowId = 0;                       // highest row id handed out since the open
  bool FModified = false;                   // the table changed since the open or save
  // The version of FTableFile that the open read or the last write-back
  // wrote; none for a table from another source.
  std::optional<TFileVersion> FFileVersion;
  bool FKeepInForm = false;  // KeepData
  // The comment lines before the header line (each with its line end): the
  // header is no grid row while the table is open. Streamed as "HeaderText".
  std::string FHeaderText;
  // The header line as read (PreserveText), for the write-back; none when
  // the names give it back the same. Streamed as "HeaderAsRead".
  std::optional<std::string> FHeaderAsRead;
  // The file being read straight through, from OpenStream until Close
  // (shared: the type is the stream's own, complete only there).
  std::shared_ptr<lst_dataset_detail::TFileStream> FStream;
};
