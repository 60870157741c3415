#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace folderfeed {

// How a camera name picks files out of a capture folder. The worker and the
// host's inspection tool both go through these functions, so what a recording
// check reports is what a replay loads.

enum class CameraMode { Camera1, Camera2, Camera3P, Camera3N, Unknown };

// The four cameras, in the order of CameraMode: the one table of camera
// names, for the module and the folderfeed program alike.
extern const std::array<const char*, 4> cameraNames;

// The camera name compared whole, letter case significant.
CameraMode cameraModeFor(const std::string& cameraName);

// The image kinds of "camera1", in the order in which they are handed over.
extern const std::array<const char*, 6> imageKindKeys;

// The listings of one capture folder: "bmp" for every camera, "tiff" for
// "camera2" only.
struct CaptureListing {
    std::vector<std::string> bmp;
    std::vector<std::string> tiff;
};

// Lists folder with the suffixes that cameraName's mode reads (nothing for an
// unknown name), in one pass over the folder, and keeps only the paths that
// contain cameraName: what listing each suffix on its own and then picking
// the camera's paths gives, in the same order.
CaptureListing listCaptureFolder(const std::string& folder, const std::string& cameraName);

// The paths that contain text anywhere (folder part included, letter case
// significant), in their order: how a camera name and an image-kind key pick
// paths.
std::vector<std::string> pathsContaining(const std::vector<std::string>& paths,
                                         const std::string& text);

// The number of "camera1" kind passes that look for a kind: one pass per
// selected path, so fewer than six selected paths never reach the later kinds.
std::size_t imageKindPasses(std::size_t selectedPaths);

// The listed paths that cameraName loads, in hand-over order. A path belongs
// to the camera when it contains the name anywhere, folder part included.
// "camera1" takes its paths by image kind, one pass per kind, with as many
// passes as it selected paths (so fewer than six paths never reach the later
// kinds); "camera2" takes its "bmp" paths, then its "tiff" paths; the other
// cameras take their paths in listing order.
std::vector<std::string> selectPathsToLoad(const std::string& cameraName,
                                           const CaptureListing& listing);

// One file that a capture hands over, and for "camera1" the kind pass that
// takes it: an index into imageKindKeys; -1 for the other cameras.
struct SelectedFile {
    std::string path;
    int kind = -1;
};

// selectPathsToLoad with each path's kind.
std::vector<SelectedFile> selectFilesToLoad(const std::string& cameraName,
                                            const CaptureListing& listing);

} // namespace folderfeed
