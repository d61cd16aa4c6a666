// TLineStore: the sorted view of IndexFieldNames. The names are looked up
// among the fields, the rows in view are sorted by them (FView's index,
// dataset/internal/SortedView.h), and FindKey searches the index fields in
// that order. The view is sorted at the open and again when the property,
// the filter or Refresh asks for it.
#include <string>

#include "dataset/LnStore.h"
#include "dataset/internal/LnStoreDetail.h"
#include "dataset/internal/RowsInView.h"
#include "grid/StrGrid.h"
#include "host/db/DBErrors.h"
#include "host/db/Dbconsts.h"
#include "host/db/Fields.h"
#include "host/db/IndexFields.h"
#include "host/rtl/SysStrings.h"

using lst_dataset_detail::CellOrderKey;
using lst_dataset_detail::IsTypedOrder;
using lst_dataset_detail::OrderKey;
using lst_dataset_detail::TCompareValue;
using lst_dataset_detail::TIndexField;
using lst_dataset_detail::TIndexKey;

namespace {

// A key value for a typed index field named `name`: nothing (Null,
// Unassigned) or an empty text is the null value; another text reads in the
// form of the field's cells (EDatabaseError SInvalidFieldValue when it does
// not); any other value converts as a filter constant does (and raises as
// it does).
TIndexKey TypedKey(const TIndexField& field, const Variant& value, const std::string& name) {
  TIndexKey key;
  const std::string* text = value.GetStringPtr();
  if (VarIsNull(value) || VarIsEmpty(value) || (text != nullptr && Trim(*text).empty())) {
    key.Null = true;
    return key;
  }
  if (text != nullptr) {
    if (!CellOrderKey(field, *text, key.Order)) DatabaseErrorFmt(SInvalidFieldValue, {*text, name});
    return key;
  }
  TCompareValue v;
  (void)lst_dataset_detail::ReadConstValue(field.Type, value, v);  // every typed order has one
  key.Order = OrderKey(v);
  return key;
}

}  // namespace

std::vector<TIndexField> TLineStore::IndexFields(const std::string& text) const {
  const int columns = FGrid->GetColCount();
  std::vector<TIndexField> fields;
  for (const TIndexFieldName& entry : SplitIndexFieldNames(text)) {
    // "X DESC" is field X descending, unless no field is X and one is
    // named "X DESC" itself.
    TField* field = FindField(entry.Name);
    bool descending = entry.Descending;
    if (field == nullptr && entry.Name != entry.Entry) {
      field = FindField(entry.Entry);
      descending = false;
    }
    const int no = field != nullptr ? FieldNoOf(*field) : 0;
    if (no < 1 || no > columns) DatabaseErrorFmt(SIndexFieldNotFound, {entry.Name});
    const TFieldType type = field->GetDataType();
    const bool typed = IsTypedOrder(type);
    fields.push_back(TIndexField{no - 1, typed ? type : ftString, descending,
                                 !typed && FIndexCaseInsensitive, !typed && FIndexNaturalOrder,
                                 typed ? PatternOf(no - 1) : nullptr});
  }
  return fields;
}

void TLineStore::SetIndexFieldNames(const std::string& value) {
  if (!GetActive()) {
    FIndexFieldNames = value;
    return;
  }
  ResortIndex(value);
  FIndexFieldNames = value;
  First();
}

void TLineStore::ResortIndex(const std::string& text) {
  // A name that is no field changes nothing, not even a pending edit; then
  // the edit is settled before the rows are sorted.
  (void)IndexFields(text);
  CheckBrowseMode();
  InstallIndex(text);
}

void TLineStore::SetIndexCaseInsensitive(bool value) {
  if (value == FIndexCaseInsensitive) return;
  const bool before = FIndexCaseInsensitive;
  FIndexCaseInsensitive = value;
  if (!GetActive() || FIndexFieldNames.empty()) return;
  try {
    ResortIndex(FIndexFieldNames);
  } catch (...) {
    FIndexCaseInsensitive = before;
    throw;
  }
  First();
}

void TLineStore::SetIndexNaturalOrder(bool value) {
  if (value == FIndexNaturalOrder) return;
  const bool before = FIndexNaturalOrder;
  FIndexNaturalOrder = value;
  if (!GetActive() || FIndexFieldNames.empty()) return;
  try {
    ResortIndex(FIndexFieldNames);
  } catch (...) {
    FIndexNaturalOrder = before;
    throw;
  }
  First();
}

void TLineStore::InstallIndex(const std::string& text) {
  FView->SetIndex(IndexFields(text));
}

bool TLineStore::FindIndexKey(const std::vector<Variant>& keyValues) {
  if (keyValues.empty()) return false;
  const std::vector<TIndexField>& index = FView->GetIndex()->GetFields();
  const std::size_t fields = index.size();
  if (keyValues.size() > fields) {
    DatabaseErrorFmt(SKeyCountMismatch, {std::to_string(keyValues.size()), std::to_string(fields)});
  }
  std::vector<TIndexKey> keys;
  keys.reserve(keyValues.size());
  for (std::size_t i = 0; i < keyValues.size(); ++i) {
    const Variant& value = keyValues[i];
    const TIndexField& field = index[i];
    if (field.Type != ftString) {
      keys.push_back(TypedKey(field, value, FFieldNames->Get(field.Column)));
    } else {
      const std::string* held = value.GetStringPtr();
      std::string text = held != nullptr ? *held : VarToStr(value);
      if (field.HasOrderText()) {
        std::string order;
        text = std::string(lst_dataset_detail::OrderText(field, text, order));
      }
      keys.push_back(TIndexKey{std::move(text)});
    }
  }
  const int found = FView->FindKey(keys);
  if (found < 0) return false;
  FCurRec = found;
  Resync(0);
  return true;
}

void TLineStore::InternalRefresh() {
  if (FView->GetIndex() == nullptr) return;
  // The framework has put the cursor on the current record.
  const int row = FCurRec >= 0 && FCurRec < FView->Count() ? FView->Row(FCurRec) : -1;
  FView->Sort();
  FCurRec = row >= 0 ? FView->PositionOf(row, -1) : -1;
}
