#pragma once

#include <optional>
#include <string>
#include <vector>

namespace folderfeed {

// What became of a capture that handed over nothing, as the module's own
// warnings tell it: abandoned at the module's deadline (a read that did not
// return, such as a network share that stopped answering), or skipped at
// once while earlier captures are still stuck. The line says what happened,
// the deadline, the folder and what to check; nullopt when no warning says
// so, and the capture's emptiness has another cause.
std::optional<std::string> lostCaptureMessage(const std::vector<std::string>& moduleWarnings,
                                              const std::string& folder);

} // namespace folderfeed
