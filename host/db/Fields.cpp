// Field objects: reading and writing values through the dataset, the
// conversions of each field type, the field factory and the field list.
#include "host/db/Fields.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "host/db/DataSet.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/Convert.h"
#include "host/rtl/Format.h"
#include "host/rtl/SysStrings.h"

namespace {

using lst_db_internal::ComponentErrorFmt;

// A value buffer big enough for every fixed-size type, aligned for all.
struct alignas(8) TValueBuffer {
  char Bytes[8] = {};
};

// Reads only the first sizeof(T) bytes, so T must be the type that the field stores; GetData fills
// the buffer from its start.
template <class T>
T Load(const TValueBuffer& b) noexcept {
  T v;
  std::memcpy(&v, b.Bytes, sizeof v);
  return v;
}

// Bytes beyond sizeof(T) stay zero, so a 2-byte value leaves the other six bytes defined.
template <class T>
TValueBuffer Store(T v) noexcept {
  TValueBuffer b;
  std::memcpy(b.Bytes, &v, sizeof v);
  return b;
}

// TDateTime from the split form (the sign of the day carries the time).
TDateTime StampToDateTime(std::int32_t date, std::int32_t time) noexcept {
  // The arguments swap places here: this helper takes the day first, while TTimeStamp lists the
  // time first.
  return TimeStampToDateTime(TTimeStamp{time, date});
}

}  // namespace

// ---- TField --------------------------------------------------------------

TField::TField(TComponent* owner) : TComponent(owner) {}

// The dataset holds a bare pointer to this field and must drop it now. The subclass part is
// already destroyed at this point, so the dataset may use the pointer but not the subclass's
// overrides.
TField::~TField() {
  if (FDataSet != nullptr) FDataSet->FieldDestroyed(this);
}

#if LST_HOST_VERSION >= 4
// Gives a reference so that the number can be read and written by the same code whichever host
// version names the member.
int& TField::NoRef() noexcept {
  return FFieldNo;
}
int& TField::SizeRef() noexcept {
  return FSize;
}
#else
int& TField::NoRef() noexcept {
  return FieldNo;
}
int& TField::SizeRef() noexcept {
  return Size;
}
#endif

void TField::SetFieldName(const std::string& name) {
  FFieldName = name;
}

void TField::CheckInactive() const {
  // A field without a dataset passes, so its settings can be changed freely before it is attached.
  if (FDataSet != nullptr && FDataSet->GetActive()) FDataSet->Error(SDataSetOpen);
}

void TField::SetFieldKind(TFieldKind kind) {
  // Checked before the assignment, so a refused change leaves the old kind in place.
  CheckInactive();
  FFieldKind = kind;
}

void TField::SetSize(int size) {
  CheckInactive();
  SizeRef() = size;
}

const std::string& TField::GetDisplayName() const noexcept {
  // An empty label is none: the display name is the field name then.
  return FDisplayLabel.IsEmpty() ? FFieldName : FDisplayLabel.Get();
}

int TField::GetIndex() const {
  return FDataSet != nullptr ? FDataSet->GetFields().IndexOf(this) : -1;
}

void TField::SetDataSet(TDataSet* dataSet) {
  // Setting the same dataset again does nothing: it raises no error even while that dataset is
  // open, and the field keeps its position in the list.
  if (dataSet == FDataSet) return;
  // Both datasets are checked before either list changes, so an error leaves the field attached
  // where it was.
  CheckInactive();
  if (dataSet != nullptr) dataSet->CheckInactive();
  if (FDataSet != nullptr) FDataSet->GetFields().Remove(this);
  // Cleared before Add, which may throw when its list grows: the field then ends up detached
  // instead of pointing at a dataset that no longer lists it.
  FDataSet = nullptr;
  if (dataSet != nullptr) {
    dataSet->GetFields().Add(this);
    FDataSet = dataSet;
  }
}

int TField::GetDataSize() const {
  // The base class has no stored form of its own; each field type with a value overrides this.
  return 0;
}

void TField::CheckDataSet() const {
  // There is no dataset to name in this error, so the component passed is nullptr.
  if (FDataSet == nullptr) ComponentErrorFmt(SFieldNoDataSet, {GetDisplayName()}, nullptr);
}

