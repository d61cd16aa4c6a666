// The error of package loading: a file that is not a package of this host,
// a package built for the other host version, a missing entry point, or a
// damaged package resource. The message names the package file (its base
// name) and what is wrong with it, e.g.
//   "Package lstpkg30.so requires vcl30, VCLDB30; this host is vcl40, VCLDB40"
#pragma once

#include "host/rtl/Exceptions.h"

class EPackageError : public Exception {
 public:
  using Exception::Exception;
  ~EPackageError() override;  // out of line: one vtable, in the host library
};
