// Records read straight from the table, and what their lines held beyond
// their fields (see DirectRecords.h).
#include "tools/lstore/output/DirectRecords.h"

#include "grid/DelimitedReader.h"
#include "tools/lstore/output/FieldReading.h"

// Decides whether a table's records can be read straight from its cells, and handles what their
// lines held beyond the fields. For is the gate to a TDirectRecords, whose Read fetches the sides
// of a run through ReadSides and, when surplus columns are wanted, has TSidedRow::Of join them to
// each record's texts.
void TSideReading::ReadSides(TDataSet& dataSet, int first, int count,
                             std::vector<TRowSides>& sides) const {
  sides.clear();
  if (Read == nullptr || count <= 0) return;
  sides.reserve(static_cast<std::size_t>(count));
  Read(
      &dataSet, first, count,
      [](void* c, std::size_t ownFields, std::string_view after) {
        static_cast<std::vector<TRowSides>*>(c)->push_back({ownFields, after});
      },
      &sides);
}

std::span<const std::string_view> TSidedRow::Of(std::span<const std::string_view> values,
                                                const TRowSides& sides) {
  const auto extras = static_cast<std::size_t>(FReading.Extras);
  FValues.assign(values.begin(), values.end());
  // Surplus columns start out empty, so every row has the same width: 3 values with Extras 2 give
  // 5 columns even without surplus text.
  FValues.resize(values.size() + extras, std::string_view("", 0));
  if (sides.After.empty()) return FValues;
  FExtras = SplitSurplusFields(sides.After, FReading.Divider, FReading.Quote, FReading.Escape,
                               FReading.Blanks);
  // Surplus fields past Extras are left out of the row.
  for (std::size_t k = 0; k < extras && k < FExtras.size(); ++k)
    FValues[values.size() + k] = FExtras[k];
  return FValues;
}

std::optional<TDirectRecords> TDirectRecords::For(TLstReadRecordTextsProc read, TDataSet& dataSet,
                                                  const std::vector<TField*>& fields,
                                                  const TSideReading& sides) {
  if (read == nullptr) return std::nullopt;
  for (const TField* field : fields)
    if (ReadingOf(*field) == rkAsString || field->GetDataSet() != &dataSet) return std::nullopt;
  return TDirectRecords(read, dataSet, fields, sides);
}
