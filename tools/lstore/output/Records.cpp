// The one path from a dataset's records to a text form (see Records.h).
#include "tools/lstore/output/Records.h"

#include <algorithm>

#include "tools/lstore/output/FieldReading.h"
#include "tools/lstore/output/JsonWriter.h"
#include "tools/lstore/output/TsvWriter.h"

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

std::vector<TFieldType> ColumnTypes(const std::vector<TField*>& fields) {
  std::vector<TFieldType> types;
  types.reserve(fields.size());
  for (const TField* field : fields)
    types.push_back(ReadingOf(*field) == rkTyped ? field->GetDataType() : ftString);
  return types;
}

std::vector<TColumnKind> ColumnKinds(const std::vector<TField*>& fields) {
  std::vector<TColumnKind> kinds;
  kinds.reserve(fields.size());
  for (const TFieldType type : ColumnTypes(fields)) kinds.push_back(ColumnKindOf(type));
  return kinds;
}

std::vector<std::string> CurrentValues(TDataSet& dataSet, const std::vector<TField*>& fields,
                                       TLstReadRecordTextsProc texts,
                                       TLstGetFieldTextProc fieldText) {
  std::vector<std::string> values;
  values.reserve(fields.size());
  if (dataSet.GetState() == dsBrowse && !dataSet.IsEmpty()) {
    if (const auto direct = TDirectRecords::For(texts, dataSet, fields)) {
      direct->Read(dataSet.GetRecNo() - 1, 1,
                   [&](std::span<const std::string_view> row, const TRowSides&) {
                     values.assign(row.begin(), row.end());
                   });
      return values;
    }
  }
  for (TField* field : fields) {
    if (ReadingOf(*field) == rkTyped) {
      if (fieldText != nullptr) {
        fieldText(field->GetDataSet(), field, &values.emplace_back());
      } else {
        ReadTypedText(*field, values.emplace_back());
      }
    } else {
      values.push_back(field->GetAsString());
    }
  }
  return values;
}

namespace {

std::vector<std::string> NamesOf(const std::vector<TField*>& fields) {
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const TField* field : fields) names.push_back(field->GetFieldName());
  return names;
}

// The records the writer's passes read, in all.
long long RecordsRead(const TRecordSource& source, const TRecordWriter& writer) {
  long long records = source.GetCount() * writer.GetPasses();
  const std::optional<long long> measured = writer.GetMeasuredRecords();
  if (measured && writer.GetPasses() > 1)
    records -= source.GetCount() - std::min(source.GetCount(), *measured);
  return records;
}

// Every pass of the writer over the records of `range`, then its end. A
// first pass that measures the first records only (the aligned table) reads
// them alone, so that the first line does not wait for the last record.
void Write(TDataSet& dataSet, const std::vector<TField*>& fields, const TRecordRange& range,
           const TTableReaders& readers, TRecordWriter& writer, TProgressSteps* progress) {
  TRecordSource source(dataSet, fields, range, readers);
  long long done = 0;
  for (int pass = 0; pass < writer.GetPasses(); ++pass) {
    writer.BeginPass(pass);
    const std::optional<long long> measured = writer.GetMeasuredRecords();
    if (pass == 0 && writer.GetPasses() > 1 && measured && *measured < source.GetCount()) {
      TRecordRange first = range;
      first.Limit = static_cast<int>(*measured);
      TRecordSource(dataSet, fields, first, readers).Feed(writer, progress, done);
      done += *measured;
      continue;
    }
    source.Feed(writer, progress, done);
    done += source.GetCount();
  }
  writer.Finish();
}

// True when `fields` are the dataset's own, all of them in order: the
// records then are the table's rows, which raw writes as their file has them.
bool AllInOrder(TDataSet& dataSet, const std::vector<TField*>& fields) {
  if (static_cast<int>(fields.size()) != dataSet.GetFieldCount()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i] != dataSet.GetFields().GetField(static_cast<int>(i))) return false;
  return true;
}

}  // namespace

void WriteRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                  const TRecordsOutput& output, std::string_view progressSubject) {
  std::vector<std::string> names = NamesOf(fields);
  std::vector<TFieldType> types = ColumnTypes(fields);
  const int extras = output.Sides != nullptr ? std::max(output.Extras, 0) : 0;
  for (int k = 1; k <= extras; ++k) {
    names.push_back("Field" + std::to_string(dataSet.GetFieldCount() + k));
    types.push_back(ftString);
  }
  const std::unique_ptr<TRecordWriter> writer =
      MakeRecordWriter(output.Format, out, names, types, output.Raw, output.Layout);
  TTableReaders readers{output.Texts, output.FieldText, {}};
  readers.Sides.Read = output.Sides;
  readers.Sides.Sides = writer->WantsSides() && AllInOrder(dataSet, fields);
  readers.Sides.Extras = extras;
  readers.Sides.Divider = output.Raw.Divider;
  readers.Sides.Quote = output.Raw.Quote;
  readers.Sides.Escape = output.Raw.Escape;
  readers.Sides.Blanks = output.Raw.Blanks;
  // A form read in two passes counts both.
  std::optional<TProgressSteps> steps;
  if (!progressSubject.empty()) {
    const TRecordSource source(dataSet, fields, output.Range, readers);
    steps.emplace("Showing", progressSubject, RecordsRead(source, *writer));
  }
  Write(dataSet, fields, output.Range, readers, *writer, steps ? &*steps : nullptr);
}

void WriteTsvRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                     const TRecordRange& range, TProgressSteps* progress,
                     const TTableReaders& readers) {
  TTsvRecordWriter writer(out, NamesOf(fields));
  Write(dataSet, fields, range, readers, writer, progress);
}
