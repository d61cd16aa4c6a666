// The error of the table analysis: an aggregate or option it cannot do, for
// a field or text it names ("sum:Name needs a number field; 'Name' is a
// String field").
#pragma once

#include "host/rtl/Exceptions.h"

class EAnalysisError : public Exception {
 public:
  using Exception::Exception;
  ~EAnalysisError() override;
};