bool TField::GetData(void* buffer) const {
  CheckDataSet();
  // Reading leaves the field const for callers, but the dataset's function takes a non-const field
  // pointer, hence the cast.
  return FDataSet->GetFieldData(const_cast<TField*>(this), buffer);
}

void TField::CheckWritable() const {
  CheckDataSet();
  const TDataSetState state = FDataSet->GetState();
  bool writable = state == dsEdit || state == dsInsert || state == dsSetKey;
  // Calculated and lookup fields get their values while the dataset computes them, so that state
  // counts as writable for them alone.
  if (FFieldKind == fkCalculated || FFieldKind == fkLookup)
    writable = writable || state == dsCalcFields;
  if (!writable) FDataSet->Error(SNotEditing);
}

void TField::SetData(const void* buffer) {
  CheckWritable();
  // A null `buffer` is passed on as it is; Clear relies on this to store the null value.
  FDataSet->SetFieldData(this, const_cast<void*>(buffer));
}

void TField::MakeRoom(std::size_t size) {
  // Checked first: a dataset that is not editing must not grow its records
  // for a value it then refuses.
  CheckWritable();
  // Sizes are int in the field, so a longer text is capped at INT_MAX instead of wrapping to a
  // negative number.
  const int wanted = size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
  if (wanted > FieldSizeOf(*this)) FDataSet->WidenField(*this, wanted);
}

// Null is known only from GetData's answer, so this reads the whole value into a scratch buffer
// and drops it. A string field of Size 20 uses max(21, 8) + 1 = 22 bytes.
bool TField::GetIsNull() const {
  // The widest value any field type here stores in a record.
  std::vector<char> buffer(static_cast<std::size_t>(std::max(GetDataSize(), 8)) + 1, '\0');
  return !GetData(buffer.data());
}

// The value comes through the subclass's GetAsVariant, so one body serves every field type. Null
// is handled first and never reaches the conversion; the float, Boolean and date versions work the
// same way.
int TField::GetAsInteger() const {
  const Variant v = GetAsVariant();
  return VarIsNull(v) ? 0 : VarToInt(v);
}

double TField::GetAsFloat() const {
  const Variant v = GetAsVariant();
  return VarIsNull(v) ? 0.0 : VarToDouble(v);
}

bool TField::GetAsBoolean() const {
  const Variant v = GetAsVariant();
  return VarIsNull(v) ? false : VarToBool(v);
}

TDateTime TField::GetAsDateTime() const {
  const Variant v = GetAsVariant();
  return VarIsNull(v) ? 0.0 : VarToDateTime(v);
}

void TField::RangeError(const std::string& value, const std::string& low,
                        const std::string& high) const {
  ComponentErrorFmt(SFieldRangeError, {value, GetDisplayName(), low, high}, FDataSet);
}

void TField::InvalidValue(const std::string& text) const {
  ComponentErrorFmt(SInvalidFieldValue, {text, GetDisplayName()}, FDataSet);
}

// ---- TStringField ----------------------------------------------------------

TStringField::TStringField(TComponent* owner) : TField(owner) {
  SetDataType(ftString);
  // The default Size, which makes GetDataSize 21 with the terminating zero.
  SizeRef() = 20;
}

std::string TStringField::GetAsString() const {
  std::vector<char> buffer(static_cast<std::size_t>(GetDataSize()), '\0');
  if (!GetData(buffer.data())) return {};
  const auto size = static_cast<std::size_t>(FieldSizeOf(*this));
  // Only the Size character bytes are searched, not the terminator's. With Size 5, "ab" followed
  // by a zero gives 2 characters, and "abcde" with no zero among the five gives all 5.
  const void* zero = std::memchr(buffer.data(), '\0', size);
  const std::size_t n =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer.data())
                      : size;
  return std::string(buffer.data(), n);
}

