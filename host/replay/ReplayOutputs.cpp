/*
 * Gathers a replay's optional outputs: saved images with their manifest under saveFolder, and a
 * contact sheet at sheetPath. The constructor creates only what was asked for. add is called once
 * per station capture, with cameras and records in the same order. finish completes the sheet and
 * prints where the outputs went. Flushing the manifest after each add keeps the rows of every
 * finished capture.
 */
#include "replay/ReplayOutputs.h"

#include "console/Console.h"
#include "outputs/ImageSaving.h"
#include "recording/RecordingWalk.h"

#include <algorithm>
#include <filesystem>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

std::vector<SheetImage> sheetImagesOf(const CaptureRecord& record) {
    std::vector<int> kinds = record.kinds;
    if (kinds.size() != record.images.size()) {
        // Kinds that do not match the images one for one are replaced by -1 for every image.
        kinds.assign(record.images.size(), -1); // the files are not known: no kinds to tell
    }
    std::vector<SheetImage> images;
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        images.push_back(SheetImage{record.images[i], kinds[i]});
    }
    return images;
}

// A capture folder below the root as the sheet names it: with '/' between
// folders on every system, so that a sheet made on Windows shows what the
// same replay shows on Linux, pixel for pixel.
std::string sheetFolderName(std::string folder) {
#if defined(_WIN32)
    std::replace(folder.begin(), folder.end(), '\\', '/');
#endif
    return folder;
}

} // namespace

ReplayOutputs::ReplayOutputs(const std::string& saveFolder, const std::string& sheetPath,
                             int sheetRows, bool station)
    : saveFolder_(saveFolder), station_(station) {
    if (!saveFolder_.empty()) {
        // Creating the Manifest opens the file at once, so an unwritable manifest throws before
        // any capture is taken.
        manifest_.emplace(fs::path(saveFolder_) / "manifest.csv", station_);
    }
    if (!sheetPath.empty()) {
        sheet_ = std::make_unique<ContactSheetFile>(sheetPath, sheetRows);
    }
}

void ReplayOutputs::save(const CameraReplay& camera, const CaptureRecord& record) {
    // In a station, each camera's images go into a subfolder named by its label; one camera saves
    // straight into the save folder.
    const fs::path cameraFolder = station_ ? fs::path(camera.label()) : fs::path();
    const std::vector<fs::path> saved =
        saveCaptureImages(fs::path(saveFolder_) / cameraFolder, record.number, record.images);
    const ManifestCapture capture{record.number, camera.label(), record.folder};
    if (record.images.empty()) {
        manifest_->addCaptureWithoutImages(capture);
    }
    for (std::size_t i = 0; i < record.images.size(); ++i) {
        // An empty saved path leaves saved_file blank. generic_string writes '/' between folders
        // on every system.
        const std::string savedFile =
            saved[i].empty() ? std::string() : (cameraFolder / saved[i]).generic_string();
        // Sources are empty when they are not traced, which leaves source_path blank. emptyReasons
        // and saved are read once per image index.
        manifest_->addImage(capture, i, record.sources.empty() ? std::string() : record.sources[i],
                            record.images[i], record.emptyReasons[i], savedFile);
    }
}

void ReplayOutputs::add(const std::vector<const CameraReplay*>& cameras,
                        const std::vector<CaptureRecord>& records) {
    if (manifest_) {
        for (std::size_t c = 0; c < cameras.size(); ++c) {
            save(*cameras[c], records[c]);
        }
        // One flush per station capture, after every camera's rows, so a capture's rows are
        // written together.
        manifest_->flush();
    }
    if (sheet_) {
        std::vector<SheetCapture> sheetCaptures;
        for (std::size_t c = 0; c < cameras.size(); ++c) {
            const CameraReplay& camera = *cameras[c];
            const CaptureRecord& record = records[c];
            sheetCaptures.push_back(SheetCapture{
                camera.label(),
                sheetFolderName(folderBelowRoot(record.folder, camera.sources().root())),
                sheetImagesOf(record)});
        }
        // All cameras took the same capture number, so the first record's number names the whole
        // capture.
        sheet_->addCapture(records.front().number, sheetCaptures);
    }
}

void ReplayOutputs::finish() {
    if (sheet_) {
        printNote(sheet_->finish());
        // Resetting the sheet makes a later finish skip it.
        sheet_.reset();
    }
    if (manifest_) {
        // The manifest stays open; only its path is reported.
        printNote("images saved under " + saveFolder_ + ", listed in " +
                  manifest_->path().string());
    }
}

} // namespace folderfeed
