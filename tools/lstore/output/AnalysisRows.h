// The records in view of a table opened through the package, as rows for
// the table analysis (analysis/RowSource.h: stats, freq, group, browse's
// frequency and describe sheets), read straight from the cells through the
// package's reader (DirectRecords.h), so that the analysis reads them in
// parts on helper threads and keeps views of the cells, never copies. The
// reader is LstReadRecordCells: a typed field's text is its cell's own,
// which the analysis reads its value from, unwritten.
//
//   const TAnalysisRows rows(session.GetRecordCells(), table, SelectFields(table, {"City"}));
//   const TFrequencies freq = CountFrequencies(rows);
//
// Borrows: the dataset and its fields, for the rows' life, during which
//          the table must not change.
// Threads: as TRowSource.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/RowSource.h"
#include "host/db/DataSet.h"
#include "package/TableMethods.h"
#include "tools/lstore/output/DirectRecords.h"

// The fields given, each once, in the order of their first mention, as the
// columns of a source of rows; and the name of each column, unique: the
// field's, or NAME#2 for a later field of a repeated name (as json output
// keys it).
struct TAnalysisColumns {
  std::vector<TField*> Fields;
  std::vector<std::string> Names;
  // The column of `field`'s name as given (REQUIRES: one of the names).
  [[nodiscard]] const std::string& NameOf(const TField* field) const;
};
[[nodiscard]] TAnalysisColumns AnalysisColumns(TDataSet& table, const std::vector<TField*>& fields);
// The columns of `columns` as a source of rows has them: each name with its
// field's type.
[[nodiscard]] std::vector<TSourceColumn> SourceColumnsOf(const TAnalysisColumns& columns);

class TAnalysisRows final : public TRowSource {
 public:
  // The records in view of `table` (posting a pending edit first, as a walk
  // with First would), of `fields`, the columns named `names` (one per
  // field; none given: the fields' names). Raises Exception for a table whose
  // fields the package cannot read straight from the cells (a TLineStore's
  // always can).
  TAnalysisRows(TLstReadRecordTextsProc read, TDataSet& table, std::vector<TField*> fields,
                const std::vector<std::string>& names = {});

  [[nodiscard]] const std::vector<TSourceColumn>& GetColumns() const override { return FColumns; }
  [[nodiscard]] int GetRecordCount() const override { return FRecords; }
  void ReadRecords(int first, int count, TRowSink& sink) const override;
  [[nodiscard]] bool KeepsTexts() const override { return true; }

 private:
  std::vector<TField*> FFields;
  std::vector<TSourceColumn> FColumns;
  int FRecords = 0;
  std::optional<TDirectRecords> FDirect;  // reads FFields
};
