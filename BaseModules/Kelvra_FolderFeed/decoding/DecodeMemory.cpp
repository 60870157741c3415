#include "DecodeMemory.h"

#include "TiffDirectory.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

using U64 = std::uint64_t;

constexpr U64 maxU64 = std::numeric_limits<U64>::max();

U64 saturatingProduct(std::initializer_list<U64> factors) {
    U64 product = 1;
    for (U64 factor : factors) {
        if (factor != 0 && product > maxU64 / factor) {
            return maxU64;
        }
        product *= factor;
    }
    return product;
}

U64 saturatingSum(std::initializer_list<U64> terms) {
    U64 sum = 0;
    for (U64 term : terms) {
        sum = term > maxU64 - sum ? maxU64 : sum + term;
    }
    return sum;
}

// How many pieces of pieceSize it takes to cover size; at least one.
U64 piecesAcross(U64 size, U64 pieceSize) {
    if (pieceSize == 0 || size == 0) {
        return 1;
    }
    return size / pieceSize + (size % pieceSize != 0 ? 1 : 0);
}

U64 bytesForBits(U64 bits) {
    return bits / 8 + (bits % 8 != 0 ? 1 : 0);
}

std::int64_t signed32(U64 value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A range [offset, offset + bytes) of the file, cut to the file.
struct FileRange {
    U64 offset = 0;
    U64 bytes = 0;
};

FileRange within(U64 fileSize, U64 offset, U64 bytes) {
    if (offset >= fileSize) {
        return {fileSize, 0};
    }
    return {offset, std::min(bytes, fileSize - offset)};
}

U64 endOf(const FileRange& range) {
    return range.offset + range.bytes;
}

// The bytes that ranges cover, each counted once.
U64 coveredBytes(std::vector<FileRange> ranges) {
    if (!std::is_sorted(ranges.begin(), ranges.end(), [](const FileRange& a, const FileRange& b) {
            return a.offset < b.offset;
        })) {
        std::sort(ranges.begin(), ranges.end(),
                  [](const FileRange& a, const FileRange& b) { return a.offset < b.offset; });
    }
    U64 covered = 0;
    U64 reached = 0;
    for (const FileRange& range : ranges) {
        const U64 start = std::max(range.offset, reached);
        if (endOf(range) > start) {
            covered += endOf(range) - start;
            reached = endOf(range);
        }
    }
    return covered;
}

// ---------------------------------------------------------------- BMP

enum BmpCompression : U64 { bmpRgb = 0, bmpRle8 = 1, bmpRle4 = 2, bmpBitfields = 3 };

// The decoder reads a palette of up to 256 BGRA entries and decodes to one
// grey channel when every entry is grey.
std::optional<bool> paletteIsGrey(ByteSource& file, U64 offset, U64 entries, U64 entrySize) {
    const unsigned char* palette =
        file.view(offset, static_cast<std::size_t>(saturatingProduct({entries, entrySize})));
    if (palette == nullptr) {
        return std::nullopt;
    }
    for (U64 i = 0; i < entries; ++i) {
        const unsigned char* entry = palette + i * entrySize;
        if (entry[0] != entry[1] || entry[1] != entry[2]) {
            return false;
        }
    }
    return true;
}

// BITMAPFILEHEADER (14 bytes), then the header size and either the core
// header (12 bytes, unsigned 16-bit sizes) or one of the info headers (36
// bytes and more, signed 32-bit sizes; a negative height is a top-down image).
DecodeMemory bmpMemory(ByteSource& file) {
    const NumberReader bytes(file, false);
    DecodeMemory memory;
    memory.format = ImageFormat::Bmp;
    const auto headerSize = bytes.number(14, 4);
    const auto dataOffset = bytes.number(10, 4);
    if (!headerSize || !dataOffset) {
        return memory;
    }
    U64 width = 0;
    U64 height = 0;
    U64 bits = 0;
    U64 compression = bmpRgb;
    U64 channels = 3;
    // The header, the palette and the colour masks: what the decoder reads
    // before it goes to the pixels.
    U64 headerEnd = 14 + std::min<U64>(*headerSize, file.size());
    if (*headerSize == 12) {
        const auto w = bytes.number(18, 2);
        const auto h = bytes.number(20, 2);
        const auto b = bytes.number(24, 2);
        if (!w || !h || !b) {
            return memory;
        }
        width = *w;
        height = *h;
        bits = *b;
        // The decoder makes one grey channel of a core header, whatever
        // its depth.
        channels = 1;
        if (bits <= 8) {
            headerEnd = 26 + 3 * (U64(1) << bits);
        }
    } else if (*headerSize >= 36) {
        const auto w = bytes.number(18, 4);
        const auto h = bytes.number(22, 4);
        const auto b = bytes.number(28, 2);
        const auto c = bytes.number(30, 4);
        const auto coloursUsed = bytes.number(46, 4);
        if (!w || !h || !b || !c || !coloursUsed) {
            return memory;
        }
        // The decoder refuses a width of zero or less before it allocates.
        width = signed32(*w) > 0 ? *w : 0;
        const std::int64_t signedHeight = signed32(*h);
        height = static_cast<U64>(signedHeight < 0 ? -signedHeight : signedHeight);
        bits = *b;
        compression = *c;
        if (bits <= 8) {
            const U64 entries =
                *coloursUsed == 0 || *coloursUsed > 256 ? U64(1) << bits : *coloursUsed;
            const auto grey = paletteIsGrey(file, 14 + *headerSize, entries, 4);
            channels = grey.value_or(false) ? 1 : 3;
            headerEnd = saturatingSum({headerEnd, entries * 4});
        } else if (bits == 32) {
            channels = compression == bmpRgb ? 3 : 4;
        } else if (bits != 16 && bits != 24) {
            channels = 4;
        }
        if (compression == bmpBitfields) {
            headerEnd = saturatingSum({headerEnd, 12});
        }
    } else {
        // The decoder reads no other header size.
        return memory;
    }
    memory.headerRead = true;
    memory.imageBytes = saturatingProduct({width, height, channels});
    // One row of the file and one of three channels.
    const U64 rowBytes = saturatingProduct({width, std::max<U64>(bits, 1)}) / 8 + 4;
    memory.workingBytes = saturatingSum({rowBytes, saturatingProduct({width, 3}), 64});

    // Rows are padded to four bytes; run-length data is as long as the
    // decoder reads it.
    const U64 pitch = (saturatingSum({saturatingProduct({width, bits}), 7}) / 8 + 3) & ~U64(3);
    const bool runLength =
        (compression == bmpRle8 && bits == 8) || (compression == bmpRle4 && bits == 4);
    U64 pixelBytes = saturatingProduct({height, pitch});
    if (runLength && signed32(*dataOffset) >= 0) {
        memory.runLength = DecodeMemory::RunLengthStream{
            *dataOffset, RunLengthImage{width, height, static_cast<int>(bits)}};
        pixelBytes = 0;
        if (file.holdsAllBytes() && *dataOffset < file.size()) {
            const auto streamBytes = static_cast<std::size_t>(file.size() - *dataOffset);
            pixelBytes = walkRunLength(file.view(*dataOffset, streamBytes), streamBytes,
                                       memory.runLength->image)
                             .bytes;
        }
    }
    const FileRange pixels =
        signed32(*dataOffset) >= 0 ? within(file.size(), *dataOffset, pixelBytes) : FileRange{};
    memory.dataBytes = pixels.bytes;
    memory.referencedEnd = std::max(std::min(headerEnd, file.size()), endOf(pixels));
    return memory;
}

// ---------------------------------------------------------------- TIFF

enum TiffValues : U64 {
    photometricMinIsWhite = 0,
    photometricMinIsBlack = 1,
    photometricRgb = 2,
    photometricPalette = 3,
    photometricLogLuv = 32845,
    planarSeparate = 2,
};

// What the first image file directory says, as far as the decoder's memory
// depends on it. Absent tags stay empty. Where a tag comes twice, or holds
// one value per sample, the largest of its first four values counts; an
// entry that the decoder cannot use (a wrong type, no value) is passed over,
// as the decoder passes over it.
struct TiffTags {
    std::optional<U64> width;
    std::optional<U64> height;
    std::optional<U64> bitsPerSample;
    std::optional<U64> compression;
    std::optional<U64> photometric;
    std::optional<U64> samplesPerPixel;
    std::optional<U64> rowsPerStrip;
    std::optional<U64> planarConfig;
    std::optional<U64> tileWidth;
    std::optional<U64> tileLength;

    std::optional<U64>* field(U64 tag) {
        switch (tag) {
        case tiffImageWidth:
            return &width;
        case tiffImageLength:
            return &height;
        case tiffBitsPerSample:
            return &bitsPerSample;
        case tiffCompression:
            return &compression;
        case tiffPhotometric:
            return &photometric;
        case tiffSamplesPerPixel:
            return &samplesPerPixel;
        case tiffRowsPerStrip:
            return &rowsPerStrip;
        case tiffPlanarConfig:
            return &planarConfig;
        case tiffTileWidth:
            return &tileWidth;
        case tiffTileLength:
            return &tileLength;
        default:
            return nullptr;
        }
    }
};

TiffTags tagsOf(const TiffDirectory& directory) {
    TiffTags tags;
    for (const TiffEntry& entry : directory.entries()) {
        std::optional<U64>* field = tags.field(entry.tag);
        if (field == nullptr) {
            continue;
        }
        const auto values = directory.integers(entry, 4);
        if (values && !values->empty()) {
            *field =
                std::max(field->value_or(0), *std::max_element(values->begin(), values->end()));
        }
    }
    return tags;
}

// The type that the decoder gives the image, from the bits per sample, the
// samples per pixel and the colour model.
struct TiffImageType {
    U64 channels = 1;
    U64 bytesPerChannel = 1;
};

TiffImageType decodedType(U64 bits, U64 samples, std::optional<U64> photometric) {
    const bool grey =
        photometric == U64(photometricMinIsWhite) || photometric == U64(photometricMinIsBlack);
    const bool palette = photometric == U64(photometricPalette);
    if (samples == 3 && photometric == U64(photometricLogLuv)) {
        return {3, 4};
    }
    // Deep samples of other colour models, or of odd sample counts, are read
    // as 8 bits.
    const bool otherModel = photometric.has_value() && *photometric > photometricRgb;
    if (bits > 8 && (otherModel || (samples != 1 && samples != 3 && samples != 4))) {
        bits = 8;
    }
    if (bits > 16) {
        return {std::max<U64>(samples, 1), bits <= 32 ? U64(4) : U64(8)};
    }
    const U64 bytes = bits <= 8 ? 1 : 2;
    if (bits <= 8 && palette) {
        return {3, bytes};
    }
    return {grey ? U64(1) : std::max<U64>(samples, 1), bytes};
}

// More strips or tiles than an image of the decoder's largest size can have.
constexpr U64 maxPieces = U64(1) << 24;

// The reader's own small allocations: its directory, the codec's tables.
constexpr U64 tiffDecoderState = U64(1) << 20;

// libtiff splits a single uncompressed strip into strips of about 8 KiB when
// it opens a file, unless that makes a million strips or more.
U64 rowsPerStripAsRead(const TiffTags& tags, U64 width, U64 height, U64 bits, U64 samples,
                       U64 rowsPerStrip) {
    const bool singleStrip = rowsPerStrip >= height;
    if (!singleStrip || tags.compression.value_or(tiffCompressionNone) != tiffCompressionNone ||
        tags.planarConfig.value_or(1) != 1) {
        return rowsPerStrip;
    }
    const U64 rowBytes = bytesForBits(saturatingProduct({width, samples, bits}));
    if (rowBytes == 0 || height == 0) {
        return rowsPerStrip;
    }
    constexpr U64 stripBytes = 8192;
    const U64 rows = rowBytes > stripBytes ? 1 : stripBytes / rowBytes;
    const U64 strips = height / rows + (height % rows != 0 ? 1 : 0);
    return rows < rowsPerStrip && strips <= 1000000 ? rows : rowsPerStrip;
}

// The strips or tiles as the directory places them: offsets and byte counts.
struct TiffPieces {
    std::vector<U64> offsets;
    std::vector<U64> byteCounts;
};

// nullopt where the decoder would not find them plainly: a table missing,
// given twice, or not in the file.
std::optional<TiffPieces> piecesOf(const TiffDirectory& directory, bool tiled, U64 needed) {
    const std::uint16_t offsetsTag = tiled ? tiffTileOffsets : tiffStripOffsets;
    const std::uint16_t countsTag = tiled ? tiffTileByteCounts : tiffStripByteCounts;
    const TiffEntry* offsets = directory.find(offsetsTag);
    const TiffEntry* counts = directory.find(countsTag);
    if (offsets == nullptr || counts == nullptr || directory.countOf(offsetsTag) != 1 ||
        directory.countOf(countsTag) != 1) {
        return std::nullopt;
    }
    auto offsetValues = directory.integers(*offsets, needed);
    auto countValues = directory.integers(*counts, needed);
    if (!offsetValues || !countValues) {
        return std::nullopt;
    }
    const std::size_t pieces = std::min(offsetValues->size(), countValues->size());
    offsetValues->resize(pieces);
    countValues->resize(pieces);
    return TiffPieces{std::move(*offsetValues), std::move(*countValues)};
}

// libtiff's estimate for a single compressed strip whose byte count is 0 or
// missing (some writers leave it so): the strip runs from its offset to the
// end of the file, less the directory's own bytes where they lie behind the
// strip. The decoder reads such a strip from the bytes it is given, which are
// not the whole file: so it is given enough of the file that it makes the
// same estimate, or one so long that it cuts it as it cuts the whole file's,
// at ten times the strip's decoded size and 4 KiB more (for any strip over
// 1 MiB long), and then reads the same bytes. nullopt where the estimate does
// not apply.
std::optional<TiffPieces> estimatedSingleStrip(const TiffDirectory& directory,
                                               U64 stripBytesUpperBound, U64 fileSize) {
    const TiffEntry* offsets = directory.find(tiffStripOffsets);
    const TiffEntry* counts = directory.find(tiffStripByteCounts);
    if (offsets == nullptr || directory.countOf(tiffStripOffsets) != 1 ||
        directory.countOf(tiffStripByteCounts) > 1) {
        return std::nullopt;
    }
    const auto offset = directory.integers(*offsets, 1);
    if (!offset || offset->empty() || offset->front() == 0) {
        return std::nullopt;
    }
    // libtiff reads byte counts of type SHORT, LONG or LONG8 only; counts of
    // another type, none at all or none in the file are 0 to it, as is a
    // missing table.
    if (counts != nullptr && (counts->type == 3 || counts->type == 4 || counts->type == 16)) {
        const auto count = directory.integers(*counts, 1);
        if (count && !count->empty() && count->front() != 0) {
            return std::nullopt;
        }
    }
    // What libtiff takes for the directory: the header, the entries and
    // every value that does not fit in its entry.
    const bool big = directory.bigTiff();
    U64 directorySpace = big ? 16 + 8 + 8 : 8 + 2 + 4;
    directorySpace = saturatingSum(
        {directorySpace, saturatingProduct({directory.entries().size(), big ? 20u : 12u})});
    for (const TiffEntry& entry : directory.entries()) {
        // libtiff takes a value of type 0 for a byte here.
        const U64 size = entry.type == 0 ? 1 : TiffDirectory::typeSize(entry.type);
        if (size == 0) {
            return std::nullopt; // libtiff refuses the directory
        }
        const U64 bytes = saturatingProduct({size, entry.count});
        if (bytes > (big ? 8u : 4u)) {
            directorySpace = saturatingSum({directorySpace, bytes});
        }
    }
    const U64 start = offset->front();
    const U64 enough =
        std::max(saturatingSum({U64(1) << 20, 1}),
                 saturatingSum({saturatingProduct({stripBytesUpperBound, 10}), 4096 + 10}));
    const U64 end = std::min(fileSize, saturatingSum({std::max(directorySpace, start), enough}));
    return TiffPieces{{start}, {end > start ? end - start : 0}};
}

// Whether the decoder would find the rows of an uncompressed, striped image
// in the file as its strips declare them, reading the file by name. The
// library corrects some byte counts as it opens the file: a single strip
// whose count is zero, too small or past the file's end is taken to be as
// long as its rows; where the first two of more than two strips differ in
// length, every strip is taken to be as long as the image's height divided
// among the strips; and a count far beyond what its strip can need is cut to
// ten times that. Each strip must then hold its rows and lie in the file.
bool stripsHoldTheirRows(const TiffPieces& strips, U64 fileSize, U64 scanline, U64 height,
                         U64 rowsPerStrip, U64 planes, bool contiguous) {
    if (height == 0 || rowsPerStrip == 0 || scanline == 0) {
        return true;
    }
    const U64 stripsPerPlane =
        rowsPerStrip >= height ? 1 : (height + rowsPerStrip - 1) / rowsPerStrip;
    const U64 stripCount = saturatingProduct({stripsPerPlane, planes});
    if (strips.offsets.size() < stripCount) {
        return true; // the decoder refuses the directory itself
    }
    std::vector<U64> counts(strips.byteCounts.begin(),
                            strips.byteCounts.begin() + static_cast<std::ptrdiff_t>(stripCount));
    const U64 first = strips.offsets.empty() ? 0 : strips.offsets[0];
    if (stripCount == 1 && first != 0 &&
        (counts[0] == 0 || (first <= fileSize && counts[0] > fileSize - first) ||
         counts[0] < saturatingProduct({scanline, height}))) {
        counts[0] = saturatingProduct({scanline, height});
    } else if (contiguous && stripCount > 2 && counts[0] != counts[1] && counts[0] != 0 &&
               counts[1] != 0) {
        std::fill(counts.begin(), counts.end(), saturatingProduct({scanline, height / stripCount}));
    }
    const U64 stripSize = saturatingProduct({scanline, std::min(rowsPerStrip, height)});
    for (U64 i = 0; i < stripCount; ++i) {
        U64 count = counts[i];
        if (count > (U64(1) << 20) && (count - 4096) / 10 > stripSize) {
            count = saturatingSum({saturatingProduct({stripSize, 10}), 4096});
        }
        const U64 firstRow = (i % stripsPerPlane) * std::min(rowsPerStrip, height);
        const U64 rows = std::min(rowsPerStrip, height - firstRow);
        const U64 offset = strips.offsets[i];
        if (count < saturatingProduct({scanline, rows}) || offset > fileSize ||
            count > fileSize - offset) {
            return false;
        }
    }
    return true;
}

// What the decoder may read of the file beyond the directory: every entry's
// values that lie outside it, and the strips or tiles.
U64 referencedEndOf(const TiffDirectory& directory, const std::optional<TiffPieces>& pieces,
                    U64 uncompressedPieceBytes, bool compressed, U64 fileSize) {
    U64 end = std::max<U64>(directory.directoryEnd(), directory.bigTiff() ? 16 : 8);
    for (const TiffEntry& entry : directory.entries()) {
        if (const auto values = directory.valuesOf(entry)) {
            end = std::max(end, endOf(within(fileSize, values->offset, values->bytes)));
        }
    }
    if (!pieces) {
        // The library then estimates the strips from the file's size.
        return fileSize;
    }
    for (std::size_t i = 0; i < pieces->offsets.size(); ++i) {
        // An uncompressed strip is read as long as its rows, whatever its count.
        const U64 bytes = compressed ? pieces->byteCounts[i]
                                     : std::max(pieces->byteCounts[i], uncompressedPieceBytes);
        end = std::max(end, endOf(within(fileSize, pieces->offsets[i], bytes)));
    }
    return std::min(end, fileSize);
}

DecodeMemory tiffMemory(ByteSource& file) {
    DecodeMemory memory;
    memory.format = ImageFormat::Tiff;
    const auto directory = TiffDirectory::readFirst(file);
    if (!directory) {
        return memory;
    }
    const TiffTags tags = tagsOf(*directory);
    memory.headerRead = true;
    const U64 width = tags.width.value_or(0);
    const U64 height = tags.height.value_or(0);
    const bool grey = tags.photometric == U64(photometricMinIsWhite) ||
                      tags.photometric == U64(photometricMinIsBlack);
    U64 bits = tags.bitsPerSample.value_or(1);
    if (!tags.bitsPerSample && tags.compression == U64(tiffCompressionOldJpeg)) {
        bits = 8;
    }
    const U64 samples = tags.samplesPerPixel.value_or(grey ? 1 : 3);
    const TiffImageType type = decodedType(bits, samples, tags.photometric);
    memory.imageBytes = saturatingProduct({width, height, type.channels, type.bytesPerChannel});

    // The decoder reads a strip or a tile at a time into a buffer of its own,
    // sized from the tile size or the rows per strip as the header gives them
    // (not cut to the image's height), at four 8-bit channels when the image
    // is 8-bit (it reads those as RGBA), at the stored samples otherwise; and
    // a second one where packed samples are unpacked.
    const bool tiled = tags.tileWidth.has_value() || tags.tileLength.has_value();
    U64 tileWidth = tiled ? tags.tileWidth.value_or(0) : width;
    U64 tileHeight = tiled ? tags.tileLength.value_or(0) : tags.rowsPerStrip.value_or(0);
    if (tileWidth == 0) {
        tileWidth = width;
    }
    if (tileHeight == 0 || (!tiled && tileHeight == std::numeric_limits<std::uint32_t>::max())) {
        tileHeight = height;
    }
    const U64 declaredTileHeight = tileHeight;
    if (!tiled) {
        tileHeight = rowsPerStripAsRead(tags, width, height, bits, samples, tileHeight);
    }
    const U64 decodedBits = 8 * type.bytesPerChannel;
    U64 readBuffer = 0;
    U64 unpackBuffer = 0;
    U64 libraryBuffer = 0;
    const bool separatePlanes = tags.planarConfig == U64(planarSeparate);
    if (decodedBits == 8) {
        readBuffer = saturatingProduct({tileHeight, tileWidth, 4});
        // libtiff decodes the strip or tile itself before it converts it to
        // RGBA: all samples of it, one plane after the other when they are
        // stored apart. Its strips are cut to the image's height.
        const U64 libraryRows = tiled ? tileHeight : std::min(tileHeight, height);
        const U64 planes = separatePlanes ? std::max<U64>(samples, 4) : samples;
        libraryBuffer = saturatingProduct(
            {libraryRows, bytesForBits(saturatingProduct({tileWidth, planes, bits}))});
    } else {
        readBuffer = saturatingProduct(
            {tileHeight, bytesForBits(saturatingProduct({samples, tileWidth, bits}))});
        if (bits < decodedBits) {
            unpackBuffer = saturatingProduct(
                {tileHeight, bytesForBits(saturatingProduct({samples, tileWidth, decodedBits}))});
        }
    }
    // libtiff reads each strip or tile as stored into a buffer of its own
    // before it decodes it (the decoder gives it no mapping of the bytes).
    // Compressed data is in the file, and may be up to half as large again
    // as what it decodes to.
    const U64 storedRows = tiled ? tileHeight : std::min(tileHeight, height);
    const U64 storedBytes = saturatingProduct(
        {storedRows, bytesForBits(saturatingProduct({tileWidth, samples, bits}))});
    const U64 compression = tags.compression.value_or(tiffCompressionNone);
    const bool compressed = compression != tiffCompressionNone;
    const U64 rawBuffer =
        compressed ? std::min<U64>(file.size(), saturatingProduct({storedBytes, 2})) : storedBytes;
    memory.workingBytes =
        saturatingSum({readBuffer, unpackBuffer, libraryBuffer, rawBuffer, tiffDecoderState});

    // Where the image data lies: as many strips or tiles as the image needs,
    // the decoder reads no more. A plane stored apart is one sample wide.
    const U64 across = tiled ? piecesAcross(width, tileWidth) : 1;
    const U64 down = piecesAcross(height, declaredTileHeight);
    const U64 neededPieces =
        saturatingProduct({across, down, separatePlanes ? std::max<U64>(samples, 1) : 1});
    if (neededPieces > maxPieces) {
        // No image the decoder takes has that many: its sides are at most a
        // million pixels.
        memory.headerRead = false;
        return memory;
    }
    std::optional<TiffPieces> pieces;
    if (compressed && !tiled && neededPieces == 1) {
        pieces = estimatedSingleStrip(*directory, storedBytes, file.size());
    }
    if (!pieces) {
        pieces = piecesOf(*directory, tiled, neededPieces);
    }
    const U64 pieceSamples = separatePlanes ? 1 : samples;
    const U64 pieceRows = tiled ? declaredTileHeight : std::min(declaredTileHeight, height);
    const U64 uncompressedPieceBytes = saturatingProduct(
        {pieceRows, bytesForBits(saturatingProduct({tileWidth, pieceSamples, bits}))});
    if (compression == tiffCompressionOldJpeg) {
        // Old-style JPEG data is found through offsets of its own.
        memory.referencedEnd = file.size();
        memory.dataBytes = file.size();
        return memory;
    }
    memory.referencedEnd =
        referencedEndOf(*directory, pieces, uncompressedPieceBytes, compressed, file.size());
    if (!pieces) {
        memory.dataBytes = file.size();
        return memory;
    }
    std::vector<FileRange> ranges;
    ranges.reserve(pieces->offsets.size());
    for (std::size_t i = 0; i < pieces->offsets.size(); ++i) {
        const U64 bytes = compressed ? pieces->byteCounts[i]
                                     : std::max(pieces->byteCounts[i], uncompressedPieceBytes);
        ranges.push_back(within(file.size(), pieces->offsets[i], bytes));
    }
    memory.dataBytes = coveredBytes(std::move(ranges));
    if (!compressed && !tiled) {
        const U64 scanline = bytesForBits(saturatingProduct({width, pieceSamples, bits}));
        const U64 rowsPerStrip =
            tags.rowsPerStrip.value_or(std::numeric_limits<std::uint32_t>::max());
        memory.pixelDataMissing =
            !stripsHoldTheirRows(*pieces, file.size(), scanline, height, rowsPerStrip,
                                 separatePlanes ? samples : 1, !separatePlanes);
    }
    return memory;
}

} // namespace

