#include "replay/ReplayCommand.h"

#include "ParameterString.h"
#include "console/StopRequest.h"
#include "loading/ModuleLibrary.h"
#include "outputs/OutputChecks.h"
#include "recording/RecordingWalk.h"
#include "replay/AtOnce.h"
#include "replay/CameraLabels.h"
#include "replay/CameraReplay.h"
#include "replay/CapturePacing.h"
#include "replay/ReplayOutputs.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace folderfeed {

namespace {

using Clock = std::chrono::steady_clock;
using Cameras = std::vector<std::unique_ptr<CameraReplay>>;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One parameter string per camera.
std::vector<std::string> parameterStrings(const ReplayOptions& options) {
    if (!options.params.empty()) {
        return options.params;
    }
    std::vector<std::string> params;
    for (const std::string& camera : options.cameras) {
        // The second field and the number are kept by the module but not used.
        params.push_back(camera + ",folderfeed,1," + options.root);
    }
    return params;
}

// Capture numbers are whole numbers up to INT_MAX, the most a host's own
// count of captures holds: a replay whose last capture would be numbered
// past it is refused, naming both values, rather than numbered negatively.
std::string lastCaptureTooHigh(const ReplayOptions& options, int captures) {
    return "--start " + std::to_string(options.start) + " with " +
           (options.captures > 0 ? "--captures " + std::to_string(captures)
                                 : "one pass of " + std::to_string(captures) + " captures") +
           " would number the last capture " +
           std::to_string(static_cast<long long>(options.start) + captures - 1) +
           ", past the highest capture number " + std::to_string(INT_MAX) +
           ": lower --start or --captures";
}

std::string progressText(const char* what, int done, int total, double seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: %d of %d captures (%.1f captures/s)", what, done, total,
                  seconds > 0 ? done / seconds : 0.0);
    return text;
}

// The checks that need no module: the roots, and outputs that could never
// be written, so that such a replay fails before anything loads.
void checkBeforeLoading(const std::vector<std::string>& params, const ReplayOptions& options) {
    std::vector<std::string> roots;
    for (const std::string& param : params) {
        const ParameterString fields = parseParameterString(param);
        if (fields.complete()) {
            checkRecordingRoot(fields.root);
            roots.push_back(fields.root);
        }
    }
    if (options.captures > 0 && options.start > INT_MAX - (options.captures - 1)) {
        throw CommandError(ExitStatus::BadCommandLine,
                           lastCaptureTooHigh(options, options.captures));
    }
    if (options.saveFolder.empty() && options.sheetPath.empty()) {
        return;
    }
    // Outputs stay out of every folder that the walk reaches, links
    // followed: found by the module's own walk, as it will walk.
    std::vector<RecordingReach> recordings;
    for (const std::string& root : roots) {
        recordings.emplace_back(root);
    }
    if (!options.saveFolder.empty()) {
        checkPngWriter("--save");
        checkSaveFolder(options.saveFolder, nullptr);
        for (const RecordingReach& recording : recordings) {
            checkSaveFolder(options.saveFolder, &recording);
        }
    }
    if (!options.sheetPath.empty()) {
        checkPngWriter("--sheet");
        checkSheetPath(options.sheetPath, nullptr);
        for (const RecordingReach& recording : recordings) {
            checkSheetPath(options.sheetPath, &recording);
        }
    }
}

// One camera loads the library as any host does. A station needs a library
// of its own per camera, since one loaded library is one camera: a private
// instance each.
std::vector<ModuleLibrary> openLibraries(const std::string& path, std::size_t cameras) {
    std::vector<ModuleLibrary> libraries;
    try {
        if (cameras == 1) {
            libraries.emplace_back(path);
        }
        while (libraries.size() < cameras) {
            libraries.push_back(ModuleLibrary::openPrivate(path));
        }
    } catch (const ModuleLoadError& error) {
        throw CommandError(ExitStatus::ModuleNotLoaded, error.what());
    }
    return libraries;
}

