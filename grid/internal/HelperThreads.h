// Internal to grid/: do not include from other layers.
//
// The grid's jobs that may be shared out among helper threads, side by side.
// The policy (how many threads, the override of the minimums, how parts run
// and fail) is host/rtl/Parallelism.h; here is what each job needs:
//   MinWorkPerPart  the least work a part must have to pay for starting its
//                   thread, in the job's own unit;
//   MaxParts        the most parts the job is cut into on any machine (the
//                   figures the jobs were tuned with).
//
//   const unsigned parts = PartsOf(kMeasureJob, cells);
#pragma once

#include <cstddef>

#include "host/rtl/Parallelism.h"

struct TGridJob {
  std::size_t MinWorkPerPart;
  unsigned MaxParts;
};

// Loading a file: reading it (positional reads of its shares), faulting in
// the fresh pages of a large piece, and cutting its lines into cells. Bytes.
inline constexpr TGridJob kLoadJob{std::size_t{4} << 20, 16};
// Measuring each column's longest cell. Cells.
inline constexpr TGridJob kMeasureJob{std::size_t{1} << 18, 8};
// Searching a column for a text. Blocks.
inline constexpr TGridJob kSearchJob{128, 8};
// Saving: rows a share encodes in one round (about 1.5 MB of text); a grid
// is saved on helper threads from kSaveRoundsOnThreads such shares on.
inline constexpr TGridJob kSaveJob{16384, 8};
inline constexpr std::size_t kSaveRoundsOnThreads = 4;

[[nodiscard]] inline unsigned PartsOf(const TGridJob& job, std::size_t work) noexcept {
  return PartsFor(work, job.MinWorkPerPart, job.MaxParts);
}
