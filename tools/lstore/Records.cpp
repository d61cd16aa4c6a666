// Records of a dataset as rows of text (see Records.h).
#include "tools/lstore/Records.h"

#include <typeinfo>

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

TRecordValues::TRecordValues(std::vector<TField*> fields) {
  FSources.reserve(fields.size());
  for (TField* field : fields) {
    // Only the exact class: a derived field may answer AsString otherwise.
    const bool plain = typeid(*field) == typeid(TStringField);
    FSources.push_back(TSource{field, plain, {}, {}});
  }
  FRaw.resize(FSources.size());
}

const std::vector<TRecordValues::TRawValue>& TRecordValues::Fetch() {
  // Read in place of a value GetData does not give.
  static constexpr char kNothing[TTsvWriter::kTerminatedSlack] = {};
  for (std::size_t i = 0; i < FSources.size(); ++i) {
    TSource& source = FSources[i];
    if (!source.Plain) {
      source.Text = source.Field->GetAsString();
      FRaw[i] = {source.Text.data(), source.Text.size(), false};
      continue;
    }
    // The size may change while the reader lives (a field resized while
    // the dataset is closed and open again).
    // A plain field is exactly a TStringField: its size without the dispatch.
    const auto size = static_cast<std::size_t>(
        static_cast<const TStringField*>(source.Field)->TStringField::GetDataSize());
    const std::size_t room = size + 1 + TTsvWriter::kTerminatedSlack;
    if (source.Bytes.size() < room) source.Bytes.assign(room, '\0');
    // Size characters and a terminating zero, as AsString reads them.
    if (source.Field->GetData(source.Bytes.data())) {
      FRaw[i] = {source.Bytes.data(), size > 0 ? size - 1 : 0, true};
    } else {
      FRaw[i] = {kNothing, 0, true};
    }
  }
  return FRaw;
}

void WriteTsvRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                     std::optional<int> limit) {
  TTsvWriter tsv(out);
  for (TField* field : fields) tsv.Value(field->GetFieldName());
  tsv.EndLine();
  if (dataSet.GetActive()) {
    TRecordValues reader(fields);
    dataSet.First();
    for (int n = 0; !dataSet.GetEof() && (!limit || n < *limit); ++n) {
      for (const TRecordValues::TRawValue& value : reader.Fetch()) {
        if (value.Terminated) {
          tsv.TerminatedValue(value.Text, value.Limit);
        } else {
          tsv.Value(std::string_view(value.Text, value.Limit));
        }
      }
      tsv.EndLine();
      dataSet.Next();
    }
  }
  tsv.Flush();
}