void TStringField::SetAsString(const std::string& value) {
  // A dataset that can hold the whole value widens the field first; the
  // others keep the classic cut to the Size.
  if (value.size() > static_cast<std::size_t>(FieldSizeOf(*this))) MakeRoom(value.size());
  // The buffer is sized only now because MakeRoom may have raised the Size. It starts zeroed and
  // at most Size bytes are copied, so the last byte remains the terminator: 25 characters in a
  // field still at Size 20 fill 20 bytes and leave byte 21 zero.
  std::vector<char> buffer(static_cast<std::size_t>(GetDataSize()), '\0');
  std::memcpy(buffer.data(), value.data(),
              std::min(value.size(), static_cast<std::size_t>(FieldSizeOf(*this))));
  SetData(buffer.data());
}

Variant TStringField::GetAsVariant() const {
  // GetAsString returns an empty text both for null and for an empty value, so null has to be
  // asked for separately. This costs a second read of the value.
  if (GetIsNull()) return Variant::Null();
  return Variant(GetAsString());
}

void TStringField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
  } else {
    SetAsString(VarToStr(value));
  }
}

// ---- Integer fields --------------------------------------------------------

TIntegerField::TIntegerField(TComponent* owner)
    : TIntegerField(owner, ftInteger, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

// The bounds are held as long long, wide enough for each integer type here, so one comparison in
// StoreInteger serves them all, including the unsigned Word range.
TIntegerField::TIntegerField(TComponent* owner, TFieldType type, long long minValue,
                             long long maxValue)
    : TField(owner), FMinValue(minValue), FMaxValue(maxValue) {
  SetDataType(type);
}

TSmallintField::TSmallintField(TComponent* owner)
    : TIntegerField(owner, ftSmallint, -32768, 32767) {}
TWordField::TWordField(TComponent* owner) : TIntegerField(owner, ftWord, 0, 65535) {}
TAutoIncField::TAutoIncField(TComponent* owner)
    : TIntegerField(owner, ftAutoInc, std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()) {}

int TIntegerField::GetDataSize() const {
  // These sizes must agree with the types that LoadInteger and StoreInteger use for the same field
  // type.
  return GetDataType() == ftSmallint || GetDataType() == ftWord ? 2 : 4;
}

bool TIntegerField::LoadInteger(long long& value) const {
  TValueBuffer b;
  // On null the function leaves `value` as the caller set it.
  if (!GetData(b.Bytes)) return false;
  // The type decides how the bits are widened: the two bytes FF FF are -1 in a Smallint field but
  // 65535 in a Word field. Integer and AutoInc share the 32-bit default.
  switch (GetDataType()) {
    case ftSmallint:
      value = Load<std::int16_t>(b);
      break;
    case ftWord:
      value = Load<std::uint16_t>(b);
      break;
    default:
      value = Load<std::int32_t>(b);
      break;
  }
  return true;
}

void TIntegerField::StoreInteger(long long value) {
  // The test must come before the narrowing casts below: 40000 in a Smallint field raises here,
  // while the cast alone would store -25536. RangeError does not return.
  if (value < FMinValue || value > FMaxValue)
    RangeError(IntToStr(value), IntToStr(FMinValue), IntToStr(FMaxValue));
  TValueBuffer b;
  switch (GetDataType()) {
    case ftSmallint:
      b = Store(static_cast<std::int16_t>(value));
      break;
    case ftWord:
      b = Store(static_cast<std::uint16_t>(value));
      break;
    default:
      b = Store(static_cast<std::int32_t>(value));
      break;
  }
  SetData(b.Bytes);
}

std::string TIntegerField::GetAsString() const {
  long long v = 0;
  return LoadInteger(v) ? IntToStr(v) : std::string();
}

void TIntegerField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // Two checks apply in turn: StrToInt parses the text, then StoreInteger tests the number against
  // this field's own bounds.
  StoreInteger(StrToInt(value));
}

Variant TIntegerField::GetAsVariant() const {
  long long v = 0;
  if (!LoadInteger(v)) return Variant::Null();
  // Only Smallint yields a 16-bit variant. Word goes out as int, because values such as 65535 do
  // not fit a signed 16-bit number.
  if (GetDataType() == ftSmallint) return Variant(static_cast<std::int16_t>(v));
  return Variant(static_cast<int>(v));
}

