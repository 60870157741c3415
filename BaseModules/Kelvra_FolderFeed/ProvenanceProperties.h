#pragma once

#include "CaptureJob.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

namespace folderfeed {

// What the host is told about the capture that run() has just taken: the
// properties of CaptureProvenance.h, which every host may read.
struct CaptureAccount {
    // Empty when there was no folder to take.
    std::string folder;
    std::int64_t number = 0;
    std::int64_t wraps = 0;
    // One of provenance::outcome.
    const char* outcome = nullptr;
    std::string detail;
    std::vector<ImageSource> sources;
};

// Sets the account's properties on module, replacing the last capture's. On
// the host's thread, before run() returns. Should they not fit in memory,
// they are all removed, so that none is left from an earlier capture.
void publishProvenance(QObject& module, const CaptureAccount& account) noexcept;

} // namespace folderfeed
