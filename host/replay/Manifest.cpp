/*
 * Writes the manifest CSV. The constructor creates the parent folders, truncates the file and
 * writes the header. Rows go through writeRow, which puts the capture number, the optional camera
 * and the folder first, then through writeFields, which joins the quoted fields. flush turns a
 * failed write into a CommandError and is meant to follow each capture's rows.
 */
#include "replay/Manifest.h"

#include "console/ExitStatus.h"
#include "replay/CaptureReport.h"

#include <system_error>
#include <utility>

namespace folderfeed {

namespace {

std::string csvField(const std::string& text) {
    // Plain fields go out as they are. Any other field is wrapped in quotes, with each inner quote
    // doubled: a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

} // namespace

Manifest::Manifest(std::filesystem::path path, bool cameraColumn)
    : path_(std::move(path)), cameraColumn_(cameraColumn) {
    std::error_code error;
    // A bare file name has no parent, so no folder is created.
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), error);
    }
    file_.open(path_, std::ios::binary | std::ios::trunc);
    // A folder error is reported with its message; an open failure alone has none to add.
    if (error || !file_) {
        throw CommandError(ExitStatus::OutputFailed, "cannot write manifest " + path_.string() +
                                                         (error ? ": " + error.message() : ""));
    }
    std::vector<std::string> header = {"capture"};
    if (cameraColumn_) {
        header.emplace_back("camera");
    }
    header.insert(header.end(), {"capture_folder", "image", "source_path", "width", "height",
                                 "channels", "depth", "status", "saved_file"});
    writeFields(header);
    // Flushing the header at once makes an unwritable file fail here, before any capture is taken.
    flush();
}

void Manifest::addImage(const ManifestCapture& capture, std::size_t imageIndex,
                        const std::string& sourcePath, const cv::Mat& image,
                        const std::string& emptyReason, const std::string& savedFile) {
    // Width, height, channels, depth and saved_file stay blank; the status carries the reason.
    if (image.empty()) {
        writeRow(capture, {std::to_string(imageIndex), sourcePath, "", "", "", "",
                           "empty: " + emptyReason, ""});
        return;
    }
    writeRow(capture, {std::to_string(imageIndex), sourcePath, std::to_string(image.cols),
                       std::to_string(image.rows), std::to_string(image.channels()),
                       depthName(image.depth()), "ok", savedFile});
}

void Manifest::addCaptureWithoutImages(const ManifestCapture& capture) {
    // The image index is blank too: this single row stands for the whole capture.
    writeRow(capture, {"", "", "", "", "", "", "no images", ""});
}

void Manifest::flush() {
    file_.flush();
    if (!file_) {
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot write manifest " + path_.string() + ": write failed");
    }
}

void Manifest::writeRow(const ManifestCapture& capture,
                        const std::initializer_list<std::string>& fields) {
    std::vector<std::string> row = {std::to_string(capture.number)};
    if (cameraColumn_) {
        row.push_back(capture.camera);
    }
    row.push_back(capture.folder);
    // Each caller passes eight fields, matching the header's columns after capture_folder.
    row.insert(row.end(), fields);
    writeFields(row);
}

void Manifest::writeFields(const std::vector<std::string>& fields) {
    bool first = true;
    for (const std::string& field : fields) {
        file_ << (first ? "" : ",") << csvField(field);
        first = false;
    }
    file_ << '\n';
}

} // namespace folderfeed
