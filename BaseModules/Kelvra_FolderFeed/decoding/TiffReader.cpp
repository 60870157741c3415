#include "TiffReader.h"

#include "FileArithmetic.h"

#include <opencv2/core/hal/interface.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace folderfeed {

namespace {

// More strips or tiles than an image of the decoder's largest size can have:
// its sides are at most a million pixels.
constexpr U64 maxPieces = U64(1) << 24;

// The reader's own small allocations: its directory, the codec's tables.
constexpr U64 decoderState = U64(1) << 20;

// Tables of strip or tile offsets beyond this are not real camera images.
constexpr U64 largestTable = U64(1) << 24;

std::optional<U64>* tagField(TiffReader::Tags& tags, U64 tag) {
    switch (tag) {
    case tiff::imageWidth:
        return &tags.width;
    case tiff::imageLength:
        return &tags.height;
    case tiff::bitsPerSample:
        return &tags.bitsPerSample;
    case tiff::compression:
        return &tags.compression;
    case tiff::photometric:
        return &tags.photometric;
    case tiff::samplesPerPixel:
        return &tags.samplesPerPixel;
    case tiff::rowsPerStrip:
        return &tags.rowsPerStrip;
    case tiff::planarConfig:
        return &tags.planarConfig;
    case tiff::tileWidth:
        return &tags.tileWidth;
    case tiff::tileLength:
        return &tags.tileLength;
    default:
        return nullptr;
    }
}

TiffReader::Tags tagsOf(const TiffDirectory& directory) {
    TiffReader::Tags tags;
    for (const TiffEntry& entry : directory.entries()) {
        std::optional<U64>* field = tagField(tags, entry.tag);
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

bool isGrey(std::optional<U64> photometric) {
    return photometric == U64(tiff::minIsWhite) || photometric == U64(tiff::minIsBlack);
}

// The channels and bytes per channel that the decoder gives the image, from
// the bits per sample, the samples per pixel and the colour model.
std::pair<U64, U64> decodedType(U64 bits, U64 samples, std::optional<U64> photometric) {
    if (samples == 3 && photometric == U64(tiff::logLuv)) {
        return {3, 4};
    }
    // Deep samples of other colour models, or of odd sample counts, are read
    // as 8 bits.
    const bool otherModel = photometric.has_value() && *photometric > tiff::rgb;
    if (bits > 8 && (otherModel || (samples != 1 && samples != 3 && samples != 4))) {
        bits = 8;
    }
    if (bits > 16) {
        return {std::max<U64>(samples, 1), bits <= 32 ? U64(4) : U64(8)};
    }
    const U64 bytes = bits <= 8 ? 1 : 2;
    if (bits <= 8 && photometric == U64(tiff::palette)) {
        return {3, bytes};
    }
    return {isGrey(photometric) ? U64(1) : std::max<U64>(samples, 1), bytes};
}

// libtiff splits a single uncompressed strip into strips of about 8 KiB when
// it opens a file, unless that makes a million strips or more.
U64 rowsPerStripAsRead(const TiffReader::Tags& tags, U64 width, U64 height, U64 bits, U64 samples,
                       U64 rowsPerStrip) {
    const bool singleStrip = rowsPerStrip >= height;
    if (!singleStrip || tags.compression.value_or(tiff::uncompressed) != tiff::uncompressed ||
        tags.planarConfig.value_or(tiff::contiguous) != tiff::contiguous) {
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

// nullopt where the decoder would not find the strips or tiles plainly: a
// table missing, given twice, or not in the file.
std::optional<TiffReader::Pieces> piecesOf(const TiffDirectory& directory, bool tiled, U64 needed) {
    const std::uint16_t offsetsTag = tiled ? tiff::tileOffsets : tiff::stripOffsets;
    const std::uint16_t countsTag = tiled ? tiff::tileByteCounts : tiff::stripByteCounts;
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
    return TiffReader::Pieces{std::move(*offsetValues), std::move(*countValues)};
}

// libtiff reads strip tables of type SHORT, LONG or LONG8 only.
bool isStripTableType(U64 type) {
    return type == tiff::shortType || type == tiff::longType || type == tiff::long8;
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
std::optional<TiffReader::Pieces> estimatedSingleStrip(const TiffDirectory& directory,
                                                       U64 stripBytesUpperBound, U64 fileSize) {
    const TiffEntry* offsets = directory.find(tiff::stripOffsets);
    const TiffEntry* counts = directory.find(tiff::stripByteCounts);
    if (offsets == nullptr || directory.countOf(tiff::stripOffsets) != 1 ||
        directory.countOf(tiff::stripByteCounts) > 1) {
        return std::nullopt;
    }
    const auto offset = directory.integers(*offsets, 1);
    if (!offset || offset->empty() || offset->front() == 0) {
        return std::nullopt;
    }
    // Byte counts of another type, none at all or none in the file are 0 to
    // libtiff, as is a missing table.
    if (counts != nullptr && isStripTableType(counts->type)) {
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
        const U64 size = entry.type == tiff::noType ? 1 : TiffDirectory::typeSize(entry.type);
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
    return TiffReader::Pieces{{start}, {end > start ? end - start : 0}};
}

// Whether the decoder would find the rows of an uncompressed, striped image
// in the file as its strips declare them, reading the file by name. The
// library corrects some byte counts as it opens the file: a single strip
// whose count is zero, too small or past the file's end is taken to be as
// long as its rows; where the first two of more than two strips differ in
// length, every strip is taken to be as long as the image's height divided
// among the strips; and a count far beyond what its strip can need is cut to
// ten times that. Each strip must then hold its rows and lie in the file.
bool stripsHoldTheirRows(const TiffReader::Pieces& strips, U64 fileSize, U64 scanline, U64 height,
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

// The bytes of a strip or tile that the decoder reads: an uncompressed one
// as long as its rows, whatever its count.
U64 pieceBytesRead(U64 count, U64 uncompressedPieceBytes, bool compressed) {
    return compressed ? count : std::max(count, uncompressedPieceBytes);
}

// What the decoder may read of the file beyond the directory: every entry's
// values that lie outside it, and the strips or tiles.
U64 referencedEndOf(const TiffDirectory& directory, const std::optional<TiffReader::Pieces>& pieces,
                    U64 uncompressedPieceBytes, bool compressed, U64 fileSize) {
    U64 end = std::max<U64>(directory.directoryEnd(), directory.bigTiff() ? 16 : 8);
    for (const TiffEntry& entry : directory.entries()) {
        if (const auto values = directory.valuesOf(entry)) {
            end = std::max(end, within(fileSize, values->offset, values->bytes).end());
        }
    }
    if (!pieces) {
        // The library then estimates the strips from the file's size.
        return fileSize;
    }
    for (std::size_t i = 0; i < pieces->offsets.size(); ++i) {
        const U64 bytes = pieceBytesRead(pieces->byteCounts[i], uncompressedPieceBytes, compressed);
        end = std::max(end, within(fileSize, pieces->offsets[i], bytes).end());
    }
    return std::min(end, fileSize);
}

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
    const bool plainType = entry->type == tiff::shortType || entry->type == tiff::longType ||
                           (entry->type == tiff::long8 && directory.bigTiff());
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
        !isStripTableType(entry->type)) {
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
        bool known = false;
        switch (entry.tag) {
        case tiff::imageWidth:
        case tiff::imageLength:
        case tiff::bitsPerSample:
        case tiff::compression:
        case tiff::photometric:
        case tiff::fillOrder:
        case tiff::stripOffsets:
        case tiff::orientation:
        case tiff::samplesPerPixel:
        case tiff::rowsPerStrip:
        case tiff::stripByteCounts:
        case tiff::planarConfig:
        case tiff::predictor:
        case tiff::sampleFormat:
            known = true; // read, with their types checked, by the layout
            break;
        case tiff::documentName:
        case tiff::imageDescription:
        case tiff::make:
        case tiff::model:
        case tiff::pageName:
        case tiff::software:
        case tiff::dateTime:
        case tiff::artist:
        case tiff::hostComputer:
        case tiff::copyright:
            known = typeIs(tiff::ascii);
            break;
        case tiff::xResolution:
        case tiff::yResolution:
        case tiff::xPosition:
        case tiff::yPosition:
            known = typeIs(tiff::rational, 1);
            break;
        case tiff::newSubfileType:
            known = typeIs(tiff::longType, 1);
            break;
        case tiff::subfileType:
        case tiff::resolutionUnit:
            known = typeIs(tiff::shortType, 1);
            break;
        case tiff::pageNumber:
            known = typeIs(tiff::shortType, 2);
            break;
        // The colorimetry of RGB, which only conversions from other colour
        // models use.
        case tiff::whitePoint:
            known = typeIs(tiff::rational, 2);
            break;
        case tiff::primaryChromaticities:
            known = typeIs(tiff::rational, 6);
            break;
        default:
            break;
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

bool isLittleEndianHost() {
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

} // namespace

TiffReader::TiffReader(ByteSource& file) : file_(file), directory_(TiffDirectory::readFirst(file)) {
    if (directory_) {
        tags_ = tagsOf(*directory_);
    }
}

TiffReader::Geometry TiffReader::geometry() const {
    Geometry g;
    g.width = tags_.width.value_or(0);
    g.height = tags_.height.value_or(0);
    g.bits = tags_.bitsPerSample.value_or(1);
    if (!tags_.bitsPerSample && tags_.compression == U64(tiff::oldJpeg)) {
        g.bits = 8;
    }
    g.samples = tags_.samplesPerPixel.value_or(isGrey(tags_.photometric) ? 1 : 3);
    std::tie(g.channels, g.bytesPerChannel) = decodedType(g.bits, g.samples, tags_.photometric);
    g.tiled = tags_.tileWidth.has_value() || tags_.tileLength.has_value();
    g.separatePlanes = tags_.planarConfig == U64(tiff::separate);
    g.compressed = tags_.compression.value_or(tiff::uncompressed) != tiff::uncompressed;
    g.pieceWidth = g.tiled ? tags_.tileWidth.value_or(0) : g.width;
    U64 pieceRows = g.tiled ? tags_.tileLength.value_or(0) : tags_.rowsPerStrip.value_or(0);
    if (g.pieceWidth == 0) {
        g.pieceWidth = g.width;
    }
    if (pieceRows == 0 || (!g.tiled && pieceRows == tiff::wholeImageRows)) {
        pieceRows = g.height;
    }
    g.declaredPieceRows = pieceRows;
    g.readPieceRows =
        g.tiled ? pieceRows
                : rowsPerStripAsRead(tags_, g.width, g.height, g.bits, g.samples, pieceRows);
    return g;
}

// The decoder reads a strip or a tile at a time into a buffer of its own,
// sized from the tile size or the rows per strip as the header gives them
// (not cut to the image's height), at four 8-bit channels when the image is
// 8-bit (it reads those as RGBA), at the stored samples otherwise; and a
// second one where packed samples are unpacked. libtiff reads each strip or
// tile as stored into a buffer of its own before it decodes it (the decoder
// gives it no mapping of the bytes); compressed data is in the file, and may
// be up to half as large again as what it decodes to.
U64 TiffReader::workingBytes(const Geometry& g) const {
    const U64 decodedBits = 8 * g.bytesPerChannel;
    U64 readBuffer = 0;
    U64 unpackBuffer = 0;
    U64 libraryBuffer = 0;
    if (decodedBits == 8) {
        readBuffer = saturatingProduct({g.readPieceRows, g.pieceWidth, 4});
        // libtiff decodes the strip or tile itself before it converts it to
        // RGBA: all samples of it, one plane after the other when they are
        // stored apart. Its strips are cut to the image's height.
        const U64 libraryRows = g.tiled ? g.readPieceRows : std::min(g.readPieceRows, g.height);
        const U64 planes = g.separatePlanes ? std::max<U64>(g.samples, 4) : g.samples;
        libraryBuffer = saturatingProduct(
            {libraryRows, bytesForBits(saturatingProduct({g.pieceWidth, planes, g.bits}))});
    } else {
        readBuffer = saturatingProduct(
            {g.readPieceRows, bytesForBits(saturatingProduct({g.samples, g.pieceWidth, g.bits}))});
        if (g.bits < decodedBits) {
            unpackBuffer = saturatingProduct(
                {g.readPieceRows,
                 bytesForBits(saturatingProduct({g.samples, g.pieceWidth, decodedBits}))});
        }
    }
    const U64 storedRows = g.tiled ? g.readPieceRows : std::min(g.readPieceRows, g.height);
    const U64 storedBytes = saturatingProduct(
        {storedRows, bytesForBits(saturatingProduct({g.pieceWidth, g.samples, g.bits}))});
    const U64 rawBuffer = g.compressed
                              ? std::min<U64>(file_.size(), saturatingProduct({storedBytes, 2}))
                              : storedBytes;
    return saturatingSum({readBuffer, unpackBuffer, libraryBuffer, rawBuffer, decoderState});
}

std::optional<TiffReader::Pieces> TiffReader::pieces(const Geometry& g, U64 needed) const {
    if (g.compressed && !g.tiled && needed == 1) {
        const U64 storedBytes =
            saturatingProduct({std::min(g.readPieceRows, g.height),
                               bytesForBits(saturatingProduct({g.pieceWidth, g.samples, g.bits}))});
        if (auto estimated = estimatedSingleStrip(*directory_, storedBytes, file_.size())) {
            return estimated;
        }
    }
    return piecesOf(*directory_, g.tiled, needed);
}

DecodeMemory TiffReader::decodeMemory() const {
    DecodeMemory memory;
    memory.format = ImageFormat::Tiff;
    if (!directory_) {
        return memory;
    }
    memory.headerRead = true;
    const Geometry g = geometry();
    memory.imageBytes = saturatingProduct({g.width, g.height, g.channels, g.bytesPerChannel});
    memory.workingBytes = workingBytes(g);

    // Where the image data lies: as many strips or tiles as the image needs,
    // the decoder reads no more. A plane stored apart is one sample wide.
    const U64 across = g.tiled ? piecesAcross(g.width, g.pieceWidth) : 1;
    const U64 down = piecesAcross(g.height, g.declaredPieceRows);
    const U64 neededPieces =
        saturatingProduct({across, down, g.separatePlanes ? std::max<U64>(g.samples, 1) : 1});
    if (neededPieces > maxPieces) {
        memory.headerRead = false; // no image the decoder takes has that many
        return memory;
    }
    if (tags_.compression == U64(tiff::oldJpeg)) {
        memory.referencedEnd = file_.size();
        memory.dataBytes = file_.size();
        return memory;
    }
    const std::optional<Pieces> found = pieces(g, neededPieces);
    const U64 pieceSamples = g.separatePlanes ? 1 : g.samples;
    const U64 pieceRows = g.tiled ? g.declaredPieceRows : std::min(g.declaredPieceRows, g.height);
    const U64 uncompressedPieceBytes = saturatingProduct(
        {pieceRows, bytesForBits(saturatingProduct({g.pieceWidth, pieceSamples, g.bits}))});
    memory.referencedEnd =
        referencedEndOf(*directory_, found, uncompressedPieceBytes, g.compressed, file_.size());
    if (!found) {
        memory.dataBytes = file_.size();
        return memory;
    }
    std::vector<FileRange> ranges;
    ranges.reserve(found->offsets.size());
    for (std::size_t i = 0; i < found->offsets.size(); ++i) {
        ranges.push_back(
            within(file_.size(), found->offsets[i],
                   pieceBytesRead(found->byteCounts[i], uncompressedPieceBytes, g.compressed)));
    }
    memory.dataBytes = coveredBytes(std::move(ranges));
    if (!g.compressed && !g.tiled) {
        const U64 scanline = bytesForBits(saturatingProduct({g.width, pieceSamples, g.bits}));
        memory.pixelDataMissing =
            !stripsHoldTheirRows(*found, file_.size(), scanline, g.height,
                                 tags_.rowsPerStrip.value_or(tiff::wholeImageRows),
                                 g.separatePlanes ? g.samples : 1, !g.separatePlanes);
    }
    return memory;
}

std::optional<DirectLayout> TiffReader::directLayout() const {
    if (!directory_ || !directory_->headerIsStandard() || !onlyTagsOfKnownEffect(*directory_)) {
        return std::nullopt;
    }
    const TiffDirectory& directory = *directory_;
    constexpr U64 none = std::numeric_limits<U64>::max();
    const auto width = single(directory, tiff::imageWidth, none);
    const auto height = single(directory, tiff::imageLength, none);
    const auto bits = single(directory, tiff::bitsPerSample, none, true);
    const auto photometric = single(directory, tiff::photometric, none);
    const auto samples = single(directory, tiff::samplesPerPixel, 1);
    const auto rowsPerStrip = single(directory, tiff::rowsPerStrip, tiff::wholeImageRows);
    // Anything else changes the stored bytes on their way into the image.
    const bool plain =
        single(directory, tiff::compression, tiff::uncompressed) == U64(tiff::uncompressed) &&
        single(directory, tiff::planarConfig, tiff::contiguous) == U64(tiff::contiguous) &&
        single(directory, tiff::orientation, tiff::topLeftOrientation) ==
            tiff::topLeftOrientation &&
        single(directory, tiff::fillOrder, tiff::mostSignificantBitFirst) ==
            tiff::mostSignificantBitFirst &&
        single(directory, tiff::predictor, tiff::noPredictor) == tiff::noPredictor &&
        single(directory, tiff::sampleFormat, tiff::unsignedIntegerSamples, true) ==
            tiff::unsignedIntegerSamples &&
        directory.countOf(tiff::extraSamples) == 0 && directory.countOf(tiff::tileWidth) == 0 &&
        directory.countOf(tiff::tileLength) == 0 && directory.countOf(tiff::tileOffsets) == 0 &&
        directory.countOf(tiff::tileByteCounts) == 0;
    if (!plain || !width || !height || !bits || !photometric || !samples || !rowsPerStrip ||
        *width == none || *height == none || *bits == none || *photometric == none ||
        *rowsPerStrip == 0 || !decoderTakesSize(*width, *height)) {
        return std::nullopt;
    }
    const bool grey = *photometric == tiff::minIsBlack && *samples == 1;
    const bool rgb = *photometric == tiff::rgb && *samples == 3;
    if ((!grey && !rgb) || (*bits != 8 && *bits != 16)) {
        return std::nullopt;
    }
    // The decoder reads a strip at a time into a buffer sized from the rows
    // per strip as declared (at four 8-bit channels for 8-bit images), and
    // gives no image when that is a gigabyte or more.
    const U64 bufferRows = *rowsPerStrip == tiff::wholeImageRows ? *height : *rowsPerStrip;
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
    layout.swapBytes = *bits == 16 && directory.bigEndian() == isLittleEndianHost();

    const U64 stripRows = std::min(*rowsPerStrip, *height);
    const U64 strips = (*height + stripRows - 1) / stripRows;
    const auto offsets = table(directory, tiff::stripOffsets, strips);
    const auto counts = table(directory, tiff::stripByteCounts, strips);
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
        const bool countHolds = count >= needed && file_.has(offset, count);
        const bool singleStripCorrected = strips == 1 && offset != 0;
        if (!file_.has(offset, needed) || (!countHolds && !singleStripCorrected)) {
            return std::nullopt;
        }
        layout.runs.push_back(
            {offset, static_cast<int>(firstRow), static_cast<int>(rows), layout.rowBytes, false});
    }
    return layout;
}

std::optional<std::uint64_t> TiffReader::declaredDataEnd() const {
    if (!directory_) {
        return std::nullopt;
    }
    const TiffDirectory& directory = *directory_;
    const bool tiled = directory.countOf(tiff::tileOffsets) > 0;
    const TiffEntry* offsets = directory.find(tiled ? tiff::tileOffsets : tiff::stripOffsets);
    const TiffEntry* counts = directory.find(tiled ? tiff::tileByteCounts : tiff::stripByteCounts);
    if (offsets == nullptr || counts == nullptr || !isStripTableType(offsets->type) ||
        !isStripTableType(counts->type) || offsets->count == 0 || offsets->count != counts->count ||
        offsets->count > largestTable) {
        return std::nullopt;
    }
    const auto offsetValues = directory.integers(*offsets, offsets->count);
    const auto countValues = directory.integers(*counts, counts->count);
    if (!offsetValues || !countValues) {
        return std::nullopt;
    }
    U64 end = 0;
    for (std::size_t i = 0; i < offsetValues->size(); ++i) {
        end = std::max(end, saturatingSum({(*offsetValues)[i], (*countValues)[i]}));
    }
    return end;
}

} // namespace folderfeed
