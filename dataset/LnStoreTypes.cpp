// TLineStore: typed fields. FieldTypes names the columns that are not string
// fields; the open resolves it against the field names. A typed field keeps
// its value as text in the record slot, in the plain form of
// host/rtl/ValueText.h: GetFieldData reads it into the field's binary value,
// SetFieldData writes a value's canonical text. InferFieldTypes proposes the
// types a table's columns hold.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/TypedValues.h"
#include "grid/StrGrid.h"
#include "host/db/DBErrors.h"
#include "host/db/Dbconsts.h"
#include "host/db/FieldText.h"
#include "host/db/Fields.h"
#include "host/rtl/Convert.h"
#include "host/rtl/DatePattern.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Format.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/ValueText.h"

using lst_dataset_detail::ReadSlot;
using lst_dataset_detail::WriteSlot;

namespace {

// The type names of FieldTypes, in the order InferFieldTypes prefers them
// after Integer and Largeint.
struct TTypeName {
  const char* Name;
  TFieldType Type;
};
constexpr TTypeName kTypeNames[] = {
    {"String", ftString},     {"Integer", ftInteger},
#if LST_HOST_VERSION >= 4
    {"Largeint", ftLargeint},
#endif
    {"Float", ftFloat},       {"Boolean", ftBoolean}, {"Date", ftDate}, {"DateTime", ftDateTime},
};

constexpr const char* kTypeList = "String, Integer, Largeint, Float, Boolean, Date, DateTime";

[[noreturn]] void LineError(std::string_view line, const std::string& what) {
  DatabaseError("FieldTypes line '" + std::string(line) + "': " + what);
}

// A value the field cannot hold, for the message: its plain text when it
// has one (a date its pattern cannot hold), else a float, a date's day
// number or a date-time's milliseconds.
std::string ValueOf(TFieldType type, const void* buffer) {
  char plain[kValueTextMax];
  std::size_t n = 0;
  if (WritePlainFieldText(type, buffer, plain, n))
    return std::string(plain, std::min(n, kValueTextMax));
  if (type == ftDate) {
    std::int32_t day = 0;
    std::memcpy(&day, buffer, sizeof day);
    return IntToStr(day);
  }
  double value = 0;
  std::memcpy(&value, buffer, sizeof value);
  return FloatToStr(value);
}

}  // namespace

// ---- the property ----------------------------------------------------------

void TLineStore::SetFieldTypes(const TStrings& value) {
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  if (&value == FFieldTypes.get()) return;
  FFieldTypes->Assign(value);
  // The objects are not ours to keep.
  for (int i = 0; i < FFieldTypes->GetCount(); ++i) FFieldTypes->PutObject(i, nullptr);
}

void TLineStore::SetInferTypes(bool value) {
  if (GetActive()) throw ELstpkgError(SLstpkgActive);
  FInferTypes = value;
}

namespace {

// The type of a FieldTypes line's text after its '=': a type name, and for
// a pattern "Name(PATTERN)" the pattern between the parentheses.
struct TTypeText {
  std::string_view Name;
  std::optional<std::string_view> Pattern;
};

TTypeText SplitTypeText(std::string_view text) {
  text = Trim(text);
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return {text, std::nullopt};
  // The pattern runs to the line's last ')' (a pattern may hold parentheses).
  if (text.back() != ')') return {text, std::nullopt};
  return {Trim(text.substr(0, open)), text.substr(open + 1, text.size() - open - 2)};
}

bool IsTypeName(std::string_view name) noexcept {
  for (const TTypeName& t : kTypeNames)
    if (SameText(t.Name, name)) return true;
  return SameText(name, "Largeint");
}

// Where a line's name ends: at the last '=' that a type stands after (a
// pattern may hold a '=' too), else at its last '='; npos when it has none.
std::size_t NameEnd(std::string_view line) noexcept {
  for (std::size_t eq = line.rfind('='); eq != std::string_view::npos;
       eq = eq == 0 ? std::string_view::npos : line.rfind('=', eq - 1)) {
    if (IsTypeName(SplitTypeText(line.substr(eq + 1)).Name)) return eq;
  }
  return line.rfind('=');
}

}  // namespace

