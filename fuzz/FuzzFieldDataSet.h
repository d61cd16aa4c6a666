// The dataset the filter target compiles against: a fixed set of fields, one
// of each type the filter compiler turns into a constant, one it refuses
// (bytes), a calculated one, a name that needs brackets and a name with a
// high byte. It never opens; it only lends its fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/db/FieldOnlyDataSet.h"

// Owns:    nothing beyond its base (the fields it lends).
// Threads: one thread.
class TFuzzFieldDataSet final : public TFieldOnlyDataSet {
 public:
  TFuzzFieldDataSet() : TFieldOnlyDataSet(nullptr) {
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
    for (const TColumn& column : kColumns)
      LendField(column.Name, column.Type, column.Size, column.Kind);
    BindFields(true);
  }
};
