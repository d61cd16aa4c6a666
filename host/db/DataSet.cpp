// TDataSet: state changes, the buffer ring, navigation, editing, bookmarks,
// searching and the notification of data links. Field binding and the
// streaming hooks are in DataSetFields.cpp.
#include "host/db/DataSet.h"

#include <algorithm>
#include <cstring>

#include "host/app/Application.h"
#include "host/db/DataLink.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Format.h"
#include "host/rtl/SysStrings.h"

namespace {

[[nodiscard]] constexpr bool HasMode(TResyncModes set, TResyncMode m) noexcept {
  return (set & ResyncModeBit(m)) != 0;
}

[[nodiscard]] constexpr bool IsEditMode(TDataSetState s) noexcept {
  return s == dsEdit || s == dsInsert;
}

// Runs `work`, then `after` whether work raised or not, so that the data
// links learn of a move that failed half way as of one that succeeded; an
// exception of work goes on once `after` has run.
template <class Work, class After>
void RunThen(Work&& work, After&& after) {
  // If `after` itself raises inside the handler, its exception replaces the one from `work`,
  // because the rethrow is then not reached.
  try {
    work();
  } catch (...) {
    after();
    throw;
  }
  after();
}

}  // namespace

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner),
      FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FFields(std::make_unique<TFields>(this)) {}

// The sources are told through a copy of the list, so the walk stays valid even if a source takes
// itself out of FDataSources while it is being told.
TDataSet::~TDataSet() {
  // The descendant has closed (DestroyingClose); what is left is ours.
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* s : sources) s->DataSetDestroyed();
  FDataSources.clear();
  // The back pointers are cut before the list is cleared, so a field that outlives the dataset
  // does not keep pointing at it.
  for (int i = 0; i < FFields->GetCount(); ++i) FFields->GetField(i)->FDataSet = nullptr;
  FFields->Clear();
  FOwnedFields.clear();
  FFieldBlocks.clear();
}

// ---- Overridable defaults -----------------------------------------------

int TDataSet::GetRecordCount() {
  return -1;
}
int TDataSet::GetRecNo() {
  return -1;
}
void TDataSet::SetFiltered(bool value) {
  FFiltered = value;
}
void TDataSet::SetFilterOptions(TFilterOptions value) {
  FFilterOptions = value;
}
void TDataSet::SetFilterText(const std::string& value) {
  FFilterText = value;
}
void TDataSet::SetRecNo(int) {}
TDataSet::TRecordBuffer TDataSet::AllocRecordBuffer() {
  return nullptr;
}
void TDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  buffer = nullptr;
}
bool TDataSet::GetFieldData(TField*, void*) {
  return false;
}
std::uint16_t TDataSet::GetRecordSize() {
  return 0;
}
void TDataSet::SetFieldData(TField*, void*) {}
#if LST_HOST_VERSION >= 4
bool TDataSet::GetFieldData(int fieldNo, void* buffer) {
  // A number that belongs to no field gives false, the same answer as a field without data.
  TField* field = FFields->FieldByNumber(fieldNo);
  return field != nullptr && GetFieldData(field, buffer);
}
#endif
void TDataSet::InternalEdit() {}
void TDataSet::InternalInsert() {}
void TDataSet::InternalCancel() {}
void TDataSet::InternalRefresh() {}

void TDataSet::WidenField(TField&, int) {}

// Returns the length without the terminator, but copies the terminator too (n + 1 bytes). The
// buffers may overlap, hence memmove; translating in place copies nothing.
int TDataSet::Translate(const char* src, char* dest, bool) {
  const std::size_t n = std::strlen(src);
  if (dest != src) std::memmove(dest, src, n + 1);
  return static_cast<int>(n);
}

// ---- Errors and checks --------------------------------------------------

void TDataSet::Error(const std::string& message) const {
  lst_db_internal::ComponentError(message, this);
}

void TDataSet::ErrorFmt(const std::string& fmt,
                        std::initializer_list<std::string_view> args) const {
  lst_db_internal::ComponentErrorFmt(fmt, args, this);
}

