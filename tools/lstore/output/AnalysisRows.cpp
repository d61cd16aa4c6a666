// The analysis's rows through the package's reader (see AnalysisRows.h).
#include "tools/lstore/output/AnalysisRows.h"

#include <algorithm>

#include "host/db/Fields.h"
#include "host/rtl/Exceptions.h"
#include "tools/lstore/output/JsonWriter.h"
#include "tools/lstore/output/Records.h"

// Gives the analysis its view of a table: a list of distinct columns with their names, and a
// reader that passes the cells of those columns to a sink. AnalysisColumns builds the list, and
// NameOf finds a field's name by its position there, so the field must be in the list.
// TAnalysisRows reads an opened table, while SourceColumnsOf gives just names and types for
// streaming.
const std::string& TAnalysisColumns::NameOf(const TField* field) const {
  return Names[static_cast<std::size_t>(std::find(Fields.begin(), Fields.end(), field) -
                                        Fields.begin())];
}

TAnalysisColumns AnalysisColumns(TDataSet& table, const std::vector<TField*>& fields) {
  TAnalysisColumns columns;
  std::vector<std::string> all;
  for (int i = 0; i < table.GetFieldCount(); ++i)
    all.push_back(table.GetFields().GetField(i)->GetFieldName());
  // Keys are made from all the table's fields, so a repeated name gets the same key whichever
  // fields are selected.
  const std::vector<std::string> keys = JsonKeys(all);
  for (TField* field : fields) {
    if (std::find(columns.Fields.begin(), columns.Fields.end(), field) != columns.Fields.end())
      continue;
    columns.Fields.push_back(field);
    // Field numbers start at 1, so field 3 takes keys[2].
    columns.Names.push_back(keys[static_cast<std::size_t>(FieldNoOf(*field) - 1)]);
  }
  return columns;
}

// The reader is built from FFields, not from the moved-from parameter, so FFields must be
// initialised before FDirect.
TAnalysisRows::TAnalysisRows(TLstReadRecordTextsProc read, TDataSet& table,
                             std::vector<TField*> fields, const std::vector<std::string>& names)
    : FFields(std::move(fields)), FDirect(TDirectRecords::For(read, table, FFields)) {
  // The reader reads the cells, not a pending edit: post it, as First
  // would.
  if (table.GetActive()) table.CheckBrowseMode();
  // Names, when given, must match the fields one for one; an empty list means the fields' own
  // names.
  for (std::size_t f = 0; f < FFields.size(); ++f)
    FColumns.push_back(
        {names.empty() ? FFields[f]->GetFieldName() : names[f], FFields[f]->GetDataType()});
  FRecords = table.GetActive() ? table.GetRecordCount() : 0;
  if (!FDirect)
    throw Exception("the package cannot read the table's records straight from its cells");
}

void TAnalysisRows::ReadRecords(int first, int count, TRowSink& sink) const {
  const std::size_t width = FFields.size();
  // Passes on one row at a time, as a block of 1 by width that points at the reader's own texts.
  FDirect->Read(first, count, [&](std::span<const std::string_view> row, const TRowSides&) {
    sink.Add({row.data(), 1, width});
  });
}

std::vector<TSourceColumn> SourceColumnsOf(const TAnalysisColumns& columns) {
  std::vector<TSourceColumn> source;
  for (std::size_t f = 0; f < columns.Fields.size(); ++f)
    source.push_back({columns.Names[f], columns.Fields[f]->GetDataType()});
  return source;
}
