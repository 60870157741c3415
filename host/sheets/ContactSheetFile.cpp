/*
 * Writes a contact sheet that may span several pages. Each page's PNG is staged in a temporary
 * folder beside the target and renamed into place only in finish. addCapture fills the current
 * ContactSheet and writes it out whenever the next capture will not fit; finish writes the last
 * page, publishes the pages and returns a summary. A single page takes the given path itself,
 * while several become numbered files beside it, such as sheet-001.png. Pages of an earlier sheet
 * that no longer belong are removed. StopRequest is kept told of the staging folder and the page
 * being written.
 */
#include "sheets/ContactSheetFile.h"

#include "console/Console.h"
#include "console/ExitStatus.h"
#include "console/StopRequest.h"
#include "outputs/AtomicFile.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <system_error>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

// The folders that create_directories would make for folder, outermost first.
std::vector<fs::path> missingFolders(const fs::path& folder) {
    std::vector<fs::path> missing;
    std::error_code error;
    // The walk climbs until it finds an existing ancestor or the root, putting each missing folder
    // at the front. With only "a" existing, "a/b/c" gives {a/b, a/b/c}. An error from exists
    // counts as "exists".
    for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.insert(missing.begin(), at);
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
        // A thrown cv::Exception and a false return both end in OutputFailed; the message comes
        // from the exception when there is one.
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
        // Recorded before creating, so the destructor knows which folders this sheet made.
        madeFolders_ = missingFolders(folder);
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) {
            throw CommandError(ExitStatus::OutputFailed,
                               "cannot make folder " + folder.string() + " for the contact sheet " +
                                   path_.string() + ": " + error.message());
        }
    }
    staging_ = temporaryFolderBeside(path_);
    std::error_code error;
    fs::create_directory(staging_, error);
    if (error) {
        throw CommandError(ExitStatus::OutputFailed, "cannot write the contact sheet " +
                                                         path_.string() + ": " + error.message());
    }
    // Page 0: no page is being written yet.
    StopRequest::removePagesOnSecondSignal(staging_.string(), 0);
}

ContactSheetFile::~ContactSheetFile() {
    removeStaging();
    // Once a sheet is published, the folders it made stay.
    if (pagesWritten_ > 0 && published_) {
        return;
    }
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) {
        std::error_code error;
        // Folders are removed innermost first, stopping at the first one that is not empty or
        // cannot be read, so a folder holding other files keeps its parents too.
        if (!fs::is_empty(*it, error) || error) {
            break;
        }
        fs::remove(*it, error);
    }
}

fs::path ContactSheetFile::pagePath(int page) const {
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", page);
    // For page 3, out/sheet.png becomes out/sheet-003.png.
    return path_.parent_path() / (path_.stem().string() + number + path_.extension().string());
}

fs::path ContactSheetFile::stagedPage(int page) const {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", page);
    return staging_ / name;
}

void ContactSheetFile::writePage(const ContactSheet& page, bool announce) {
    // The plain path is the target only when the very first page is also the final one. A page
    // written because the next capture did not fit is always numbered. The target only names the
    // page in messages and errors; the bytes go to the staged file.
    const fs::path target = pagesWritten_ == 0 && announce ? path_ : pagePath(pagesWritten_ + 1);
    if (announce) {
        printNote("writing contact sheet " + target.string() + " ...");
    } else {
        showProgress("writing contact sheet " + target.string());
    }
    const cv::Mat image = page.render();
    // The captures counted on this page feed the "up to N captures a page" note.
    largestPage_ = std::max(largestPage_, capturesOnPage_);
    const fs::path staged = stagedPage(pagesWritten_ + 1);
    // A second Ctrl-C while this page is written removes it and the rest.
    StopRequest::removePagesOnSecondSignal(staging_.string(), pagesWritten_ + 1);
    // A nonzero result is an error number, turned into text through the generic category.
    const int error = writeWholeFile(staged, encodePng(image, target));
    if (error != 0) {
        throw CommandError(ExitStatus::OutputFailed, "cannot write the contact sheet " +
                                                         target.string() + ": " +
                                                         std::generic_category().message(error));
    }
    ++pagesWritten_;
}

