/*
 * Writes capture images to disk. saveCaptureImages names the capture folder and each image, picks
 * PNG or TIFF from each image's depth and channels, and hands every write to writeImageFile.
 * writeImageFile makes the folders and turns any OpenCV failure into a CommandError.
 */
#include "outputs/ImageSaving.h"

#include "console/ExitStatus.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <system_error>

namespace folderfeed {

namespace {

bool pngHolds(const cv::Mat& image) {
    const int channels = image.channels();
    // PNG takes only 8- or 16-bit unsigned samples with 1, 3 or 4 channels; anything else, such as
    // a 32-bit float image, goes to TIFF.
    return (image.depth() == CV_8U || image.depth() == CV_16U) &&
           (channels == 1 || channels == 3 || channels == 4);
}

std::string numbered(const char* format, int number) {
    char text[32];
    // snprintf truncates to fit the 32-byte buffer; the width in the formats is a minimum, so
    // capture 12345 gives capture_12345.
    std::snprintf(text, sizeof text, format, number);
    return text;
}

} // namespace

std::string captureFolderName(int captureNumber) {
    return numbered("capture_%04d", captureNumber);
}

void writeImageFile(const std::filesystem::path& path, const cv::Mat& image) {
    std::error_code error;
    if (path.has_parent_path()) {
        // create_directories succeeds when the folder already exists, so repeated writes into one
        // capture folder do not fail here.
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) {
            throw CommandError(ExitStatus::OutputFailed, "cannot make folder " +
                                                             path.parent_path().string() + ": " +
                                                             error.message());
        }
    }
    bool written = false;
    // Kept when imwrite returns false without throwing; a thrown cv::Exception replaces it with
    // OpenCV's own text.
    std::string reason = "the encoder refused it";
    try {
        written = cv::imwrite(path.string(), image);
    } catch (const cv::Exception& exception) {
        reason = exception.what();
    }
    if (!written) {
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot write image " + path.string() + ": " + reason);
    }
}

std::vector<std::filesystem::path> saveCaptureImages(const std::filesystem::path& folder,
                                                     int captureNumber,
                                                     const std::vector<cv::Mat>& images) {
    // Formatted once, since all images of the capture share this folder.
    const std::filesystem::path captureFolder = captureFolderName(captureNumber);
    std::vector<std::filesystem::path> written;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const cv::Mat& image = images[i];
        if (image.empty()) {
            // An empty path keeps the result aligned with images by index.
            written.emplace_back();
            continue;
        }
        const std::string name =
            numbered("image_%02d", static_cast<int>(i)) + (pngHolds(image) ? ".png" : ".tiff");
        writeImageFile(folder / captureFolder / name, image);
        // Recorded relative to folder, as capture_0003/image_00.png, while the write above used
        // the full path.
        written.push_back(captureFolder / name);
    }
    return written;
}

} // namespace folderfeed