void TDataSet::CheckActive() const {
  if (!GetActive()) Error(SDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (GetActive()) Error(SDataSetOpen);
}

// ---- Opening and closing ------------------------------------------------

void TDataSet::Open() {
  SetActive(true);
}
void TDataSet::Close() {
  SetActive(false);
}

// While the component is still loading, the wish to open is only noted in FStreamedActive; Loaded
// carries it out once streaming is over.
void TDataSet::SetActive(bool value) {
  if ((GetComponentState() & csLoading) != 0) {
    FStreamedActive = value;
    return;
  }
  if (value == GetActive()) return;
  if (value) {
    Fire(FBeforeOpen);
    DoInternalOpen();
    // The state changes only after DoInternalOpen has filled the ring, so links that react to the
    // new state already find records there.
    SetState(dsBrowse);
    Fire(FAfterOpen);
    if (!IsEmpty()) Fire(FAfterScroll);
  } else {
    Fire(FBeforeClose);
    // A failing InternalClose leaves everything as it was: nothing of ours
    // has been released yet.
    InternalClose();
    ReleaseAfterClose();
    Fire(FAfterClose);
  }
}

void TDataSet::DoInternalOpen() {
  // This must be read before InternalOpen, which may add fields of its own; afterwards the count
  // would no longer tell whether the fields were there beforehand.
  FDefaultFields = FFields->GetCount() == 0;
  try {
    InternalOpen();
    FBOF = true;
    UpdateBufferCount();
    // Filling the ring goes through ActivateBuffers, which clears FBOF as soon as one record is
    // read, so the flag has to be set again after the fill.
    FBOF = true;
  } catch (...) {
    // The classic framework closes the cursor after a failed open so that
    // the descendant can release what it had built; a second error there is
    // dropped in favour of the first.
    try {
      InternalClose();
    } catch (...) {
    }
    FreeBuffers();
    FDefaultFields = false;
    throw;
  }
}

void TDataSet::ReleaseAfterClose() {
  // Links hear of the closing before the buffers go, so code that runs on that event still finds
  // the ring allocated.
  SetState(dsInactive);
  FreeBuffers();
  FDefaultFields = false;
}

// Each stage has its own try block, so a failing InternalClose is reported and the buffers are
// still released. Nothing may escape, since this runs as part of destruction.
void TDataSet::DestroyingClose() noexcept {
  if (!GetActive()) return;
  try {
    InternalClose();
  } catch (...) {
    try {
      Application().HandleException(this);
    } catch (...) {
    }
  }
  try {
    ReleaseAfterClose();
  } catch (...) {
    // A data link that fails while the dataset is destroyed has nobody left
    // to report to.
    FState = dsInactive;
    FreeBuffers();
  }
  FDefaultFields = false;
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  try {
    if (FStreamedActive) {
      // The flag is cleared before the open, so an open that fails is not tried again by a later
      // call.
      FStreamedActive = false;
      SetActive(true);
    }
  } catch (...) {
    if ((GetComponentState() & csDesigning) != 0) {
      InternalHandleException();
    } else {
      throw;
    }
  }
}

// ---- The buffer ring ----------------------------------------------------

void TDataSet::AllocateBuffers(int count) {
  while (static_cast<int>(FBuffers.size()) < count) {
    // The slot is created before the buffer is allocated: if push_back raises, no buffer exists
    // yet that could be lost.
    FBuffers.push_back(nullptr);
    FBuffers.back() = AllocRecordBuffer();
  }
}

void TDataSet::FreeBuffers() noexcept {
  for (TRecordBuffer& b : FBuffers) {
    try {
      FreeRecordBuffer(b);
    } catch (...) {
    }
  }
  FBuffers.clear();
  FBufferCount = 0;
  FScanBuffer = nullptr;
  ClearBuffers();
}

// Forgets the records but keeps the buffers allocated. FCurrentRecord = -1 means that the cursor
// matches no ring record, and FBOF and FEOF being true together describe an empty dataset.
void TDataSet::ClearBuffers() noexcept {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

// Expects the one valid record to be in slot 0 already; callers read or move it there first.
void TDataSet::ActivateBuffers() noexcept {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

// Moves one buffer pointer to another slot and shifts those between by one; no record data is
// copied. With slots A B C D, moving 3 to 0 gives D A B C, and moving 0 to 3 gives B C D A.
// FActiveRecord and FCurrentRecord are not adjusted here; that is up to the caller.
void TDataSet::MoveBuffer(int curIndex, int newIndex) noexcept {
  if (curIndex == newIndex) return;
  auto first = FBuffers.begin();
  if (curIndex < newIndex) {
    std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
  } else {
    std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
  }
}

// Puts the descendant's cursor on a ring record, and does nothing when FCurrentRecord says it is
// already there. A buffer flagged bfBOF or bfEOF is placed by going to that end of the data, not
// by its bookmark.
void TDataSet::SetCurrentRecord(int index) {
  if (FCurrentRecord == index) return;
  TRecordBuffer buffer = FBuffers[static_cast<std::size_t>(index)];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = index;
}

void TDataSet::ReplaceRecordBuffers(
    const std::function<void(TRecordBuffer from, TRecordBuffer to)>& copy) {
  // All new buffers are allocated and filled before the first old one is touched, so a failure in
  // this phase frees the new ones and leaves the ring as it was.
  std::vector<TRecordBuffer> fresh(FBuffers.size(), nullptr);
  try {
    for (std::size_t i = 0; i < FBuffers.size(); ++i) {
      fresh[i] = AllocRecordBuffer();
      copy(FBuffers[i], fresh[i]);
    }
  } catch (...) {
    for (TRecordBuffer& b : fresh) {
      if (b == nullptr) continue;
      try {
        FreeRecordBuffer(b);
      } catch (...) {
      }
    }
    throw;
  }
  for (std::size_t i = 0; i < FBuffers.size(); ++i) {
    // A scan in progress holds one of these pointers; it has to follow to the new buffer before
    // the old one is freed.
    if (FScanBuffer == FBuffers[i]) FScanBuffer = fresh[i];
    try {
      FreeRecordBuffer(FBuffers[i]);
    } catch (...) {
      // The record is in the new buffer already; a buffer that cannot be
      // freed is lost, not the record.
    }
    FBuffers[i] = fresh[i];
  }
}

void TDataSet::SetFieldSize(TField& field, int size) noexcept {
  field.SizeRef() = size;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

void TDataSet::PlaceCursor() {
  // Our idea of where the descendant's cursor stands may be stale (buffers
  // moved by an insert, a scan in between): always place it afresh.
  CursorPosChanged();
  UpdateCursorPos();
}

// Reads into the spare slot behind the last valid record; the ring has FBufferCount + 1 buffers
// for this. With FBufferCount 3 and A B C loaded, D lands in slot 3 and the rotation gives B C D,
// with A's buffer as the new spare. FActiveRecord is left alone, so after such a rotation it names
// a different record until the caller corrects it.
bool TDataSet::GetNextRecord() {
  if (FBuffers.empty()) return false;
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    if (FState == dsInsert && FCurrentRecord == FActiveRecord &&
        GetBookmarkFlag(ActiveBuffer()) == bfCurrent) {
      mode = gmCurrent;
    }
  }
  const bool ok = GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], mode, true) == grOK;
  if (ok) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else if (FRecordCount < FBufferCount) {
      ++FRecordCount;
    } else {
      MoveBuffer(0, FRecordCount);
    }
    FCurrentRecord = FRecordCount - 1;
  } else {
    // A failed read may have moved the cursor off the record it was placed on, so the remembered
    // position is dropped.
    CursorPosChanged();
  }
  return ok;
}

