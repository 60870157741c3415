#pragma once

#include <string>

// What the fuzz targets share.

// Stops the run with a crash report the fuzzer keeps as an artifact; for
// outcomes the module's code must never produce.
[[noreturn]] void fuzzFailure(const std::string& what);
