// The records of a range of the view, read for a record writer
// (RecordWriter.h): straight from the cells through the package's reader
// (DirectRecords.h) when every field can be read so, else through the
// cursor (First, Next, and each field read as FieldReading.h says). A
// writer that takes the records in two passes is fed twice. Beside the
// values the source reads what TSideReading asks for: the records' sides
// for the writer, their surplus fields as more columns.
//
//   TRecordSource source(table, fields, {}, {session.GetRecordTexts(), session.GetFieldText()});
//   source.Feed(writer);
//
// Owns:    the fields' list and the cursor's buffers.
// Borrows: the dataset, for the source's life.
// Threads: the dataset's thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/db/DataSet.h"
#include "host/rtl/Progress.h"
#include "package/TableMethods.h"
#include "tools/lstore/output/DirectRecords.h"
#include "tools/lstore/output/RecordWriter.h"

// Which of the records in view are written: from the first after `Offset`
// of them, at most `Limit`.
struct TRecordRange {
  int Offset = 0;
  std::optional<int> Limit;
};

// The package's readers of a table, as the source uses them.
struct TTableReaders {
  // LstReadRecordTexts: the records straight from the cells; null: the cursor.
  TLstReadRecordTextsProc Texts = nullptr;
  // LstGetFieldText: through the cursor, a typed field's text as the file
  // has it; null: the canonical text of its value (host/db/FieldText.h).
  TLstGetFieldTextProc FieldText = nullptr;
  // What is read beside the values (null reader: nothing).
  TSideReading Sides;
};

class TRecordSource {
 public:
  TRecordSource(TDataSet& dataSet, std::vector<TField*> fields, const TRecordRange& range,
                const TTableReaders& readers);
  TRecordSource(const TRecordSource&) = delete;
  TRecordSource& operator=(const TRecordSource&) = delete;
  ~TRecordSource();

  // The records of the range (none when the dataset is closed).
  [[nodiscard]] long long GetCount() const noexcept { return FCount; }
  // Hands every record of the range to `writer`, in view order (all at once
  // where the writer can take them so), and leaves the dataset where a walk
  // with Next over them leaves it. Each record is a step of `progress` after
  // the `done` steps of earlier passes. Raises what reading a record raises
  // and what the writer raises.
  void Feed(TRecordWriter& writer, TProgressSteps* progress = nullptr, long long done = 0);

 private:
  class TBufferValues;

  // Hands the current record (through the cursor) to the writer.
  void FeedCurrent(TRecordWriter& writer);

  TDataSet& FDataSet;
  std::vector<TField*> FFields;
  TRecordRange FRange;
  TSideReading FSides;
  long long FCount;
  std::optional<TDirectRecords> FDirect;   // reads FFields; none: the cursor
  std::unique_ptr<TBufferValues> FValues;  // the cursor's reader, when no FDirect
  // The cursor's scratch for a record with its sides.
  std::vector<std::string_view> FViews;
  std::vector<TRowSides> FRecordSides;
  std::unique_ptr<TSidedRow> FSidedRow;
};
