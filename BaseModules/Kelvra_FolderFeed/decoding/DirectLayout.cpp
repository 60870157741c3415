#include "DirectLayout.h"

#include "TiffDirectory.h"

#include <opencv2/core/hal/interface.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using U64 = std::uint64_t;

// The decoder refuses images beyond these sizes (imgcodecs' defaults). They
// can be changed through the environment, and then only the decoder knows
// what it takes.
constexpr U64 decoderMaxSide = U64(1) << 20;
constexpr U64 decoderMaxPixels = U64(1) << 30;

bool decoderLimitsChanged() {
    static const bool changed = std::getenv("OPENCV_IO_MAX_IMAGE_WIDTH") != nullptr ||
                                std::getenv("OPENCV_IO_MAX_IMAGE_HEIGHT") != nullptr ||
                                std::getenv("OPENCV_IO_MAX_IMAGE_PIXELS") != nullptr;
    return changed;
}

bool withinDecoderLimits(U64 width, U64 height) {
    return width >= 1 && height >= 1 && width <= decoderMaxSide && height <= decoderMaxSide &&
           width * height <= decoderMaxPixels;
}

bool isLittleEndianHost() {
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// ---------------------------------------------------------------- BMP

std::int64_t signed32(U64 value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

bool paletteIsGreyIdentity(const unsigned char* palette) {
    for (int i = 0; i < 256; ++i) {
        const unsigned char* entry = palette + 4 * i;
        if (entry[0] != i || entry[1] != i || entry[2] != i) {
            return false;
        }
    }
    return true;
}

std::optional<DirectLayout> bmpLayout(ByteSource& file) {
    const NumberReader bytes(file, false);
    const unsigned char* header = file.view(0, 54);
    if (header == nullptr) {
        return std::nullopt;
    }
    const U64 headerSize = bytes.decode(header + 14, 4);
    const std::int64_t offset = signed32(bytes.decode(header + 10, 4));
    const std::int64_t width = signed32(bytes.decode(header + 18, 4));
    const std::int64_t height = signed32(bytes.decode(header + 22, 4));
    const U64 bits = bytes.decode(header + 28, 2);
    const U64 compression = bytes.decode(header + 30, 4);
    const U64 coloursUsed = bytes.decode(header + 46, 4);
    // The info headers of every version share these fields.
    if (headerSize < 40 || headerSize > 4096 || compression != 0 || offset < 0 || width <= 0 ||
        height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    const U64 rows = static_cast<U64>(height < 0 ? -height : height);
    if (!withinDecoderLimits(static_cast<U64>(width), rows)) {
        return std::nullopt;
    }
    DirectLayout layout;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(rows);
    if (bits == 24) {
        layout.type = CV_8UC3;
        layout.rowBytes = 3 * static_cast<std::size_t>(width);
    } else if (bits == 8) {
        const unsigned char* palette = file.view(14 + headerSize, 256 * 4);
        if ((coloursUsed != 0 && coloursUsed != 256) || palette == nullptr ||
            !paletteIsGreyIdentity(palette)) {
            return std::nullopt;
        }
        layout.type = CV_8UC1;
        layout.rowBytes = static_cast<std::size_t>(width);
    } else {
        return std::nullopt;
    }
    // Rows are padded to four bytes, the last one too: the decoder reads
    // whole rows, and a file that lacks the last padding gives no image.
    const U64 pitch = (layout.rowBytes + 3) & ~U64(3);
    if (!file.has(static_cast<U64>(offset), pitch * rows)) {
        return std::nullopt;
    }
    layout.runs.push_back({static_cast<U64>(offset), 0, layout.height, pitch, height > 0});
    return layout;
}

// ---------------------------------------------------------------- TIFF

// The single value of a tag, or its default when the tag is absent; nullopt
// when the tag comes twice, has a type the library would convert, or holds
// differing values per sample.
std::optional<U64> single(const TiffDirectory& directory, std::uint16_t tag, U64 absent,
                          bool perSample = false) {
    const std::size_t occurrences = directory.countOf(tag);
    if (occurrences == 0) {
        return absent;
    }
    const TiffEntry* entry = directory.find(tag);
    const bool plainType =
        entry->type == 3 || entry->type == 4 || (entry->type == 16 && directory.bigTiff());
    if (occurrences > 1 || !plainType || entry->count == 0 || (!perSample && entry->count != 1)) {
        return std::nullopt;
    }
    const auto values = directory.integers(*entry, 8);
    if (!values || values->empty()) {
        return std::nullopt;
    }
    for (U64 value : *values) {
        if (value != values->front()) {
            return std::nullopt;
        }
    }
    return values->front();
}

std::optional<std::vector<U64>> table(const TiffDirectory& directory, std::uint16_t tag,
                                      U64 count) {
    const TiffEntry* entry = directory.find(tag);
    if (entry == nullptr || directory.countOf(tag) != 1 || entry->count < count ||
        !(entry->type == 3 || entry->type == 4 || entry->type == 16)) {
        return std::nullopt;
    }
    return directory.integers(*entry, count);
}

// libtiff reads many tags with checks of its own, and some of those refuse
// the whole directory (a MinSampleValue of another type than SHORT, say), so
// that the decoder gives no image. The direct way takes only directories
// whose every tag is one that it reads itself, or plain metadata in the type
// that the TIFF specification gives it, each tag once; any other directory
// is left to the decoder, which answers for it.
bool onlyTagsOfKnownEffect(const TiffDirectory& directory) {
    for (const TiffEntry& entry : directory.entries()) {
        if (directory.countOf(entry.tag) != 1) {
            return false;
        }
        const auto typeIs = [&entry](std::uint16_t type, std::uint64_t count = 0) {
            return entry.type == type && (count == 0 || entry.count == count);
        };
        switch (entry.tag) {
        case tiffImageWidth:
        case tiffImageLength:
        case tiffBitsPerSample:
        case tiffCompression:
        case tiffPhotometric:
        case tiffFillOrder:
        case tiffStripOffsets:
        case tiffOrientation:
        case tiffSamplesPerPixel:
        case tiffRowsPerStrip:
        case tiffStripByteCounts:
        case tiffPlanarConfig:
        case tiffPredictor:
        case tiffSampleFormat:
            continue;         // read, with their types checked, below
        case 269:             // DocumentName
        case 270:             // ImageDescription
        case 271:             // Make
        case 272:             // Model
        case 285:             // PageName
        case 305:             // Software
        case 306:             // DateTime
        case 315:             // Artist
        case 316:             // HostComputer
        case 33432:           // Copyright
            if (!typeIs(2)) { // ASCII
                return false;
            }
            continue;
        case 282:                // XResolution
        case 283:                // YResolution
        case 286:                // XPosition
        case 287:                // YPosition
            if (!typeIs(5, 1)) { // RATIONAL
                return false;
            }
            continue;
        case 254: // NewSubfileType
            if (!typeIs(4, 1)) {
                return false;
            }
            continue;
        case 255: // SubfileType
        case 296: // ResolutionUnit
            if (!typeIs(3, 1)) {
                return false;
            }
            continue;
        case 297: // PageNumber
            if (!typeIs(3, 2)) {
                return false;
            }
            continue;
        // The colorimetry of RGB, which only conversions from other colour
        // models use.
        case 318: // WhitePoint
            if (!typeIs(5, 2)) {
                return false;
            }
            continue;
        case 319: // PrimaryChromaticities
            if (!typeIs(5, 6)) {
                return false;
            }
            continue;
        default:
            return false;
        }
    }
    return true;
}

std::optional<DirectLayout> tiffLayout(ByteSource& file) {
    const auto directory = TiffDirectory::readFirst(file);
    if (!directory || !directory->headerIsStandard() || !onlyTagsOfKnownEffect(*directory)) {
        return std::nullopt;
    }
    constexpr U64 none = std::numeric_limits<U64>::max();
    constexpr U64 wholeImage = std::numeric_limits<std::uint32_t>::max();
    const auto width = single(*directory, tiffImageWidth, none);
    const auto height = single(*directory, tiffImageLength, none);
    const auto bits = single(*directory, tiffBitsPerSample, none, true);
    const auto photometric = single(*directory, tiffPhotometric, none);
    const auto samples = single(*directory, tiffSamplesPerPixel, 1);
    const auto rowsPerStrip = single(*directory, tiffRowsPerStrip, wholeImage);
    // Anything else changes the stored bytes on their way into the image.
    const bool plain =
        single(*directory, tiffCompression, 1) == U64(1) &&
        single(*directory, tiffPlanarConfig, 1) == U64(1) &&
        single(*directory, tiffOrientation, 1) == U64(1) &&
        single(*directory, tiffFillOrder, 1) == U64(1) &&
        single(*directory, tiffPredictor, 1) == U64(1) &&
        single(*directory, tiffSampleFormat, 1, true) == U64(1) &&
        directory->countOf(tiffExtraSamples) == 0 && directory->countOf(tiffTileWidth) == 0 &&
        directory->countOf(tiffTileLength) == 0 && directory->countOf(tiffTileOffsets) == 0 &&
        directory->countOf(tiffTileByteCounts) == 0;
    if (!plain || !width || !height || !bits || !photometric || !samples || !rowsPerStrip ||
        *width == none || *height == none || *bits == none || *photometric == none ||
        *rowsPerStrip == 0 || !withinDecoderLimits(*width, *height)) {
        return std::nullopt;
    }
    const bool grey = *photometric == 1 && *samples == 1;
    const bool rgb = *photometric == 2 && *samples == 3;
    if ((!grey && !rgb) || (*bits != 8 && *bits != 16)) {
        return std::nullopt;
    }
    // The decoder reads a strip at a time into a buffer sized from the rows
    // per strip as declared (at four 8-bit channels for 8-bit images), and
    // gives no image when that is a gigabyte or more.
    const U64 bufferRows = *rowsPerStrip == wholeImage ? *height : *rowsPerStrip;
    const U64 bufferSamples = *bits == 8 ? 4 : *samples;
    if (bufferRows > (U64(1) << 24) ||
        *width * bufferRows * bufferSamples * (*bits / 8) >= (U64(1) << 30) ||
        *width * bufferRows * *samples * (*bits / 8) >= (U64(1) << 30)) {
        return std::nullopt;
    }

    DirectLayout layout;
    layout.width = static_cast<int>(*width);
    layout.height = static_cast<int>(*height);
    const int depth = *bits == 8 ? CV_8U : CV_16U;
    layout.type = CV_MAKETYPE(depth, static_cast<int>(*samples));
    layout.rowBytes = static_cast<std::size_t>(*width * *samples * (*bits / 8));
    layout.swapRedAndBlue = rgb;
    layout.swapBytes = *bits == 16 && directory->bigEndian() == isLittleEndianHost();

    const U64 stripRows = std::min(*rowsPerStrip, *height);
    const U64 strips = (*height + stripRows - 1) / stripRows;
    const auto offsets = table(*directory, tiffStripOffsets, strips);
    const auto counts = table(*directory, tiffStripByteCounts, strips);
    if (!offsets || !counts) {
        return std::nullopt;
    }
    // Where the first two of more than two strips differ in length, the
    // library takes every strip to be of another length than declared.
    if (strips > 2 && (*counts)[0] != (*counts)[1] && (*counts)[0] != 0 && (*counts)[1] != 0) {
        return std::nullopt;
    }
    for (U64 strip = 0; strip < strips; ++strip) {
        const U64 firstRow = strip * stripRows;
        const U64 rows = std::min(stripRows, *height - firstRow);
        const U64 needed = rows * layout.rowBytes;
        const U64 offset = (*offsets)[strip];
        const U64 count = (*counts)[strip];
        // The library takes a single strip to be as long as the image
        // whatever its count says; every other strip must hold its rows.
        const bool countHolds = count >= needed && file.has(offset, count);
        const bool singleStripCorrected = strips == 1 && offset != 0;
        if (!file.has(offset, needed) || (!countHolds && !singleStripCorrected)) {
            return std::nullopt;
        }
        layout.runs.push_back(
            {offset, static_cast<int>(firstRow), static_cast<int>(rows), layout.rowBytes, false});
    }
    return layout;
}

} // namespace

std::optional<DirectLayout> directLayoutOf(ByteSource& file) {
    if (decoderLimitsChanged()) {
        return std::nullopt;
    }
    const unsigned char* head = file.view(0, 2);
    if (head != nullptr && std::memcmp(head, "BM", 2) == 0) {
        return bmpLayout(file);
    }
    return tiffLayout(file);
}
