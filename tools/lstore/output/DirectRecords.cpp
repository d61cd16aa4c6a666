// Records read straight from the table (see DirectRecords.h).
#include "tools/lstore/output/DirectRecords.h"

#include "tools/lstore/output/FieldReading.h"

std::optional<TDirectRecords> TDirectRecords::For(TLstReadRecordTextsProc read, TDataSet& dataSet,
                                                  const std::vector<TField*>& fields) {
  if (read == nullptr) return std::nullopt;
  for (const TField* field : fields)
    if (ReadingOf(*field) == rkAsString || field->GetDataSet() != &dataSet) return std::nullopt;
  return TDirectRecords(read, dataSet, fields);
}
