#pragma once

#include "console/Console.h"
#include "console/ExitStatus.h"

#include <string>

namespace folderfeed {

struct InspectOptions {
    std::string root;
    std::string camera;
    // The whole four-field parameter string, as a replay takes it; replaces
    // root and camera, so that a host's own string can be checked.
    std::string param;
    // Quiet: only the capture folders with warnings, and the summary.
    Verbosity verbosity = Verbosity::Normal;
};

// Lists, for every capture folder in walk order, the files a replay would
// load, with warnings, and a summary with the warnings counted by kind;
// loads no image. Returns Warnings when it gave any.
ExitStatus runInspect(const InspectOptions& options);

} // namespace folderfeed
