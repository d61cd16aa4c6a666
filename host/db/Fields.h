// Field objects: the typed view of one column of a dataset's current record.
//
// A TField reads and writes its value through its dataset's GetFieldData and
// SetFieldData, in a temporary buffer of GetDataSize() bytes holding the
// value in its native binary form:
//
//   TStringField    Size characters and a terminating zero (Size + 1 bytes)
//   TSmallintField  int16            TIntegerField, TAutoIncField  int32
//   TLargeintField  int64 (version-4 host only)
//   TWordField      uint16           TBooleanField  uint16 (0 false, else true)
//   TFloatField     double           TCurrencyField double
//   TBCDField       Currency (int64 scaled by 10,000)
//   TDateField      int32 day number (days since 0001-01-01, plus one)
//   TTimeField      int32 milliseconds since midnight
//   TDateTimeField  double milliseconds (day number * 86,400,000 + time)
//   TBytesField     Size bytes       TVarBytesField uint16 length, Size bytes
//
// AsString converts with the run time's conversions (host/rtl/Convert.h);
// an empty text assigned to a non-string field clears it (null).
//
// Host versions: the version-4 host has the accessors GetFieldNo() and
// GetSize(); the version-3 host has the plain public members FieldNo and
// Size instead (FieldNoOf and FieldSizeOf, below the class, read either).
// Nothing else differs. Field numbers are 1-based for the columns of a table
// (taken from the field definition when the dataset binds its fields) and 0
// for fields that are no column (calculated, lookup) and for unbound fields.
//
// Owns:    nothing but its own settings.
// Borrows: its dataset (SetDataSet), which lists the field in its TFields
//          while both live: destroying either detaches the other.
// Threads: the user-interface thread only, like its dataset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/classes/Component.h"
#include "host/db/DBEnums.h"
#include "host/rtl/DateTime.h"
#include "host/rtl/SparseText.h"
#include "host/rtl/Variant.h"

class TDataSet;
class TFieldDef;

class TField : public TComponent {
 public:
  explicit TField(TComponent* owner);
  // Leaves its dataset's field list.
  ~TField() override;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  [[nodiscard]] const std::string& GetFieldName() const noexcept { return FFieldName; }
  void SetFieldName(const std::string& name);
  [[nodiscard]] TFieldType GetDataType() const noexcept { return FDataType; }
  [[nodiscard]] TFieldKind GetFieldKind() const noexcept { return FFieldKind; }
  // Raises EDatabaseError (SDataSetOpen) while the field's dataset is open.
  void SetFieldKind(TFieldKind kind);
  [[nodiscard]] bool GetRequired() const noexcept { return FRequired; }
  void SetRequired(bool required) noexcept { FRequired = required; }
  // The display label when one is set, else the field name.
  [[nodiscard]] const std::string& GetDisplayName() const noexcept;
  [[nodiscard]] const std::string& GetDisplayLabel() const noexcept { return FDisplayLabel.Get(); }
  void SetDisplayLabel(const std::string& label) { FDisplayLabel.Set(label); }

#if LST_HOST_VERSION >= 4
  [[nodiscard]] int GetFieldNo() const noexcept {
    return FFieldNo;
  }
  [[nodiscard]] int GetSize() const noexcept {
    return FSize;
  }
#else
  int FieldNo = 0;  // 1-based column number; 0 when not a column or unbound
  int Size = 0;     // characters of a string field, bytes of a bytes field
#endif
  // Only string and bytes fields have a size; raises EDatabaseError
  // (SDataSetOpen) while the dataset is open.
  void SetSize(int size);

  // Position in the dataset's field list; -1 without a dataset.
  [[nodiscard]] int GetIndex() const;
  [[nodiscard]] TDataSet* GetDataSet() const noexcept {
    return FDataSet;
  }
  // Moves the field to the end of `dataSet`'s field list (nullptr: detaches
  // it). Raises EDatabaseError (SDataSetOpen) when either dataset is open.
  void SetDataSet(TDataSet* dataSet);

  // Bytes of the field's value in a record: see the table above.
  [[nodiscard]] virtual int GetDataSize() const;

  // The value through the dataset: GetData answers false when the field
  // has no value. Raise EDatabaseError (SFieldNoDataSet) without a dataset;
  // SetData raises SNotEditing unless the dataset is in edit or insert state
  // (calculated fields also in dsCalcFields). nullptr stores the empty value.
  bool GetData(void* buffer) const;
  void SetData(const void* buffer);

