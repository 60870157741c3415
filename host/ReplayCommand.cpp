#include "ReplayCommand.h"

#include "CameraNames.h"
#include "CapturePacing.h"
#include "CaptureReport.h"
#include "CaptureSources.h"
#include "ContactSheetFile.h"
#include "ImageSaving.h"
#include "Manifest.h"
#include "ModuleLibrary.h"
#include "OutputChecks.h"
#include "ParameterFields.h"
#include "RecordingWalk.h"
#include "StopRequest.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string parameterString(const ReplayOptions& options) {
    if (!options.param.empty()) {
        return options.param;
    }
    // The second field and the number are kept by the module but not used.
    return options.camera + ",folderfeed,1," + options.root;
}

// The module reads the number field with std::stoi: leading blanks and a
// sign are taken, and so is a number followed by other text.
std::string badNumberMessage(const std::string& param, const std::string& number,
                             const std::logic_error& error) {
    const bool outOfRange = dynamic_cast<const std::out_of_range*>(&error) != nullptr;
    return "parameter string '" + param + "': its third field, the number, is '" + number + "', " +
           (outOfRange ? "out of range: the module takes -2147483648 to 2147483647"
                       : "not a number: the module reads it as a whole number, for example 1");
}

void configure(Base& module, const std::string& param) {
    module.setParam(nullptr, QByteArray(param.data(), static_cast<int>(param.size())));
    bool accepted = false;
    try {
        accepted = module.applyParam(nullptr);
    } catch (const std::system_error& error) {
        // filesystem_error included: its message names the path.
        throw CommandError(ExitStatus::BadRecording,
                           std::string("cannot walk the recording: ") + error.what());
    } catch (const std::logic_error& error) {
        // std::stoi's invalid_argument and out_of_range for the number field.
        throw CommandError(ExitStatus::BadRecording,
                           badNumberMessage(param, parameterFieldsOf(param).number, error));
    }
    if (!accepted) {
        throw CommandError(ExitStatus::BadRecording,
                           "parameter string '" + param +
                               "' rejected by the module: it needs four comma-separated "
                               "fields, camera,field2,number,root, and no leading comma");
    }
}

std::string progressText(const char* what, int done, int total, double seconds) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: %d of %d captures (%.1f captures/s)", what, done, total,
                  seconds > 0 ? done / seconds : 0.0);
    return text;
}

// One capture as the program reports and records it.
struct CaptureRecord {
    int number = 0;
    std::vector<cv::Mat> images;
    double milliseconds = 0;
    std::string timeNote;
    // The files behind the images, one per image; empty when the folder no
    // longer lists as many files as the module handed over images.
    std::vector<std::string> sources;
    // Why each empty image is empty, by index; empty text for the others.
    std::vector<std::string> emptyReasons;
    bool sourcesChanged = false;

    bool hasEmptyImage() const {
        for (const cv::Mat& image : images) {
            if (image.empty()) {
                return true;
            }
        }
        return false;
    }
    // What --strict fails on.
    bool isIncomplete() const { return images.empty() || hasEmptyImage(); }
};

// Finds the files of the capture again, when something needs them: the
// manifest, or an empty image whose reason is to be told.
void traceSources(CaptureRecord& record, const CaptureSources& sources, bool always) {
    record.emptyReasons.assign(record.images.size(), std::string());
    if (!always && !record.hasEmptyImage()) {
        return;
    }
    std::vector<std::string> paths = sources.pathsOf(record.number);
    if (paths.size() != record.images.size()) {
        record.sourcesChanged = true;
        paths.clear();
    }
    record.sources = std::move(paths);
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        if (record.images[i].empty()) {
            record.emptyReasons[i] = record.sources.empty() ? "unknown, the capture folder changed"
                                                            : emptyImageReason(record.sources[i]);
        }
    }
}

void printCapture(const CaptureRecord& record, const CaptureSources& sources, Verbosity verbosity) {
    const bool problem = record.isIncomplete() || record.sourcesChanged;
    if (verbosity == Verbosity::Quiet && !problem && record.timeNote.empty()) {
        return;
    }
    printLine(captureLine(record.number, sources.shortFolderOf(record.number), record.images,
                          record.milliseconds, record.timeNote));
    if (record.sourcesChanged) {
        printLine("  the folder " + sources.folderOf(record.number) + " now lists a different " +
                  "number of files than the module read: did the recording change?");
    }
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        if (record.images[i].empty()) {
            printLine("  image " + std::to_string(i) + ": empty, " + record.emptyReasons[i] +
                      (record.sources.empty() ? std::string() : ": " + record.sources[i]));
        }
    }
}

