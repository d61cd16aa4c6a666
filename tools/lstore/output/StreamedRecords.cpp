// The sinks of a file read straight through (see StreamedRecords.h).
#include "tools/lstore/output/StreamedRecords.h"

#include <algorithm>
#include <sstream>

#include "tools/lstore/output/TsvWriter.h"

// Turns runs of records into output: where a sink has a Make, it prepares a run by itself, Hand
// passes the runs on in order, and Finish or Take closes after the last one. For TSV, an ordinary
// record writer given no records makes the names line here, and it is held back until Begin.
TStreamedTsv::TStreamedTsv(std::ostream& out, const std::vector<std::string>& names) : FOut(out) {
  std::ostringstream head;
  const std::unique_ptr<TRecordWriter> writer =
      MakeRecordWriter(tfTsv, head, names, std::vector<TFieldType>(), TRawDialect());
  writer->BeginPass(0);
  writer->Finish();
  FHead = head.str();
}

// Touches no member, so runs can be formatted side by side. Texts lie record after record: with
// Width 3, field 1 of record 2 is Texts[7].
void TStreamedTsv::Make(const TStreamedRun& run, std::string& text) {
  TTsvText tsv;
  for (std::size_t r = 0; r < run.Count; ++r) {
    for (std::size_t f = 0; f < run.Width; ++f) tsv.Value(run.Texts[r * run.Width + f]);
    tsv.EndLine();
  }
  text.assign(tsv.Text());
}

void TStreamedTsv::Begin() {
  if (FBegun) return;
  FOut << FHead;
  FBegun = true;
}

bool TStreamedTsv::Hand(const TStreamedRun&, std::string& text) {
  Begin();
  FOut.write(text.data(), static_cast<std::streamsize>(text.size()));
  return true;
}

bool TStreamedTsv::Finish(bool noFields) {
  if (!FBegun && noFields) return false;
  Begin();
  FOut.flush();
  return true;
}

bool TStreamedWriter::Hand(const TStreamedRun& run, std::string&) {
  // The head goes out with the first run, even when the offset skips all its records.
  if (!FBegun) {
    FWriter.BeginPass(0);
    FBegun = true;
  }
  for (std::size_t r = 0; r < run.Count; ++r) {
    // With Offset 2 and Limit 3, records 0 and 1 are only counted and 2 to 4 are written; the
    // answer turns false right after the third, without waiting for another record.
    if (FSeen++ < FRange.Offset) continue;
    if (FRange.Limit && FWritten >= *FRange.Limit) return false;
    FWriter.Record(std::span<const std::string_view>(run.Texts + r * run.Width, run.Width));
    ++FWritten;
  }
  return !FRange.Limit || FWritten < *FRange.Limit;
}

bool TStreamedWriter::Finish() {
  if (!FBegun) {
    if (FSeen == 0 && FNoFields != nullptr && FNoFields(FContext)) return false;
    FWriter.BeginPass(0);
    FBegun = true;
  }
  FWriter.Finish();
  return true;
}

void TStreamedParts::Make(const TStreamedRun& run, std::string&) {
  std::unique_ptr<TJobPart> part = FNewPart();
  part->Add({run.Texts, run.Count, run.Width});
  // Locked only now, so that threads feed their parts in parallel and wait just for the map.
  const std::lock_guard<std::mutex> lock(FLock);
  FMade.emplace(run.Part, std::move(part));
}

bool TStreamedParts::Hand(const TStreamedRun& run, std::string&) {
  const std::lock_guard<std::mutex> lock(FLock);
  // Make must have stored this run's part under the same number before.
  const auto made = FMade.find(run.Part);
  FParts.push_back(std::move(made->second));
  FMade.erase(made);
  return true;
}

TJobParts TStreamedParts::Take() {
  if (FParts.empty()) FParts.push_back(FNewPart());
  return std::move(FParts);
}
