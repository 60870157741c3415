#pragma once

#include "search/FileIdentity.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace folderfeed {

// Checks of the program's outputs before the first capture, so that a run
// that cannot write what it was asked for fails at once, not after an hour
// of captures. Each throws CommandError with a message that says what to do.

// The folders of a recording as the module's walk reaches them: the root
// and every capture folder, links followed. An output inside any of them
// would change the recording (a new folder beneath the root is a capture),
// whatever its path text says: a capture folder may be a link to a folder
// elsewhere, and a path through that folder lies inside the recording too.
class RecordingReach {
public:
    // Walks root (RecordingWalk.h) and knows each folder by its identity.
    explicit RecordingReach(const std::string& root);
    // The same, from the capture folders of an earlier walk of root.
    RecordingReach(const std::string& root, std::vector<std::string> folders);

    const std::string& root() const { return root_; }

    // Where path, existing or not, would lie in the recording: the text of
    // the folder that holds it, as the walk found it, and the link on the
    // way from the root to that folder, if any. nullopt outside it.
    struct Place {
        std::string folder;
        std::string link;
    };
    std::optional<Place> placeOf(const std::string& path) const;

private:
    std::string root_;
    std::unordered_map<FileIdentity, std::string, FileIdentityHash> folders_;
};

// --save DIR: a folder, new or empty, and outside the recording, since every
// folder beneath the root is a capture: the saved folders would become
// captures of the recording.
void checkSaveFolder(const std::string& folder, const RecordingReach* recording);

// --sheet FILE.png: not a folder, and outside the recording.
void checkSheetPath(const std::string& path, const RecordingReach* recording);

// OUT of select: outside the recording, since its folders would become
// captures.
void checkSelectionFolder(const std::string& folder, const RecordingReach& recording);

// The PNG encoder that --sheet and --save write with: an OpenCV built
// without it fails here, not after the last capture.
void checkPngWriter(const std::string& option);

} // namespace folderfeed
