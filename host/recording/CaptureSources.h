#pragma once

#include <string>
#include <vector>

namespace folderfeed {

// Where the images of each capture of a replay come from. The module hands
// over images only; the program finds their folder and files again with the
// module's own walk, listing and selection code, as the module does: capture
// N reads the Nth capture folder, round and round.
class CaptureSources {
public:
    // Walks root; throws CommandError (BadRecording) when it cannot.
    CaptureSources(std::string root, std::string camera);

    std::size_t folderCount() const { return folders_.size(); }
    // Needs folderCount() > 0.
    const std::string& folderOf(int captureNumber) const;
    // The folder below the root, for labels: "day1/shot_0003".
    std::string shortFolderOf(int captureNumber) const;
    // The files that the capture hands over, in hand-over order, listed now.
    std::vector<std::string> pathsOf(int captureNumber) const;
    // For "camera1", the kind pass (0 to 5) that hands over each of those
    // files; empty for the other cameras.
    std::vector<int> kindsOf(int captureNumber) const;
    const std::string& root() const { return root_; }
    const std::vector<std::string>& folders() const { return folders_; }

private:
    std::string root_;
    std::string camera_;
    std::vector<std::string> folders_;
};

// Why the file at path came back as an empty image, found with the module's
// own check: "not BMP or TIFF content", ...; for a file that the check lets
// through, "truncated pixel data: ..." when the file ends before the pixel
// data that its header declares, else "the decoder failed".
std::string emptyImageReason(const std::string& path);

// The module's reason for the empty image of the file at path, made more
// precise where the module only says that its decoder failed: for a file
// that ends before the pixel data its header declares, "truncated pixel
// data: ...".
std::string refinedReason(const std::string& moduleReason, const std::string& path);

} // namespace folderfeed
