#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. A failure aborts, which libFuzzer saves as a crash and the
// corpus replay reports as a failed test.
#define FT_FUZZ_CHECK(condition, what)                                                                   \
  do {                                                                                                   \
    if (!(condition)) {                                                                                  \
      std::fprintf(stderr, "Property failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                                      \
    }                                                                                                    \
  } while (false)
