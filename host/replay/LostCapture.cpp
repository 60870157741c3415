/*
 * Explains to the user why a capture handed over nothing, from the outcome the module reported.
 * Only the abandoned and skipped outcomes get a message; any other outcome yields nullopt, so the
 * caller adds nothing.
 */
#include "replay/LostCapture.h"

#include "CaptureProvenance.h"

#include <regex>

namespace folderfeed {

std::optional<std::string> lostCaptureMessage(const std::string& outcome, const std::string& detail,
                                              const std::string& folder) {
    if (outcome == provenance::outcome::abandoned) {
        // The module's words: "capture abandoned: not loaded within 60 s".
        static const std::regex deadline("within (\\d+) s");
        std::smatch match;
        const std::string within = std::regex_search(detail, match, deadline)
                                       ? "within its deadline of " + match[1].str() + " s"
                                       : "within its deadline";
        return "the capture was abandoned: the module did not load " + folder + " " + within +
               " and handed over nothing; the recording did not change, but a read did not "
               "return: check that the folder's files can be read (a network share that "
               "stopped answering holds every read)";
    }
    if (outcome == provenance::outcome::skipped) {
        return "the capture was skipped: earlier captures of this camera are still stuck "
               "loading, so the module handed over nothing for " +
               folder +
               " at once rather than start another read that would wait on the same files; "
               "check that the recording's files can be read (a network share that stopped "
               "answering holds every read)";
    }
    return std::nullopt;
}

} // namespace folderfeed