std::vector<TFieldType> TLineStore::ResolveFieldTypes(
    std::vector<bool>* named, std::vector<std::optional<TDatePattern>>* patterns) const {
  const int fields = FFieldNames->GetCount();
  std::vector<TFieldType> types(static_cast<std::size_t>(fields), ftString);
  std::vector<bool> typed(types.size(), false);
  std::vector<std::optional<TDatePattern>> found;
  for (int l = 0; l < FFieldTypes->GetCount(); ++l) {
    const std::string_view line = FFieldTypes->GetView(l);
    if (Trim(line).empty()) continue;
    // The name ends at an '=': a field's name may hold one, a type name never does.
    const std::size_t eq = NameEnd(line);
    if (eq == std::string_view::npos) LineError(line, "a line is Name=Type");
    const std::string_view name = line.substr(0, eq);
    const TTypeText type = SplitTypeText(line.substr(eq + 1));
    // As written first; then without spaces around it ("Qty = Integer").
    int field = -1;
    for (const std::string_view candidate : {name, Trim(name)}) {
      for (int i = 0; i < fields && field < 0; ++i) {
        if (SameText(FFieldNames->GetView(i), candidate)) field = i;
      }
    }
    if (field < 0) LineError(line, "the table has no field '" + std::string(name) + "'");
    const auto f = static_cast<std::size_t>(field);
    if (typed[f])
      LineError(line, "field '" + FFieldNames->Get(field) + "' is given a type already");
    bool known = false;
    for (const TTypeName& t : kTypeNames) {
      if (SameText(t.Name, type.Name)) {
        types[f] = t.Type;
        known = true;
      }
    }
    if (!known) {
      if (SameText(type.Name, "Largeint"))
        LineError(line, "Largeint fields need the version-4 host");
      const std::string_view text = Trim(line.substr(eq + 1));
      if (text.find('(') != std::string_view::npos &&
          IsTypeName(Trim(text.substr(0, text.find('(')))))
        LineError(line, "a pattern stands in parentheses after Date or DateTime: Date(%d-%b-%y)");
      LineError(line, "'" + std::string(type.Name) + "' is no type (" + kTypeList + ")");
    }
    if (type.Pattern) {
      if (types[f] != ftDate && types[f] != ftDateTime)
        LineError(line, "'" + std::string(type.Name) + "' takes no pattern (Date and DateTime do)");
      try {
        if (found.empty()) found.resize(types.size());
        found[f] = TDatePattern::Compile(*type.Pattern, types[f] == ftDateTime);
      } catch (const EConvertError& e) {
        LineError(line, e.GetMessage());
      }
    }
    typed[f] = true;
  }
  if (named != nullptr) *named = std::move(typed);
  if (patterns != nullptr) *patterns = std::move(found);
  return types;
}

// ---- values ------------------------------------------------------------------

bool TLineStore::GetTypedFieldData(const TField& field, const char* slot, int size,
                                   void* buffer) const {
  const std::string_view text = ReadSlot(slot, size);
  // No text fills its slot (the open and every widening leave room to
  // spare): one that does may have been cut, and its first bytes could make
  // another number. It reads as null instead.
  if (text.size() == static_cast<std::size_t>(size)) return false;
  if (const TDatePattern* pattern = PatternOf(FieldNoOf(field) - 1))
    return ReadPatternFieldText(field.GetDataType(), *pattern, text, buffer);
  return ReadPlainFieldText(field.GetDataType(), text, buffer);
}

void TLineStore::SetTypedFieldData(const TField& field, char* slot, int size, const void* buffer) {
  const TDatePattern* pattern = PatternOf(FieldNoOf(field) - 1);
  char plain[kValueTextMax];
  std::string patterned(pattern != nullptr ? pattern->GetMaxLength() : 0, '\0');
  char* const text = pattern != nullptr ? patterned.data() : plain;
  const std::size_t room = pattern != nullptr ? patterned.size() : kValueTextMax;
  std::size_t n = 0;
  // A value without a plain form (an infinite float, a date beyond 9999), or
  // one its pattern cannot hold, is refused rather than stored as a text
  // that would read back as null or as another value.
  if (buffer != nullptr &&
      !(pattern != nullptr ? WritePatternFieldText(field.GetDataType(), *pattern, buffer, text, n)
                           : WritePlainFieldText(field.GetDataType(), buffer, text, n)))
    DatabaseErrorFmt(SInvalidFieldValue,
                     {ValueOf(field.GetDataType(), buffer), field.GetDisplayName()});
  // (The writers stay within the buffer; the bound tells the compiler so.)
  WriteSlot(slot, size, std::string_view(text, std::min(n, room)));
}

// ---- inferring the types -------------------------------------------------------

