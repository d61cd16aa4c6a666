// A small dataset over an in-memory vector of records, for tests of the
// framework and of the layers above it.
//
// Columns are declared before the open (AddColumn, any field type); each
// record is a row id (its 4-byte bookmark) and the data part of a record
// buffer. The record buffer holds, per column, one "has a value" byte and the
// field's native value (TField::GetDataSize() bytes), then the info part: the
// row id (int32) and the bookmark flag (one byte).
//
// Fixture verbs for tests: AddRow (string columns, by text), RowText, Names
// (the first column of every row), a call log of the cursor operations the
// framework makes ("First", "Last", "SetTo:<id>", "Post@<cursor>",
// "Delete@<cursor>", "Add@<cursor>", "Open", "Close"), failure switches for
// the open and the close, and the messages handed to InternalHandleException.
//
// Persistent fields: AddField makes a field owned by this dataset (data
// fields must name a column; calculated and lookup fields need none). With
// any persistent field the open makes no default fields.
//
// Owns: its rows, the persistent fields of AddField, its record buffers (each
// between AllocRecordBuffer and FreeRecordBuffer; *LiveBuffers counts them).
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/db/DBErrors.h"
#include "host/db/DataSet.h"
#include "host/db/Fields.h"

class TMemDataSet : public TDataSet {
 public:
  struct TColumn {
    std::string Name;
    TFieldType Type;
    int Size;      // declared size (strings, bytes, BCD)
    int DataSize;  // bytes of the value in a record
    int Offset;    // of the "has a value" byte in the data part
  };
  struct TRow {
    std::int32_t Id;
    std::string Data;  // the data part of a record buffer
  };

  explicit TMemDataSet(TComponent* owner = nullptr) : TDataSet(owner) {}
  ~TMemDataSet() override { DestroyingClose(); }
  [[nodiscard]] std::string GetClassName() const override { return "TMemDataSet"; }

  // ---- set-up -----------------------------------------------------------
  void AddColumn(const std::string& name, TFieldType type, int size = 0) {
    const TFieldClass make = FieldClassOf(type);
    std::unique_ptr<TField> probe = make(nullptr);
    if (type == ftString || type == ftBytes || type == ftVarBytes || type == ftBCD)
      probe->SetSize(size);
    FColumns.push_back({name, type, size, probe->GetDataSize(), FRecordSize});
    FRecordSize += 1 + probe->GetDataSize();
  }
  // A row of texts for string columns (an empty text is no value).
  void AddRow(const std::vector<std::string>& texts) {
    TRow row{++FLastId, std::string(static_cast<std::size_t>(FRecordSize), '\0')};
    for (std::size_t i = 0; i < texts.size() && i < FColumns.size(); ++i) {
      const TColumn& c = FColumns[i];
      if (texts[i].empty()) continue;
      row.Data[static_cast<std::size_t>(c.Offset)] = 1;
      std::memcpy(row.Data.data() + c.Offset + 1, texts[i].data(),
                  std::min<std::size_t>(texts[i].size(), static_cast<std::size_t>(c.Size)));
    }
    FRows.push_back(std::move(row));
  }
  TField& AddField(const std::string& name, TFieldType type, int size, TFieldKind kind) {
    std::unique_ptr<TField> field = FieldClassOf(type)(nullptr);
    field->SetFieldName(name);
    if (size > 0) field->SetSize(size);
    field->SetFieldKind(kind);
    field->SetDataSet(this);
    FPersistent.push_back(std::move(field));
    return *FPersistent.back();
  }