bool TDataSet::GetPriorRecord() {
  if (FBuffers.empty()) return false;
  if (FRecordCount > 0) SetCurrentRecord(0);
  const bool ok =
      GetRecord(FBuffers[static_cast<std::size_t>(FRecordCount)], gmPrior, true) == grOK;
  if (ok) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else {
      // The spare slot goes to the front: A B C plus a newly read Z becomes Z A B C. If the ring
      // was full, C now sits in the spare slot and is out of the window. Otherwise the count
      // grows, and FActiveRecord grows with it to stay on the same record.
      MoveBuffer(FRecordCount, 0);
      if (FRecordCount < FBufferCount) {
        ++FRecordCount;
        ++FActiveRecord;
      }
    }
    FCurrentRecord = 0;
  } else {
    CursorPosChanged();
  }
  return ok;
}

// Reads forward until the ring is full or no further record comes, and returns how many were
// added. GetPriorRecords is its mirror image.
int TDataSet::GetNextRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

// The ring size is the largest BufferCount among all links of all sources, and 1 without any link.
// SetBufferCount is called even when the size stays the same, because it also recomputes the
// links' windows.
void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  int count = 1;
  for (TDataSource* s : FDataSources) {
    for (TDataLink* l : s->FLinks) count = std::max(count, l->FBufferCount);
  }
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(int value) {
  value = std::max(value, 1);
  if (FBuffers.empty()) {
    // First allocation, at the open: the cursor stands before the first
    // record, so filling forward gives the first records.
    AllocateBuffers(value + 1);
    FBufferCount = value;
    ClearBuffers();
    GetNextRecords();
  } else if (value > FBufferCount) {
    AllocateBuffers(value + 1);
    FBufferCount = value;
    // New slots are filled with following records first; only if the data ends before the ring is
    // full are earlier records put in front.
    GetNextRecords();
    GetPriorRecords();
  } else if (value < FBufferCount) {
    // Keep the active record: drop records from the front when it would
    // fall outside the smaller ring, then from the back.
    const int drop = FActiveRecord + 1 - value;
    // With the active record at index 4 of 5 and a new size of 3, drop is 2: records 2 to 4 move
    // to slots 0 to 2 and the active index becomes 2. A cursor position among the dropped records
    // becomes -1, meaning unknown.
    if (drop > 0) {
      std::rotate(FBuffers.begin(), FBuffers.begin() + drop, FBuffers.end());
      FActiveRecord -= drop;
      FRecordCount -= drop;
      FCurrentRecord = FCurrentRecord >= drop ? FCurrentRecord - drop : -1;
    }
    if (FRecordCount > value) FRecordCount = value;
    if (FCurrentRecord >= FRecordCount) CursorPosChanged();
    // One buffer more than the new size is kept as the spare slot that GetNextRecord,
    // GetPriorRecord and Resync read into.
    while (static_cast<int>(FBuffers.size()) > value + 1) {
      try {
        FreeRecordBuffer(FBuffers.back());
      } catch (...) {
      }
      FBuffers.pop_back();
    }
    FBufferCount = value;
  }
  for (TDataSource* s : FDataSources) {
    for (TDataLink* l : s->FLinks) l->UpdateRange();
  }
}

