// TPersistent: the empty defaults of the streaming hooks.
#include "host/classes/Persistent.h"

#include "host/classes/PropInfo.h"

const TPropList& TPersistent::GetPropList() const {
  static const TPropList none;
  return none;
}

void TPersistent::DefineProperties(TFiler& /*filer*/) {}
