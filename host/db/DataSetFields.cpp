// TDataSet: its fields — default fields made from the definitions, binding
// field numbers, and looking fields up by name.
#include "host/db/DataSet.h"

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>

#include "host/db/Dbconsts.h"
#include "host/rtl/SysStrings.h"

TField* TDataSet::FieldByName(const std::string& name) const {
  return FFields->FieldByName(name);
}

TField* TDataSet::FindField(const std::string& name) const {
  return FFields->FindField(name);
}

void TDataSet::TOwnedFieldDeleter::operator()(TField* field) const noexcept {
  if (InBlock) {
    field->~TField();  // its memory belongs to FFieldBlocks
  } else {
    delete field;
  }
}

void TDataSet::CreateFields() {
  const int count = FFieldDefs->GetCount();
  // The string fields, the only kind of a text table and most of any other,
  // share one block of memory: a wide table makes millions of them, and one
  // allocation each was most of its open and close.
  std::size_t strings = 0;
  for (int i = 0; i < count; ++i) strings += FFieldDefs->GetItem(i).GetDataType() == ftString;
  std::byte* block = nullptr;
  if (strings > 0) {
    FFieldBlocks.push_back(
        std::make_unique_for_overwrite<std::byte[]>(strings * sizeof(TStringField)));
    block = FFieldBlocks.back().get();
  }
  FOwnedFields.reserve(FOwnedFields.size() + static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const TFieldDef& def = FFieldDefs->GetItem(i);
    TOwnedField field;
    if (def.GetDataType() == ftString) {
      field = TOwnedField(new (block) TStringField(nullptr), TOwnedFieldDeleter{true});
      block += sizeof(TStringField);
    } else {
      const TFieldClass fieldClass = FieldClassOf(def.GetDataType());
      if (fieldClass == nullptr) continue;  // ftUnknown and types without a field class
      field = TOwnedField(fieldClass(nullptr).release(), TOwnedFieldDeleter{false});
    }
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
    field->FDefIndex = i;
    TField* raw = field.get();
    FOwnedFields.push_back(std::move(field));
    FFields->Add(raw);
    raw->FDataSet = this;
  }
}

void TDataSet::DestroyFields() {
  // In one pass: a wide table has a field for each of many columns, and
  // taking them out one by one would move the rest of the list each time.
  FFields->RemoveIf([](const TField* f) { return f->FDefIndex >= 0; });
  for (const TOwnedField& f : FOwnedFields) f->FDataSet = nullptr;
  FOwnedFields.clear();
  FFieldBlocks.clear();
}

namespace {

// The first definition of each name, without regard to ASCII case: binding
// persistent fields looks every name up once, and a linear search for each
// would make a wide table's open quadratic.
class TDefsByName {
 public:
  explicit TDefsByName(const TFieldDefs& defs) {
    FFirst.reserve(static_cast<std::size_t>(defs.GetCount()));
    for (int i = 0; i < defs.GetCount(); ++i)
      FFirst.try_emplace(LowerCase(defs.GetItem(i).GetName()), i);
  }
  [[nodiscard]] int IndexOf(const std::string& name) const {
    const auto it = FFirst.find(LowerCase(name));
    return it == FFirst.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<std::string, int> FFirst;
};

}  // namespace

void TDataSet::BindFields(bool binding) {
  std::optional<TDefsByName> byName;  // made when a field first needs it
  for (int i = 0; i < FFields->GetCount(); ++i) {
    TField* field = FFields->GetField(i);
    if (!binding || field->GetFieldKind() == fkCalculated || field->GetFieldKind() == fkLookup) {
      field->NoRef() = 0;
      continue;
    }
    // A default field reads the column it was made for, whatever its name:
    // names may repeat (or be empty), and a lookup would give each repeat
    // the first column of the name. A persistent field binds by its name.
    int index = field->FDefIndex;
    if (index < 0 || index >= FFieldDefs->GetCount()) {
      if (!byName) byName.emplace(*FFieldDefs);
      index = byName->IndexOf(field->GetFieldName());
    }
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