// Rebuilds the ring around the record at the descendant's cursor. With rmExact that record must
// exist. Otherwise the next and then the previous record may stand in for it, which is how a
// neighbour becomes active after a delete; if none can be read, the dataset counts as empty.
void TDataSet::Resync(TResyncModes mode) {
  if (FBuffers.empty()) return;
  TRecordBuffer spare = FBuffers[static_cast<std::size_t>(FRecordCount)];
  if (HasMode(mode, rmExact)) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) Error(SRecordNotFound);
  } else if (GetRecord(spare, gmCurrent, false) != grOK &&
             GetRecord(spare, gmNext, false) != grOK && GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of records wanted in front of the current one: with rmCenter and 5 buffers it is 2,
  // without rmCenter the active record keeps its old row.
  int count = HasMode(mode, rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  // Rows in front come first, then those behind, then more in front if the data ended early. With
  // 5 buffers, count 2 and one following record, the ring gets 2 + 1 + 1 records, then one more in
  // front, and the active index ends at 3.
  RunThen(
      [&] {
        while (count > 0 && GetPriorRecord()) --count;
        GetNextRecords();
        GetPriorRecords();
      },
      [&] { DataEvent(deDataSetChange, 0); });
}

// ---- Navigation ---------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  Fire(FBeforeScroll);
  ClearBuffers();
  RunThen(
      [&] {
        InternalFirst();
        GetNextRecord();
        GetNextRecords();
      },
      [&] {
        // Reading the first record cleared FBOF through ActivateBuffers, so it is set here, before
        // the links are told.
        FBOF = true;
        DataEvent(deDataSetChange, 0);
      });
  Fire(FAfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Fire(FBeforeScroll);
  ClearBuffers();
  RunThen(
      [&] {
        InternalLast();
        // The last record enters slot 0 and becomes active; each earlier record read afterwards is
        // put in front and raises FActiveRecord, so the last record stays the active one.
        GetPriorRecord();
        GetPriorRecords();
      },
      [&] {
        FEOF = true;
        DataEvent(deDataSetChange, 0);
      });
  Fire(FAfterScroll);
}

// Returns the signed number of records really moved. Example: 3 buffers, all full, the last one
// active, one more record in the data. MoveBy(2) reads that record (scrollCount -1, result 1),
// fails on the next read, sets FEOF and returns 1.
int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int result = 0;
  Fire(FBeforeScroll);
  if ((distance > 0 && !FEOF) || (distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    const int oldRecordCount = FRecordCount;
    // How far the records moved inside the ring: -1 each time the first
    // buffer is dropped for a new last one, +1 each time a record enters at
    // the front. Data links shift their windows by it.
    int scrollCount = 0;
    auto notify = [&] {
      // A changed record count means the ring was not full and has grown, so links are told that
      // everything changed; a shift by scrollCount is enough only when the count stayed the same.
      if (FRecordCount != oldRecordCount) {
        DataEvent(deDataSetChange, 0);
      } else {
        DataEvent(deDataSetScroll, scrollCount);
      }
    };
    RunThen(
        [&] {
          while (distance > 0) {
            if (FActiveRecord < FRecordCount - 1) {
              ++FActiveRecord;
            } else {
              // Must be taken before GetNextRecord, which may raise FRecordCount. A ring going
              // from 2 to 3 of 3 records drops nothing and must not count as a scroll.
              const bool full = FRecordCount >= FBufferCount;
              if (!GetNextRecord()) {
                FEOF = true;
                break;
              }
              if (full) --scrollCount;
              FActiveRecord = FRecordCount - 1;
            }
            --distance;
            ++result;
          }
          while (distance < 0) {
            if (FActiveRecord > 0) {
              --FActiveRecord;
            } else {
              if (!GetPriorRecord()) {
                FBOF = true;
                break;
              }
              ++scrollCount;
              FActiveRecord = 0;
            }
            ++distance;
            --result;
          }
        },
        notify);
    Fire(FAfterScroll);
  }
  return result;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  // Resync starts from wherever the cursor stands, so the cursor is first put on the active
  // record.
  UpdateCursorPos();
  RunThen([&] { InternalRefresh(); }, [&] { Resync(0); });
}

// ---- Editing ------------------------------------------------------------

void TDataSet::SetState(TDataSetState value) {
  // Setting the same state again is ignored, so it neither clears FModified nor sends an event.
  // Each real change starts with FModified false.
  if (FState == value) return;
  FState = value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

// Repeats the operation as long as the handler answers daRetry. Without a handler the action stays
// daFail and the original exception goes on; daAbort turns it into an EAbort with the same
// message. Exceptions other than EDatabaseError pass straight through.
void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetError& errorEvent) {
  for (;;) {
    try {
      (this->*operation)();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent.Handler) errorEvent.Handler(*this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) throw EAbort(e.GetMessage());
      // daRetry: once more.
    }
  }
}

