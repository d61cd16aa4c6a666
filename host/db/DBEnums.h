// The dataset framework's enumerations, with the ordinals the framework has
// always had: stored bytes (the bookmark flag in a record buffer) and the
// filter blob depend on them, so never reorder.
#pragma once

#include <cstdint>

// How GetRecord moves before it fetches.
enum TGetMode : std::uint8_t { gmCurrent = 0, gmNext = 1, gmPrior = 2 };

// What GetRecord found.
enum TGetResult : std::uint8_t { grOK = 0, grBOF = 1, grEOF = 2, grError = 3 };

// Where a record buffer stands relative to the records (a byte in the buffer).
enum TBookmarkFlag : std::uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

enum TDataSetState : std::uint8_t {
  dsInactive = 0,
  dsBrowse = 1,
  dsEdit = 2,
  dsInsert = 3,
  dsSetKey = 4,
  dsCalcFields = 5,
  dsFilter = 6,
  dsNewValue = 7,
  dsOldValue = 8,
  dsCurValue = 9,
};

enum TDataEvent : std::uint8_t {
  deFieldChange = 0,
  deRecordChange = 1,
  deDataSetChange = 2,
  deDataSetScroll = 3,
  deLayoutChange = 4,
  deUpdateRecord = 5,
  deUpdateState = 6,
  deCheckBrowseMode = 7,
  dePropertyChange = 8,
  deFieldListChange = 9,
  deFocusControl = 10,
};

enum TFieldType : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
#if LST_HOST_VERSION >= 4
  // The version-4 framework's 64-bit integer (22..24 are the cursor, fixed
  // character and wide string types, which have no field class here).
  ftLargeint = 25,
#endif
};

enum TFieldKind : std::uint8_t {
  fkData = 0,
  fkCalculated = 1,
  fkLookup = 2,
  fkInternalCalc = 3,
  fkAggregate = 4,
};

// Filter options are a one-byte set: bit n set means the option of ordinal n.
enum TFilterOption : std::uint8_t { foCaseInsensitive = 0, foNoPartialCompare = 1 };
using TFilterOptions = std::uint8_t;
[[nodiscard]] constexpr TFilterOptions FilterOptionBit(TFilterOption o) noexcept {
  return static_cast<TFilterOptions>(1u << o);
}
[[nodiscard]] constexpr bool HasFilterOption(TFilterOptions set, TFilterOption o) noexcept {
  return (set & FilterOptionBit(o)) != 0;
}

// Options of Locate (a one-byte set like TFilterOptions).
enum TLocateOption : std::uint8_t { loCaseInsensitive = 0, loPartialKey = 1 };
using TLocateOptions = std::uint8_t;
[[nodiscard]] constexpr TLocateOptions LocateOptionBit(TLocateOption o) noexcept {
  return static_cast<TLocateOptions>(1u << o);
}

// Modes of Resync (a one-byte set).
enum TResyncMode : std::uint8_t { rmExact = 0, rmCenter = 1 };
using TResyncModes = std::uint8_t;
[[nodiscard]] constexpr TResyncModes ResyncModeBit(TResyncMode m) noexcept {
  return static_cast<TResyncModes>(1u << m);
}
