// Out of line, so that the type information lives in one place.
#include "analysis/RowSource.h"

TRowSource::~TRowSource() = default;
TJobPart::~TJobPart() = default;
