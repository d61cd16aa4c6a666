// A dataset that only has fields, for compiling filters against: one field
// of every type the filter compiler knows, fields of each kind it refuses,
// and names that need brackets. It never opens. Translate can be told to
// map bytes, and records every call, so tests see what goes through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/db/FieldOnlyDataSet.h"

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
    {"Name", ftString, 20}, {"A", ftString, 10}, {"B", ftString, 10}, {"Flag", ftBoolean},
        {"P", ftBoolean}, {"Q", ftBoolean}, {"Small", ftSmallint}, {"Int", ftInteger},
        {"Word", ftWord}, {"Auto", ftAutoInc}, {"Float", ftFloat}, {"Money", ftCurrency},
        {"Bcd", ftBCD, 2}, {"Date", ftDate}, {"Time", ftTime}, {"Stamp", ftDateTime},
        {"Bytes", ftBytes, 4}, {"VarBytes", ftVarBytes, 4}, {"First Name", ftString, 10},
        {"OR", ftString, 10}, {"A\xE9", ftString, 10},
        {"\x83\x41\x83\x5D", ftString, 10},  // two double-byte characters of code page 932
        {"\xB1\xB2", ftString, 10},          // two single-byte katakana
        {"ICalc", ftString, 10, fkInternalCalc}, {"Calc", ftString, 10, fkCalculated},
        {"Look", ftString, 10, fkLookup},
#if LST_HOST_VERSION >= 4
        {"Big", ftLargeint},
#endif
  };
}

class TFilterTestDataSet : public TFieldOnlyDataSet {
 public:
  struct TTranslateCall {
    std::string Source;
    bool ToOem;
  };

  explicit TFilterTestDataSet(const std::vector<TTestField>& columns = DefaultTestFields())
      : TFieldOnlyDataSet(nullptr) {
    for (const TTestField& column : columns)
      LendField(column.Name, column.Type, column.Size, column.Kind);
    BindFields(true);
  }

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

 private:
  std::vector<TTranslateCall> FCalls;
  char FFrom = '\0';
  char FTo = '\0';
};
