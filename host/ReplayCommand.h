#pragma once

#include "Console.h"
#include "ExitStatus.h"

#include <string>

struct ReplayOptions {
    std::string root;
    std::string camera;
    // The whole four-field parameter string; replaces root and camera.
    std::string param;
    std::string modulePath;
    // 0: to the end of the pass over the recording that the first capture is in.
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
// the captures and releases it. Ctrl-C or SIGTERM ends the replay after the
// capture in progress, with every output written for the captures taken;
// the result is then Interrupted or Terminated. With strict, Warnings when
// a capture handed over an unreadable image or none. Throws CommandError for
// what the user can fix.
ExitStatus runReplay(const ReplayOptions& options);
