/*
 * Tells the format from the file's first bytes and hands the file to BmpReader or TiffReader,
 * which read the header and answer for the decode memory, the direct layout and the declared data
 * end. Any other format gives empty results. Each function builds its own reader, so calling
 * estimateDecodeMemory and directLayoutOf separately reads the header twice, while readImageHeader
 * reads it once for all three answers.
 */
#include "ImageHeader.h"

#include "BmpReader.h"
#include "TiffReader.h"

#include <cstring>

namespace folderfeed {

ImageFormat formatOf(ByteSource& file) {
    // view returns nullptr for a file shorter than two bytes, which then falls through to the TIFF
    // check.
    const unsigned char* head = file.view(0, 2);
    if (head != nullptr && std::memcmp(head, "BM", 2) == 0) {
        return ImageFormat::Bmp;
    }
    return TiffDirectory::signatureOf(file) ? ImageFormat::Tiff : ImageFormat::Other;
}

ImageHeader readImageHeader(ByteSource& file) {
    switch (formatOf(file)) {
    case ImageFormat::Bmp: {
        const BmpReader reader(file);
        return {reader.decodeMemory(), reader.directLayout(), reader.declaredDataEnd()};
    }
    case ImageFormat::Tiff: {
        const TiffReader reader(file);
        return {reader.decodeMemory(), reader.directLayout(), reader.declaredDataEnd()};
    }
    case ImageFormat::Other:
        break;
    }
    return {};
}

DecodeMemory estimateDecodeMemory(ByteSource& file) {
    switch (formatOf(file)) {
    case ImageFormat::Bmp:
        return BmpReader(file).decodeMemory();
    case ImageFormat::Tiff:
        return TiffReader(file).decodeMemory();
    case ImageFormat::Other:
        break;
    }
    return {};
}

DecodeMemory estimateDecodeMemory(const unsigned char* data, std::size_t size) {
    // Wrapping the bytes in MemoryBytes lets buffers in memory take the same path as files.
    MemoryBytes bytes(data, size);
    return estimateDecodeMemory(bytes);
}

std::optional<DirectLayout> directLayoutOf(ByteSource& file) {
    switch (formatOf(file)) {
    case ImageFormat::Bmp:
        return BmpReader(file).directLayout();
    case ImageFormat::Tiff:
        return TiffReader(file).directLayout();
    case ImageFormat::Other:
        break;
    }
    return std::nullopt;
}

} // namespace folderfeed
