/*
 * Runs the inspect command: it resolves root and camera, either from the options or from a whole
 * parameter string, prints the recording-wide warnings, checks every capture folder in walk order,
 * and then prints each capture and a summary. One map counts every warning by kind; it feeds the
 * summary and decides the exit status. With --quiet, and once a recording-wide warning says the
 * camera selects nothing, folder warnings that only say so again are counted but not printed.
 */
#include "inspect/InspectCommand.h"

#include "ParameterString.h"
#include "console/Console.h"
#include "inspect/CaptureFolderCheck.h"
#include "inspect/NumberedNames.h"
#include "inspect/RecordingCheck.h"
#include "recording/CameraNames.h"
#include "recording/RecordingWalk.h"

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace folderfeed {

namespace {

// "3 warnings (image count: 1, empty image: 2)", kinds in their order.
std::string warningSummary(const std::map<WarningKind, std::size_t>& byKind) {
    // std::map orders kinds by enum value, so they are listed in WarningKind's declaration order.
    // {ImageCount: 1, EmptyImage: 2} gives "3 warnings (image count: 1, empty image: 2)", and an
    // empty map gives "0 warnings".
    std::size_t total = 0;
    std::string kinds;
    for (const auto& [kind, count] : byKind) {
        total += count;
        kinds += std::string(kinds.empty() ? " (" : ", ") + warningKindName(kind) + ": " +
                 std::to_string(count);
    }
    return std::to_string(total) + (total == 1 ? " warning" : " warnings") + kinds +
           (kinds.empty() ? "" : ")");
}

// The checks of the recording as a whole, before the capture folders.
std::vector<InspectWarning> recordingWarnings(const std::string& root, const std::string& camera,
                                              const std::vector<std::string>& folders) {
    // For an unknown camera only that message is added and the file search is skipped; with no
    // folders, the search is skipped too.
    std::vector<InspectWarning> warnings = checkRoot(root, camera, folders.size());
    if (const std::optional<std::string> message = unknownCameraMessage(camera)) {
        warnings.push_back({WarningKind::CameraSelectsNothing, *message});
    } else if (!folders.empty() && !anyFolderHasFilesFor(camera, folders)) {
        warnings.push_back({WarningKind::CameraSelectsNothing, noFilesForCameraMessage(camera)});
    }
    for (InspectWarning& warning : checkNumberWidths(folders, root)) {
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

// 1 gives "1 image", 0 and 2 give "0 images" and "2 images".
std::string counted(std::size_t count, const char* singular, const char* plural) {
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

} // namespace

ExitStatus runInspect(const InspectOptions& options) {
    ParameterString fields;
    fields.camera = options.camera;
    fields.root = options.root;
    if (!options.param.empty()) {
        // The parsed string replaces both fields, so the root and camera options are then ignored;
        // an incomplete string ends the command with BadRecording before anything is printed.
        fields = parseParameterString(options.param);
        if (!fields.complete()) {
            throw CommandError(ExitStatus::BadRecording,
                               "parameter string '" + options.param +
                                   "' is refused by the module: it needs four comma-separated "
                                   "fields, camera,field2,number,root, and no leading comma");
        }
    }
    const std::string& root = fields.root;
    const std::string& camera = fields.camera;
    const std::vector<std::string> folders = captureFoldersOf(root);
    std::map<WarningKind, std::size_t> warningsByKind;

    for (const InspectWarning& warning : recordingWarnings(root, camera, folders)) {
        printLine("warning: " + warning.text);
        ++warningsByKind[warning.kind];
    }
    // Once the recording as a whole is said to have nothing for the camera,
    // each folder's saying so again is only counted with --quiet.
    const bool quietRepeats = options.verbosity == Verbosity::Quiet &&
                              warningsByKind.count(WarningKind::CameraSelectsNothing) > 0;
    // Only NothingForCamera and LookAlikeNotLoaded are held back, and only when quietRepeats
    // holds.
    const auto repeatsTheWhole = [quietRepeats](const InspectWarning& warning) {
        return quietRepeats && (warning.kind == WarningKind::NothingForCamera ||
                                warning.kind == WarningKind::LookAlikeNotLoaded);
    };
    std::size_t leftOut = 0;

    // A camera that the module does not know selects nothing anywhere: one
    // warning above says so, not one per capture folder.
    const bool knownCamera = !unknownCameraMessage(camera).has_value();
    std::vector<CaptureFolderReport> reports;
    // An unknown camera still gets one empty report per folder, so that reports[number] keeps
    // lining up with folders[number] below.
    reports.reserve(folders.size());
    // A recording on a share takes a while: a long check shows how far it is.
    const auto begun = std::chrono::steady_clock::now();
    for (const std::string& folder : folders) {
        reports.push_back(knownCamera ? checkCaptureFolder(folder, root, camera)
                                      : CaptureFolderReport{});
        // Progress appears only after the first second has passed and is then updated after each
        // folder.
        if (std::chrono::steady_clock::now() - begun > std::chrono::seconds(1)) {
            showProgress("inspecting: " + std::to_string(reports.size()) + " of " +
                         counted(folders.size(), "capture folder", "capture folders"));
        }
    }
    // Cleared before any further line is printed, so the progress text does not mix with the
    // output.
    clearProgress();
    // Runs once every report exists and before the loop below reads their warnings.
    checkImageCounts(reports, camera);

    std::size_t images = 0;
    for (std::size_t number = 0; number < reports.size(); ++number) {
        const CaptureFolderReport& report = reports[number];
        images += report.selected.size();
        std::vector<const InspectWarning*> shown;
        for (const InspectWarning& warning : report.warnings) {
            // Counted before the hiding test, so hidden warnings still reach the summary and the
            // exit status.
            ++warningsByKind[warning.kind];
            if (repeatsTheWhole(warning)) {
                ++leftOut;
            } else {
                shown.push_back(&warning);
            }
        }
        // With --quiet, a capture with nothing to show is skipped and selected images are never
        // listed.
        if (options.verbosity == Verbosity::Quiet && shown.empty()) {
            continue;
        }
        // Captures are numbered from 0, in the same order as folders.
        printLine("capture " + std::to_string(number) + ": " + folders[number]);
        if (options.verbosity != Verbosity::Quiet) {
            for (std::size_t i = 0; i < report.selected.size(); ++i) {
                printLine("  image " + std::to_string(i) + ": " + report.selected[i]);
            }
        }
        for (const InspectWarning* warning : shown) {
            printLine("  warning: " + warning->text);
        }
    }
    if (leftOut > 0) {
        printLine(counted(leftOut, "warning", "warnings") +
                  " of the capture folders that only repeat the first are counted, not shown "
                  "(without --quiet they are)");
    }
    printLine(counted(folders.size(), "capture folder", "capture folders") + ", " +
              counted(images, "image", "images") + " for " + camera + ", " +
              warningSummary(warningsByKind));
    // Warnings whenever any warning was counted, hidden ones included.
    return warningsByKind.empty() ? ExitStatus::Success : ExitStatus::Warnings;
}

} // namespace folderfeed
