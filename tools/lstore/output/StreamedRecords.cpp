// The sinks of a file read straight through (see StreamedRecords.h).
#include "tools/lstore/output/StreamedRecords.h"

#include <algorithm>

bool TStreamedWriter::Hand(const TStreamedRun& run, std::string&) {
  if (!FBegun) {
    FWriter.BeginPass(0);
    FBegun = true;
  }
  for (std::size_t r = 0; r < run.Count; ++r) {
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
