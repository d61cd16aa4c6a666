// The analysis's tuning figures.
#include "analysis/internal/Tuning.h"

namespace lst_analysis_detail {

TAnalysisTuning& Tuning() noexcept {
  static TAnalysisTuning tuning;
  return tuning;
}

}  // namespace lst_analysis_detail
