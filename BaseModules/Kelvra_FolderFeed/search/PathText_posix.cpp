/*
 * On POSIX a path's text is its bytes, so both directions pass them through unchanged.
 */
#include "PathText.h"

namespace folderfeed {

std::filesystem::path pathFromText(const std::string& text) {
    return std::filesystem::path(text);
}

std::string textOfPath(const std::filesystem::path& path) {
    return path.string();
}

} // namespace folderfeed
