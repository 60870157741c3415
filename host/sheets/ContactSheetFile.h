#pragma once

#include "sheets/ContactSheet.h"

#include <filesystem>
#include <string>
#include <vector>

namespace folderfeed {

// The contact sheet of a replay as PNG files. A run that fits one page
// (SheetLayout::maxPageHeight) gives the file asked for; a longer one gives
// numbered pages beside it, sheet-001.png, sheet-002.png, ..., each written
// as soon as it is full, so that no page is larger than a viewer opens and
// a long replay holds one page in memory.
//
// A replay leaves exactly its own pages under the sheet's name. Its pages
// are written into a hidden folder beside the sheet, and only once the
// whole sheet is written do they take their names, and the pages of an
// earlier sheet of the same name that they do not replace are removed: until
// then the earlier sheet stays whole, and a shorter sheet over a longer one
// never looks like one sheet with the earlier one's last pages.
//
// A station's capture shows every camera's images, camera by camera, and
// stays on one page unless it is higher than a page by itself.
struct SheetCapture {
    // The camera's label in a station; empty for a replay of one camera.
    std::string camera;
    std::string folder;
    std::vector<SheetImage> images;
};

class ContactSheetFile {
public:
    // Makes the sheet's folder if it is missing, and the temporary file of
    // the first page, so that a sheet that cannot be written fails before
    // the first capture: throws CommandError (OutputFailed) with the
    // system's reason. maxCaptures: captures drawn at most, over all pages
    // (for a station, captures of all its cameras).
    ContactSheetFile(std::filesystem::path path, int maxCaptures);
    // Removes the folders it made when no page was written.
    ~ContactSheetFile();

    ContactSheetFile(const ContactSheetFile&) = delete;
    ContactSheetFile& operator=(const ContactSheetFile&) = delete;

    // Capture captureNumber of each camera, in the station's order; one
    // for a replay of one camera.
    void addCapture(int captureNumber, const std::vector<SheetCapture>& cameras);

    // Writes the last page, with a line on standard error while it is
    // written, and returns the line that names what was written:
    // "contact sheet: sheet.png", or the pages and their count.
    std::string finish();

private:
    std::filesystem::path pagePath(int page) const;
    std::filesystem::path stagedPage(int page) const;
    void writePage(const ContactSheet& page, bool announce);
    void startNewPage();
    // Gives the staged pages their names, then removes the earlier sheet's
    // pages that they did not replace.
    void publish();
    void removeStaging() noexcept;

    std::filesystem::path path_;
    std::filesystem::path staging_;
    bool published_ = false;
    int maxCaptures_;
    int capturesSeen_ = 0;
    int capturesDrawn_ = 0;
    int pagesWritten_ = 0;
    int largestPage_ = 0;
    int capturesOnPage_ = 0;
    ContactSheet page_;
    std::vector<std::filesystem::path> madeFolders_; // deepest last
};

} // namespace folderfeed
