// Where the table analysis reads its rows from. The statistics, frequencies
// and groups (ColumnStats.h, Frequencies.h, GroupBy.h) work over batches of
// rows given as views of their cells and do not care where the rows come
// from: the records in view of an open TLineStore (TableRecords.h), or any
// other source of rows that implements TRowSource.
//
// A source's columns say each cell's type (a field type, as the dataset's
// fields have them): the type decides how a cell is read (host/rtl's
// ValueText forms; a cell not of the form is null), how values are ordered
// and which aggregates a column has.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/DBEnums.h"

// A column of a source: its name (for results and messages) and its type.
struct TSourceColumn {
  std::string Name;
  TFieldType Type = ftString;
};

// Rows of cells: row r's cell c is Cells[r * Width + c], Width being the
// source's column count.
struct TRowBatch {
  const std::string_view* Cells = nullptr;
  std::size_t Rows = 0;
  std::size_t Width = 0;
};

// Receives the rows a source reads; the views are valid for the call (but
// see TRowSource::KeepsTexts).
class TRowSink {
 public:
  virtual void Add(const TRowBatch& rows) = 0;

 protected:
  ~TRowSink() = default;
};

// The partial state of a job (statistics, frequencies, groups) over some of
// the rows: a part takes rows as a sink and is merged with the job's other
// parts, in their order, by the job's Finish. A part per run of records
// read on a thread of its own; the order of the parts is the order of the
// runs, and the results do not depend on how many there were beyond what
// the job says (floats summed per group may differ in their last bit).
// Threads: a part by one thread at a time.
class TJobPart : public TRowSink {
 public:
  TJobPart() = default;
  virtual ~TJobPart();
  TJobPart(const TJobPart&) = delete;
  TJobPart& operator=(const TJobPart&) = delete;
};
using TJobParts = std::vector<std::unique_ptr<TJobPart>>;

// A source of records. The analysis reads it in runs of records on helper
// threads (host/rtl/Parallelism.h), several at once, each run once.
// Threads: ReadRecords from several threads at once, each its own records,
// while the source does not change; the rest from any thread.
class TRowSource {
 public:
  TRowSource() = default;
  virtual ~TRowSource();
  TRowSource(const TRowSource&) = delete;
  TRowSource& operator=(const TRowSource&) = delete;

  [[nodiscard]] virtual const std::vector<TSourceColumn>& GetColumns() const = 0;
  [[nodiscard]] virtual int GetRecordCount() const = 0;
  // Hands the records [first, first + count) to `sink`, in order, in
  // batches of the source's choosing. Raises what reading raises and what
  // the sink raises. REQUIRES: 0 <= first, count >= 0, first + count <=
  // GetRecordCount().
  virtual void ReadRecords(int first, int count, TRowSink& sink) const = 0;
  // True when the cells of a String column stay where they are, and valid,
  // while the source lives (a table's own cells): the analysis then keeps
  // views of them, never copies. False: it copies each distinct text it
  // keeps.
  [[nodiscard]] virtual bool KeepsTexts() const = 0;
};
