#pragma once

#include "console/ExitStatus.h"

#include <string>

namespace folderfeed {

struct SelectOptions {
    std::string root;
    std::string out;
    int from = 0;
    // -1: the last capture folder.
    int to = -1;
    std::string match;
};

// Writes OUT, a new recording root that holds one folder per chosen capture
// folder, named with the folder's capture number, zero-padded, and its path
// below the root ("0017_line2_part_00017"), so that the module replays them
// in the order of the recording; a host can be pointed at it as at any
// recording. Each holds a link to every file of its capture folder, under
// the same name, and nothing else: the capture folder's sub-folders are
// captures of their own, in OUT only when chosen. OUT appears whole or not
// at all. Throws CommandError.
ExitStatus runSelect(const SelectOptions& options);

} // namespace folderfeed
