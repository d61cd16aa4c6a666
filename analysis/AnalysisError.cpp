// Out of line, so that the type information lives in one place.
#include "analysis/AnalysisError.h"

EAnalysisError::~EAnalysisError() = default;
