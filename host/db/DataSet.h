// TDataSet: the generic part of every dataset, following the classic
// protocol of record-buffer dataset frameworks. A descendant keeps the
// records; TDataSet keeps the state (inactive, browse, edit, insert), the
// field objects and their definitions, the ring of record buffers, the data
// links of data-aware controls and the events, and drives the descendant
// through the overridable operations below.
//
// Overridable operations, in virtual-table slot order (a descendant lists its
// overrides in the same order): GetRecordCount, GetRecNo, SetFiltered,
// SetFilterOptions, SetFilterText, SetRecNo, AllocRecordBuffer,
// FreeRecordBuffer, GetBookmarkData, GetBookmarkFlag, [v3: GetFieldData],
// GetRecord, GetRecordSize, InternalAddRecord, InternalClose, InternalDelete,
// InternalFirst, InternalGotoBookmark, InternalHandleException,
// InternalInitFieldDefs, InternalInitRecord, InternalLast, InternalOpen,
// InternalPost, InternalSetToRecord, IsCursorOpen, SetBookmarkFlag,
// SetBookmarkData, SetFieldData, [v4: GetFieldData(TField*), then
// GetFieldData(int fieldNo)], then InternalEdit, InternalInsert,
// InternalCancel, InternalRefresh, Translate, WidenField.
//
// Access scheme: the property accessors that descendants override
// (GetRecordCount, GetRecNo, SetRecNo, SetFiltered, SetFilterOptions,
// SetFilterText) and Translate are public virtuals: the public property
// accessor is the virtual itself, so a descendant overrides them in its
// public section and calls TDataSet's version as "the inherited setter".
// Every other overridable operation is protected.
//
// Version 4 has two forms of GetFieldData; a descendant that overrides the
// field-object form writes `using TDataSet::GetFieldData;` to keep the
// field-number form visible through its own type.
//
// Destruction rule: the C++ destructor of TDataSet cannot call the
// descendant's InternalClose (that part is already gone). Descendants call
// DestroyingClose() first in their destructor; it closes an open dataset and
// hands an exception of the close to Application().HandleException(this).
// A dataset still open when ~TDataSet runs cannot free its record buffers
// (the descendant allocated them) and leaks them.
//
// The buffer ring. Invariants while active:
//   - FBuffers holds FBufferCount + 1 buffers, all from AllocRecordBuffer;
//     FBuffers[0 .. FRecordCount-1] hold consecutive records in dataset
//     order, FBuffers[FRecordCount] is free for fetching.
//   - 0 <= FRecordCount <= FBufferCount; FActiveRecord < FRecordCount unless
//     FRecordCount is 0 (an empty dataset; then FActiveRecord is 0).
//   - FCurrentRecord is the index of the buffer the descendant's cursor
//     stands on, or -1 when unknown (CursorPosChanged); UpdateCursorPos puts
//     the cursor back on the active buffer.
//   - FBufferCount is the largest BufferCount of the attached data links,
//     at least 1.
//
// Owns:    the field definitions, the fields it made itself (CreateFields),
//          the record buffers (through Alloc/FreeRecordBuffer).
// Borrows: persistent fields (made by hand, attached with SetDataSet) and
//          the data sources linked to it; each side detaches from the other
//          when destroyed.
// Threads: the user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/classes/Component.h"
#include "host/classes/PropInfo.h"
#include "host/db/DBEnums.h"
#include "host/db/DBErrors.h"
#include "host/db/FieldDefs.h"
#include "host/db/Fields.h"
#include "host/rtl/Variant.h"

class TDataSet;
class TDataSource;
class TDataLink;

