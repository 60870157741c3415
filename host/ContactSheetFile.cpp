/*
 * Gathers captures onto contact sheet pages and writes each full page as a PNG through an
 * AtomicFile. While only one page exists it goes to the given path. Once a capture no longer fits,
 * the pages are numbered, starting with stem-001. The constructor makes any missing parent folders
 * and remembers them. If no page was ever written, the destructor removes the ones it made. finish
 * must be called to write the last page and get the summary note.
 */
#include "ContactSheetFile.h"

#include "Console.h"
#include "ExitStatus.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The folders that create_directories would make for folder, outermost first.
std::vector<fs::path> missingFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    // Walks up from folder, putting each path that does not exist at the front. With "out"
    // existing, "out/a/b" gives out/a, then out/a/b.
    for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.insert(missing.begin(), at);
        // At the root, parent_path returns the path itself, so the walk stops there.
        if (at == at.parent_path()) {
            break;
        }
    }
    return missing;
}

std::vector<unsigned char> encodePng(const cv::Mat& image, const fs::path& path) {
    std::vector<unsigned char> bytes;
    bool encoded = false;
    std::string reason = "the PNG encoder refused it";
    try {
        // The encoder can throw instead of returning false. Its message then replaces the default
        // reason.
        encoded = cv::imencode(".png", image, bytes);
    } catch (const cv::Exception& exception) {
        reason = exception.what();
    }
    if (!encoded) {
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot write image " + path.string() + ": " + reason);
    }
    return bytes;
}

} // namespace

ContactSheetFile::ContactSheetFile(fs::path path, int maxCaptures)
    : path_(std::move(path)), maxCaptures_(maxCaptures) {
    const fs::path folder = path_.parent_path();
    if (!folder.empty()) {
        // Taken before create_directories, while these folders still do not exist, so that the
        // destructor knows which ones this object made.
        madeFolders_ = missingFolders(folder);
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw CommandError(ExitStatus::OutputFailed,
                               "cannot make folder " + folder.string() + " for the contact sheet " +
                                   path_.string() + ": " + error.message());
        }
    }
    // The first page goes under the plain path until a second page is needed.
    pending_ = std::make_unique<AtomicFile>(path_);
}

ContactSheetFile::~ContactSheetFile() {
    pending_.reset();
    if (pagesWritten_ > 0) {
        return;
    }
    // Innermost first. The loop stops at the first folder that holds something or cannot be
    // checked, so outer folders with other content stay.
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) {
        std::error_code error;
        if (!fs::is_empty(*it, error) || error) {
            break;
        }
        fs::remove(*it, error);
    }
}

fs::path ContactSheetFile::pagePath(int page) const {
    char number[16];
    // Page 7 of sheet.png becomes sheet-007.png.
    std::snprintf(number, sizeof number, "-%03d", page);
    return path_.parent_path() / (path_.stem().string() + number + path_.extension().string());
}

void ContactSheetFile::writePage(AtomicFile& file, const ContactSheet& page, bool announce) {
    if (announce) {
        printNote("writing contact sheet " + file.target().string() + " ...");
    } else {
        showProgress("writing contact sheet " + file.target().string());
    }
    const cv::Mat image = page.render();
    // Most captures on any written page, for finish's note.
    largestPage_ = std::max(largestPage_, capturesOnPage_);
    file.commit(encodePng(image, file.target()));
    ++pagesWritten_;
}

void ContactSheetFile::startNewPage() {
    // A second page: the first becomes sheet-001.png.
    if (pagesWritten_ == 0) {
        // The plain-path file is released before the one for page 1 is opened, so nothing is
        // committed under the plain name.
        pending_ = nullptr;
        pending_ = std::make_unique<AtomicFile>(pagePath(1));
    }
    writePage(*pending_, page_, false);
    // After page n is written, the next file is page n+1.
    pending_ = std::make_unique<AtomicFile>(pagePath(pagesWritten_ + 1));
    page_ = ContactSheet();
    capturesOnPage_ = 0;
}

void ContactSheetFile::addCapture(int captureNumber, const std::vector<SheetCapture>& cameras) {
    ++capturesSeen_;
    // Captures past the limit are still counted, so finish can say how many were left out.
    if (capturesDrawn_ >= maxCaptures_) {
        return;
    }
    std::vector<std::size_t> imageCounts;
    for (const SheetCapture& camera : cameras) {
        imageCounts.push_back(camera.images.size());
    }
    // The whole capture is checked first, so its cameras share a page when they fit together.
    if (!page_.fits(imageCounts)) {
        startNewPage();
    }
    for (const SheetCapture& camera : cameras) {
        if (!page_.fits(camera.images.size())) {
            startNewPage(); // a station's capture higher than a page
        }
        page_.addCapture(captureNumber, camera.folder, camera.images, camera.camera);
    }
    ++capturesOnPage_;
    ++capturesDrawn_;
}

std::string ContactSheetFile::finish() {
    // The current page is always written, so pagesWritten_ is at least 1 afterwards.
    writePage(*pending_, page_, true);
    pending_ = nullptr;
    clearProgress();
    std::string note;
    if (pagesWritten_ == 1) {
        note = "contact sheet: " + path_.string();
    } else {
        note = "contact sheet: " + std::to_string(pagesWritten_) + " pages, " +
               pagePath(1).string() + " to " + pagePath(pagesWritten_).string() + ", up to " +
               std::to_string(largestPage_) + " captures a page";
    }
    if (capturesDrawn_ < capturesSeen_) {
        note += " (first " + std::to_string(capturesDrawn_) + " of " +
                std::to_string(capturesSeen_) + " captures; see --sheet-rows)";
    }
    return note;
}
