// How a field's value is read for output (see FieldReading.h).
#include "tools/lstore/output/FieldReading.h"

#include <typeinfo>

#include "host/db/FieldText.h"

TReadingKind ReadingOf(const TField& field) {
  if (HasPlainFieldText(field.GetDataType())) return rkTyped;
  // Only the exact class: a derived field may answer AsString otherwise.
  if (typeid(field) == typeid(TStringField) && field.GetDataType() == ftString) return rkText;
  return rkAsString;
}

void ReadTypedText(const TField& field, std::string& out) {
  alignas(8) char bytes[8] = {};
  out.clear();
  if (!field.GetData(bytes)) return;
  char text[kValueTextMax];
  std::size_t n = 0;
  if (WritePlainFieldText(field.GetDataType(), bytes, text, n)) out.assign(text, n);
}