// What an error event asks for: raise the error, end silently, or try again.
enum TDataAction : std::uint8_t { daFail = 0, daAbort = 1, daRetry = 2 };

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TDataSetErrorEvent = std::function<void(TDataSet&, EDatabaseError&, TDataAction&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

// An event handler and the name form streaming stores for it. Empty when
// neither code nor name is set.
template <class Code>
struct TNamedEvent {
  Code Handler;      // called when the event fires (may be empty)
  std::string Name;  // the handler's name, stored with the form
  [[nodiscard]] bool IsAssigned() const noexcept {
    return static_cast<bool>(Handler) || !Name.empty();
  }
};
using TDataSetNotify = TNamedEvent<TDataSetNotifyEvent>;
using TDataSetError = TNamedEvent<TDataSetErrorEvent>;
using TFilterRecord = TNamedEvent<TFilterRecordEvent>;

// The dataset's published events, in their streaming order: X(type, name)
// for each. TDataSet makes of each name N a member FN with the accessors
// GetN() and SetN(), and a published property N (the handler's name,
// written when one is assigned). OnFilterRecord stands apart: it has its own
// handler type and is not published.
#define LST_DATASET_EVENTS(X)     \
  X(TDataSetNotify, BeforeOpen)   \
  X(TDataSetNotify, AfterOpen)    \
  X(TDataSetNotify, BeforeClose)  \
  X(TDataSetNotify, AfterClose)   \
  X(TDataSetNotify, BeforeInsert) \
  X(TDataSetNotify, AfterInsert)  \
  X(TDataSetNotify, BeforeEdit)   \
  X(TDataSetNotify, AfterEdit)    \
  X(TDataSetNotify, BeforePost)   \
  X(TDataSetNotify, AfterPost)    \
  X(TDataSetNotify, BeforeCancel) \
  X(TDataSetNotify, AfterCancel)  \
  X(TDataSetNotify, BeforeDelete) \
  X(TDataSetNotify, AfterDelete)  \
  X(TDataSetNotify, BeforeScroll) \
  X(TDataSetNotify, AfterScroll)  \
  X(TDataSetNotify, OnCalcFields) \
  X(TDataSetError, OnDeleteError) \
  X(TDataSetError, OnEditError)   \
  X(TDataSetNotify, OnNewRecord)  \
  X(TDataSetError, OnPostError)

// A saved position, as returned by GetBookmarkPtr. A plain value: copying
// copies the bookmark; an empty one is "no bookmark".
class TBookmark {
 public:
  TBookmark() = default;
  explicit TBookmark(std::string data) : FData(std::move(data)) {}
  [[nodiscard]] bool IsNull() const noexcept { return FData.empty(); }
  explicit operator bool() const noexcept { return !FData.empty(); }
  [[nodiscard]] const std::string& GetData() const noexcept { return FData; }
  void Reset() noexcept { FData.clear(); }

 private:
  std::string FData;  // the descendant's bookmark bytes
};

// The Bookmark property: the descendant's bookmark bytes, empty when there
// is no current record.
using TBookmarkStr = std::string;

class TDataSet : public TComponent {
 public:
  using TRecordBuffer = char*;

  explicit TDataSet(TComponent* owner);
  // Detaches data sources and persistent fields, destroys the fields it made.
  // See the destruction rule above.
  ~TDataSet() override;
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  [[nodiscard]] std::string GetClassName() const override { return "TDataSet"; }

  // ---- Overridable operations, in slot order ---------------------------
  // Records in view; -1 when unknown (the default).
  [[nodiscard]] virtual int GetRecordCount();
  // 1-based number of the current record; -1 when unknown (the default).
  [[nodiscard]] virtual int GetRecNo();
  // The default setters record the value only.
  virtual void SetFiltered(bool value);
  virtual void SetFilterOptions(TFilterOptions value);
  virtual void SetFilterText(const std::string& value);
  // Moves to a record number; the default does nothing.
  virtual void SetRecNo(int value);

 protected:
  // A buffer of the descendant's record size; the default returns nullptr.
  virtual TRecordBuffer AllocRecordBuffer();
  // Frees a buffer of AllocRecordBuffer and sets it to nullptr; the default
  // only sets it to nullptr.
  virtual void FreeRecordBuffer(TRecordBuffer& buffer);
  // Copies GetBookmarkSize() bytes of the buffer's bookmark to `data`.
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
#if LST_HOST_VERSION < 4
  // Copies the field's value from the current record into `buffer`
  // (GetDataSize() bytes); false when it has none. The default answers false.
  virtual bool GetFieldData(TField* field, void* buffer);
#endif
  // Moves the cursor by `getMode` and fills `buffer` with the record there.
  // With `doCheck` an error result may be raised instead.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) = 0;
  // Size of a record's data part; the default is 0.
  [[nodiscard]] virtual std::uint16_t GetRecordSize();
  // Adds the record in `buffer`: at the end with `append`, else in front of
  // the cursor (InsertRecord / AppendRecord).
  virtual void InternalAddRecord(void* buffer, bool append) = 0;
  virtual void InternalClose() = 0;
  // Deletes the record at the cursor (placed by Delete first).
  virtual void InternalDelete() = 0;
  // Cursor before the first record.
  virtual void InternalFirst() = 0;
  virtual void InternalGotoBookmark(void* bookmark) = 0;
  // Called inside a catch handler: reports the exception being handled.
  virtual void InternalHandleException() = 0;
  virtual void InternalInitFieldDefs() = 0;
  // Empties the data part of a new record's buffer.
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  // Cursor after the last record.
  virtual void InternalLast() = 0;
  virtual void InternalOpen() = 0;
  // Writes the active buffer as the record at the cursor (placed by Post).
  virtual void InternalPost() = 0;
  // Cursor on the record held in `buffer`.
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  [[nodiscard]] virtual bool IsCursorOpen() = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  // Stores the field's value (nullptr: the empty value) in the current
  // record. The default does nothing.
  virtual void SetFieldData(TField* field, void* buffer);
#if LST_HOST_VERSION >= 4
  // As in version 3 (the default answers false).
  virtual bool GetFieldData(TField* field, void* buffer);
  // Finds the field numbered `fieldNo` and answers the field-object form;
  // false when no field has that number.
  virtual bool GetFieldData(int fieldNo, void* buffer);
#endif
  // Framework defaults: nothing to do.
  virtual void InternalEdit();
  virtual void InternalInsert();
  virtual void InternalCancel();
  virtual void InternalRefresh();

 public:
  // Copies the zero-terminated text `src` to `dest` and returns its length
  // (`dest` may equal `src`); a descendant may convert between code pages.
  virtual int Translate(const char* src, char* dest, bool toOem);

 protected:
  // Asked by a string field before it stores a value of `size` characters,
  // more than its Size, in edit or insert state. A descendant whose record
  // layout can grow while open makes room for the field (its layout, then
  // ReplaceRecordBuffers) and gives the field a Size of at least `size`
  // (SetFieldSize), so that the value is stored whole; it raises when it
  // cannot, and nothing changes then. The default does nothing: the value
  // is cut to the Size, as the classic framework does.
  virtual void WidenField(TField& field, int size);

 public:
  // ---- Opening and closing ---------------------------------------------
  // Runs BeforeOpen, InternalOpen, fills the buffers, AfterOpen, AfterScroll.
  // An exception of the open leaves the dataset closed (InternalClose has
  // tidied up after it) and is let out.
  void Open();
  // Runs BeforeClose, InternalClose, releases the buffers, AfterClose. When
  // InternalClose raises, the dataset stays open and unchanged (state,
  // buffers, fields, position) and the exception is let out.
  void Close();
  [[nodiscard]] bool GetActive() const noexcept {
    return FState != dsInactive;
  }
  // While the component is being loaded the value is only kept; Loaded
  // applies it.
  void SetActive(bool value);
  [[nodiscard]] TDataSetState GetState() const noexcept {
    return FState;
  }
  [[nodiscard]] bool GetModified() const noexcept {
    return FModified;
  }

  // ---- Navigation ------------------------------------------------------
  void First();
  void Last();
  void Next() {
    MoveBy(1);
  }
  void Prior() {
    MoveBy(-1);
  }
  // Moves `distance` records (negative: backwards); returns how far it got.
  int MoveBy(int distance);
  [[nodiscard]] bool GetBof() const noexcept {
    return FBOF;
  }
  [[nodiscard]] bool GetEof() const noexcept {
    return FEOF;
  }
  // True when there is no current record. Inline, as ActiveBuffer: a
  // descendant asks for every value it hands out.
  [[nodiscard]] bool IsEmpty() const noexcept {
    if (FScanBuffer != nullptr) return false;
    return FActiveRecord >= FRecordCount;
  }
  void Refresh();

  // ---- Editing ---------------------------------------------------------
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  // Insert or append a record given by its field values in field order
  // (Null clears a field, Unassigned leaves it empty) through
  // InternalAddRecord, then resynchronise on it.
  void InsertRecord(const std::vector<Variant>& values);
  void InsertRecord(std::initializer_list<Variant> values) {
    InsertRecord(std::vector<Variant>(values));
  }
  void AppendRecord(const std::vector<Variant>& values);
  void AppendRecord(std::initializer_list<Variant> values) {
    AppendRecord(std::vector<Variant>(values));
  }
  // Posts (when modified) or cancels a pending edit or insert.
  void CheckBrowseMode();
  // Asks the data links to store their pending values; raises SNotEditing
  // outside edit and insert.
  void UpdateRecord();
  [[nodiscard]] virtual bool GetCanModify() const {
    return true;
  }

  // ---- Fields ----------------------------------------------------------
  [[nodiscard]] TFieldDefs& GetFieldDefs() noexcept {
    return *FFieldDefs;
  }
  [[nodiscard]] TFields& GetFields() noexcept {
    return *FFields;
  }
  [[nodiscard]] const TFields& GetFields() const noexcept {
    return *FFields;
  }
  [[nodiscard]] int GetFieldCount() const noexcept {
    return FFields->GetCount();
  }
  // The first field whose name equals `name` without regard to ASCII case.
  // FieldByName raises EDatabaseError naming the field and the dataset
  // ("Table1: Field 'X' not found"); FindField answers nullptr.
  [[nodiscard]] TField* FieldByName(const std::string& name) const;
  [[nodiscard]] TField* FindField(const std::string& name) const;

  // ---- Bookmarks -------------------------------------------------------
  // The Bookmark property: empty without a current record.
  [[nodiscard]] TBookmarkStr GetBookmark();
  // Goes to the bookmarked record; an empty value does nothing; one of the
  // wrong size raises SInvalidBookmark.
  void SetBookmark(const TBookmarkStr& value);
  [[nodiscard]] TBookmark GetBookmarkPtr() {
    return TBookmark(GetBookmark());
  }
  void GotoBookmark(const TBookmark& bookmark) {
    SetBookmark(bookmark.GetData());
  }
  void FreeBookmark(TBookmark& bookmark) noexcept {
    bookmark.Reset();
  }
  // True when the bookmark names a record in view; never raises for a bad
  // bookmark. Leaves the position unchanged.
  [[nodiscard]] virtual bool BookmarkValid(const TBookmark& bookmark);
  // 0 for equal bookmarks (two empty ones too); an empty one before any
  // other; otherwise -1 or 1 by the bookmarks' bytes: an order of bookmarks,
  // not of the records' positions.
  [[nodiscard]] virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);
  [[nodiscard]] int GetBookmarkSize() const noexcept {
    return FBookmarkSize;
  }

  // ---- Searching -------------------------------------------------------
  // Finds the first record whose key fields (names separated by ';'; blanks
  // around a name and empty entries are dropped) hold the key values (one
  // Variant per key field). String fields honour
  // loCaseInsensitive (ASCII letters) and loPartialKey (the field begins
  // with the key); other fields compare by value. A Null key matches a field
  // without value. On success the found record is current (BeforeScroll,
  // AfterScroll); otherwise the position is unchanged and no event fires.
  // Records are scanned through the descendant's cursor in a spare buffer:
  // data links see one change at most.
  bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions options);
  bool Locate(const std::string& keyFields, const std::vector<Variant>& keyValues,
              TLocateOptions options);
  // The value of `resultField` in the first record that matches exactly (as
  // Locate without options); Null when none. The position never changes.
  Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                 const std::string& resultField);
  Variant Lookup(const std::string& keyFields, const std::vector<Variant>& keyValues,
                 const std::string& resultField);

  // ---- Filtering -------------------------------------------------------
  [[nodiscard]] const std::string& GetFilterText() const noexcept {
    return FFilterText;
  }
  [[nodiscard]] bool GetFiltered() const noexcept {
    return FFiltered;
  }
  [[nodiscard]] TFilterOptions GetFilterOptions() const noexcept {
    return FFilterOptions;
  }

  // ---- Data-aware controls ---------------------------------------------
  void DisableControls() noexcept;
  // Re-enables; at the last call the data links see one data-set change.
  void EnableControls();
  [[nodiscard]] bool ControlsDisabled() const noexcept {
    return FDisableCount != 0;
  }

  // ---- Events (fired in the classic order) -----------------------------
  // GetBeforeOpen() / SetBeforeOpen(handler) and so on for every event of
  // LST_DATASET_EVENTS.
