#include "BmpReader.h"

#include "BmpRunLength.h"
#include "FileArithmetic.h"

#include <opencv2/core/hal/interface.h>

#include <limits>

namespace folderfeed {

namespace {

// The decoder reads a palette of up to 256 BGRA entries and decodes to one
// grey channel when every entry is grey.
std::optional<bool> paletteIsGrey(ByteSource& file, U64 offset, U64 entries) {
    const unsigned char* palette =
        file.view(offset, static_cast<std::size_t>(saturatingProduct({entries, 4})));
    if (palette == nullptr) {
        return std::nullopt;
    }
    for (U64 i = 0; i < entries; ++i) {
        const unsigned char* entry = palette + i * 4;
        if (entry[0] != entry[1] || entry[1] != entry[2]) {
            return false;
        }
    }
    return true;
}

// A palette of 256 entries that maps every index to its own grey level: the
// decoder's one grey channel then holds the stored indices unchanged.
bool paletteIsGreyIdentity(ByteSource& file, U64 offset) {
    const unsigned char* palette = file.view(offset, bmp::mostPaletteEntries * 4);
    if (palette == nullptr) {
        return false;
    }
    for (U64 i = 0; i < bmp::mostPaletteEntries; ++i) {
        const unsigned char* entry = palette + 4 * i;
        if (entry[0] != i || entry[1] != i || entry[2] != i) {
            return false;
        }
    }
    return true;
}

} // namespace

// BITMAPFILEHEADER (14 bytes), then the header size and either the core
// header (12 bytes, unsigned 16-bit sizes) or one of the info headers (36
// bytes and more, signed 32-bit sizes; a negative height is a top-down image).
BmpReader::BmpReader(ByteSource& file) : file_(file) {
    const NumberReader bytes(file, false);
    const auto headerBytes = bytes.number(14, 4);
    const auto dataOffset = bytes.number(10, 4);
    if (!headerBytes || !dataOffset) {
        return;
    }
    headerBytes_ = *headerBytes;
    dataOffset_ = *dataOffset;
    if (headerBytes_ == bmp::coreHeaderBytes) {
        const auto w = bytes.number(18, 2);
        const auto h = bytes.number(20, 2);
        const auto b = bytes.number(24, 2);
        if (!w || !h || !b) {
            return;
        }
        coreHeader_ = true;
        widthField_ = *w;
        heightField_ = *h;
        bits_ = *b;
    } else if (headerBytes_ >= bmp::shortestInfoHeaderBytes) {
        const auto w = bytes.number(18, 4);
        const auto h = bytes.number(22, 4);
        const auto b = bytes.number(28, 2);
        const auto c = bytes.number(30, 4);
        const auto coloursUsed = bytes.number(46, 4);
        if (!w || !h || !b || !c || !coloursUsed) {
            return;
        }
        widthField_ = *w;
        heightField_ = *h;
        bits_ = *b;
        compression_ = *c;
        coloursUsed_ = *coloursUsed;
    } else {
        // The decoder reads no other header size.
        return;
    }
    headerRead_ = true;
}

DecodeMemory BmpReader::decodeMemory() const {
    DecodeMemory memory;
    memory.format = ImageFormat::Bmp;
    if (!headerRead_) {
        return memory;
    }
    U64 width = widthField_;
    U64 height = heightField_;
    // The decoder makes one grey channel of a core header, whatever its
    // depth.
    U64 channels = 1;
    // The header, the palette and the colour masks: what the decoder reads
    // before it goes to the pixels.
    U64 headerEnd = bmp::fileHeaderBytes + std::min<U64>(headerBytes_, file_.size());
    if (coreHeader_) {
        if (bits_ <= 8) {
            headerEnd = bmp::fileHeaderBytes + bmp::coreHeaderBytes + 3 * (U64(1) << bits_);
        }
    } else {
        // The decoder refuses a width of zero or less before it allocates.
        width = signed32(widthField_) > 0 ? widthField_ : 0;
        const std::int64_t signedHeight = signed32(heightField_);
        height = static_cast<U64>(signedHeight < 0 ? -signedHeight : signedHeight);
        channels = 3;
        if (bits_ <= 8) {
            const U64 entries = coloursUsed_ == 0 || coloursUsed_ > bmp::mostPaletteEntries
                                    ? U64(1) << bits_
                                    : coloursUsed_;
            const auto grey = paletteIsGrey(file_, bmp::fileHeaderBytes + headerBytes_, entries);
            channels = grey.value_or(false) ? 1 : 3;
            headerEnd = saturatingSum({headerEnd, entries * 4});
        } else if (bits_ == 32) {
            channels = compression_ == bmp::rgb ? 3 : 4;
        } else if (bits_ != 16 && bits_ != 24) {
            channels = 4;
        }
        if (compression_ == bmp::bitfields) {
            headerEnd = saturatingSum({headerEnd, 12});
        }
    }
    memory.headerRead = true;
    memory.imageBytes = saturatingProduct({width, height, channels});
    // One row of the file and one of three channels.
    const U64 rowBytes = saturatingProduct({width, std::max<U64>(bits_, 1)}) / 8 + 4;
    memory.workingBytes = saturatingSum({rowBytes, saturatingProduct({width, 3}), 64});

    // Rows are padded to four bytes; run-length data is as long as the
    // decoder reads it.
    const U64 pitch = (saturatingSum({saturatingProduct({width, bits_}), 7}) / 8 + 3) & ~U64(3);
    const bool runLength =
        (compression_ == bmp::rle8 && bits_ == 8) || (compression_ == bmp::rle4 && bits_ == 4);
    const bool offsetUsable = signed32(dataOffset_) >= 0;
    U64 pixelBytes = saturatingProduct({height, pitch});
    if (runLength && offsetUsable) {
        memory.runLength = DecodeMemory::RunLengthStream{
            dataOffset_, RunLengthImage{width, height, static_cast<int>(bits_)}};
        pixelBytes = 0;
        if (file_.holdsAllBytes() && dataOffset_ < file_.size()) {
            const auto streamBytes = static_cast<std::size_t>(file_.size() - dataOffset_);
            pixelBytes = walkRunLength(file_.view(dataOffset_, streamBytes), streamBytes,
                                       memory.runLength->image)
                             .bytes;
        }
    }
    const FileRange pixels =
        offsetUsable ? within(file_.size(), dataOffset_, pixelBytes) : FileRange{};
    memory.dataBytes = pixels.bytes;
    memory.referencedEnd = std::max(std::min(headerEnd, file_.size()), pixels.end());
    return memory;
}

std::optional<DirectLayout> BmpReader::directLayout() const {
    const std::int64_t offset = signed32(dataOffset_);
    const std::int64_t width = signed32(widthField_);
    const std::int64_t height = signed32(heightField_);
    // The info headers of every version share these fields.
    if (!headerRead_ || coreHeader_ || !file_.has(0, 54) || headerBytes_ < bmp::infoHeaderBytes ||
        headerBytes_ > 4096 || compression_ != bmp::rgb || offset < 0 || width <= 0 ||
        height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
        return std::nullopt;
    }
    const U64 rows = static_cast<U64>(height < 0 ? -height : height);
    if (!decoderTakesSize(static_cast<U64>(width), rows)) {
        return std::nullopt;
    }
    DirectLayout layout;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(rows);
    if (bits_ == 24) {
        layout.type = CV_8UC3;
        layout.rowBytes = 3 * static_cast<std::size_t>(width);
    } else if (bits_ == 8) {
        if ((coloursUsed_ != 0 && coloursUsed_ != bmp::mostPaletteEntries) ||
            !paletteIsGreyIdentity(file_, bmp::fileHeaderBytes + headerBytes_)) {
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
    if (!file_.has(static_cast<U64>(offset), pitch * rows)) {
        return std::nullopt;
    }
    layout.runs.push_back({static_cast<U64>(offset), 0, layout.height, pitch, height > 0});
    return layout;
}

std::optional<std::uint64_t> BmpReader::declaredDataEnd() const {
    if (!headerRead_) {
        return std::nullopt;
    }
    std::int64_t width = static_cast<std::int64_t>(widthField_);
    std::int64_t height = static_cast<std::int64_t>(heightField_);
    if (!coreHeader_) {
        // Run-length data ends where its codes say, which only decoding
        // finds out.
        if (compression_ != bmp::rgb && compression_ != bmp::bitfields &&
            compression_ != bmp::alphaBitfields) {
            return std::nullopt;
        }
        width = signed32(widthField_);
        height = signed32(heightField_);
    }
    if (width <= 0 || height == 0 || bits_ == 0 || bits_ > 64) {
        return std::nullopt;
    }
    const U64 rows = static_cast<U64>(height < 0 ? -height : height);
    const U64 rowBits = static_cast<U64>(width) * bits_;
    const U64 paddedRow = (rowBits + 31) / 32 * 4;
    const U64 end = saturatingSum(
        {dataOffset_, saturatingProduct({paddedRow, rows - 1}), bytesForBits(rowBits)});
    return end == std::numeric_limits<U64>::max() ? std::nullopt : std::optional<U64>(end);
}

} // namespace folderfeed