void TIntegerField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  StoreInteger(VarToInt(value));
}

// ---- TLargeintField --------------------------------------------------------

#if LST_HOST_VERSION >= 4
TLargeintField::TLargeintField(TComponent* owner) : TField(owner) {
  SetDataType(ftLargeint);
}

int TLargeintField::GetDataSize() const {
  return 8;
}

std::int64_t TLargeintField::GetAsLargeInt() const {
  TValueBuffer b;
  // Null and a stored 0 look the same here; GetIsNull or GetAsVariant tells them apart.
  return GetData(b.Bytes) ? Load<std::int64_t>(b) : 0;
}

void TLargeintField::SetAsLargeInt(std::int64_t value) {
  // No range check is needed, since the field stores the full 64-bit range of the argument.
  const TValueBuffer b = Store(value);
  SetData(b.Bytes);
}

std::string TLargeintField::GetAsString() const {
  TValueBuffer b;
  return GetData(b.Bytes) ? IntToStr(Load<std::int64_t>(b)) : std::string();
}

void TLargeintField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsLargeInt(StrToInt64(value));
}

Variant TLargeintField::GetAsVariant() const {
  TValueBuffer b;
  return GetData(b.Bytes) ? Variant::FromInt64(Load<std::int64_t>(b)) : Variant::Null();
}

void TLargeintField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  SetAsLargeInt(VarToInt64(value));
}
#endif

// ---- TBooleanField ---------------------------------------------------------

TBooleanField::TBooleanField(TComponent* owner) : TField(owner) {
  SetDataType(ftBoolean);
}

int TBooleanField::GetDataSize() const {
  return 2;
}

std::string TBooleanField::GetAsString() const {
  TValueBuffer b;
  if (!GetData(b.Bytes)) return {};
  // Any non-zero word reads as true, although SetAsVariant writes only 1 or 0.
  return Load<std::uint16_t>(b) != 0 ? STextTrue : STextFalse;
}

void TBooleanField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
  } else if (SameText(value, STextTrue)) {
    // Both texts go through SetAsVariant, so the stored form is decided in one place.
    SetAsVariant(Variant(true));
  } else if (SameText(value, STextFalse)) {
    SetAsVariant(Variant(false));
  } else {
    // This raises before anything is written, so the field keeps its old value.
    InvalidValue(value);
  }
}

Variant TBooleanField::GetAsVariant() const {
  TValueBuffer b;
  if (!GetData(b.Bytes)) return Variant::Null();
  return Variant(Load<std::uint16_t>(b) != 0);
}

void TBooleanField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  const TValueBuffer b = Store(static_cast<std::uint16_t>(VarToBool(value) ? 1 : 0));
  SetData(b.Bytes);
}

// ---- TFloatField, TCurrencyField -------------------------------------------

TFloatField::TFloatField(TComponent* owner) : TFloatField(owner, ftFloat) {}
// Lets TCurrencyField reuse the double storage and the text conversions while reporting its own
// data type.
TFloatField::TFloatField(TComponent* owner, TFieldType type) : TField(owner) {
  SetDataType(type);
}
TCurrencyField::TCurrencyField(TComponent* owner) : TFloatField(owner, ftCurrency) {}

int TFloatField::GetDataSize() const {
  return 8;
}

std::string TFloatField::GetAsString() const {
  TValueBuffer b;
  return GetData(b.Bytes) ? FloatToStr(Load<double>(b)) : std::string();
}

void TFloatField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // The parsed number takes the SetAsVariant path, so text and variants are stored by the same
  // code.
  SetAsVariant(Variant(StrToFloat(value)));
}

Variant TFloatField::GetAsVariant() const {
  TValueBuffer b;
  return GetData(b.Bytes) ? Variant(Load<double>(b)) : Variant::Null();
}

void TFloatField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  const TValueBuffer b = Store(VarToDouble(value));
  SetData(b.Bytes);
}

// Currency fields store a double like float fields, and only the variant differs: the double is
// converted to Currency on reading. Text and assignment are inherited and work on the double
// directly.
Variant TCurrencyField::GetAsVariant() const {
  TValueBuffer b;
  return GetData(b.Bytes) ? Variant(Currency::FromDouble(Load<double>(b))) : Variant::Null();
}