void ContactSheetFile::startNewPage() {
    writePage(page_, false);
    page_ = ContactSheet();
    capturesOnPage_ = 0;
}

void ContactSheetFile::addCapture(int captureNumber, const std::vector<SheetCapture>& cameras) {
    ++capturesSeen_;
    // Captures past the limit are counted but not drawn, so finish can report how many were left
    // out.
    if (capturesDrawn_ >= maxCaptures_) {
        return;
    }
    std::vector<std::size_t> imageCounts;
    for (const SheetCapture& camera : cameras) {
        imageCounts.push_back(camera.images.size());
    }
    // The station's cameras are tested together first, so all of a capture's bands share a page
    // when they can. The per-camera test below handles a capture taller than one page.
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

void ContactSheetFile::publish() {
    const auto rename = [](const fs::path& from, const fs::path& to) {
        std::error_code error;
        replaceFile(from, to, error);
        if (error) {
            throw CommandError(ExitStatus::OutputFailed, "cannot write the contact sheet " +
                                                             to.string() + ": " + error.message());
        }
    };
    if (pagesWritten_ == 1) {
        // A single page goes under the given name. Several pages go under numbered names, each
        // replacing any file already there.
        rename(stagedPage(1), path_);
    } else {
        for (int page = 1; page <= pagesWritten_; ++page) {
            rename(stagedPage(page), pagePath(page));
        }
    }
    published_ = true;
    // After publishing, a second signal has nothing left to remove.
    StopRequest::removePagesOnSecondSignal(std::string(), 0);
    // The earlier sheet's pages that no page of this one replaced: its
    // numbered pages past this one's last, and its single file beside
    // numbered pages, or its numbered pages beside a single file.
    const std::string stem = path_.stem().string() + "-";
    const std::string extension = path_.extension().string();
    std::error_code error;
    std::vector<fs::path> stale;
    for (fs::directory_iterator
             it(path_.parent_path().empty() ? fs::path(".") : path_.parent_path(), error),
         end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Only files named stem, then at least three characters, then the extension, where those
        // characters are all digits, count as pages. After a 3-page sheet, sheet-004.png is stale.
        // After a single page, every numbered page is stale.
        if (name.size() < stem.size() + 3 + extension.size() || name.rfind(stem, 0) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
            continue;
        }
        const std::string digits =
            name.substr(stem.size(), name.size() - stem.size() - extension.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const unsigned long page = std::stoul(digits);
        if (pagesWritten_ == 1 || page > static_cast<unsigned long>(pagesWritten_)) {
            stale.push_back(it->path());
        }
    }
    if (pagesWritten_ > 1) {
        // With numbered pages, a leftover single file from an earlier sheet is stale.
        stale.push_back(path_);
    }
    for (const fs::path& page : stale) {
        fs::remove(page, error);
    }
}

// Also runs from the destructor. Clearing staging_ makes later calls do nothing.
void ContactSheetFile::removeStaging() noexcept {
    if (staging_.empty()) {
        return;
    }
    StopRequest::removePagesOnSecondSignal(std::string(), 0);
    std::error_code error;
    fs::remove_all(staging_, error);
    staging_.clear();
}

std::string ContactSheetFile::finish() {
    // This is the last page: it takes the plain path if no page was written before it.
    writePage(page_, true);
    publish();
    removeStaging();
    clearProgress();
    std::string note;
    if (pagesWritten_ == 1) {
        note = "contact sheet: " + path_.string();
    } else {
        note = "contact sheet: " + std::to_string(pagesWritten_) + " pages, " +
               pagePath(1).string() + " to " + pagePath(pagesWritten_).string() + ", up to " +
               std::to_string(largestPage_) + " captures a page";
    }
    // The summary notes when maxCaptures_ stopped drawing, and points to the option that raises
    // it.
    if (capturesDrawn_ < capturesSeen_) {
        note += " (first " + std::to_string(capturesDrawn_) + " of " +
                std::to_string(capturesSeen_) + " captures; see --sheet-rows)";
    }
    return note;
}

} // namespace folderfeed