void addToManifest(Manifest& manifest, const CaptureRecord& record, const std::string& folder,
                   const std::vector<std::filesystem::path>& saved) {
    if (record.images.empty()) {
        manifest.addCaptureWithoutImages(record.number, folder);
    }
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        manifest.addImage(record.number, folder, i,
                          record.sources.empty() ? std::string() : record.sources[i],
                          record.images[i], record.emptyReasons[i], saved[i].generic_string());
    }
    manifest.flush();
}

std::vector<SheetImage> sheetImagesOf(const CaptureRecord& record, const CaptureSources& sources) {
    std::vector<int> kinds = sources.kindsOf(record.number);
    if (kinds.size() != record.images.size()) {
        kinds.assign(record.images.size(), -1); // the folder changed: no kinds to tell
    }
    std::vector<SheetImage> images;
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        images.push_back(SheetImage{record.images[i], kinds[i]});
    }
    return images;
}

// Says once, before the first capture, when the camera will hand over
// nothing at all: a name the module does not know ("camera2 ", "Camera2"),
// or one that no capture folder has a file for.
void warnAboutEmptyCamera(const std::string& camera, const CaptureSources& sources) {
    if (const std::optional<std::string> message = unknownCameraMessage(camera)) {
        printNote("folderfeed: warning: " + *message);
    } else if (!anyFolderHasFilesFor(camera, sources.folders())) {
        printNote("folderfeed: warning: " + noFilesForCameraMessage(camera));
    }
}

// One camera's replay: its module, where its images come from and where its
// captures go. The captures of a replay are taken one after another through
// take().
class CameraReplay {
public:
    CameraReplay(ModuleLibrary& library, const ReplayOptions& options)
        : options_(options), module_(library.createModule()), param_(parameterString(options)) {
        configure(*module_, param_);
        fields_ = parameterFieldsOf(param_);
        // The module walked the same root a moment ago, so this fails only
        // when the recording changes under our feet.
        sources_ = std::make_unique<CaptureSources>(fields_.root, fields_.camera);
        if (sources_->folderCount() == 0) {
            // Whatever --captures asks for: a replay of nothing but empty
            // captures is never what was meant.
            throw CommandError(ExitStatus::BadRecording, noCaptureFoldersMessage(fields_.root));
        }
        warnAboutEmptyCamera(fields_.camera, *sources_);
    }

    int folderCount() const { return static_cast<int>(sources_->folderCount()); }

    // Opens the outputs, so that one that cannot be written fails before
    // the first capture.
    void openOutputs() {
        if (!options_.saveFolder.empty()) {
            manifest_.emplace(std::filesystem::path(options_.saveFolder) / "manifest.csv");
        }
        if (!options_.sheetPath.empty()) {
            sheet_ = std::make_unique<ContactSheetFile>(options_.sheetPath, options_.sheetRows);
        }
    }

    // Takes one capture and drops its images: how a host gets past the
    // captures before the one it wants.
    void skip() {
        std::vector<cv::Mat> dropped;
        module_->run();
        module_->getResult(dropped, nullptr);
    }

    CaptureRecord take(int number) {
        CaptureRecord record;
        record.number = number;
        const Clock::time_point start = Clock::now();
        module_->run();
        module_->getResult(record.images, nullptr);
        record.milliseconds = secondsSince(start) * 1000.0;
        return record;
    }

    void report(CaptureRecord& record) {
        traceSources(record, *sources_, manifest_.has_value());
        printCapture(record, *sources_, options_.verbosity);
        totals_.add(record.images);
        incomplete_ += record.isIncomplete() ? 1 : 0;
        if (manifest_) {
            const std::vector<std::filesystem::path> saved =
                saveCaptureImages(options_.saveFolder, record.number, record.images);
            addToManifest(*manifest_, record, sources_->folderOf(record.number), saved);
        }
        if (sheet_) {
            sheet_->addCapture(record.number, sources_->shortFolderOf(record.number),
                               sheetImagesOf(record, *sources_));
        }
    }

    const ReplayTotals& totals() const { return totals_; }
    int incompleteCaptures() const { return incomplete_; }

