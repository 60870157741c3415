/*
 * Drives one camera's module object through a replay. The constructor creates and configures the
 * module with the parameter string, then walks the same root with CaptureSources. It warns once
 * when the camera will hand over nothing. take runs one capture and times it, and report then
 * calls explain to fill in the record's folder, files, kinds and empty reasons. explain uses the
 * module's own account when there is one, and otherwise lists the capture folder again. report
 * then adds the record to the totals and prints it. After construction the calls go skip or take,
 * then report, for each capture.
 */
#include "replay/CameraReplay.h"

#include "console/ExitStatus.h"
#include "recording/CameraNames.h"
#include "recording/RecordingWalk.h"
#include "replay/LostCapture.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace folderfeed {

namespace {

using Clock = std::chrono::steady_clock;

// The module reads the number field with std::stoi: leading blanks and a
// sign are taken, and so is a number followed by other text.
std::string badNumberMessage(const std::string& param, const std::string& number,
                             const std::logic_error& error) {
    // The two std::stoi failures are told apart by the error's dynamic type: out_of_range or not.
    const bool outOfRange = dynamic_cast<const std::out_of_range*>(&error) != nullptr;
    return "parameter string '" + param + "': its third field, the number, is '" + number + "', " +
           (outOfRange ? "out of range: the module takes -2147483648 to 2147483647"
                       : "not a number: the module reads it as a whole number, for example 1");
}

void configure(Base& module, const std::string& param) {
    // The parameter is set first and applied next; applyParam's result and exceptions decide
    // whether configuration stands.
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
                           badNumberMessage(param, parseParameterString(param).number, error));
    }
    // A false return means the module rejected the string's form rather than failing while reading
    // it.
    if (!accepted) {
        throw CommandError(ExitStatus::BadRecording,
                           "parameter string '" + param +
                               "' rejected by the module: it needs four comma-separated "
                               "fields, camera,field2,number,root, and no leading comma");
    }
}

// Says when the camera will hand over nothing at all: a name the module does
// not know ("camera2 ", "Camera2"), or one that no capture folder has a file
// for.
std::optional<std::string> emptyCameraMessage(const std::string& camera,
                                              const CaptureSources& sources) {
    // An unknown name is checked first, so no folder is listed for a name that reads nothing
    // anyway.
    if (std::optional<std::string> message = unknownCameraMessage(camera)) {
        return message;
    }
    // This lists folders until the first one with a matching file, usually just one.
    if (!anyFolderHasFilesFor(camera, sources.folders())) {
        return noFilesForCameraMessage(camera);
    }
    return std::nullopt;
}

} // namespace

bool CaptureRecord::hasEmptyImage() const {
    // A single empty image is enough to make the record incomplete.
    for (const cv::Mat& image : images) {
        if (image.empty()) {
            return true;
        }
    }
    return false;
}

CameraReplay::CameraReplay(const ModuleLibrary& library, const std::string& param,
                           std::string label)
    : module_(library.createModule()), label_(std::move(label)) {
    // Every CommandError from configuring, walking or the empty-folder check passes through the
    // catch below to get the label.
    try {
        configure(*module_, param);
        fields_ = parseParameterString(param);
        // The module walked the same root a moment ago, so this fails only
        // when the recording changes under our feet.
        sources_ = std::make_unique<CaptureSources>(fields_.root, fields_.camera);
        // Configuration succeeded, but the walk found nothing to replay.
        if (sources_->folderCount() == 0) {
            // Whatever --captures asks for: a replay of nothing but empty
            // captures is never what was meant.
            throw CommandError(ExitStatus::BadRecording, noCaptureFoldersMessage(fields_.root));
        }
    } catch (const CommandError& error) {
        // Rethrown with the same status, only the text gaining the label prefix.
        throw CommandError(error.status(), note(error.what()));
    }
    // Said once, before the first capture.
    if (const std::optional<std::string> message = emptyCameraMessage(fields_.camera, *sources_)) {
        // This is only a warning: construction goes on and captures still run.
        printNote("folderfeed: warning: " + note(*message));
    }
}

