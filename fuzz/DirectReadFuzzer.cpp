// The bytes of one image file, read the way a capture reads them, against
// cv::imread of the same file. Whenever a file is read straight into its
// image (DirectLayout.h), that image must be the decoder's: the same type,
// size and bytes. A file that goes through the decoder must be given the
// bytes the decoder reads of the file, so that it decodes as imread does,
// to the same image or to none; only files that the capture refuses before
// decoding (too large to decode safely, rows missing from the file, ...) are
// left out, as imread would take the memory that the capture refuses.

#include "FuzzSupport.h"

#include "decoding/ImageDecoding.h"

#include "support/TempTree.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TempTree> tree;
std::string path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceModuleOutput();
    tree = std::make_unique<TempTree>();
    path = tree->path("image");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tree->writeFile("image", std::string(reinterpret_cast<const char*>(data), size));
    FileBytes buffer;
    CaptureDecoding capture(buffer);
    const DecodedImage decoded = capture.decode(path);
    if (decoded.problem != ImageFileProblem::None &&
        decoded.problem != ImageFileProblem::DecoderFailed) {
        return 0;
    }
    const cv::Mat expected = cv::imread(path, cv::IMREAD_UNCHANGED);
    const cv::Mat& image = decoded.image;
    const char* way = decoded.direct ? "read straight into an image" : "decoded from memory";
    if (expected.empty() != image.empty()) {
        fuzzFailure(std::string(way) + (image.empty() ? ": no image, but imread gives one"
                                                      : ": an image, but imread gives none"));
    }
    if (expected.empty()) {
        return 0;
    }
    if (image.size() != expected.size() || image.type() != expected.type()) {
        fuzzFailure(std::string(way) + ", of another size or type than imread's");
    }
    if (std::memcmp(image.data, expected.data, expected.total() * expected.elemSize()) != 0) {
        fuzzFailure(std::string(way) + ", with pixels that differ from imread's");
    }
    return 0;
}