Cameras configureCameras(const std::vector<ModuleLibrary>& libraries,
                         const std::vector<std::string>& params) {
    std::vector<std::string> labels(params.size());
    if (params.size() > 1) {
        std::vector<std::string> names;
        for (const std::string& param : params) {
            names.push_back(parseParameterString(param).camera);
        }
        labels = cameraLabels(names);
    }
    Cameras cameras;
    for (std::size_t c = 0; c < params.size(); ++c) {
        cameras.push_back(std::make_unique<CameraReplay>(libraries[c], params[c], labels[c]));
    }
    return cameras;
}

// Cameras of recordings of different lengths go round again at different
// captures, after which a station's capture no longer takes matching
// folders.
void warnAboutDifferentLengths(const Cameras& cameras) {
    const auto [fewest, most] =
        std::minmax_element(cameras.begin(), cameras.end(), [](const auto& a, const auto& b) {
            return a->folderCount() < b->folderCount();
        });
    if ((*fewest)->folderCount() == (*most)->folderCount()) {
        return;
    }
    std::string counts;
    for (const auto& camera : cameras) {
        counts += (counts.empty() ? "" : ", ") + camera->label() + " " +
                  std::to_string(camera->folderCount());
    }
    printNote("folderfeed: warning: the cameras' recordings have different numbers of capture "
              "folders (" +
              counts +
              "): each camera goes round again after its own last one, so from then on their "
              "captures no longer come from matching folders");
}

// To the end of the pass over the recording that the first capture is in;
// for a station, over the recording with the most capture folders.
int capturesToTake(const ReplayOptions& options, const Cameras& cameras) {
    if (options.captures > 0) {
        return options.captures;
    }
    int captures = 0;
    for (const auto& camera : cameras) {
        const int folders = camera->folderCount();
        captures = std::max(captures, folders - options.start % folders);
    }
    return captures;
}

// Gets every camera to capture `start` as a host would, taking and dropping
// the captures before it. Captures repeat with the recording's folders, so
// only the remainder of a whole number of passes needs taking.
void skipTo(const Cameras& cameras, int start, const StopRequest& stop) {
    if (start == 0) {
        return;
    }
    std::vector<int> toSkip;
    for (const auto& camera : cameras) {
        toSkip.push_back(start % camera->folderCount());
    }
    const int most = *std::max_element(toSkip.begin(), toSkip.end());
    const Clock::time_point begun = Clock::now();
    for (int skipped = 0; skipped < most && !stop.requested(); ++skipped) {
        runAtOnce(cameras.size(), [&](std::size_t c) {
            if (skipped < toSkip[c]) {
                cameras[c]->skip();
            }
        });
        if (secondsSince(begun) > 1.0) {
            showProgress(progressText("skipping", skipped + 1, most, secondsSince(begun)));
        }
    }
    clearProgress();
    for (std::size_t c = 0; c < cameras.size(); ++c) {
        const int folders = cameras[c]->folderCount();
        printNote(cameras[c]->note("starting at capture " + std::to_string(start) +
                                   ": the module has no seek, so " + std::to_string(toSkip[c]) +
                                   (toSkip[c] == 1 ? " capture was" : " captures were") +
                                   " taken and dropped to get there (captures repeat every " +
                                   std::to_string(folders) + ")"));
    }
}

// Capture `number` of every camera, all at once, as a station's trigger
// fires every camera together.
std::vector<CaptureRecord> takeAtOnce(const Cameras& cameras, int number) {
    std::vector<CaptureRecord> records(cameras.size());
    runAtOnce(cameras.size(), [&](std::size_t c) { records[c] = cameras[c]->take(number); });
    return records;
}

