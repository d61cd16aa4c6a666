// Internal to analysis/: do not include from other layers.
//
// The figures the analysis is tuned with that are not parts of the
// helper-thread policy, in one place, so that tests can lower them and
// reach with a table of forty rows the paths a table of millions takes.
// Threads: change them only while no job runs.
#pragma once

#include <cstddef>

namespace lst_analysis_detail {

struct TAnalysisTuning {
  // The distinct keys from which a counter spreads (KeyCounter.h): about
  // what a core's second-level cache holds of a table.
  std::size_t SpreadFrom = std::size_t{1} << 14;
};

[[nodiscard]] TAnalysisTuning& Tuning() noexcept;

}  // namespace lst_analysis_detail
