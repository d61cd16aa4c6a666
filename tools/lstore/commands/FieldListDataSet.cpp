// The field-only dataset of "explain --fields" (see FieldListDataSet.h).
#include "tools/lstore/commands/FieldListDataSet.h"

#include <algorithm>

#include "host/app/Application.h"
#include "host/db/DBErrors.h"

// Turns a list of names into an open dataset of string fields. Opening defines the fields, creates
// them if they are default fields and binds them; closing unbinds before it destroys. FOpen, which
// IsCursorOpen reports, changes last in both directions, and the modifying overrides raise a
// database error.
TFieldListDataSet::TFieldListDataSet(TComponent* owner, std::vector<std::string> fieldNames)
    : TFieldOnlyDataSet(owner), FFieldNames(std::move(fieldNames)) {}

TFieldListDataSet::~TFieldListDataSet() {
  // Virtual calls made from here still reach this class's overrides, such as InternalClose; from a
  // base destructor they would not.
  DestroyingClose();
}

void TFieldListDataSet::InternalInitFieldDefs() {
  GetFieldDefs().Clear();
  for (const auto& name : FFieldNames) {
    // A name of 2 characters gives size 7. The cap at 65535 keeps the cast from wrapping a very
    // long name to a small size.
    const auto size = static_cast<std::uint16_t>(std::min<std::size_t>(name.size() + 5, 0xFFFF));
    GetFieldDefs().Add(name, ftString, size, false);
  }
}

void TFieldListDataSet::InternalOpen() {
  InternalInitFieldDefs();
  if (GetDefaultFields()) CreateFields();
  BindFields(true);
  FOpen = true;
}

void TFieldListDataSet::InternalClose() {
  BindFields(false);
  if (GetDefaultFields()) DestroyFields();
  FOpen = false;
}

// It holds no records, so nothing can be added, posted or deleted.
void TFieldListDataSet::InternalAddRecord(void*, bool) {
  DatabaseError("Cannot modify a field list");
}
void TFieldListDataSet::InternalDelete() {
  DatabaseError("Cannot modify a field list");
}
void TFieldListDataSet::InternalPost() {
  DatabaseError("Cannot modify a field list");
}

void TFieldListDataSet::InternalHandleException() {
  Application().HandleException(this);
}