void TDataSet::Edit() {
  if (IsEditMode(FState)) return;
  // There is no record to edit in an empty dataset, so editing it starts a new record.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!GetCanModify()) Error(SDataSetReadOnly);
  Fire(FBeforeEdit);
  // The state changes only after InternalEdit has succeeded; if it fails, the dataset stays in
  // browse state.
  CheckOperation(&TDataSet::InternalEdit, FOnEditError);
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  Fire(FAfterEdit);
}

void TDataSet::BeginInsertAppend() {
  // This comes first because a pending edit has to be posted or cancelled before a new record may
  // take a place in the ring.
  CheckBrowseMode();
  if (!GetCanModify()) Error(SDataSetReadOnly);
  if (FBuffers.empty()) Error(SNoCursor);
  Fire(FBeforeInsert);
  Fire(FBeforeScroll);
}

void TDataSet::PrepareInsertBuffer() {
  // Has to be read before the buffers move, because ActiveBuffer will then be the new, still
  // unfilled record.
  const TBookmarkStr oldCurrent = GetBookmark();
  // The free buffer goes in front of the active one; when the ring is full
  // the last record drops out into the free slot.
  MoveBuffer(FRecordCount, FActiveRecord);
  CursorPosChanged();
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  // An empty dataset has no record whose bookmark could be carried; bfBOF makes SetCurrentRecord
  // go to the start instead.
  if (FRecordCount == 0) {
    SetBookmarkFlag(buffer, bfBOF);
  } else if (!oldCurrent.empty()) {
    // The new record carries the bookmark of the record it stands in front
    // of, so that placing the cursor on it finds the insert position.
    std::string data = oldCurrent;
    SetBookmarkData(buffer, data.data());
  }
  if (FRecordCount < FBufferCount) ++FRecordCount;
}

// The new record starts alone in slot 0, flagged bfEOF, so placing the cursor on it goes to the
// end of the data. GetPriorRecords then reads backward from there and pushes the new record, still
// active, towards the end of the ring. FEOF stays true from ClearBuffers.
void TDataSet::PrepareAppendBuffer() {
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    Fire(FOnNewRecord);
  } catch (...) {
    // Leaving insert state and resyncing from the carried position removes the unfinished record
    // from the ring before the error goes on.
    SetState(dsBrowse);
    PlaceCursor();
    Resync(0);
    throw;
  }
  // Field values set by the FOnNewRecord handler do not count as changes by the user:
  // CheckBrowseMode will cancel a new record nobody touched afterwards, not post it.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  Fire(FAfterInsert);
  Fire(FAfterScroll);
}

