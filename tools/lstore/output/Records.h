// Reading records out of an open dataset as rows of text, through the
// framework's public operations only (First, Next, fields' AsString, and a
// string field's GetData, which gives the same text without allocating). A
// typed field of the kinds a table's FieldTypes gives (Integer, Largeint,
// Float, Boolean, Date, DateTime) is read with GetData and shown in its
// plain text form (host/rtl/ValueText.h: the shortest float that reads back,
// true/false, YYYY-MM-DD hh:mm:ss), empty when it has no value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/DataSet.h"
#include "host/rtl/Progress.h"
#include "package/TableMethods.h"
#include "tools/lstore/output/TextOut.h"

// The fields named (in that order; all fields when `names` is empty): the
// first field of a name, without regard to ASCII case, or the field that
// json output keys by it (JsonKeys: "A#2" is the second field named A).
// Raises the framework's EDatabaseError for an unknown name.
[[nodiscard]] std::vector<TField*> SelectFields(TDataSet& dataSet,
                                                const std::vector<std::string>& names);
// What each field's column holds, for the table and JSON forms.
[[nodiscard]] std::vector<TColumnKind> ColumnKinds(const std::vector<TField*>& fields);
// The current record's values of `fields`.
[[nodiscard]] std::vector<std::string> CurrentValues(const std::vector<TField*>& fields);

// The current record's values of some fields, read into buffers that are
// reused from record to record, so that a scan of a large table allocates
// nothing per value. A plain string field is read with GetData (its text up
// to the first NUL, as AsString answers it); any other field with AsString.
//
// Owns:    the buffers. Borrows: the fields (and so their dataset), for the
//          reader's life. Threads: the dataset's thread.
class TRecordValues {
 public:
  // A value as it was read: the text at Text, up to its first zero byte and
  // at most Limit bytes when Terminated (TTsvWriter::TerminatedValue's
  // slack may be read after Limit), or exactly Text[0, Limit) otherwise.
  struct TRawValue {
    const char* Text;
    std::size_t Limit;
    bool Terminated;
  };

  explicit TRecordValues(std::vector<TField*> fields);
  // The values, in the order of the fields, not yet measured; valid until
  // the next Fetch.
  [[nodiscard]] const std::vector<TRawValue>& Fetch();
  // The same, measured.
  [[nodiscard]] const std::vector<std::string_view>& FetchViews();

 private:
  struct TSource {
    TField* Field;            // borrowed
    bool Plain;               // a TStringField read through GetData
    bool Typed;               // a typed field shown in its plain text (Text)
    std::vector<char> Bytes;  // GetData's buffer (Plain) and the slack, or unused
    std::string Text;         // AsString's answer (not Plain)
  };
  std::vector<TSource> FSources;
  std::vector<TRawValue> FRaw;
  std::vector<std::string_view> FViews;
};

// Which of the records in view are written: from the first after `Offset`
// of them, at most `Limit`.
struct TRecordRange {
  int Offset = 0;
  std::optional<int> Limit;
};

// What WriteRecords writes, and how.
struct TRecordsOutput {
  TTextFormat Format = tfTsv;
  TRecordRange Range;
  TRawDialect Raw;  // the table's own format, for tfRaw
  // The table's reader of records straight from its cells (the package's
  // LstReadRecordTexts), used instead of the cursor when every field is
  // read the plain way (tools/lstore/DirectRecords.h); null: the cursor.
  TLstReadTextsProc Texts = nullptr;
};

// Writes the records of `range` as TSV lines after the names line, as
// WriteTsv writes the same table, leaving the dataset after the last record
// written; each record written is a step of `progress`, when given. With
// `texts` (see TRecordsOutput) a long table is formatted on helper threads.
// Raises what the stream's writes raise (nothing, unless exceptions are
// switched on for it).
void WriteTsvRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                     const TRecordRange& range = {}, TProgressSteps* progress = nullptr,
                     TLstReadTextsProc texts = nullptr);

// Writes the records of the output's range in its format after the names
// (raw without them when the table has no header line), leaving the
// dataset after the last record written. Every format streams: the table
// and Markdown read the records twice, measuring the widths first, and never
// hold more than a line. With a `progressSubject`, reports its progress as
// "Showing <subject>" (host/rtl/Progress.h). Raises what the stream raises.
void WriteRecords(std::ostream& out, TDataSet& dataSet, const std::vector<TField*>& fields,
                  const TRecordsOutput& output, std::string_view progressSubject = {});