// ---- TBCDField ---------------------------------------------------------------

TBCDField::TBCDField(TComponent* owner) : TField(owner) {
  SetDataType(ftBCD);
  // For this type Size counts decimal places, not bytes, so GetDataSize does not depend on it.
  SizeRef() = 4;
}

int TBCDField::GetDataSize() const {
  return 8;
}

std::string TBCDField::GetAsString() const {
  TValueBuffer b;
  // The stored integer is put into Currency as it is, without scaling: 125000 in the record is
  // 12.5.
  return GetData(b.Bytes) ? CurrToStr(Currency{Load<std::int64_t>(b)}) : std::string();
}

void TBCDField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  SetAsVariant(Variant(StrToCurr(value)));
}

Variant TBCDField::GetAsVariant() const {
  TValueBuffer b;
  return GetData(b.Bytes) ? Variant(Currency{Load<std::int64_t>(b)}) : Variant::Null();
}

void TBCDField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  // Stores the scaled integer itself, so the value reaches the record without passing through a
  // double here. It mirrors the reads in GetAsString and GetAsVariant.
  const TValueBuffer b = Store(VarToCurr(value).Value);
  SetData(b.Bytes);
}

// ---- Date and time fields --------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* owner) : TDateTimeField(owner, ftDateTime) {}
TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner) {
  SetDataType(type);
}
TDateField::TDateField(TComponent* owner) : TDateTimeField(owner, ftDate) {}
TTimeField::TTimeField(TComponent* owner) : TDateTimeField(owner, ftTime) {}

int TDateTimeField::GetDataSize() const {
  // Only the combined type stores a double; a lone day number or time of day is an int32.
  // LoadDateTime and StoreDateTime depend on the same split.
  return GetDataType() == ftDateTime ? 8 : 4;
}

bool TDateTimeField::LoadDateTime(TDateTime& value) const {
  TValueBuffer b;
  if (!GetData(b.Bytes)) return false;
  switch (GetDataType()) {
    case ftDate:
      value = StampToDateTime(Load<std::int32_t>(b), 0);
      break;
    case ftTime:
      // A TDateTime counts days, so a time of day is a fraction: 43,200,000 ms / 86,400,000 gives
      // 0.5, noon. The cast to double prevents an integer division, which would give 0.
      value = Load<std::int32_t>(b) / static_cast<double>(MSecsPerDay);
      break;
    default: {
      // Milliseconds since 0001-01-01 minus one day; whole days and the
      // time of day split without rounding.
      const auto ms = static_cast<long long>(Load<double>(b));
      // For example, 172,801,000 ms gives day 2 and 1,000 ms, one second past midnight. A fraction
      // of a millisecond was already cut by the cast above.
      value = StampToDateTime(static_cast<std::int32_t>(ms / MSecsPerDay),
                              static_cast<std::int32_t>(ms % MSecsPerDay));
      break;
    }
  }
  return true;
}

void TDateTimeField::StoreDateTime(TDateTime value) {
  // The value is split once and each type keeps its part: a date field drops the time of day, a
  // time field drops the day, and the default joins both into milliseconds.
  const TTimeStamp stamp = DateTimeToTimeStamp(value);
  TValueBuffer b;
  switch (GetDataType()) {
    case ftDate:
      b = Store(stamp.Date);
      break;
    case ftTime:
      b = Store(stamp.Time);
      break;
    default:
      b = Store(TimeStampToMSecs(stamp));
      break;
  }
  SetData(b.Bytes);
}

std::string TDateTimeField::GetAsString() const {
  TDateTime v = 0;
  if (!LoadDateTime(v)) return {};
  switch (GetDataType()) {
    case ftDate:
      return DateToStr(v);
    case ftTime:
      return TimeToStr(v);
    default:
      return DateTimeToStr(v);
  }
}

