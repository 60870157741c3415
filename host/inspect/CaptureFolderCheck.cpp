/*
 * Builds the report for one capture folder from the module's own listing, selection and file
 * check, then adds warnings about what a user is likely to trip over there. checkCaptureFolder
 * runs the helpers in a fixed order: the folder's path, an empty selection, the selected files,
 * camera1's image kinds and, last, near-miss file names. checkImageKinds fills a set of paths it
 * has already warned about, and checkLookAlikes skips those paths, so one file gets no second
 * warning. namesInPath is public, so the same path warnings can be built for paths other than a
 * capture folder's.
 */
#include "inspect/CaptureFolderCheck.h"

#include "CaptureSelection.h"
#include "decoding/ImageDecoding.h"
#include "decoding/ImageFileCheck.h"
#include "recording/RecordingWalk.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

// Each byte goes through unsigned char, because std::tolower of a negative char value is
// undefined.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Case-sensitive substring test; an empty part is always found.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The size test comes first so that the compare offset cannot wrap around; every text ends with an
// empty suffix.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Extensions of files that someone might have meant as camera images.
bool looksLikeImage(const std::string& lowerName) {
    // Matched against the lower-cased name, so ".TIFF" counts too. The list is wider than what any
    // camera reads, so the files it reads not can be reported as near misses.
    static const char* const extensions[] = {".bmp", ".dib",  ".tif", ".tiff", ".png",
                                             ".jpg", ".jpeg", ".pgm", ".ppm",  ".pnm"};
    return std::any_of(
        std::begin(extensions), std::end(extensions),
        [&lowerName](const char* extension) { return endsWith(lowerName, extension); });
}

// Message text only; it must name the same suffixes that readsSuffixOf accepts.
std::string suffixesReadBy(CameraMode mode) {
    return mode == CameraMode::Camera2 ? "'bmp' or 'tiff'" : "'bmp'";
}

// No dot is required, so "xbmp" is read; Camera2 also takes "tiff", but not "tif".
bool readsSuffixOf(CameraMode mode, const std::string& lowerName) {
    return endsWith(lowerName, "bmp") ||
           (mode == CameraMode::Camera2 && endsWith(lowerName, "tiff"));
}

// "camera1": files that carry no kind, kinds that the pass-count rule never
// reaches, and kinds that are missing.
void checkImageKinds(const CaptureListing& listing, const std::string& cameraName,
                     CaptureFolderReport& report, std::set<std::string>& explained) {
    // Only the bmp listing's paths that contain the camera name are checked; with none, no kind
    // warning is given at all, and the empty selection is reported elsewhere.
    const std::vector<std::string> names = pathsContaining(listing.bmp, cameraName);
    if (names.empty()) {
        return;
    }
    // The number of leading entries of imageKindKeys that are read for this many files; a file
    // whose first kind lies at or beyond it is reported as skipped below.
    const std::size_t passes = imageKindPasses(names.size());
    std::vector<std::string> missing;
    // A kind counts as present when any whole path contains its key, so a key in a folder part of
    // the path also counts.
    for (std::size_t kind = 0; kind < imageKindKeys.size(); ++kind) {
        const bool present =
            std::any_of(names.begin(), names.end(), [kind](const std::string& path) {
                return contains(path, imageKindKeys[kind]);
            });
        if (!present) {
            missing.push_back(imageKindKeys[kind]);
        }
    }
    if (!missing.empty()) {
        std::string list;
        for (const std::string& kind : missing) {
            // Joined with ", ", e.g. two missing kinds a and b give "a, b".
            list += (list.empty() ? "" : ", ") + kind;
        }
        report.warnings.push_back({WarningKind::MissingImageKinds, "missing image kinds: " + list});
    }
    // Indices are pushed in ascending order, so kinds.front() is the lowest kind a file names;
    // only that kind decides. With passes 3, a file whose lowest kind index is 4 is warned as
    // skipped.
    for (const std::string& path : names) {
        std::vector<std::size_t> kinds;
        for (std::size_t kind = 0; kind < imageKindKeys.size(); ++kind) {
            if (contains(path, imageKindKeys[kind])) {
                kinds.push_back(kind);
            }
        }
        if (kinds.empty()) {
            report.warnings.push_back(
                {WarningKind::ImageKindNotLoaded,
                 "not loaded, its name has none of the six image kinds: " + path});
            // Recorded so that checkLookAlikes does not warn about the same file again.
            explained.insert(path);
        } else if (kinds.front() >= passes) {
            report.warnings.push_back({WarningKind::ImageKindNotLoaded,
                                       "not loaded, " + std::string(imageKindKeys[kinds.front()]) +
                                           " is skipped: with " + std::to_string(names.size()) +
                                           " camera1 files only the first " +
                                           std::to_string(passes) + " kinds are read: " + path});
            explained.insert(path);
        }
    }
}

