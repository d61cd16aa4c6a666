// TTableRecords: ReadRecordTexts into the analysis's rows, a record at a
// time.
#include "analysis/TableRecords.h"

#include "host/db/Fields.h"

namespace {

// A name listed twice yields two columns, since nothing here drops repeats.
std::vector<const TField*> FieldsNamed(TLineStore& table, const std::vector<std::string>& names) {
  std::vector<const TField*> fields;
  if (names.empty()) {
    for (int i = 0; i < table.GetFieldCount(); ++i) fields.push_back(table.GetFields().GetField(i));
  } else {
    for (const std::string& name : names) fields.push_back(table.FieldByName(name));
  }
  return fields;
}

}  // namespace

// FRecords is fixed here, so a table that is closed now counts as 0 records for the source's whole
// life, though its columns are still described.
TTableRecords::TTableRecords(TLineStore& table, const std::vector<std::string>& fieldNames)
    : FTable(table),
      FFields(FieldsNamed(table, fieldNames)),
      FRecords(table.GetActive() ? table.GetRecordCount() : 0) {
  for (const TField* field : FFields)
    FColumns.push_back({field->GetFieldName(), field->GetDataType()});
}

void TTableRecords::ReadRecords(int first, int count, TRowSink& sink) const {
  class TRecords final : public TLineStore::TRecordTextSink {
   public:
    TRecords(TRowSink& rows, std::size_t width) : FRows(rows), FWidth(width) {}
    // Each record goes on at once as a block of one row, FWidth cells wide.
    void Record(const std::string_view* texts) override { FRows.Add({texts, 1, FWidth}); }

   private:
    TRowSink& FRows;
    std::size_t FWidth;
  };
  TRecords records(sink, FFields.size());
  // Passing FFields keeps the cells in the order of FColumns, which was built from the same list.
  FTable.ReadRecordTexts(first, count, FFields, records, TLineStore::ttCell);
}
