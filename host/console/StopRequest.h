#pragma once

#include "console/ExitStatus.h"

#include <string>

namespace folderfeed {

// Ctrl-C (SIGINT) and SIGTERM, turned into a request to stop that a long
// command checks between two steps, so that it can finish the step in
// progress and write what it has. While an object lives, the first such
// signal only sets the request; a second one ends the program at once as
// usual, after removing the temporary files named to it, so that no
// half-written file is left behind.
class StopRequest {
public:
    StopRequest();
    ~StopRequest();

    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    bool requested() const;
    // "SIGINT" or "SIGTERM"; valid once requested() is true.
    const char* signalName() const;
    // Interrupted or Terminated, after the signal that came.
    ExitStatus exitStatus() const;

    // The temporary file that a second signal removes before the program
    // ends; an empty path removes none. Paths longer than 4095 bytes are not
    // taken.
    static void removeOnSecondSignal(const std::string& path);

    // A temporary folder of numbered pages that a second signal removes:
    // FOLDER/page-001.png to FOLDER/page-NNN.png for count pages (none for
    // 0), then the folder itself. An empty folder removes none.
    static void removePagesOnSecondSignal(const std::string& folder, int count);
};

} // namespace folderfeed
