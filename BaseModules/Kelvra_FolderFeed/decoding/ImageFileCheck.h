#pragma once

#include "ImageFileProblem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace folderfeed {

// What the recording check asks of a single file, answered as a capture
// would answer it.

// What a capture would make of the file at path, without decoding it: None
// where it would reach the decoder or be read straight into its image.
ImageFileProblem checkImageFile(const std::string& path);

// A file whose header promises more pixel data than the file holds: a copy
// cut short, a recording written while the disk filled up. Its header is
// sound, so the check above passes it and the decoder then fails on it.
struct PixelDataShortfall {
    // The byte just past the pixel data that the header declares.
    std::uint64_t declaredEnd = 0;
    std::uint64_t fileSize = 0;
};

// The shortfall of a BMP (uncompressed rows) or a TIFF or BigTIFF (strips or
// tiles of its first image) that ends before its pixel data, from its
// header and its size alone; nothing for a whole file, another format, a
// compressed BMP, or a header that says too little to tell.
std::optional<PixelDataShortfall> missingPixelData(const std::string& path);

// "truncated pixel data: the header declares 921654 bytes, the file has 54"
std::string describeShortfall(const PixelDataShortfall& shortfall);

} // namespace folderfeed
