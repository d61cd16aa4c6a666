// Records of a dataset as rows of text (see Records.h).
#include "tools/lstore/Records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "host/db/FieldText.h"

namespace {

// The plain text of the value of a field with one (HasPlainFieldText), into
// `out`; empty when the field has no value.
void PlainText(const TField& field, std::string& out) {
  alignas(8) char bytes[8] = {};
  out.clear();
  if (!field.GetData(bytes)) return;
  char text[kValueTextMax];
  std::size_t n = 0;
  if (WritePlainFieldText(field.GetDataType(), bytes, text, n)) out.assign(text, n);
}

}  // namespace

std::vector<TField*> SelectFields(TDataSet& dataSet, const std::vector<std::string>& names) {
  std::vector<TField*> fields;
  if (names.empty()) {
    for (int i = 0; i < dataSet.GetFieldCount(); ++i)
      fields.push_back(dataSet.GetFields().GetField(i));
    return fields;
  }
  // A name finds the first field of that name; a later field of a repeated
  // name is named as json output keys it ("A#2").
  std::optional<std::vector<std::string>> keys;
  for (const auto& name : names) {
    TField* field = dataSet.FindField(name);
    if (field == nullptr) {
      if (!keys) {
        std::vector<std::string> all;
        for (int i = 0; i < dataSet.GetFieldCount(); ++i)
          all.push_back(dataSet.GetFields().GetField(i)->GetFieldName());
        keys = JsonKeys(all);
      }
      const auto it = std::find(keys->begin(), keys->end(), name);
      field = it != keys->end() ? dataSet.GetFields().GetField(static_cast<int>(it - keys->begin()))
                                : dataSet.FieldByName(name);  // the framework's error
    }
    fields.push_back(field);
  }
  return fields;
}

std::vector<TColumnKind> ColumnKinds(const std::vector<TField*>& fields) {
  std::vector<TColumnKind> kinds;
  kinds.reserve(fields.size());
  for (const TField* field : fields) {
    switch (HasPlainFieldText(field->GetDataType()) ? field->GetDataType() : ftString) {
      case ftBoolean:
        kinds.push_back(ckBoolean);
        break;
      case ftDate:
      case ftDateTime:
        kinds.push_back(ckTypedText);
        break;
      case ftString:
        kinds.push_back(ckText);
        break;
      default:
        kinds.push_back(ckNumber);
        break;
    }
  }
  return kinds;
}

std::vector<std::string> CurrentValues(const std::vector<TField*>& fields) {
  std::vector<std::string> values;
  values.reserve(fields.size());
  for (TField* field : fields) {
    if (HasPlainFieldText(field->GetDataType())) {
      PlainText(*field, values.emplace_back());
    } else {
      values.push_back(field->GetAsString());
    }
  }
  return values;
}

TRecordValues::TRecordValues(std::vector<TField*> fields) {
  FSources.reserve(fields.size());
  for (TField* field : fields) {
    // Only the exact class: a derived field may answer AsString otherwise.
    const bool plain = typeid(*field) == typeid(TStringField);
    FSources.push_back(TSource{field, plain, HasPlainFieldText(field->GetDataType()), {}, {}});
  }
  FRaw.resize(FSources.size());
}

const std::vector<TRecordValues::TRawValue>& TRecordValues::Fetch() {
  // Read in place of a value GetData does not give.
  static constexpr char kNothing[TTsvWriter::kTerminatedSlack] = {};
  for (std::size_t i = 0; i < FSources.size(); ++i) {
    TSource& source = FSources[i];
    if (source.Typed) {
      PlainText(*source.Field, source.Text);
      FRaw[i] = {source.Text.data(), source.Text.size(), false};
      continue;
    }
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

const std::vector<std::string_view>& TRecordValues::FetchViews() {
  const std::vector<TRawValue>& raw = Fetch();
  FViews.resize(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const TRawValue& value = raw[i];
    FViews[i] = value.Terminated ? std::string_view(value.Text, ::strnlen(value.Text, value.Limit))
                                 : std::string_view(value.Text, value.Limit);
  }
  return FViews;
}

void WriteTsvRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                     std::optional<int> limit, TProgressSteps* progress) {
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
      if (progress != nullptr) progress->Step(n + 1);
    }
  }
  tsv.Flush();
}

namespace {

// Calls `write` with the values of every record in view from the first (at
// most `limit`); each record is a step of `progress` after the `done` steps
// of earlier passes.
template <class Write>
void ForEachRecord(TDataSet& dataSet, TRecordValues& reader, std::optional<int> limit,
                   TProgressSteps* progress, long long done, const Write& write) {
  if (!dataSet.GetActive()) return;
  dataSet.First();
  for (int n = 0; !dataSet.GetEof() && (!limit || n < *limit); ++n) {
    write(reader.FetchViews());
    dataSet.Next();
    if (progress != nullptr) progress->Step(done + n + 1);
  }
}

}  // namespace

void WriteRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                  TTextFormat format, std::optional<int> limit, std::string_view progressSubject) {
  // The table reads the records twice; the progress counts both passes.
  long long records = dataSet.GetActive() ? dataSet.GetRecordCount() : 0;
  if (limit) records = std::min<long long>(records, *limit);
  const int passes = format == tfTable ? 2 : 1;
  std::optional<TProgressSteps> steps;
  if (!progressSubject.empty()) steps.emplace("Showing", progressSubject, records * passes);
  TProgressSteps* progress = steps ? &*steps : nullptr;
  if (format == tfTsv) {
    WriteTsvRecords(out, dataSet, fields, limit, progress);
    return;
  }
  std::vector<std::string> names;
  for (TField* field : fields) names.push_back(field->GetFieldName());
  TRecordValues reader(fields);
  using TRow = std::vector<std::string_view>;
  if (format == tfJson) {
    TJsonWriter json(out, names, ColumnKinds(fields));
    ForEachRecord(dataSet, reader, limit, progress, 0, [&](const TRow& row) { json.Record(row); });
    json.Finish();
    return;
  }
  TAlignedTableWriter table(out, names, ColumnKinds(fields));
  ForEachRecord(dataSet, reader, limit, progress, 0, [&](const TRow& row) { table.Measure(row); });
  table.Start();
  ForEachRecord(dataSet, reader, limit, progress, records,
                [&](const TRow& row) { table.Row(row); });
}
