// Records of a dataset as rows of text (see Records.h).
#include "tools/lstore/Records.h"

std::vector<TField*> SelectFields(TDataSet& dataSet, const std::vector<std::string>& names) {
  std::vector<TField*> fields;
  if (names.empty()) {
    for (int i = 0; i < dataSet.GetFieldCount(); ++i)
      fields.push_back(dataSet.GetFields().GetField(i));
  } else {
    for (const auto& name : names) fields.push_back(dataSet.FieldByName(name));
  }
  return fields;
}

std::vector<std::string> CurrentValues(const std::vector<TField*>& fields) {
  std::vector<std::string> values;
  values.reserve(fields.size());
  for (TField* field : fields) values.push_back(field->GetAsString());
  return values;
}

TTableText ReadRecords(TDataSet& dataSet, const std::vector<TField*>& fields,
                       std::optional<int> limit) {
  TTableText table;
  for (TField* field : fields) table.Names.push_back(field->GetFieldName());
  if (!dataSet.GetActive()) return table;
  dataSet.First();
  while (!dataSet.GetEof() && (!limit || static_cast<int>(table.Rows.size()) < *limit)) {
    table.Rows.push_back(CurrentValues(fields));
    dataSet.Next();
  }
  return table;
}