std::string strictNote(const Cameras& cameras, int incomplete) {
    std::string text = "folderfeed: --strict: " + std::to_string(incomplete) +
                       (incomplete == 1 ? " capture" : " captures") +
                       " handed over an unreadable image or none";
    if (cameras.size() > 1) {
        std::string byCamera;
        for (const auto& camera : cameras) {
            if (camera->incompleteCaptures() > 0) {
                byCamera += (byCamera.empty() ? " (" : ", ") + camera->label() + " " +
                            std::to_string(camera->incompleteCaptures());
            }
        }
        text += byCamera + ")";
    }
    return text + "; exit status 1";
}

} // namespace

ExitStatus runReplay(const ReplayOptions& options) {
    const std::vector<std::string> params = parameterStrings(options);
    checkBeforeLoading(params, options);
    // From here on, Ctrl-C lets the replay end in order.
    const StopRequest stop;
    const std::vector<ModuleLibrary> libraries = openLibraries(options.modulePath, params.size());
    const ModuleLogOutput logOutput(options.verbosity);
    const Cameras cameras = configureCameras(libraries, params);
    const bool station = cameras.size() > 1;
    if (station) {
        warnAboutDifferentLengths(cameras);
    }
    std::vector<const CameraReplay*> cameraList;
    for (const auto& camera : cameras) {
        cameraList.push_back(camera.get());
    }
    const int captures = capturesToTake(options, cameras);
    if (options.start > INT_MAX - (captures - 1)) {
        throw CommandError(ExitStatus::BadCommandLine, lastCaptureTooHigh(options, captures));
    }
    ReplayOutputs outputs(options.saveFolder, options.sheetPath, options.sheetRows, station);
    skipTo(cameras, options.start, stop);

    CapturePacing pacing(options.rate);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    for (int taken = 0; taken < captures && !stop.requested(); ++taken) {
        pacing.waitForNextCapture(stop);
        if (stop.requested()) {
            break;
        }
        const Clock::time_point captureStart = Clock::now();
        std::vector<CaptureRecord> records = takeAtOnce(cameras, options.start + taken);
        // The slowest camera held the station's capture.
        CaptureRecord& slowest =
            *std::max_element(records.begin(), records.end(), [](const auto& a, const auto& b) {
                return a.milliseconds < b.milliseconds;
            });
        if (pacing.recordCapture(captureStart, slowest.milliseconds)) {
            slowest.timeNote = pacing.overrunNote();
        }
        for (std::size_t c = 0; c < cameras.size(); ++c) {
            cameras[c]->report(records[c], outputs.tracesSources(), options.verbosity);
        }
        outputs.add(cameraList, records);
        // Long runs only: a short one is over before a progress line helps.
        if (secondsSince(start) > 1.0 &&
            std::chrono::duration<double>(Clock::now() - lastProgress).count() > 0.2) {
            showProgress(progressText("replaying", taken + 1, captures, secondsSince(start)));
            lastProgress = Clock::now();
        }
    }
    const double seconds = secondsSince(start);
    clearProgress();
    int incomplete = 0;
    for (const auto& camera : cameras) {
        printLine(camera->note(pacing.active()
                                   ? camera->totals().summary(seconds, pacing.achievedRate())
                                   : camera->totals().summary(seconds)));
        incomplete += camera->incompleteCaptures();
    }
    if (pacing.active()) {
        printLine(pacing.summary());
    }
    if (stop.requested()) {
        printNote(std::string("interrupted by ") + stop.signalName() + ": stopped after " +
                  std::to_string(cameras.front()->totals().captures()) + " of " +
                  std::to_string(captures) + " captures" + (station ? " of each camera" : "") +
                  "; the summary and the outputs hold the captures taken");
    }
    outputs.finish();
    if (stop.requested()) {
        return stop.exitStatus();
    }
    if (options.strict && incomplete > 0) {
        printNote(strictNote(cameras, incomplete));
        return ExitStatus::Warnings;
    }
    return ExitStatus::Success;
}

} // namespace folderfeed