void TDataSet::Insert() {
  BeginInsertAppend();
  PrepareInsertBuffer();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  PrepareAppendBuffer();
  InternalInsert();
  EndInsertAppend();
}

// The cursor is placed inside the operation handed to CheckOperation, so a retry also starts from
// the active record, wherever the failed attempt left the cursor. DeleteCore does the same.
void TDataSet::PostCore() {
  PlaceCursor();
  InternalPost();
}

void TDataSet::DeleteCore() {
  PlaceCursor();
  InternalDelete();
}

void TDataSet::Post() {
  UpdateRecord();
  // UpdateRecord also lets dsSetKey through, but there is no record to post in that state, so the
  // method ends here.
  if (!IsEditMode(FState)) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(FBeforePost);
  // If this raises, the steps below are skipped and the dataset stays in edit or insert state.
  CheckOperation(&TDataSet::PostCore, FOnPostError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  Fire(FAfterPost);
}

void TDataSet::Cancel() {
  if (!IsEditMode(FState)) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(FBeforeCancel);
  // Taken now, because SetState(dsBrowse) below would hide that a new record was being dropped.
  // Cancelling an insert makes another record active, so it counts as a scroll; cancelling an edit
  // does not.
  const bool scrollEvents = FState == dsInsert;
  if (scrollEvents) Fire(FBeforeScroll);
  PlaceCursor();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  Fire(FAfterCancel);
  if (scrollEvents) Fire(FAfterScroll);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) Error(SDataSetEmpty);
  if (!GetCanModify()) Error(SDataSetReadOnly);
  DataEvent(deCheckBrowseMode, 0);
  Fire(FBeforeDelete);
  Fire(FBeforeScroll);
  CheckOperation(&TDataSet::DeleteCore, FOnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  // The deleted record can no longer be read as the current one, so Resync falls back to the next
  // record, then the previous one, then to an empty ring.
  Resync(0);
  Fire(FAfterDelete);
  Fire(FAfterScroll);
}

void TDataSet::SetFields(const std::vector<Variant>& values) {
  // The length is tested before anything is assigned, so a list that is too long changes no field.
  if (static_cast<int>(values.size()) > FFields->GetCount()) {
    ErrorFmt(STooManyValues,
             {IntToStr(static_cast<long long>(values.size())), IntToStr(FFields->GetCount())});
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Values go to the fields by position. An empty Variant leaves its field as it is; a Null one
    // is assigned.
    if (VarIsEmpty(values[i])) continue;
    FFields->GetField(static_cast<int>(i))->SetAsVariant(values[i]);
  }
}

// Inserts and stores a record in one go. Unlike Insert followed by Post, it fires neither
// FOnNewRecord nor FAfterInsert, stores through InternalAddRecord, and offers no retry through
// FOnPostError.
void TDataSet::AddRecord(const std::vector<Variant>& values, bool append) {
  BeginInsertAppend();
  if (append) {
    PrepareAppendBuffer();
  } else {
    PrepareInsertBuffer();
  }
  InternalInsert();
  SetState(dsInsert);
  try {
    SetFields(values);
    Fire(FBeforePost);
    PlaceCursor();
    InternalAddRecord(ActiveBuffer(), append);
  } catch (...) {
    FreeFieldBuffers();
    SetState(dsBrowse);
    try {
      PlaceCursor();
      Resync(0);
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  Fire(FAfterPost);
  Fire(FAfterScroll);
}

void TDataSet::InsertRecord(const std::vector<Variant>& values) {
  AddRecord(values, false);
}
void TDataSet::AppendRecord(const std::vector<Variant>& values) {
  AddRecord(values, true);
}

// Ends pending work before the dataset moves on: a modified record is posted, an unmodified one
// cancelled. As Post can raise, callers do this before they change the ring.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (IsEditMode(FState)) {
    // Links hand over their pending values first, which may set FModified; testing it earlier
    // would cancel input that a control had not stored yet.
    UpdateRecord();
    if (FModified) {
      Post();
    } else {
      Cancel();
    }
  } else if (FState == dsSetKey) {
    Post();
  }
}

void TDataSet::UpdateRecord() {
  if (!IsEditMode(FState) && FState != dsSetKey) Error(SNotEditing);
  DataEvent(deUpdateRecord, 0);
}

// ---- Bookmarks ----------------------------------------------------------

TBookmarkStr TDataSet::GetBookmark() {
  // The result is empty when there is no stored record to name: closed, empty, without bookmark
  // support, or on a new record flagged bfInserted, bfBOF or bfEOF.
  const bool available = (FState == dsBrowse || IsEditMode(FState)) && !IsEmpty() &&
                         FBookmarkSize > 0 && GetBookmarkFlag(ActiveBuffer()) == bfCurrent;
  if (!available) return {};
  TBookmarkStr data(static_cast<std::size_t>(FBookmarkSize), '\0');
  GetBookmarkData(ActiveBuffer(), data.data());
  return data;
}

void TDataSet::CheckBookmarkSize(const std::string& bookmark) const {
  if (static_cast<int>(bookmark.size()) != FBookmarkSize) Error(SInvalidBookmark);
}

void TDataSet::SetBookmark(const TBookmarkStr& value) {
  if (value.empty()) return;
  // Checked before CheckBrowseMode, so a bookmark of the wrong size does not cause a pending edit
  // to be posted or cancelled.
  CheckBookmarkSize(value);
  CheckBrowseMode();
  Fire(FBeforeScroll);
  std::string data = value;
  InternalGotoBookmark(data.data());
  Resync(ResyncModeBit(rmExact) | ResyncModeBit(rmCenter));
  Fire(FAfterScroll);
}

// While alive, the descendant's cursor may wander and the spare buffer holds
// the record under examination (ActiveBuffer answers it); afterwards the
// cursor is re-placed on demand.
struct TDataSet::ScanScope {
  TDataSet& DataSet;
  explicit ScanScope(TDataSet& dataSet) : DataSet(dataSet) {
    // Needs an allocated ring, which both users check first. The spare slot is outside the valid
    // records, so a scan overwrites none of them.
    DataSet.FScanBuffer = DataSet.FBuffers[static_cast<std::size_t>(DataSet.FRecordCount)];
    DataSet.CursorPosChanged();
  }
  ~ScanScope() {
    DataSet.FScanBuffer = nullptr;
    DataSet.CursorPosChanged();
  }
  ScanScope(const ScanScope&) = delete;
  ScanScope& operator=(const ScanScope&) = delete;
};

bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.IsNull() || !GetActive() || FBuffers.empty() ||
      static_cast<int>(bookmark.GetData().size()) != FBookmarkSize) {
    return false;
  }
  ScanScope scan(*this);
  try {
    std::string data = bookmark.GetData();
    InternalGotoBookmark(data.data());
    // Only the scan buffer is filled, so the active record does not change. A database error means
    // the bookmark is not valid; other exceptions go on to the caller.
    return GetRecord(FScanBuffer, gmCurrent, false) == grOK;
  } catch (const EDatabaseError&) {
    return false;
  }
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // This compares bytes. It tells equal from different, but gives record order only where the
  // descendant's bookmark bytes sort like its records.
  const int c = a.GetData().compare(b.GetData());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- Searching ----------------------------------------------------------

