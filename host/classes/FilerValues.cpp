// Names of the form stream's value types, for messages.
#include "host/classes/FilerValues.h"

const char* ValueTypeName(TValueType type) noexcept {
  switch (type) {
    case vaNull:
      return "end of list";
    case vaList:
      return "list";
    case vaInteger:
      return "integer";
    case vaChar:
      return "char";
    case vaBoolean:
      return "boolean";
    case vaString:
      return "string";
    case vaIdent:
      return "identifier";
  }
  return "value";
}
