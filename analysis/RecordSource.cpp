// Out of line, so that the type information lives in one place.
#include "analysis/RecordSource.h"

TRecordSource::~TRecordSource() = default;
TJobPart::~TJobPart() = default;