#define LST_DATASET_EVENT_ACCESSORS(Type, Name) \
  const Type& Get##Name() const noexcept {      \
    return F##Name;                             \
  }                                             \
  void Set##Name(Type e) {                      \
    F##Name = std::move(e);                     \
  }
  LST_DATASET_EVENTS(LST_DATASET_EVENT_ACCESSORS)
#undef LST_DATASET_EVENT_ACCESSORS
  // Kept for applications; the framework and its descendants here never
  // raise it.
  const TFilterRecord& GetOnFilterRecord() const noexcept {
    return FOnFilterRecord;
  }
  void SetOnFilterRecord(TFilterRecord e) {
    FOnFilterRecord = std::move(e);
  }

  // Published for streaming: Active (written when true), Filter (when not
  // empty), Filtered (when true), then the events of LST_DATASET_EVENTS in
  // its order (each written when a handler name is assigned). A descendant
  // that publishes them in another order builds its table with
  // TPropList::AddFrom(TDataSet::PublishedProps(), name).
  static const TPropList& PublishedProps();
  [[nodiscard]] const TPropList& GetPropList() const override;

  // Applies a streamed Active value. An open that fails here while the
  // component is being designed goes to InternalHandleException; otherwise
  // the exception is let out.
  void Loaded() override;

 protected:
  // ---- For descendants -------------------------------------------------
  // Call first in the descendant's destructor: closes an open dataset
  // without BeforeClose/AfterClose; an exception of the close goes to
  // Application().HandleException(this) and the dataset is released all the
  // same (buffers freed, fields destroyed, state inactive).
  void DestroyingClose() noexcept;

  // The buffer of the current record (the record being examined during a
  // Locate or Lookup scan); nullptr while the dataset has no buffers.
  [[nodiscard]] TRecordBuffer ActiveBuffer() const noexcept {
    if (FScanBuffer != nullptr) return FScanBuffer;
    if (FBuffers.empty()) return nullptr;
    return FBuffers[static_cast<std::size_t>(FActiveRecord)];
  }
  // Set by the open when the dataset had no fields: the descendant then
  // creates (CreateFields) and destroys (DestroyFields) them itself.
  [[nodiscard]] bool GetDefaultFields() const noexcept {
    return FDefaultFields;
  }
  // One field per definition (not ftUnknown), owned by the dataset and tied
  // to the definition it was made from.
  void CreateFields();
  // Destroys the fields CreateFields made; persistent fields stay listed.
  // Linear in the number of fields.
  void DestroyFields();
  // Binding: a field CreateFields made takes its number from the definition
  // it was made from, so that repeated or empty names each keep their own
  // column; any other data field from the first definition of its name
  // without regard to ASCII case (raises SFieldNotFound, or
  // SFieldTypeMismatch when the types differ); calculated and lookup fields
  // get 0. Unbinding sets every field number to 0. Linear in the number of
  // fields and definitions.
  void BindFields(bool binding);
  // Fetches the buffers again around the cursor: gmCurrent first (with
  // rmExact it must succeed, else SRecordNotFound), else the next or prior
  // record; then as many records before it as it had before (rmCenter: to
  // the middle of the ring) and after it.
  void Resync(TResyncModes mode);
  // Places the descendant's cursor on the active record, by its bookmark
  // flag: InternalSetToRecord for bfCurrent/bfInserted, InternalFirst for
  // bfBOF, InternalLast for bfEOF.
  void UpdateCursorPos();
  // For a descendant whose record layout changed while open, so that
  // AllocRecordBuffer now makes buffers of the new layout: every record
  // buffer is replaced by a new one into which `copy(old, fresh)` carries
  // its record, and the old one is freed (FreeRecordBuffer must accept a
  // buffer of the old layout). The ring, the active record, the cursor and a
  // scan's buffer stay as they were. The new buffers are all made first:
  // when that or a copy raises, the old buffers stay and the exception is
  // let out.
  void ReplaceRecordBuffers(const std::function<void(TRecordBuffer from, TRecordBuffer to)>& copy);
  // Sets a field's Size while the dataset is open, for a descendant whose
  // storage of the field has grown (TField::SetSize refuses then).
  static void SetFieldSize(TField& field, int size) noexcept;
  // Forgets where the descendant's cursor stands.
  void CursorPosChanged() noexcept {
    FCurrentRecord = -1;
  }
  // Notifies the data sources (and so the links); deFieldChange also marks
  // the record modified. `info` is a TField* for field events, a distance
  // for deDataSetScroll.
  void DataEvent(TDataEvent event, std::intptr_t info);
  void SetBookmarkSize(int size) noexcept {
    FBookmarkSize = size;
  }
  [[nodiscard]] int GetBufferCount() const noexcept {
    return FBufferCount;
  }
  // Changes the number of record buffers (at least 1), keeping the active
  // record; grows by fetching the following records.
  void SetBufferCount(int value);
  void SetState(TDataSetState value);
  void SetModified(bool value) noexcept {
    FModified = value;
  }
  void CheckActive() const;
  void CheckInactive() const;
  // Raises the framework error `message` (with %s arguments) naming this
  // dataset.
  [[noreturn]] void Error(const std::string& message) const;
  [[noreturn]] void ErrorFmt(const std::string& fmt,
                             std::initializer_list<std::string_view> args) const;

 private:
  friend class TField;
  friend class TFields;
  friend class TDataSource;
  friend class TDataLink;

  struct ScanScope;  // temporary scan state of Locate and Lookup

  // Cursor and ring helpers, named as in the classic framework.
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void SetCurrentRecord(int index);
  void ActivateBuffers() noexcept;
  void ClearBuffers() noexcept;
  void MoveBuffer(int curIndex, int newIndex) noexcept;
  void AllocateBuffers(int count);
  void FreeBuffers() noexcept;
  void InitRecord(TRecordBuffer buffer);
  void PlaceCursor();  // forced UpdateCursorPos before Post/Delete/Cancel
  void UpdateBufferCount();
  void BeginInsertAppend();
  void EndInsertAppend();
  void PrepareInsertBuffer();
  void PrepareAppendBuffer();
  void PostCore();    // placed cursor, InternalPost
  void DeleteCore();  // placed cursor, InternalDelete
  void AddRecord(const std::vector<Variant>& values, bool append);
  void SetFields(const std::vector<Variant>& values);
  void FreeFieldBuffers() noexcept {}
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetError& errorEvent);
  void DoInternalOpen();
  void ReleaseAfterClose();
  void Fire(const TDataSetNotify& event);
  void FieldDestroyed(TField* field) noexcept;
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source) noexcept;
  // Scans for the first match; `onFound` runs while the found record is
  // the one under examination.
  bool LocateRecord(const std::string& keyFields, const std::vector<Variant>& keyValues,
                    TLocateOptions options, const std::function<void()>& onFound);
  // The fields named in a ';'-separated list (FieldByName each); blanks
  // around a name and empty entries are dropped.
  [[nodiscard]] std::vector<TField*> GetFieldList(const std::string& names) const;
  void CheckBookmarkSize(const std::string& bookmark) const;

  // Field definitions and fields.
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TFields> FFields;  // every field, owned or not
  // The fields CreateFields made: string fields in a block of FFieldBlocks
  // (destroyed in place), others on their own.
  struct TOwnedFieldDeleter {
    bool InBlock = false;
    void operator()(TField* field) const noexcept;
  };
  using TOwnedField = std::unique_ptr<TField, TOwnedFieldDeleter>;
  std::vector<std::unique_ptr<std::byte[]>> FFieldBlocks;  // before FOwnedFields: outlives them
  std::vector<TOwnedField> FOwnedFields;                   // made by CreateFields
  std::vector<TDataSource*> FDataSources;                  // borrowed

  // The ring (see Invariants).
  std::vector<TRecordBuffer> FBuffers;
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  bool FBOF = true;
  bool FEOF = true;
  TRecordBuffer FScanBuffer = nullptr;  // the record under examination, or nullptr

  TDataSetState FState = dsInactive;
  bool FStreamedActive = false;  // Active as read from the form, for Loaded
  bool FDefaultFields = false;
  bool FModified = false;  // the record being edited has changed
  int FBookmarkSize = 0;
  int FDisableCount = 0;
  TDataEvent FEnableEvent = deDataSetChange;
  TDataSetState FDisableState = dsInactive;

  std::string FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions = 0;

#define LST_DATASET_EVENT_MEMBER(Type, Name) Type F##Name;
  LST_DATASET_EVENTS(LST_DATASET_EVENT_MEMBER)
#undef LST_DATASET_EVENT_MEMBER
  TFilterRecord FOnFilterRecord;
};
