// Records of a dataset as rows of text (see Records.h).
#include "tools/lstore/output/Records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "host/db/FieldText.h"
#include "tools/lstore/output/DirectRecords.h"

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

namespace {

// Moves to the first record of the range: past the last record when the
// offset passes them all. A record number goes straight there (the table
// reads no record in between).
void GoToFirst(TDataSet& dataSet, const TRecordRange& range) {
  dataSet.First();
  if (range.Offset <= 0) return;
  if (range.Offset >= dataSet.GetRecordCount()) {
    dataSet.Last();
    dataSet.Next();
  } else {
    dataSet.SetRecNo(range.Offset + 1);
  }
}

// The records the range holds of the table's `count`.
long long RangeCount(const TRecordRange& range, long long count) {
  count = std::max<long long>(count - std::max(range.Offset, 0), 0);
  return range.Limit ? std::min<long long>(count, *range.Limit) : count;
}

}  // namespace

namespace {

// The records of `range` among those in view, once the dataset is on its
// first record: where they start and how many there are.
struct TSpan {
  int First;
  int Count;
};
TSpan SpanOf(TDataSet& dataSet, const TRecordRange& range) {
  const int records = dataSet.GetRecordCount();
  const int first = std::clamp(range.Offset, 0, records);
  int count = records - first;
  if (range.Limit) count = std::min(count, std::max(*range.Limit, 0));
  return {first, count};
}

// Leaves the dataset where a walk with Next over the records before `end`
// leaves it: on record `end` (0-based), or past the last one at the end.
void LeaveAt(TDataSet& dataSet, int end) {
  const int records = dataSet.GetRecordCount();
  if (end >= records) {
    if (records > 0) {
      dataSet.Last();
      dataSet.Next();
    }
  } else if (end > 0) {
    dataSet.SetRecNo(end + 1);
  }
}

}  // namespace

void WriteTsvRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                     const TRecordRange& range, TProgressSteps* progress, TLstReadTextsProc texts) {
  const std::optional<int>& limit = range.Limit;
  TTsvWriter tsv(out);
  for (TField* field : fields) tsv.Value(field->GetFieldName());
  tsv.EndLine();
  if (dataSet.GetActive()) {
    if (const auto direct = TDirectRecords::For(texts, dataSet, fields)) {
      // Straight from the cells, after the names: First posts a pending
      // edit, as the walk below does.
      dataSet.First();
      const TSpan span = SpanOf(dataSet, range);
      tsv.Flush();
      WriteTsvDirect(out, *direct, span.First, span.Count, progress);
      LeaveAt(dataSet, span.First + span.Count);
      out.flush();
      return;
    }
    TRecordValues reader(fields);
    GoToFirst(dataSet, range);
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

// Calls `write` with the values of every record of the range; each record
// is a step of `progress` after the `done` steps of earlier passes. With a
// direct reader the records are read straight from the cells, a run at a
// time.
template <class Write>
void ForEachRecord(TDataSet& dataSet, TRecordValues& reader,
                   const std::optional<TDirectRecords>& direct, const TRecordRange& range,
                   TProgressSteps* progress, long long done, const Write& write) {
  if (!dataSet.GetActive()) return;
  if (direct) {
    dataSet.First();
    const TSpan span = SpanOf(dataSet, range);
    // Runs of records, so that the progress moves as they are written.
    constexpr int kRun = 4096;
    for (int n = 0; n < span.Count; n += kRun) {
      direct->Read(span.First + n, std::min(kRun, span.Count - n),
                   [&](std::span<const std::string_view> row) { write(row); });
      if (progress != nullptr) progress->Step(done + std::min(n + kRun, span.Count));
    }
    LeaveAt(dataSet, span.First + span.Count);
    return;
  }
  const std::optional<int>& limit = range.Limit;
  GoToFirst(dataSet, range);
  for (int n = 0; !dataSet.GetEof() && (!limit || n < *limit); ++n) {
    write(reader.FetchViews());
    dataSet.Next();
    if (progress != nullptr) progress->Step(done + n + 1);
  }
}

}  // namespace

void WriteRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                  const TRecordsOutput& output, std::string_view progressSubject) {
  const TTextFormat format = output.Format;
  const TRecordRange& range = output.Range;
  // The table and Markdown read the records twice; the progress counts both
  // passes.
  const long long records = RangeCount(range, dataSet.GetActive() ? dataSet.GetRecordCount() : 0);
  const bool twoPasses = format == tfTable || format == tfMarkdown;
  std::optional<TProgressSteps> steps;
  if (!progressSubject.empty())
    steps.emplace("Showing", progressSubject, records * (twoPasses ? 2 : 1));
  TProgressSteps* progress = steps ? &*steps : nullptr;
  if (format == tfTsv) {
    WriteTsvRecords(out, dataSet, fields, range, progress, output.Texts);
    return;
  }
  std::vector<std::string> names;
  for (TField* field : fields) names.push_back(field->GetFieldName());
  const std::vector<std::string_view> nameViews(names.begin(), names.end());
  TRecordValues reader(fields);
  const std::optional<TDirectRecords> direct = TDirectRecords::For(output.Texts, dataSet, fields);
  using TRow = std::span<const std::string_view>;
  const auto eachRecord = [&](const auto& write) {
    ForEachRecord(dataSet, reader, direct, range, progress, 0, write);
  };
  switch (format) {
    case tfJson: {
      TJsonWriter json(out, names, ColumnKinds(fields));
      eachRecord([&](const TRow& row) { json.Record(row); });
      json.Finish();
      return;
    }
    case tfCsv: {
      TCsvWriter csv(out);
      csv.Record(nameViews);
      eachRecord([&](const TRow& row) { csv.Record(row); });
      return;
    }
    case tfRaw: {
      TRawWriter raw(out, output.Raw);
      if (output.Raw.HeaderLine) raw.Record(nameViews);
      eachRecord([&](const TRow& row) { raw.Record(row); });
      return;
    }
    case tfTable:
    case tfMarkdown:
    case tfTsv:
      break;
  }
  TAlignedTableWriter table(out, names, ColumnKinds(fields), format == tfMarkdown);
  eachRecord([&](const TRow& row) { table.Measure(row); });
  table.Start();
  ForEachRecord(dataSet, reader, direct, range, progress, records,
                [&](const TRow& row) { table.Row(row); });
}