  // ---- inspection -------------------------------------------------------
  [[nodiscard]] std::string RowText(int row, int column) const {
    const TColumn& c = FColumns[static_cast<std::size_t>(column)];
    const char* p = FRows[static_cast<std::size_t>(row)].Data.data() + c.Offset + 1;
    return std::string(p, strnlen(p, static_cast<std::size_t>(c.Size)));
  }
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int r = 0; r < static_cast<int>(FRows.size()); ++r) names.push_back(RowText(r, 0));
    return names;
  }
  [[nodiscard]] std::int32_t RowId(int row) const {
    return FRows[static_cast<std::size_t>(row)].Id;
  }
  [[nodiscard]] int Cursor() const noexcept { return FCur; }
  [[nodiscard]] TBookmarkFlag ActiveFlag() { return GetBookmarkFlag(ActiveBuffer()); }
  [[nodiscard]] std::int32_t ActiveId() {
    std::int32_t id = 0;
    std::memcpy(&id, ActiveBuffer() + FRecordSize, sizeof id);
    return id;
  }
  [[nodiscard]] int BufferCount() const noexcept { return GetBufferCount(); }
  void BeginLoading() noexcept { SetStateFlag(csLoading, true); }
  void ResyncCenter() { Resync(ResyncModeBit(rmCenter)); }

  std::vector<std::string> Calls;    // cursor operations, in order
  std::vector<std::string> Handled;  // messages given to InternalHandleException
  bool FailOpen = false;             // InternalOpen raises "open failed"
  bool FailClose = false;            // InternalClose raises "close failed"
  std::shared_ptr<int> LiveBuffers = std::make_shared<int>(0);

  int GetRecordCount() override { return static_cast<int>(FRows.size()); }
  int GetRecNo() override {
    UpdateCursorPos();
    return FCur == -1 && !FRows.empty() ? 1 : FCur + 1;
  }
  void SetRecNo(int value) override {
    if (value < 1 || value > GetRecordCount()) return;
    FCur = value - 1;
    Resync(0);
  }

 protected:
  TRecordBuffer AllocRecordBuffer() override {
    ++*LiveBuffers;
    return new char[static_cast<std::size_t>(FRecordSize) + 5]();
  }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    if (buffer != nullptr) --*LiveBuffers;
    delete[] buffer;
    buffer = nullptr;
  }
  void GetBookmarkData(TRecordBuffer buffer, void* data) override {
    std::memcpy(data, buffer + FRecordSize, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override {
    return static_cast<TBookmarkFlag>(buffer[FRecordSize + 4]);
  }
#if LST_HOST_VERSION < 4
  bool GetFieldData(TField* field, void* buffer) override {
    return ReadField(field, buffer);
  }
#endif
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override {
    const int count = GetRecordCount();
    if (count < 1) return grEOF;
    TGetResult result = grOK;
    switch (mode) {
      case gmCurrent:
        if (FCur < 0 || FCur >= count) result = grError;
        break;
      case gmNext:
        if (FCur < count - 1)
          ++FCur;
        else
          result = grEOF;
        break;
      case gmPrior:
        if (FCur > 0)
          --FCur;
        else
          result = grBOF;
        break;
    }
    if (result == grOK) {
      const TRow& row = FRows[static_cast<std::size_t>(FCur)];
      std::memcpy(buffer, row.Data.data(), row.Data.size());
      std::memcpy(buffer + FRecordSize, &row.Id, 4);
      buffer[FRecordSize + 4] = static_cast<char>(bfCurrent);
    } else if (result == grError && doCheck) {
      DatabaseError("No Records");
    }
    return result;
  }
  std::uint16_t GetRecordSize() override {
    return static_cast<std::uint16_t>(FRecordSize);
  }
  void InternalAddRecord(void* buffer, bool append) override {
    if (append) FCur = GetRecordCount();
    Calls.push_back("Add@" + std::to_string(FCur));
    InsertRow(static_cast<const char*>(buffer));
  }
  void InternalClose() override {
    Calls.push_back("Close");
    if (FailClose) DatabaseError("close failed");
    BindFields(false);
    if (GetDefaultFields()) DestroyFields();
    FOpen = false;
    FCur = -1;
  }
  void InternalDelete() override {
    Calls.push_back("Delete@" + std::to_string(FCur));
    FRows.erase(FRows.begin() + FCur);
    if (FCur >= GetRecordCount()) --FCur;
  }
  void InternalFirst() override {
    Calls.push_back("First");
    FCur = -1;
  }
  void InternalGotoBookmark(void* bookmark) override {
    std::int32_t id = 0;
    std::memcpy(&id, bookmark, 4);
    for (int r = 0; r < GetRecordCount(); ++r) {
      if (FRows[static_cast<std::size_t>(r)].Id == id) {
        FCur = r;
        return;
      }
    }
    DatabaseError("Bookmark not found");
  }
  void InternalHandleException() override {
    try {
      throw;
    } catch (const std::exception& e) {
      Handled.push_back(e.what());
    }
  }
  void InternalInitFieldDefs() override {
    GetFieldDefs().Clear();
    for (const TColumn& c : FColumns) {
      GetFieldDefs().Add(c.Name, c.Type, static_cast<std::uint16_t>(c.Size), false);
    }
  }
  void InternalInitRecord(TRecordBuffer buffer) override {
    std::memset(buffer, 0, static_cast<std::size_t>(FRecordSize));
  }
  void InternalLast() override {
    Calls.push_back("Last");
    FCur = GetRecordCount();
  }
  void InternalOpen() override {
    Calls.push_back("Open");
    if (FailOpen) DatabaseError("open failed");
    InternalInitFieldDefs();
    if (GetDefaultFields()) CreateFields();
    BindFields(true);
    SetBookmarkSize(4);
    FCur = -1;
    FOpen = true;
  }
  void InternalPost() override {
    Calls.push_back("Post@" + std::to_string(FCur));
    if (GetState() == dsEdit) {
      std::memcpy(FRows[static_cast<std::size_t>(FCur)].Data.data(), ActiveBuffer(),
                  static_cast<std::size_t>(FRecordSize));
    } else {
      if (FCur < 0) FCur = 0;
      InsertRow(ActiveBuffer());
    }
  }
  void InternalSetToRecord(TRecordBuffer buffer) override {
    std::int32_t id = 0;
    std::memcpy(&id, buffer + FRecordSize, 4);
    Calls.push_back("SetTo:" + std::to_string(id));
    InternalGotoBookmark(buffer + FRecordSize);
  }
  bool IsCursorOpen() override {
    return FOpen;
  }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override {
    buffer[FRecordSize + 4] = static_cast<char>(value);
  }
  void SetBookmarkData(TRecordBuffer buffer, void* data) override {
    std::memcpy(buffer + FRecordSize, data, 4);
  }
  void SetFieldData(TField* field, void* buffer) override {
    const int no = FieldNoOf(*field);
    if (no < 1) return;
    const TColumn& c = FColumns[static_cast<std::size_t>(no - 1)];
    char* slot = ActiveBuffer() + c.Offset;
    std::memset(slot, 0, static_cast<std::size_t>(c.DataSize) + 1);
    // An empty text is no value, as in the delimited-file table.
    const bool has =
        buffer != nullptr && !(c.Type == ftString && *static_cast<char*>(buffer) == '\0');
    if (has) {
      slot[0] = 1;
      std::memcpy(slot + 1, buffer,
                  static_cast<std::size_t>(std::min(c.DataSize, field->GetDataSize())));
    }
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
  }
#if LST_HOST_VERSION >= 4
  using TDataSet::GetFieldData;
  bool GetFieldData(TField* field, void* buffer) override {
    return ReadField(field, buffer);
  }
#endif

 private:
  bool ReadField(TField* field, void* buffer) {
    const int no = FieldNoOf(*field);
    if (IsEmpty() || no < 1 || buffer == nullptr) return false;
    const TColumn& c = FColumns[static_cast<std::size_t>(no - 1)];
    const char* slot = ActiveBuffer() + c.Offset;
    if (slot[0] == 0) return false;
    std::memcpy(buffer, slot + 1,
                static_cast<std::size_t>(std::min(c.DataSize, field->GetDataSize())));
    return true;
  }
  void InsertRow(const char* data) {
    if (FCur < 0) FCur = 0;
    if (FCur > GetRecordCount()) FCur = GetRecordCount();
    FRows.insert(FRows.begin() + FCur,
                 TRow{++FLastId, std::string(data, static_cast<std::size_t>(FRecordSize))});
  }

  std::vector<TColumn> FColumns;
  std::vector<TRow> FRows;
  std::vector<std::unique_ptr<TField>> FPersistent;
  int FRecordSize = 0;
  std::int32_t FLastId = 0;
  int FCur = -1;
  bool FOpen = false;
};
