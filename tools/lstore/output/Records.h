// Writing the records of an open dataset in a text form: one record source
// feeds the form's record writer (RecordWriter.h). The source reads the
// records straight from the cells, through the package's reader
// (DirectRecords.h), when every field can be read so, else through the
// framework's public operations (First, Next, and each field's GetData or
// AsString); both give the texts of FieldReading.h: each value as the file
// has it, a typed one too.
//
//   WriteRecords(std::cout, table, SelectFields(table, {}),
//                {tfCsv, {}, {}, {session.GetRecordTexts(), session.GetFieldText()}});
//
// Threads: the dataset's thread (the TSV of a long table is formatted on
//          helper threads of its own).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/DataSet.h"
#include "host/rtl/Progress.h"
#include "package/TableMethods.h"
#include "tools/lstore/output/RecordSource.h"
#include "tools/lstore/output/RecordWriter.h"

// The fields named (in that order; all fields when `names` is empty): the
// first field of a name, without regard to ASCII case, or the field that
// json output keys by it (JsonKeys: "A#2" is the second field named A).
// Raises the framework's EDatabaseError for an unknown name.
[[nodiscard]] std::vector<TField*> SelectFields(TDataSet& dataSet,
                                                const std::vector<std::string>& names);
// The type each field's column has for the writers: the field's for a typed
// field (FieldReading.h), else ftString.
[[nodiscard]] std::vector<TFieldType> ColumnTypes(const std::vector<TField*>& fields);
// What each field's column holds, by its type (ColumnKindOf), for a writer
// of rows lstore made itself.
[[nodiscard]] std::vector<TColumnKind> ColumnKinds(const std::vector<TField*>& fields);
// The current record's values of `fields` (of `dataSet`), read as the
// writers read them: straight from the cells through `texts` (the package's
// LstReadRecordTexts) when every field can be read so and the record is not
// being edited, so that a value is whole (a zero byte in it too) and as the
// file has it; otherwise through the fields, from the record buffer (a
// pending edit's values), a typed field's text through `fieldText` (the
// package's LstGetFieldText; without it, its canonical text).
[[nodiscard]] std::vector<std::string> CurrentValues(TDataSet& dataSet,
                                                     const std::vector<TField*>& fields,
                                                     TLstReadRecordTextsProc texts,
                                                     TLstGetFieldTextProc fieldText);

// What WriteRecords writes, and how.
struct TRecordsOutput {
  TTextFormat Format = tfTsv;
  TRecordRange Range;
  // The table's own format: raw is written in it, and surplus fields split by it.
  TRawDialect Raw;
  // The table's readers (TTableReaders; the sides' reader only: what is
  // read beside the values is decided here).
  TLstReadRecordTextsProc Texts = nullptr;
  TLstGetFieldTextProc FieldText = nullptr;
  TLstReadRecordSidesProc Sides = nullptr;
  // Columns of surplus fields after the fields (show --ragged), named by
  // their place in the line: Field<N+1>, ... for a table of N fields.
  int Extras = 0;
  TTableLayout Layout{};  // the aligned table's measuring and cap, for tfTable
};

// Writes the records of the output's range in its format after the names
// (raw without them when the table has no header line; raw writes each
// record as the write-back does when the fields are the table's, in
// order), leaving the
// dataset where a walk with Next over them leaves it (after the last record
// written). The table and Markdown read the records twice, measuring the
// widths first (the table in its first Layout.MeasuredRecords records
// only), and never hold more than a line; TSV straight from the
// cells is formatted in parts on helper threads. With a `progressSubject`,
// reports its progress as "Showing <subject>" (host/rtl/Progress.h). Raises
// what the stream raises (nothing, unless exceptions are switched on for
// it) and what reading a record raises.
void WriteRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                  const TRecordsOutput& output, std::string_view progressSubject = {});

// WriteRecords in TSV, each record written a step of `progress` when given.
void WriteTsvRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                     const TRecordRange& range = {}, TProgressSteps* progress = nullptr,
                     const TTableReaders& readers = {});
