/*
 * Reports a finding on standard error and aborts, so the fuzzer records a crash.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

void fuzzFailure(const std::string& what) {
    std::fprintf(stderr, "fuzz failure: %s\n", what.c_str());
    std::abort();
}
