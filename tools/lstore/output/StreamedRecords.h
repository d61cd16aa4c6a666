// The sinks of a file read straight through (dataset/RecordStream.h): the
// records counted, or handed to a record writer (RecordWriter.h) as the
// table's records are, the range of them asked for.
//
//   TStreamedCount count;
//   session.StreamRecords(table, {}, count);
//
//   TStreamedWriter sink(*writer, range, noFields);
//   session.StreamRecords(table, fields, sink);
//   sink.Finish();
//
// Borrows: the writer, for the sink's life.
// Threads: as TRecordStreamSink.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/RowSource.h"
#include "dataset/RecordStream.h"
#include "tools/lstore/output/RecordSource.h"
#include "tools/lstore/output/RecordWriter.h"

// Counts the records in view.
class TStreamedCount final : public TRecordStreamSink {
 public:
  [[nodiscard]] bool WantsTexts() const noexcept override { return false; }
  bool Hand(const TStreamedRun& run, std::string&) override {
    FRecords += static_cast<long long>(run.Count);
    return true;
  }
  [[nodiscard]] long long GetRecords() const noexcept { return FRecords; }

 private:
  long long FRecords = 0;
};

// TSV of every record, each run formatted on the thread that read it and
// written to `out` in order; the names line as TTsvRecordWriter writes it.
class TStreamedTsv final : public TRecordStreamSink {
 public:
  TStreamedTsv(std::ostream& out, const std::vector<std::string>& names);
  void Make(const TStreamedRun& run, std::string& text) override;
  bool Hand(const TStreamedRun& run, std::string& text) override;
  // After the stream: the names line when no record came (see
  // TStreamedWriter), and the stream flushed.
  bool Finish(bool noFields);

 private:
  void Begin();
  std::ostream& FOut;
  std::string FHead;  // the names line
  bool FBegun = false;
};

// The records fed to a job of the table analysis in steps (TStatsJob,
// TFrequencyJob, TGroupJob): a part of the job for each run, fed on the
// thread that read the run, kept in file order for the job's Finish.
class TStreamedParts final : public TRecordStreamSink {
 public:
  explicit TStreamedParts(std::function<std::unique_ptr<TJobPart>()> newPart)
      : FNewPart(std::move(newPart)) {}
  // The analysis reads the values of typed cells itself, from the cells
  // that hold one (as the table path's LstReadRecordCells gives them).
  [[nodiscard]] bool WantsValueCells() const noexcept override { return true; }
  void Make(const TStreamedRun& run, std::string& out) override;
  bool Hand(const TStreamedRun& run, std::string& out) override;
  // The parts, in order (one, empty, for no record).
  [[nodiscard]] TJobParts Take();

 private:
  std::function<std::unique_ptr<TJobPart>()> FNewPart;
  std::mutex FLock;                                        // guards FMade
  std::map<std::size_t, std::unique_ptr<TJobPart>> FMade;  // by run, not yet handed over
  TJobParts FParts;
};

// Writes the records of `range` to a writer of one pass. Its head waits
// for the first record: a table that turns out to have no fields at all
// (`noFields` answers whether it has none once no record came) writes no
// head, as an open table of an empty file writes none.
class TStreamedWriter final : public TRecordStreamSink {
 public:
  TStreamedWriter(TRecordWriter& writer, const TRecordRange& range, bool (*noFields)(void*),
                  void* context) noexcept
      : FWriter(writer), FRange(range), FNoFields(noFields), FContext(context) {}
  bool Hand(const TStreamedRun& run, std::string& out) override;
  // After the stream: the head when no record came, and the writer's end.
  // Answers false when the table had no fields (nothing written).
  bool Finish();

 private:
  TRecordWriter& FWriter;
  TRecordRange FRange;
  bool (*FNoFields)(void*);
  void* FContext;
  long long FSeen = 0;     // records in view handed so far
  long long FWritten = 0;  // of them written
  bool FBegun = false;
};