// Files whose names mention the camera, but not in a way the module takes.
void checkLookAlikes(const std::string& folder, const std::string& cameraName, CameraMode mode,
                     const std::vector<std::string>& selected,
                     const std::set<std::string>& explained, CaptureFolderReport& report) {
    // Selected paths are looked up by the folder/name spelling built below, so they only match
    // when spelled the same way.
    const std::set<std::string> loaded(selected.begin(), selected.end());
    const std::string lowerCamera = lowerCase(cameraName);
    std::error_code error;
    std::vector<std::string> names;
    // The error_code forms do not throw: a failure to open or to step just ends the listing, and
    // the names gathered so far are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Sorted, so warnings come in name order and not in the order the directory returns.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = (fs::path(folder) / name).string();
        const std::string lowerName = lowerCase(name);
        // Loaded and already explained files are passed over, as are names that do not mention the
        // camera in any letter case and names without an image extension.
        if (loaded.count(path) != 0 || explained.count(path) != 0 ||
            !contains(lowerName, lowerCamera) || !looksLikeImage(lowerName)) {
            continue;
        }
        // The name matches the camera only in lower case, so the letter case is what differs.
        if (!contains(path, cameraName)) {
            report.warnings.push_back({WarningKind::LookAlikeNotLoaded,
                                       "not loaded, the camera name's letter case differs from '" +
                                           cameraName + "': " + path});
        } else if (!readsSuffixOf(mode, lowerName)) {
            // Reached when the camera name matches exactly but the suffix is not one this camera
            // reads; a file that has both right and is still not selected gets no warning here.
            const std::string hint = mode == CameraMode::Camera2 && endsWith(lowerName, ".tif")
                                         ? " ('.tif' is not 'tiff')"
                                         : "";
            report.warnings.push_back(
                {WarningKind::LookAlikeNotLoaded, "not loaded, " + cameraName +
                                                      " reads only names ending in " +
                                                      suffixesReadBy(mode) + hint + ": " + path});
        }
    }
}

// A folder with sub-folders and not a single file: users take it for a
// grouping level, but the walk makes it a capture of its own.
bool holdsOnlyFolders(const std::string& folder) {
    // Any entry that is not a folder, including one whose status cannot be read, ends the scan
    // with false.
    std::error_code error;
    bool anyFolder = false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_directory(statusError)) {
            return false;
        }
        anyFolder = true;
    }
    // False for an empty folder, and also when the listing failed to open or stopped on an error.
    return anyFolder && !error;
}

