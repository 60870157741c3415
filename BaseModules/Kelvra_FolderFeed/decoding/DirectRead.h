#pragma once

#include "DirectLayout.h"

#include <opencv2/core/mat.hpp>

namespace folderfeed {

class ImageFile;

// The image of a file of a direct layout (DirectLayout.h): allocated with the
// type the decoder gives it, its rows read from the file straight into place
// (one scattered read for rows that are padded or stored bottom-up, one read
// for rows that follow each other), then red and blue and the bytes of 16-bit
// samples swapped in place where the decoder swaps them. Empty when the file
// cannot be read, ends early, or changed while it was read.
cv::Mat readDirect(const DirectLayout& layout, ImageFile& file);

} // namespace folderfeed