namespace {

// Whether `field` holds `key` (see Locate).
bool FieldMatches(const TField& field, const Variant& key, TLocateOptions options) {
  if (VarIsNull(key) || VarIsEmpty(key)) return field.GetIsNull();
  switch (field.GetDataType()) {
    case ftString:
    case ftBytes:
    case ftVarBytes: {
      const std::string text = field.GetAsString();
      const std::string k = VarToStr(key);
      std::string_view part = text;
      // For a partial key only the start of the text counts: key "Ber" matches "Berlin", while the
      // text "Be" is shorter than the key and fails.
      if ((options & LocateOptionBit(loPartialKey)) != 0) {
        if (part.size() < k.size()) return false;
        part = part.substr(0, k.size());
      }
      if ((options & LocateOptionBit(loCaseInsensitive)) != 0) return CompareText(part, k) == 0;
      return part == k;
    }
    default:
      break;
  }
  if (field.GetIsNull()) return false;
  switch (field.GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return VarToInt(key) == field.GetAsInteger();
    case ftBoolean:
      return VarToBool(key) == field.GetAsBoolean();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
      return VarToDouble(key) == field.GetAsFloat();
    case ftDate:
    case ftTime:
    case ftDateTime:
      return VarToDateTime(key) == field.GetAsDateTime();
    default:
      return VarToStr(key) == field.GetAsString();
  }
}

}  // namespace

std::vector<TField*> TDataSet::GetFieldList(const std::string& names) const {
  std::vector<TField*> list;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t end = names.find(';', pos);
    // "Name; City" gives "Name" and "City": blanks around an entry are trimmed, and the last entry
    // runs to the end of the string.
    const std::string_view name = Trim(std::string_view(names).substr(
        pos, end == std::string::npos ? std::string::npos : end - pos));
    // An empty entry ("Name;City;", "Name;;City") names no field: it is
    // skipped, as IndexFieldNames skips it, instead of asking for a field ''.
    if (!name.empty()) list.push_back(FieldByName(std::string(name)));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return list;
}

