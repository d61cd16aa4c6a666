// TFieldOnlyDataSet: a dataset that lends fields and holds no records.
//
// A filter is compiled against a dataset's fields; tools and tests that only
// need fields (explaining a filter without a table, the filter tests, the
// filter fuzz target) derive from this class instead of stubbing the whole
// record protocol each. Every record operation does nothing: it never has a
// record, and its cursor is never open unless a descendant says so.
//
//   class TMyFields final : public TFieldOnlyDataSet {
//    public:
//     TMyFields() : TFieldOnlyDataSet(nullptr) {
//       LendField("Name", ftString, 20, fkData);
//       BindFields(true);
//     }
//   };
//
// Owns:    the fields made by LendField (listed in the dataset's fields).
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/db/DataSet.h"
#include "host/db/Fields.h"

class TFieldOnlyDataSet : public TDataSet {
 public:
  explicit TFieldOnlyDataSet(TComponent* owner) : TDataSet(owner) {}
  // A descendant that overrides InternalClose calls DestroyingClose in its
  // own destructor first (see DataSet.h); here it closes with the stubs.
  ~TFieldOnlyDataSet() override { DestroyingClose(); }

 protected:
  // Makes a field of `type` named `name`, attached to this dataset. A data
  // or internally calculated field also gets a field definition, so binding
  // numbers it; `size` is the size of string and bytes fields and the
  // decimal places of BCD (0 keeps the type's default).
  TField& LendField(const std::string& name, TFieldType type, int size, TFieldKind kind) {
    if (kind == fkData || kind == fkInternalCalc)
      GetFieldDefs().Add(name, type, static_cast<std::uint16_t>(size));
    std::unique_ptr<TField> field = FieldClassOf(type)(nullptr);
    field->SetFieldName(name);
    if (size != 0) field->SetSize(size);
    field->SetFieldKind(kind);
    field->SetDataSet(this);
    FLentFields.push_back(std::move(field));
    return *FLentFields.back();
  }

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
  [[nodiscard]] bool IsCursorOpen() override { return false; }
  void SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) override {}
  void SetBookmarkData(TRecordBuffer, void*) override {}

 private:
  std::vector<std::unique_ptr<TField>> FLentFields;  // the fields LendField made
};
