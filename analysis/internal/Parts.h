// Internal to analysis/: do not include from other layers.
//
// What the analysis jobs share: reading a source in parts on helper threads,
// and the arena that keeps copies of the texts of a source that does not
// keep its own.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "analysis/RowSource.h"

namespace lst_analysis_detail {

// Records a part must have to be worth a helper thread, and the most parts
// a job is cut into.
inline constexpr std::size_t kRecordsPerPart = std::size_t{1} << 15;
inline constexpr unsigned kMaxParts = 64;

// The parts to read `records` records in.
[[nodiscard]] unsigned PartsOfRecords(int records) noexcept;

// Reads the records of `source`, cut into `parts` runs of about equal
// length, run p into sinkOf(p), on helper threads. Raises the lowest part's
// error.
void ReadParts(const TRowSource& source, unsigned parts,
               const std::function<TRowSink&(std::size_t)>& sinkOf);

// Runs `job` (TStatsJob, TFrequencyJob, TGroupJob) over `source`: a part
// per run of records, read on helper threads, then its Finish.
template <class Job>
auto RunJob(const TRowSource& source, const Job& job) {
  const unsigned count = PartsOfRecords(source.GetRecordCount());
  TJobParts parts;
  for (unsigned p = 0; p < count; ++p) parts.push_back(job.NewPart());
  ReadParts(source, count, [&](std::size_t p) -> TRowSink& { return *parts[p]; });
  return job.Finish(std::move(parts));
}

// Copies of texts, kept where they are until the arena goes.
// Threads: one thread at a time.
class TTextArena {
 public:
  // A copy of `text`, valid while the arena lives.
  std::string_view Keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> FBlocks;
  char* FFree = nullptr;
  std::size_t FLeft = 0;
};

// The arenas of a result: those of every part, kept together.
using TKeptTexts = std::vector<std::unique_ptr<TTextArena>>;

}  // namespace lst_analysis_detail