// Reads every record from the start until one matches, using only the scan buffer. A miss
// therefore leaves the ring and the active record as they were, apart from what CheckBrowseMode
// did to a pending edit.
bool TDataSet::LocateRecord(const std::string& keyFields, const std::vector<Variant>& keyValues,
                            TLocateOptions options, const std::function<void()>& onFound) {
  CheckBrowseMode();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  if (fields.size() != keyValues.size()) {
    ErrorFmt(SKeyCountMismatch, {IntToStr(static_cast<long long>(keyValues.size())),
                                 IntToStr(static_cast<long long>(fields.size()))});
  }
  if (FBuffers.empty()) return false;
  ScanScope scan(*this);
  InternalFirst();
  while (GetRecord(FScanBuffer, gmNext, true) == grOK) {
    bool match = true;
    for (std::size_t i = 0; i < fields.size() && match; ++i) {
      match = FieldMatches(*fields[i], keyValues[i], options);
    }
    if (match) {
      // Runs while the scan is still open, so fields read inside onFound give the found record;
      // once this method returns they give the active record again.
      if (onFound) onFound();
      return true;
    }
  }
  return false;
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<Variant>& keyValues,
                      TLocateOptions options) {
  // A miss ends here, before any scroll event is fired.
  if (!LocateRecord(keyFields, keyValues, options, {})) return false;
  // The descendant's cursor stands on the found record.
  Fire(FBeforeScroll);
  Resync(ResyncModeBit(rmExact) | ResyncModeBit(rmCenter));
  Fire(FAfterScroll);
  return true;
}

bool TDataSet::Locate(const std::string& keyFields, const Variant& keyValues,
                      TLocateOptions options) {
  return Locate(keyFields, std::vector<Variant>{keyValues}, options);
}

Variant TDataSet::Lookup(const std::string& keyFields, const std::vector<Variant>& keyValues,
                         const std::string& resultField) {
  TField* result = FieldByName(resultField);
  Variant value = Variant::Null();
  // The value has to be fetched in the callback, as the found record never becomes active. Without
  // a match the result stays Null. Options 0 ask for whole, case-sensitive matches.
  LocateRecord(keyFields, keyValues, 0, [&] { value = result->GetAsVariant(); });
  return value;
}

Variant TDataSet::Lookup(const std::string& keyFields, const Variant& keyValues,
                         const std::string& resultField) {
  return Lookup(keyFields, std::vector<Variant>{keyValues}, resultField);
}

// ---- Notification -------------------------------------------------------

void TDataSet::Fire(const TDataSetNotify& event) {
  if (event.Handler) event.Handler(*this);
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deFieldChange) {
    const auto* field = reinterpret_cast<const TField*>(info);
    // Only stored and internally calculated fields mark the record as modified; a change to any
    // other kind leaves nothing to post. This happens even while controls are disabled.
    if (field != nullptr &&
        (field->GetFieldKind() == fkData || field->GetFieldKind() == fkInternalCalc)) {
      FModified = true;
    }
  }
  if (!ControlsDisabled()) {
    // Most events of a plain scan reach no source at all.
    if (FDataSources.empty()) return;
    // A handler may detach a source: walk a copy.
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* s : sources) s->DataEvent(event, info);
  } else if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange) {
    // Other events are dropped while controls are disabled. A close or a layout change is
    // remembered, so that EnableControls sends the stronger deLayoutChange and not
    // deDataSetChange.
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::DisableControls() noexcept {
  // Calls nest; only the outermost one records the state that EnableControls will compare with.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  // Closed and reopened while disabled, the state is dsBrowse both times and no state event is
  // sent, but the remembered deLayoutChange still is. If the dataset is closed by now, links get
  // only the state event.
  if (FDisableState != FState) DataEvent(deUpdateState, 0);
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

void TDataSet::AddDataSource(TDataSource* source) {
  FDataSources.push_back(source);
  // The source has to be in the list already, so that its links count towards the ring size.
  if (GetActive()) UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) noexcept {
  std::erase(FDataSources, source);
  if (!GetActive()) return;
  try {
    UpdateBufferCount();
  } catch (...) {
    // Shrinking the ring fetches nothing; only a failing FreeRecordBuffer
    // could end up here, and the ring stays usable then.
  }
}
