#pragma once

#include "console/Console.h"
#include "console/ExitStatus.h"

#include <string>
#include <vector>

namespace folderfeed {

struct ReplayOptions {
    std::string root;
    // One camera, or the cameras of a station, replayed in step.
    std::vector<std::string> cameras;
    // Whole four-field parameter strings, one per camera; they replace root
    // and cameras.
    std::vector<std::string> params;
    std::string modulePath;
    // 0: to the end of the pass over the recording that the first capture is
    // in; for a station, over the recording with the most capture folders.
    int captures = 0;
    // The number of the first capture shown; the captures before it are
    // taken and dropped, since the module has no seek.
    int start = 0;
    // Captures per second, as a camera delivers them; 0: as fast as they load.
    double rate = 0;
    // A capture with an unreadable image or none makes the exit status 1.
    bool strict = false;
    std::string saveFolder;
    std::string sheetPath;
    int sheetRows = 50;
    Verbosity verbosity = Verbosity::Normal;
};

// Drives the module as a host does: loads the library, configures it, takes
// the captures and releases it. Several cameras make a station: each gets a
// private instance of the library, and capture k of every camera is taken,
// all at once, before capture k+1. Ctrl-C or SIGTERM ends the replay after the
// capture in progress, with every output written for the captures taken;
// the result is then Interrupted or Terminated. With strict, Warnings when
// a capture handed over an unreadable image or none. Throws CommandError for
// what the user can fix.
ExitStatus runReplay(const ReplayOptions& options);

} // namespace folderfeed