namespace {

// The types a column may still be, one bit each (the forms of
// ValueText.h), in the order of preference.
enum : unsigned { kAll = vkAllKinds };
static_assert(vkInt == 1 && vkInt64 == 2 && vkFloat == 4 && vkDate == 8 && vkDateTime == 16 &&
              vkBool == 32);

constexpr std::array<TFieldType, 6> kPreferred = {ftInteger,
#if LST_HOST_VERSION >= 4
                                                  ftLargeint,
#else
                                                  ftUnknown,  // no 64-bit field here
#endif
                                                  ftFloat,    ftDate, ftDateTime, ftBoolean};

// Per part and column: the types every value seen reads as, and whether
// there was a value at all.
class TTypeScan final : public TStrGrid::TRowVisitor {
 public:
  // `measure`: also the longest cell of each column.
  TTypeScan(std::size_t parts, int cols, bool missingMarks, bool measure)
      : FCols(static_cast<std::size_t>(cols)),
        // Each part's columns on cache lines of their own: the parts run on
        // threads side by side.
        FStride((FCols + kLine - 1) / kLine * kLine),
        FMissingMarks(missingMarks),
        FState(parts * FStride, kUnseen),
        FLongest(measure ? parts * FStride : 0, 0) {}

  void Visit(std::size_t part, std::span<const std::string_view> cells) noexcept override {
    std::uint8_t* states = FState.data() + part * FStride;
    std::size_t* longest = FLongest.empty() ? nullptr : FLongest.data() + part * FStride;
    for (std::size_t c = 0; c < FCols && c < cells.size(); ++c) {
      const std::string_view cell = cells[c];
      if (longest != nullptr && cell.size() > longest[c]) longest[c] = cell.size();
      std::uint8_t& state = states[c];
      if (state == 0 || cell.empty()) continue;  // a text column already, or no value
      const std::string_view text = TrimSpaces(cell);
      if (text.empty() || (FMissingMarks && IsMissingMark(text))) continue;
      const auto next = static_cast<std::uint8_t>(ReadableKinds(text, state & kAll));
      if (next != state) state = next;  // written only when it changes
    }
  }

  // The longest cell of column `col` over all parts (measuring).
  [[nodiscard]] std::size_t LongestOf(int col) const noexcept {
    std::size_t longest = 0;
    for (std::size_t at = static_cast<std::size_t>(col); at < FLongest.size(); at += FStride)
      longest = std::max(longest, FLongest[at]);
    return longest;
  }

  // The type of column `col` over all parts.
  [[nodiscard]] TFieldType TypeOf(int col) const noexcept {
    unsigned mask = kAll;
    bool seen = false;
    for (std::size_t at = static_cast<std::size_t>(col); at < FState.size(); at += FStride) {
      if (FState[at] == kUnseen) continue;
      seen = true;
      mask &= FState[at];
    }
    if (!seen) return ftString;
#if LST_HOST_VERSION < 4
    // Whole numbers that need 64 bits: a Float would round digits away.
    if ((mask & vkInt64) != 0 && (mask & vkInt) == 0) return ftString;
#endif
    for (std::size_t t = 0; t < kPreferred.size(); ++t) {
      if ((mask & (1u << t)) != 0 && kPreferred[t] != ftUnknown) return kPreferred[t];
    }
    return ftString;
  }

 private:
  // The bit above the types: no value seen yet (every type still possible).
  static constexpr std::uint8_t kUnseen = kAll | (1u << 6);
  static constexpr std::size_t kLine = 64;

  std::size_t FCols;
  std::size_t FStride;  // bytes of a part's states, whole cache lines
  bool FMissingMarks;
  // [part * FStride + col]: the types every value read as (kUnseen before
  // the first).
  std::vector<std::uint8_t> FState;
  std::vector<std::size_t> FLongest;  // [part * FStride + col]; empty: not measuring
};

}  // namespace

std::vector<std::string> TLineStore::InferFieldTypes(int sampleRows, bool missingMarks) {
  std::vector<std::string> lines;
  const int fields = FFieldNames->GetCount();
  if (fields == 0 || FGrid->GetColCount() != fields) return lines;
  const int rows = sampleRows > 0 ? sampleRows : FGrid->GetRowCount();
  TTypeScan scan(FGrid->ScanParts(rows), fields, missingMarks, false);
  FGrid->ScanRows(rows, scan);
  lines.reserve(static_cast<std::size_t>(fields));
  for (int i = 0; i < fields; ++i)
    lines.push_back(FFieldNames->Get(i) + "=" + FieldTypeName(scan.TypeOf(i)));
  return lines;
}

std::vector<std::size_t> TLineStore::InferAndMeasure(std::vector<TFieldType>& types,
                                                     const std::vector<bool>& named) const {
  const int fields = static_cast<int>(types.size());
  const int rows = FGrid->GetRowCount();
  TTypeScan scan(FGrid->ScanParts(rows), fields, true, true);
  FGrid->ScanRows(rows, scan);
  std::vector<std::size_t> longest(types.size());
  for (int i = 0; i < fields; ++i) {
    const auto f = static_cast<std::size_t>(i);
    longest[f] = scan.LongestOf(i);
    if (!named[f]) types[f] = scan.TypeOf(i);
  }
  return longest;
}