// Selected files that the module's own check turns away, without decoding.
// They are checked as one capture, in hand-over order: files decoded beyond
// the memory ratio share one floor per capture.
void checkSelectedFiles(const std::vector<std::string>& selected, CaptureFolderReport& report) {
    // Paths already reported; a duplicate in the selection is warned about once.
    std::set<std::string> checked;
    FileBytes buffer;
    // One CaptureDecoding for the whole selection, so that state it keeps from file to file
    // carries over as it does in one capture.
    CaptureDecoding capture(buffer);
    for (const std::string& path : selected) {
        // check runs before the duplicate test, so the decoder sees every path in hand-over order,
        // repeats included, just as the module does.
        const ImageFileProblem problem = capture.check(path);
        if (!checked.insert(path).second) {
            continue;
        }
        std::error_code error;
        // With an error_code, is_directory gives false when the status cannot be read, so such a
        // path goes on to the file check.
        if (fs::is_directory(path, error)) {
            report.warnings.push_back(
                {WarningKind::EmptyImage,
                 "selected path is a folder, handed over as an empty image: " + path});
            continue;
        }
        // The shortfall test runs only for files the module's check accepts.
        if (problem != ImageFileProblem::None) {
            report.warnings.push_back(
                {WarningKind::EmptyImage, std::string("handed over as an empty image, ") +
                                              describeProblem(problem) + ": " + path});
        } else if (const std::optional<PixelDataShortfall> shortfall = missingPixelData(path)) {
            // Some layouts decode in part (planes stored apart): an empty
            // image is likely, not certain.
            report.warnings.push_back({WarningKind::TruncatedFile,
                                       describeShortfall(*shortfall) +
                                           ": handed over as an empty image, or an incomplete "
                                           "one: " +
                                           path});
        }
    }
}

} // namespace

// Both tests are case-sensitive substring searches over the whole path; each image kind found
// gives its own warning, and cameras other than Camera1 get only the camera-name test.
std::vector<InspectWarning> namesInPath(const std::string& path, const std::string& cameraName,
                                        const std::string& where) {
    std::vector<InspectWarning> warnings;
    const CameraMode mode = cameraModeFor(cameraName);
    if (contains(path, cameraName)) {
        warnings.push_back(
            {WarningKind::NameInFolderPath, where + " contains '" + cameraName + "' (" + path +
                                                "): every file beneath it whose name ends in " +
                                                suffixesReadBy(mode) + " is taken for " +
                                                cameraName + ", other cameras' files included"});
    }
    if (mode != CameraMode::Camera1) {
        return warnings;
    }
    for (const char* kind : imageKindKeys) {
        if (contains(path, kind)) {
            warnings.push_back({WarningKind::NameInFolderPath,
                                where + " contains the image kind '" + kind + "' (" + path +
                                    "): every camera1 file beneath it is handed over again in " +
                                    kind + "'s pass"});
        }
    }
    return warnings;
}

CaptureFolderReport checkCaptureFolder(const std::string& folder, const std::string& root,
                                       const std::string& cameraName) {
    const CameraMode mode = cameraModeFor(cameraName);
    const CaptureListing listing = listCaptureFolder(folder, cameraName);
    CaptureFolderReport report;
    // The paths in the module's own selection order, which is the order the image numbers in the
    // listing follow.
    report.selected = selectPathsToLoad(cameraName, listing);
    // These count the listing's entries that contain the camera name, not the selected paths.
    report.selectedBmp = pathsContaining(listing.bmp, cameraName).size();
    report.selectedTiff = pathsContaining(listing.tiff, cameraName).size();

    // The root's own path is checked once for the whole recording.
    const std::string belowRoot = folderBelowRoot(folder, root);
    for (InspectWarning& warning : namesInPath(belowRoot, cameraName, "the folder path")) {
        report.warnings.push_back(std::move(warning));
    }
    // An empty selection is explained in one of two ways: a folder holding only sub-folders, or a
    // folder with nothing for this camera.
    if (report.selected.empty()) {
        if (holdsOnlyFolders(folder)) {
            report.warnings.push_back(
                {WarningKind::FolderOfFolders,
                 "holds only folders, yet is a capture of its own (every folder beneath the "
                 "root is one capture, each before the folders inside it): this capture hands "
                 "over no images"});
        } else {
            report.warnings.push_back(
                {WarningKind::NothingForCamera,
                 "nothing for " + cameraName + " here: this capture hands over no images"});
        }
    }
    // Does nothing for an empty selection.
    checkSelectedFiles(report.selected, report);
    std::set<std::string> explained;
    // Must run before checkLookAlikes, which relies on the explained set it fills.
    if (mode == CameraMode::Camera1) {
        checkImageKinds(listing, cameraName, report, explained);
    }
    checkLookAlikes(folder, cameraName, mode, report.selected, explained, report);
    return report;
}

} // namespace folderfeed
