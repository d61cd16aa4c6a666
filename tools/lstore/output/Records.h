// Writing the records of an open dataset in a text form: one record source
// feeds the form's record writer (RecordWriter.h). The source reads the
// records straight from the cells, through the package's reader
// (DirectRecords.h), when every field can be read so, else through the
// framework's public operations (First, Next, and each field's GetData or
// AsString); both give the texts of FieldReading.h.
//
//   WriteRecords(std::cout, table, SelectFields(table, {}),
//                {tfCsv, {}, {}, session.GetRecordTexts()});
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
// What each field's column holds, for the table and JSON forms.
[[nodiscard]] std::vector<TColumnKind> ColumnKinds(const std::vector<TField*>& fields);
// The current record's values of `fields` (of `dataSet`), read as the
// writers read them: straight from the cells through `texts` (the package's
// LstReadRecordTexts) when every field can be read so and the record is not
// being edited, so that a value is whole (a zero byte in it too); otherwise
// through the fields, from the record buffer (a pending edit's values).
[[nodiscard]] std::vector<std::string> CurrentValues(TDataSet& dataSet,
                                                     const std::vector<TField*>& fields,
                                                     TLstReadRecordTextsProc texts);

// What WriteRecords writes, and how.
struct TRecordsOutput {
  TTextFormat Format = tfTsv;
  TRecordRange Range;
  TRawDialect Raw;  // the table's own format, for tfRaw
  // The table's reader of records straight from its cells (the package's
  // LstReadRecordTexts), used instead of the cursor when every field can be
  // read so; null: the cursor.
  TLstReadRecordTextsProc Texts = nullptr;
};

// Writes the records of the output's range in its format after the names
// (raw without them when the table has no header line), leaving the
// dataset where a walk with Next over them leaves it (after the last record
// written). The table and Markdown read the records twice, measuring the
// widths first, and never hold more than a line; TSV straight from the
// cells is formatted in parts on helper threads. With a `progressSubject`,
// reports its progress as "Showing <subject>" (host/rtl/Progress.h). Raises
// what the stream raises (nothing, unless exceptions are switched on for
// it) and what reading a record raises.
void WriteRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                  const TRecordsOutput& output, std::string_view progressSubject = {});

// WriteRecords in TSV, each record written a step of `progress` when given.
void WriteTsvRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                     const TRecordRange& range = {}, TProgressSteps* progress = nullptr,
                     TLstReadRecordTextsProc texts = nullptr);