void TDateTimeField::SetAsString(const std::string& value) {
  if (value.empty()) {
    Clear();
    return;
  }
  // The text is parsed by the function that matches the field type, the counterpart of the choice
  // in GetAsString.
  switch (GetDataType()) {
    case ftDate:
      StoreDateTime(StrToDate(value));
      break;
    case ftTime:
      StoreDateTime(StrToTime(value));
      break;
    default:
      StoreDateTime(StrToDateTime(value));
      break;
  }
}

Variant TDateTimeField::GetAsVariant() const {
  TDateTime v = 0;
  // All three types answer with a date variant; for a time field it holds just the fraction of a
  // day.
  return LoadDateTime(v) ? Variant::FromDate(v) : Variant::Null();
}

void TDateTimeField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
    return;
  }
  StoreDateTime(VarToDateTime(value));
}

// ---- Bytes fields ------------------------------------------------------------

TBytesField::TBytesField(TComponent* owner) : TBytesField(owner, ftBytes) {}
TBytesField::TBytesField(TComponent* owner, TFieldType type) : TField(owner) {
  SetDataType(type);
  // The default Size, also for TVarBytesField, whose record value then takes 18 bytes with its
  // length.
  SizeRef() = 16;
}
TVarBytesField::TVarBytesField(TComponent* owner) : TBytesField(owner, ftVarBytes) {}

int TBytesField::GetDataSize() const {
  return FieldSizeOf(*this);
}

std::string TBytesField::GetAsString() const {
  std::vector<char> buffer(static_cast<std::size_t>(GetDataSize()) + 1, '\0');
  if (!GetData(buffer.data())) return {};
  // The full Size is returned, zero bytes included, because a fixed bytes field records no length
  // of its own.
  return std::string(buffer.data(), static_cast<std::size_t>(FieldSizeOf(*this)));
}

void TBytesField::SetAsString(const std::string& value) {
  // The extra byte keeps the buffer non-empty at Size 0. An empty vector's data() may be nullptr,
  // which SetData would take as a request to store null.
  std::vector<char> buffer(static_cast<std::size_t>(GetDataSize()) + 1, '\0');
  // A longer value is cut to Size and a shorter one is padded with zeros: "abc" in a field of Size
  // 16 reads back as those 3 bytes and 13 zeros. An empty text is passed on as Size zero bytes.
  std::memcpy(buffer.data(), value.data(),
              std::min(value.size(), static_cast<std::size_t>(FieldSizeOf(*this))));
  SetData(buffer.data());
}

Variant TBytesField::GetAsVariant() const {
  // Asked first because GetAsString answers null with an empty string, which would turn into a
  // string variant.
  if (GetIsNull()) return Variant::Null();
  return Variant(GetAsString());
}

void TBytesField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) {
    Clear();
  } else {
    SetAsString(VarToStr(value));
  }
}

int TVarBytesField::GetDataSize() const {
  // The 2 is for the uint16 length in front of the bytes.
  return FieldSizeOf(*this) + 2;
}

std::string TVarBytesField::GetAsString() const {
  std::vector<char> buffer(static_cast<std::size_t>(GetDataSize()), '\0');
  if (!GetData(buffer.data())) return {};
  std::uint16_t length = 0;
  std::memcpy(&length, buffer.data(), sizeof length);
  // The length comes from the record, so it is limited to Size to keep the copy inside the buffer:
  // with Size 16, a recorded length of 40 yields 16 bytes.
  const std::size_t n = std::min<std::size_t>(length, static_cast<std::size_t>(FieldSizeOf(*this)));
  return std::string(buffer.data() + 2, n);
}

void TVarBytesField::SetAsString(const std::string& value) {
  std::vector<char> buffer(static_cast<std::size_t>(GetDataSize()), '\0');
  // The length is taken after the cut to Size, so it always describes the bytes that follow. "abc"
  // with Size 16 gives length 3, the 3 bytes and 13 zeros. Unlike in TBytesField, the padding is
  // not read back.
  const auto length = static_cast<std::uint16_t>(
      std::min(value.size(), static_cast<std::size_t>(FieldSizeOf(*this))));
  std::memcpy(buffer.data(), &length, sizeof length);
  std::memcpy(buffer.data() + 2, value.data(), length);
  SetData(buffer.data());
}

