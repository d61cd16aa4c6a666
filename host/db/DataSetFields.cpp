// TDataSet: its fields — default fields made from the definitions, binding
// field numbers, and looking fields up by name.
#include "host/db/DataSet.h"

#include "host/db/Dbconsts.h"

TField* TDataSet::FieldByName(const std::string& name) const {
  return FFields->FieldByName(name);
}

TField* TDataSet::FindField(const std::string& name) const {
  return FFields->FindField(name);
}

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs->GetCount(); ++i) {
    const TFieldDef& def = FFieldDefs->GetItem(i);
    const TFieldClass fieldClass = FieldClassOf(def.GetDataType());
    if (fieldClass == nullptr) continue;  // ftUnknown and types without a field class
    std::unique_ptr<TField> field = fieldClass(nullptr);
    field->SetFieldName(def.GetName());
    field->SetRequired(def.GetRequired());
    switch (def.GetDataType()) {
      case ftString:
      case ftBytes:
      case ftVarBytes:
      case ftBCD:
        field->SizeRef() = def.GetSize();
        break;
      default:
        break;
    }
    TField* raw = field.get();
    FOwnedFields.push_back(std::move(field));
    FFields->Add(raw);
    raw->FDataSet = this;
  }
}

void TDataSet::DestroyFields() {
  for (const std::unique_ptr<TField>& f : FOwnedFields) {
    FFields->Remove(f.get());
    f->FDataSet = nullptr;
  }
  FOwnedFields.clear();
}

void TDataSet::BindFields(bool binding) {
  for (int i = 0; i < FFields->GetCount(); ++i) {
    TField* field = FFields->GetField(i);
    if (!binding || field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup) {
      field->NoRef() = 0;
      continue;
    }
    const int index = FFieldDefs->IndexOf(field->GetFieldName());
    if (index < 0) ErrorFmt(SFieldNotFound, {field->GetFieldName()});
    const TFieldDef& def = FFieldDefs->GetItem(index);
    if (def.GetDataType() != field->GetDataType()) {
      ErrorFmt(SFieldTypeMismatch, {field->GetFieldName(), FieldTypeName(field->GetDataType()),
                                    FieldTypeName(def.GetDataType())});
    }
    field->NoRef() = def.GetFieldNo();
  }
}

void TDataSet::FieldDestroyed(TField* field) noexcept {
  FFields->Remove(field);
}

// ---- Published properties ---------------------------------------------------

namespace {

// An Event entry for the named-event member `member`: gets and sets the
// handler's name (binding the name to code is the form root's business).
template <class E>
TPropInfo EventEntry(const char* name, E TDataSet::*member) {
  return EventProp<TDataSet>(
      name, [member](const TDataSet& d) { return (d.*member).Name; },
      [member](TDataSet& d, const std::string& handler) { (d.*member).Name = handler; });
}

}  // namespace

const TPropList& TDataSet::PublishedProps() {
  static const TPropList list = [] {
    TPropList l(TComponent::PublishedProps());
    l.Add(BooleanProp<TDataSet>("Active", &TDataSet::GetActive, &TDataSet::SetActive, false));
    l.Add(StringProp<TDataSet>(
        "Filter", &TDataSet::GetFilterText,
        [](TDataSet& d, const std::string& v) { d.SetFilterText(v); }, ""));
    l.Add(BooleanProp<TDataSet>(
        "Filtered", &TDataSet::GetFiltered, [](TDataSet& d, bool v) { d.SetFiltered(v); }, false));
#define LST_DATASET_EVENT_ENTRY(Type, Name) l.Add(EventEntry(#Name, &TDataSet::F##Name));
    LST_DATASET_EVENTS(LST_DATASET_EVENT_ENTRY)
#undef LST_DATASET_EVENT_ENTRY
    return l;
  }();
  return list;
}

const TPropList& TDataSet::GetPropList() const {
  return PublishedProps();
}
