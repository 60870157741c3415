#pragma once

#include <optional>
#include <string>

namespace folderfeed {

// What became of a capture that handed over nothing, as the module tells it
// (its outcome and detail, CaptureProvenance.h): abandoned at the module's
// deadline (a read that did not return, such as a network share that stopped
// answering), or skipped at once while earlier captures are still stuck. The
// line says what happened, the deadline, the folder and what to check;
// nullopt for the other outcomes.
std::optional<std::string> lostCaptureMessage(const std::string& outcome, const std::string& detail,
                                              const std::string& folder);

} // namespace folderfeed
