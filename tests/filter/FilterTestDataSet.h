// A dataset that only has fields, for compiling filters against: one field
// of every type the filter compiler knows, fields of each kind it refuses,
// and names that need brackets. It never opens. Translate can be told to
// map bytes, and records every call, so tests see what goes through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/db/DataSet.h"
#include "host/db/Fields.h"

struct TTestField {
  std::string Name;
  TFieldType Type;
  int Size = 0;  // string and bytes fields; decimal places of BCD
  TFieldKind Kind = fkData;
};

// The fields of the default dataset; data fields are numbered 1, 2, ... in
// this order (calculated and lookup fields have no definition and no number).
inline std::vector<TTestField> DefaultTestFields() {
  return {
      {"Name", ftString, 20},
      {"A", ftString, 10},
      {"B", ftString, 10},
      {"Flag", ftBoolean},
      {"P", ftBoolean},
      {"Q", ftBoolean},
      {"Small", ftSmallint},
      {"Int", ftInteger},
      {"Word", ftWord},
      {"Auto", ftAutoInc},
      {"Float", ftFloat},
      {"Money", ftCurrency},
      {"Bcd", ftBCD, 2},
      {"Date", ftDate},
      {"Time", ftTime},
      {"Stamp", ftDateTime},
      {"Bytes", ftBytes, 4},
      {"VarBytes", ftVarBytes, 4},
      {"First Name", ftString, 10},
      {"OR", ftString, 10},
      {"A\xE9", ftString, 10},
      {"\x83\x41\x83\x5D", ftString, 10},  // two double-byte characters of code page 932
      {"\xB1\xB2", ftString, 10},          // two single-byte katakana
      {"ICalc", ftString, 10, fkInternalCalc},
      {"Calc", ftString, 10, fkCalculated},
      {"Look", ftString, 10, fkLookup},
  };
}

class TFilterTestDataSet : public TDataSet {
 public:
  struct TTranslateCall {
    std::string Source;
    bool ToOem;
  };

  explicit TFilterTestDataSet(const std::vector<TTestField>& columns = DefaultTestFields())
      : TDataSet(nullptr) {
    for (const TTestField& column : columns) {
      if (column.Kind == fkData || column.Kind == fkInternalCalc) {
        GetFieldDefs().Add(column.Name, column.Type, static_cast<std::uint16_t>(column.Size));
      }
      std::unique_ptr<TField> field = FieldClassOf(column.Type)(nullptr);
      field->SetFieldName(column.Name);
      if (column.Size != 0) field->SetSize(column.Size);
      field->SetFieldKind(column.Kind);
      field->SetDataSet(this);
      FFieldObjects.push_back(std::move(field));
    }
    BindFields(true);
  }
  ~TFilterTestDataSet() override { DestroyingClose(); }

  // Every byte `from` in a translated text becomes `to`.
  void MapByte(char from, char to) {
    FFrom = from;
    FTo = to;
  }
  [[nodiscard]] const std::vector<TTranslateCall>& GetTranslateCalls() const { return FCalls; }

  int Translate(const char* src, char* dest, bool toOem) override {
    FCalls.push_back({src, toOem});
    const int length = TDataSet::Translate(src, dest, toOem);
    for (int i = 0; i < length; ++i) {
      if (dest[i] == FFrom) dest[i] = FTo;
    }
    return length;
  }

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
  std::vector<std::unique_ptr<TField>> FFieldObjects;  // listed in the dataset's fields
  std::vector<TTranslateCall> FCalls;
  char FFrom = '\0';
  char FTo = '\0';
};