std::uint64_t DecodeMemory::total() const {
    return saturatingSum({imageBytes, workingBytes});
}

DecodeMemory estimateDecodeMemory(ByteSource& file) {
    const unsigned char* head = file.view(0, 2);
    if (head != nullptr && std::memcmp(head, "BM", 2) == 0) {
        return bmpMemory(file);
    }
    if (!TiffDirectory::signatureOf(file)) {
        return DecodeMemory{};
    }
    return tiffMemory(file);
}

DecodeMemory estimateDecodeMemory(const unsigned char* data, std::size_t size) {
    MemoryBytes bytes(data, size);
    return estimateDecodeMemory(bytes);
}

bool isDecodeMemoryAcceptable(std::uint64_t estimate, std::uint64_t dataBytes) {
    return estimate <=
           std::max(decodeMemoryFloor, saturatingProduct({decodeMemoryPerFileByte, dataBytes}));
}

bool CaptureDecodeMemory::admit(const DecodeMemory& memory) {
    const U64 estimate = memory.total();
    if (estimate <= saturatingProduct({decodeMemoryPerFileByte, memory.dataBytes})) {
        return true;
    }
    if (saturatingSum({heldBeyondRatio_, estimate}) > decodeMemoryFloor) {
        return false;
    }
    heldBeyondRatio_ = saturatingSum({heldBeyondRatio_, memory.imageBytes});
    return true;
}
