// The dataset the filter target compiles against: a fixed set of fields, one
// of each type the filter compiler turns into a constant, one it refuses
// (bytes), a calculated one, a name that needs brackets and a name with a
// high byte. It never opens; it only lends its fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/db/DataSet.h"
#include "host/db/Fields.h"

// Owns:    its field objects (listed in the dataset's fields).
// Threads: one thread.
class TFuzzFieldDataSet final : public TDataSet {
 public:
  TFuzzFieldDataSet() : TDataSet(nullptr) {
    struct TColumn {
      const char* Name;
      TFieldType Type;
      int Size;  // string and bytes fields; decimal places of BCD
      TFieldKind Kind;
    };
    static const TColumn kColumns[] = {
        {"Name", ftString, 20, fkData},       {"A", ftString, 4, fkData},
        {"Flag", ftBoolean, 0, fkData},       {"Small", ftSmallint, 0, fkData},
        {"Int", ftInteger, 0, fkData},        {"Word", ftWord, 0, fkData},
        {"Auto", ftAutoInc, 0, fkData},       {"Float", ftFloat, 0, fkData},
        {"Money", ftCurrency, 0, fkData},     {"Bcd", ftBCD, 2, fkData},
        {"Date", ftDate, 0, fkData},          {"Time", ftTime, 0, fkData},
        {"Stamp", ftDateTime, 0, fkData},     {"Bytes", ftBytes, 4, fkData},
        {"First Name", ftString, 10, fkData}, {"A\xE9\x83\x41", ftString, 10, fkData},
        {"Calc", ftString, 10, fkCalculated},
    };
    for (const TColumn& column : kColumns) {
      if (column.Kind == fkData) {
        GetFieldDefs().Add(column.Name, column.Type, static_cast<std::uint16_t>(column.Size));
      }
      std::unique_ptr<TField> field = FieldClassOf(column.Type)(nullptr);
      field->SetFieldName(column.Name);
      if (column.Size != 0) field->SetSize(column.Size);
      field->SetFieldKind(column.Kind);
      field->SetDataSet(this);
      FFields.push_back(std::move(field));
    }
    BindFields(true);
  }
  ~TFuzzFieldDataSet() override { DestroyingClose(); }

 protected:
  void GetBookmarkData(TRecordBuffer, void*) override {}
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer) override { return bfCurrent; }
  TGetResult GetRecord(TRecordBuffer, TGetMode, bool) override { return grEOF; }
  void InternalAddRecord(void*, bool) override {}
  void InternalClose() override {}
  void InternalDelete() override {}
  void InternalFirst() override {}
  void InternalGotoBookmark(void*) override {}
  void InternalHandleException() override {}
  void InternalInitFieldDefs() override {}
  void InternalInitRecord(TRecordBuffer) override {}
  void InternalLast() override {}
  void InternalOpen() override {}
  void InternalPost() override {}
  void InternalSetToRecord(TRecordBuffer) override {}
  bool IsCursorOpen() override { return false; }
  void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) override {}
  void SetBookmarkData(TRecordBuffer, void*) override {}

 private:
  std::vector<std::unique_ptr<TField>> FFields;  // the fields it lends
};