std::string CameraReplay::note(const std::string& text) const {
    return label_.empty() ? text : label_ + ": " + text;
}

void CameraReplay::skip() {
    // The module still runs and hands over its images, so it advances past this capture exactly as
    // take would.
    std::vector<cv::Mat> dropped;
    module_->run();
    module_->getResult(dropped, nullptr);
}

CaptureRecord CameraReplay::take(int number) {
    CaptureRecord record;
    record.number = number;
    // The time covers both run and getResult.
    const Clock::time_point start = Clock::now();
    module_->run();
    module_->getResult(record.images, nullptr);
    record.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // accountOf gets the image count, to match its account against what was handed over.
    record.account = accountOf(*module_, record.images.size());
    return record;
}

void CameraReplay::explain(CaptureRecord& record, bool traceAlways) const {
    // emptyReasons is sized to the images first, so index i always exists below.
    record.emptyReasons.assign(record.images.size(), std::string());
    if (record.account) {
        const ModuleAccount& account = *record.account;
        // An account without a folder falls back to the folder that the program computes for the
        // capture number.
        record.folder = account.folder.empty() ? sources_->folderOf(record.number) : account.folder;
        record.sources = account.paths;
        record.kinds = account.kinds;
        for (std::size_t i = 0; i < record.images.size(); ++i) {
            if (record.images[i].empty()) {
                // Relies on the account's paths and emptyReasons being indexed like the images.
                record.emptyReasons[i] = refinedReason(account.emptyReasons[i], record.sources[i]);
            }
        }
        // A lost-capture note applies only when nothing was handed over; value_or leaves it empty
        // when lostCaptureMessage gives none.
        if (record.images.empty()) {
            record.lost = lostCaptureMessage(account.outcome, account.detail, record.folder)
                              .value_or(std::string());
        }
        return;
    }
    record.folder = sources_->folderOf(record.number);
    // Without an account, finding the files costs a folder listing, so it is done only for a
    // manifest (traceAlways) or an empty image.
    if (!traceAlways && !record.hasEmptyImage()) {
        return;
    }
    std::vector<std::string> paths = sources_->pathsOf(record.number);
    // A different count means the folder changed since the module read it; the paths are dropped
    // rather than blaming files on the wrong images.
    if (paths.size() != record.images.size()) {
        record.sourcesChanged = true;
        paths.clear();
    }
    record.sources = std::move(paths);
    if (!record.sources.empty()) {
        // Kinds are looked up only when the files are known.
        record.kinds = sources_->kindsOf(record.number);
    }
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        if (record.images[i].empty()) {
            record.emptyReasons[i] = record.sources.empty() ? "unknown, the capture folder changed"
                                                            : emptyImageReason(record.sources[i]);
        }
    }
}

void CameraReplay::report(CaptureRecord& record, bool traceAlways, Verbosity verbosity) {
    explain(record, traceAlways);
    // Totals and the incomplete count are updated before the quiet return, so quiet replays still
    // count every capture.
    totals_.add(record.images);
    incomplete_ += record.isIncomplete() ? 1 : 0;

    const bool problem = record.isIncomplete() || record.sourcesChanged || !record.lost.empty();
    // In quiet mode a capture prints only for a problem or a time note.
    if (verbosity == Verbosity::Quiet && !problem && record.timeNote.empty()) {
        return;
    }
    // The folder is printed relative to the root.
    printLine(captureLine(record.number, label_, folderBelowRoot(record.folder, fields_.root),
                          record.images, record.milliseconds, record.timeNote));
    if (!record.lost.empty()) {
        printLine("  " + record.lost);
    }
    if (record.sourcesChanged) {
        printLine("  the folder " + record.folder + " now lists a different " +
                  "number of files than the module read: did the recording change?");
    }
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        if (record.images[i].empty()) {
            printLine("  image " + std::to_string(i) + ": empty, " + record.emptyReasons[i] +
                      (record.sources.empty() ? std::string() : ": " + record.sources[i]));
        }
    }
}

} // namespace folderfeed
