/*
 * Checks an image size against the decoder's default limits, and refuses every size once any limit
 * variable is set in the environment.
 */
#include "DirectLayout.h"

#include <cstdlib>

namespace folderfeed {

namespace {

constexpr std::uint64_t decoderMaxSide = std::uint64_t(1) << 20;
constexpr std::uint64_t decoderMaxPixels = std::uint64_t(1) << 30;

bool decoderLimitsChanged() {
    // Read once per process, on the first call; later changes to the environment are not seen.
    static const bool changed = std::getenv("OPENCV_IO_MAX_IMAGE_WIDTH") != nullptr ||
                                std::getenv("OPENCV_IO_MAX_IMAGE_HEIGHT") != nullptr ||
                                std::getenv("OPENCV_IO_MAX_IMAGE_PIXELS") != nullptr;
    return changed;
}

} // namespace

bool decoderTakesSize(std::uint64_t width, std::uint64_t height) {
    // The side checks run first, so the product is at most 2^40 and cannot overflow.
    return !decoderLimitsChanged() && width >= 1 && height >= 1 && width <= decoderMaxSide &&
           height <= decoderMaxSide && width * height <= decoderMaxPixels;
}

} // namespace folderfeed
