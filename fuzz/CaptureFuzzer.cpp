// One capture of a folder whose two selected files, a ".bmp" and a ".tiff",
// hold the fuzzer's bytes, as the module's worker takes it: the folder
// listed, the camera's paths selected, each file read and decoded. The
// capture must always complete and hand over exactly one image per selected
// path, an empty one where the file cannot be decoded. Run with
// -rss_limit_mb (and so a malloc limit) so that a decoder allocation bomb is
// reported instead of taking the machine's memory.

#include "FuzzSupport.h"

#include "CaptureSelection.h"
#include "decoding/ImageDecoding.h"

#include "support/TempTree.h"

#include <opencv2/core/mat.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace folderfeed;

namespace {

std::unique_ptr<TempTree> tree;
// Kept from one capture to the next, as the module keeps it.
FileBytes readBuffer;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tree = std::make_unique<TempTree>();
    tree->makeFolder("rec/cap");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tree->writeFile("rec/cap/camera2_fuzz.bmp", bytes);
    tree->writeFile("rec/cap/camera2_fuzz.tiff", bytes);

    const std::vector<std::string> paths =
        selectPathsToLoad("camera2", listCaptureFolder(tree->path("rec/cap"), "camera2"));
    if (paths.size() != 2) {
        fuzzFailure("the capture folder's two files were not both selected");
    }
    // Nobody else writes the fuzzer's files: they need not be left alone
    // for a moment before they are read.
    CaptureDecoding capture(readBuffer, std::chrono::nanoseconds(0));
    std::vector<DecodedImage> images;
    capture.decodeAll(paths, images);
    capture.endCapture();
    if (images.size() != 2) {
        fuzzFailure("a capture of two selected files handed over " + std::to_string(images.size()) +
                    " images");
    }
    for (const DecodedImage& decoded : images) {
        const cv::Mat& image = decoded.image;
        if (!image.empty() && (image.rows <= 0 || image.cols <= 0 || image.data == nullptr)) {
            fuzzFailure("a decoded image without pixels");
        }
    }
    return 0;
}
