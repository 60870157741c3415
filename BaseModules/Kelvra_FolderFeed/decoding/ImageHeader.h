#pragma once

#include "ByteSource.h"
#include "DecodeMemory.h"
#include "DirectLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace folderfeed {

// What the header of an image file says, read once by the reader of its
// format (BmpReader.h, TiffReader.h); this only tells the format and hands
// the file to its reader, as the decoder's own loader does.
struct ImageHeader {
    DecodeMemory memory;
    // The file's pixels can go straight into the image's rows.
    std::optional<DirectLayout> directLayout;
    // Just past the pixel data that the header declares, where it says.
    std::optional<std::uint64_t> declaredDataEnd;
};

ImageFormat formatOf(ByteSource& file);
ImageHeader readImageHeader(ByteSource& file);

// The parts of readImageHeader on their own, for bytes in memory too.
DecodeMemory estimateDecodeMemory(ByteSource& file);
DecodeMemory estimateDecodeMemory(const unsigned char* data, std::size_t size);
std::optional<DirectLayout> directLayoutOf(ByteSource& file);

} // namespace folderfeed
