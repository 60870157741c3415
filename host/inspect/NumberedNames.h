#pragma once

#include "inspect/InspectWarning.h"

#include <string>
#include <vector>

namespace folderfeed {

// Capture folders numbered without zero padding, "capture_1" ...
// "capture_12": the walk takes names in text order, so "capture_10" comes
// before "capture_2". Sibling folders whose names differ only in their
// numbers are compared as numbers; where the walk takes two of them out of
// numeric order, one warning per parent folder names the first such pair.
// folders are the capture folders in walk order; root is the recording's
// root as given, which every folder begins with.
std::vector<InspectWarning> checkNumberWidths(const std::vector<std::string>& folders,
                                              const std::string& root);

} // namespace folderfeed
