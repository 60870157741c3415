#include "replay/LostCapture.h"

#include <regex>

namespace folderfeed {

std::optional<std::string> lostCaptureMessage(const std::vector<std::string>& moduleWarnings,
                                              const std::string& folder) {
    // The module's words: "[WARN]  FOLDER capture abandoned: not loaded
    // within 60 s", "[WARN]  FOLDER capture skipped: earlier captures are
    // still stuck loading".
    static const std::regex abandoned("capture abandoned: not loaded within (\\d+) s");
    for (const std::string& warning : moduleWarnings) {
        std::smatch match;
        if (std::regex_search(warning, match, abandoned)) {
            return "the capture was abandoned: the module did not load " + folder +
                   " within its deadline of " + match[1].str() +
                   " s and handed over nothing; the recording did not change, but a read did "
                   "not return: check that the folder's files can be read (a network share "
                   "that stopped answering holds every read)";
        }
        if (warning.find("capture skipped: earlier captures are still stuck loading") !=
            std::string::npos) {
            return "the capture was skipped: earlier captures of this camera are still stuck "
                   "loading, so the module handed over nothing for " +
                   folder +
                   " at once rather than start another read that would wait on the same "
                   "files; check that the recording's files can be read (a network share that "
                   "stopped answering holds every read)";
        }
    }
    return std::nullopt;
}

} // namespace folderfeed