  [[nodiscard]] bool GetIsNull() const;
  // Stores the empty (null) value.
  void Clear() {
    SetData(nullptr);
  }

  [[nodiscard]] virtual std::string GetAsString() const = 0;
  virtual void SetAsString(const std::string& value) = 0;
  // Null when the field has no value; else a variant of the field's kind
  // (string, integer, Boolean, double, Currency, date).
  [[nodiscard]] virtual Variant GetAsVariant() const = 0;
  // Null and Unassigned clear the field; other values are converted to the
  // field's type by the run time's variant conversions.
  virtual void SetAsVariant(const Variant& value) = 0;

  // Conveniences through GetAsVariant / SetAsVariant. A null value reads as
  // 0, 0.0, false or 0.0 days.
  [[nodiscard]] int GetAsInteger() const;
  void SetAsInteger(int value) {
    SetAsVariant(Variant(value));
  }
  [[nodiscard]] double GetAsFloat() const;
  void SetAsFloat(double value) {
    SetAsVariant(Variant(value));
  }
  [[nodiscard]] bool GetAsBoolean() const;
  void SetAsBoolean(bool value) {
    SetAsVariant(Variant(value));
  }
  [[nodiscard]] TDateTime GetAsDateTime() const;
  void SetAsDateTime(TDateTime value) {
    SetAsVariant(Variant::FromDate(value));
  }

  [[nodiscard]] std::string GetClassName() const override {
    return "TField";
  }

 protected:
  // Subclasses fix the type at construction.
  void SetDataType(TFieldType type) noexcept {
    FDataType = type;
  }
  // The size member of either host version, for writing (FieldSizeOf
  // reads it).
  int& SizeRef() noexcept;
  // Raises SFieldRangeError / SInvalidFieldValue naming this field.
  // Raises EDatabaseError (SFieldNoDataSet, SNotEditing) unless the value
  // may be set now (see SetData).
  void CheckWritable() const;
  // Before a value of `size` characters is stored: checks as SetData does,
  // then lets the dataset widen the field when `size` is more than its Size
  // (TDataSet::WidenField); the Size may have grown afterwards.
  void MakeRoom(std::size_t size);
  [[noreturn]] void RangeError(const std::string& value, const std::string& low,
                               const std::string& high) const;
  [[noreturn]] void InvalidValue(const std::string& text) const;

 private:
  friend class TDataSet;
  friend class TFields;
  int& NoRef() noexcept;
  void CheckInactive() const;  // SDataSetOpen while the dataset is open
  void CheckDataSet() const;   // SFieldNoDataSet without a dataset

  std::string FFieldName;
  TSparseText FDisplayLabel;  // most fields have none
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  bool FRequired = false;
  TDataSet* FDataSet = nullptr;  // borrowed; it lists this field
  // The definition CreateFields made this field from (its index in the
  // dataset's FieldDefs), which binding numbers it from; -1 for a field made
  // otherwise (a persistent field), which binds by name.
  int FDefIndex = -1;
#if LST_HOST_VERSION >= 4
  int FFieldNo = 0;
  int FSize = 0;
#endif
};

// A field's number and size in either host version (accessors in version
// 4, plain members in version 3), for code built for both. Inline: a scan
// reads the size for every value.
[[nodiscard]] inline int FieldNoOf(const TField& field) noexcept {
#if LST_HOST_VERSION >= 4
  return field.GetFieldNo();
#else
  return field.FieldNo;
#endif
}
[[nodiscard]] inline int FieldSizeOf(const TField& field) noexcept {
#if LST_HOST_VERSION >= 4
  return field.GetSize();
#else
  return field.Size;
#endif
}

// Characters; GetAsString reads at most Size of them. SetAsString of a
// longer value first asks the dataset to widen the field (a dataset whose
// records can grow then stores it whole); otherwise the value is cut to Size.
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TStringField"; }
  // Inline, so that a reader that knows the class can skip the dispatch.
  [[nodiscard]] int GetDataSize() const override { return FieldSizeOf(*this) + 1; }
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
};

