#pragma once

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace folderfeed {

// What the module told of the capture it has just taken, through the
// properties of its object (CaptureProvenance.h).
struct ModuleAccount {
    std::string folder;
    std::string outcome;
    std::string detail;
    // One for each image, in hand-over order.
    std::vector<std::string> paths;
    // camera1's kind of each image (an index into imageKindKeys); -1 for the
    // other cameras.
    std::vector<int> kinds;
    // Why each image is empty; empty texts for the others.
    std::vector<std::string> emptyReasons;
};

// The account that module gave of its last capture; none from a module that
// tells nothing, or one whose lists do not fit imageCount images.
std::optional<ModuleAccount> accountOf(const QObject& module, std::size_t imageCount);

} // namespace folderfeed
