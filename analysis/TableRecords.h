// The records in view of an open TLineStore as a source of rows for the
// table analysis (ColumnStats.h, Frequencies.h, GroupBy.h): its filter's
// records, in its sorted order when it has one, with the types of its
// fields (FieldTypes, InferTypes).
//
//   TTableRecords records(table, {"City", "Salary"});
//   const TStatsResult stats = ColumnStats(records);
//
// The texts are read where they stand, through ReadRecordTexts, on helper
// threads: a String field's text is its cell (as ReadRecordTexts gives it),
// a typed field's the text its value is read from (ttCell: none for an
// empty cell or one not of the type's form), each a view of the cell
// itself. Nothing of the table is
// copied, so the results' texts are views of the table's cells, valid while
// the table stays as it is.
//
// Borrows: the table and its fields, for the source's life, during which
//          the table must not change (no edit, post, filter or sort; a
//          pending edit is not seen: post it first).
// Threads: as TRowSource.
#pragma once

#include <string>
#include <vector>

#include "analysis/RowSource.h"
#include "dataset/LnStore.h"

class TTableRecords final : public TRowSource {
 public:
  // The fields named (FieldByName: EDatabaseError "Table1: Field 'X' not
  // found" for a name that is none), in that order; none named: every field
  // of the table, in field order.
  explicit TTableRecords(TLineStore& table, const std::vector<std::string>& fieldNames = {});

  [[nodiscard]] const std::vector<TSourceColumn>& GetColumns() const override { return FColumns; }
  [[nodiscard]] int GetRecordCount() const override { return FRecords; }
  void ReadRecords(int first, int count, TRowSink& sink) const override;
  [[nodiscard]] bool KeepsTexts() const override { return true; }

 private:
  TLineStore& FTable;
  std::vector<const TField*> FFields;
  std::vector<TSourceColumn> FColumns;
  int FRecords = 0;  // the records in view when the source was made
};