    void finishOutputs() {
        if (sheet_) {
            printNote(sheet_->finish());
            sheet_.reset();
        }
        if (manifest_) {
            printNote("images saved under " + options_.saveFolder + ", listed in " +
                      manifest_->path().string());
        }
    }

private:
    const ReplayOptions& options_;
    // Released through destory before the library goes.
    ModulePtr module_;
    std::string param_;
    ParameterFields fields_;
    std::unique_ptr<CaptureSources> sources_;
    std::optional<Manifest> manifest_;
    std::unique_ptr<ContactSheetFile> sheet_;
    ReplayTotals totals_;
    int incomplete_ = 0;
};

// The checks that need no module: the root, and outputs that could never
// be written, so that such a replay fails before anything loads.
void checkBeforeLoading(const ReplayOptions& options) {
    const ParameterFields fields = parameterFieldsOf(parameterString(options));
    if (fields.complete) {
        checkRecordingRoot(fields.root);
    }
    if (!options.saveFolder.empty()) {
        checkPngWriter("--save");
        checkSaveFolder(options.saveFolder, fields.root);
    }
    if (!options.sheetPath.empty()) {
        checkPngWriter("--sheet");
        checkSheetPath(options.sheetPath, fields.root);
    }
}

// Gets the module to capture `start` as a host would, taking and dropping
// the captures before it. Captures repeat with the recording's folders, so
// only the remainder of a whole number of passes needs taking.
void skipTo(CameraReplay& camera, int start, const StopRequest& stop) {
    const int folders = camera.folderCount();
    const int toSkip = start % folders;
    if (start == 0) {
        return;
    }
    const Clock::time_point begun = Clock::now();
    for (int skipped = 0; skipped < toSkip && !stop.requested(); ++skipped) {
        camera.skip();
        if (secondsSince(begun) > 1.0) {
            showProgress(progressText("skipping", skipped + 1, toSkip, secondsSince(begun)));
        }
    }
    clearProgress();
    printNote("starting at capture " + std::to_string(start) + ": the module has no seek, so " +
              std::to_string(toSkip) + (toSkip == 1 ? " capture was" : " captures were") +
              " taken and dropped to get there (captures repeat every " + std::to_string(folders) +
              ")");
}

} // namespace

ExitStatus runReplay(const ReplayOptions& options) {
    checkBeforeLoading(options);
    // From here on, Ctrl-C lets the replay end in order.
    const StopRequest stop;
    std::optional<ModuleLibrary> library;
    try {
        library.emplace(options.modulePath);
    } catch (const ModuleLoadError& error) {
        throw CommandError(ExitStatus::ModuleNotLoaded, error.what());
    }
    const ModuleLogOutput logOutput(options.verbosity);
    CameraReplay camera(*library, options);
    const int folders = camera.folderCount();
    const int captures =
        options.captures > 0 ? options.captures : folders - options.start % folders;
    camera.openOutputs();
    skipTo(camera, options.start, stop);

    CapturePacing pacing(options.rate);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    for (int taken = 0; taken < captures && !stop.requested(); ++taken) {
        pacing.waitForNextCapture(stop);
        if (stop.requested()) {
            break;
        }
        const Clock::time_point captureStart = Clock::now();
        CaptureRecord record = camera.take(options.start + taken);
        if (pacing.recordCapture(captureStart, record.milliseconds)) {
            record.timeNote = pacing.overrunNote();
        }
        camera.report(record);
        // Long runs only: a short one is over before a progress line helps.
        if (secondsSince(start) > 1.0 &&
            std::chrono::duration<double>(Clock::now() - lastProgress).count() > 0.2) {
            showProgress(progressText("replaying", taken + 1, captures, secondsSince(start)));
            lastProgress = Clock::now();
        }
    }
    const double seconds = secondsSince(start);
    clearProgress();
    const ReplayTotals& totals = camera.totals();
    printLine(totals.summary(seconds));
    if (pacing.active()) {
        printLine(pacing.summary());
    }
    if (stop.requested()) {
        printNote(std::string("interrupted by ") + stop.signalName() + ": stopped after " +
                  std::to_string(totals.captures()) + " of " + std::to_string(captures) +
                  " captures; the summary and the outputs hold the captures taken");
    }
    camera.finishOutputs();
    if (stop.requested()) {
        return stop.exitStatus();
    }
    if (options.strict && camera.incompleteCaptures() > 0) {
        const int count = camera.incompleteCaptures();
        printNote("folderfeed: --strict: " + std::to_string(count) +
                  (count == 1 ? " capture" : " captures") +
                  " handed over an unreadable image or none; exit status 1");
        return ExitStatus::Warnings;
    }
    return ExitStatus::Success;
}
