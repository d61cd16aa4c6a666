// What the fuzz targets share: a check that aborts with a message (a
// finding: the engine saves the input), and the rule that only the
// project's documented exceptions may leave an operation on bad input.
#pragma once

#include <cstdio>
#include <cstdlib>

// Aborts when `condition` is false; `what` says which property broke.
#define LST_FUZZ_CHECK(condition, what)                                                       \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, what, \
                   #condition);                                                               \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)