// ---- Field classes -------------------------------------------------------------

namespace {

// Each instance has the same signature whatever T is, so its address can serve as a TFieldClass.
// The result is held as a TField, which is sound because TField's destructor is virtual.
template <class T>
std::unique_ptr<TField> Make(TComponent* owner) {
  return std::make_unique<T>(owner);
}

}  // namespace

// Callers must test the result before calling it, since a type without a case here gives nullptr.
// A new field class needs a case here to be made by its type.
TFieldClass FieldClassOf(TFieldType type) noexcept {
  switch (type) {
    case ftString:
      return &Make<TStringField>;
    case ftSmallint:
      return &Make<TSmallintField>;
    case ftInteger:
      return &Make<TIntegerField>;
    case ftWord:
      return &Make<TWordField>;
    case ftBoolean:
      return &Make<TBooleanField>;
    case ftFloat:
      return &Make<TFloatField>;
    case ftCurrency:
      return &Make<TCurrencyField>;
    case ftBCD:
      return &Make<TBCDField>;
    case ftDate:
      return &Make<TDateField>;
    case ftTime:
      return &Make<TTimeField>;
    case ftDateTime:
      return &Make<TDateTimeField>;
    case ftBytes:
      return &Make<TBytesField>;
    case ftVarBytes:
      return &Make<TVarBytesField>;
    case ftAutoInc:
      return &Make<TAutoIncField>;
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      return &Make<TLargeintField>;
#endif
    default:
      return nullptr;
  }
}

const char* FieldTypeName(TFieldType type) noexcept {
  // Indexed by the enum's numeric value, so the names must stay in the order of TFieldType, with
  // no gaps. There are 26 entries, which puts "Largeint" at 25.
  static constexpr const char* kNames[] = {
      "Unknown",     "String", "Smallint",  "Integer",    "Word",     "Boolean",    "Float",
      "Currency",    "BCD",    "Date",      "Time",       "DateTime", "Bytes",      "VarBytes",
      "AutoInc",     "Blob",   "Memo",      "Graphic",    "FmtMemo",  "ParadoxOle", "DBaseOle",
      "TypedBinary", "Cursor", "FixedChar", "WideString", "Largeint"};
  // Types past the end of the table get the same name as ftUnknown.
  return type < std::size(kNames) ? kNames[type] : "Unknown";
}

// ---- TFields -------------------------------------------------------------------

TField* TFields::GetField(int index) const {
  // The check runs on the signed index, before the cast that would turn -1 into a huge position.
  if (index < 0 || index >= GetCount())
    ComponentErrorFmt(SFieldIndexError, {IntToStr(index)}, FDataSet);
  return FList[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(const std::string& name) const {
  // The search is linear in field order, and nothing in Add prevents duplicate names, so the
  // earlier field hides a later one of the same name.
  for (TField* f : FList) {
    if (SameText(f->GetFieldName(), name)) return f;
  }
  return nullptr;
}

TField* TFields::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  if (f == nullptr) ComponentErrorFmt(SFieldNotFound, {name}, FDataSet);
  // Reached only with a field found, so callers need no null test.
  return f;
}

// Unbound, calculated and lookup fields all carry 0, so asking for 0 gives merely the first of
// them. Only numbers from 1 up identify a column.
TField* TFields::FieldByNumber(int fieldNo) const {
  for (TField* f : FList) {
    if (f->NoRef() == fieldNo) return f;
  }
  return nullptr;
}

int TFields::IndexOf(const TField* field) const noexcept {
  // Compares pointers, not names; a field that is not listed, nullptr included, gives -1.
  const auto it = std::find(FList.begin(), FList.end(), field);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

// Only appends the pointer. It neither checks for duplicates nor sets the field's own dataset
// pointer; TField::SetDataSet keeps the two sides in step.
void TFields::Add(TField* field) {
  FList.push_back(field);
}

// Does nothing when the field is not listed. The others keep their order, but those behind it move
// down, so indexes taken earlier no longer hold.
void TFields::Remove(TField* field) noexcept {
  std::erase(FList, field);
}
