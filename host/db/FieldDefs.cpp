// Field definitions and their collection.
#include "host/db/FieldDefs.h"

#include "host/db/DataSet.h"
#include "host/db/Dbconsts.h"
#include "host/rtl/SysStrings.h"

// Creates a dataset's column definitions inside their collection and finds them by name; Create
// stores the field number it is given, while Add derives it from the position, and Find builds on
// the linear search in IndexOf.
TFieldDef::TFieldDef(TFieldDefs&, const std::string& name, TFieldType dataType, std::uint16_t size,
                     bool required, int fieldNo)
    : FName(name), FDataType(dataType), FSize(size), FRequired(required), FFieldNo(fieldNo) {}

TFieldDef& TFieldDef::Create(TFieldDefs& owner, const std::string& name, TFieldType dataType,
                             std::uint16_t size, bool required, int fieldNo) {
  return owner.AddItem<TFieldDef>(owner, name, dataType, size, required, fieldNo);
}

TFieldDefs::TFieldDefs(TDataSet* dataSet)
    : TCollection([] { return std::make_unique<TFieldDef>(); }), FDataSet(dataSet) {}

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType dataType, std::uint16_t size,
                           bool required) {
  TFieldDef& def = TFieldDef::Create(*this, name, dataType, size, required, 0);
  // Runs after the insertion, so the count includes the new item: the first definition gets 1, the
  // third 3. BindFields copies this number into the field, where 0 means unbound.
  def.SetFieldNo(GetCount());
  return def;
}

TFieldDef& TFieldDefs::GetItem(int index) const {
  // The cast is unchecked; it relies on the factory and Create both making TFieldDef items.
  return static_cast<TFieldDef&>(TCollection::GetItem(index));
}

int TFieldDefs::IndexOf(const std::string& name) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (SameText(GetItem(i).GetName(), name)) return i;
  }
  return -1;
}

TFieldDef& TFieldDefs::Find(const std::string& name) const {
  const int i = IndexOf(name);
  // The raise must leave the function, or -1 would reach GetItem as an index.
  if (i < 0) lst_db_internal::ComponentErrorFmt(SFieldDefNotFound, {name}, FDataSet);
  return GetItem(i);
}