// Integer fields: TSmallintField (-32768..32767), TIntegerField, TWordField
// (0..65535), TAutoIncField. Values outside the range raise SFieldRangeError.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TIntegerField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;

 protected:
  TIntegerField(TComponent* owner, TFieldType type, long long minValue, long long maxValue);
  // REQUIRES: the value lies in [FMinValue, FMaxValue].
  void StoreInteger(long long value);
  [[nodiscard]] bool LoadInteger(long long& value) const;

 private:
  long long FMinValue;
  long long FMaxValue;
};
class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TSmallintField"; }
};
class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TWordField"; }
};
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TAutoIncField"; }
};

#if LST_HOST_VERSION >= 4
// A 64-bit signed integer: the version-4 host's TLargeintField. Its variant
// is an Int64 one.
class TLargeintField : public TField {
 public:
  explicit TLargeintField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TLargeintField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
  // 0 for a null value.
  [[nodiscard]] std::int64_t GetAsLargeInt() const;
  void SetAsLargeInt(std::int64_t value);
};
#endif

// Text STextTrue / STextFalse (assigning compares without regard to ASCII
// case; any other text raises SInvalidFieldValue).
class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TBooleanField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
};

class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TFloatField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;

 protected:
  TFloatField(TComponent* owner, TFieldType type);
};
class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TCurrencyField"; }
  [[nodiscard]] Variant GetAsVariant() const override;
};

// A fixed-point number held as Currency; Size is the number of decimal
// places the field is declared with.
class TBCDField : public TField {
 public:
  explicit TBCDField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TBCDField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;
};

// TDateField, TTimeField and TDateTimeField share the conversions; the type
// decides the stored form and the text.
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TDateTimeField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;

 protected:
  TDateTimeField(TComponent* owner, TFieldType type);
  [[nodiscard]] bool LoadDateTime(TDateTime& value) const;
  void StoreDateTime(TDateTime value);
};
class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TDateField"; }
};
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TTimeField"; }
};

// Raw bytes: TBytesField always Size bytes, TVarBytesField up to Size bytes
// after a 16-bit length. AsString is the bytes themselves.
class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TBytesField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
  [[nodiscard]] Variant GetAsVariant() const override;
  void SetAsVariant(const Variant& value) override;

 protected:
  TBytesField(TComponent* owner, TFieldType type);
};
class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent* owner);
  [[nodiscard]] std::string GetClassName() const override { return "TVarBytesField"; }
  [[nodiscard]] int GetDataSize() const override;
  [[nodiscard]] std::string GetAsString() const override;
  void SetAsString(const std::string& value) override;
};

// The field class for a data type: makes an unowned field of that type, or
// nullptr for a type without a field class here (ftUnknown, blobs).
using TFieldClass = std::unique_ptr<TField> (*)(TComponent* owner);
[[nodiscard]] TFieldClass FieldClassOf(TFieldType type) noexcept;
// The type's name as the framework shows it ("String", "Integer", ...).
[[nodiscard]] const char* FieldTypeName(TFieldType type) noexcept;

// A dataset's ordered list of fields (the Fields property).
//
// Borrows: every field it lists (fields leave the list when destroyed) and
// its dataset, named by the errors it raises.
class TFields {
 public:
  explicit TFields(TDataSet* dataSet) noexcept : FDataSet(dataSet) {}
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;

  [[nodiscard]] int GetCount() const noexcept { return static_cast<int>(FList.size()); }
  // Raises EDatabaseError (SFieldIndexError) outside 0..Count-1.
  [[nodiscard]] TField* GetField(int index) const;
  // The first field whose name equals `name` without regard to ASCII case;
  // nullptr when none does.
  [[nodiscard]] TField* FindField(const std::string& name) const;
  // As FindField; raises EDatabaseError (SFieldNotFound) naming the field and
  // the dataset when none does.
  [[nodiscard]] TField* FieldByName(const std::string& name) const;
  // The field whose FieldNo is `fieldNo`; nullptr when none.
  [[nodiscard]] TField* FieldByNumber(int fieldNo) const;
  [[nodiscard]] int IndexOf(const TField* field) const noexcept;

  void Add(TField* field);
  void Remove(TField* field) noexcept;
  // Removes every field for which `pred(field)` holds, in one pass.
  template <class Pred>
  void RemoveIf(Pred pred) {
    std::erase_if(FList, pred);
  }
  void Clear() noexcept { FList.clear(); }

 private:
  TDataSet* FDataSet;          // borrowed, the owner of this list
  std::vector<TField*> FList;  // borrowed fields, in field order
};
