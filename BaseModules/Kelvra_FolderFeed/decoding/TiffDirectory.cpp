/*
 * Reads a TIFF header's signature and then the first directory's entry table into TiffEntry
 * records that keep the tag, type, count and the position of each value field. Values are not
 * decoded up front: valuesOf and integers find and read them on demand through the same
 * NumberReader, so the byte order chosen in readFirst applies to every later read. find gives the
 * first entry of a tag and countOf lets callers notice tags that come more than once.
 */
#include "TiffDirectory.h"

#include "FileArithmetic.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace folderfeed {

namespace {

constexpr U64 maxEntries = 4096;

bool isSignedType(U64 type) {
    return type == tiff::signedByte || type == tiff::signedShort || type == tiff::signedLong ||
           type == tiff::signedLong8;
}

} // namespace

std::optional<TiffDirectory::Signature> TiffDirectory::signatureOf(ByteSource& source) {
    const unsigned char* head = source.view(0, 4);
    if (head == nullptr) {
        return std::nullopt;
    }
    // The TIFF standard marks little-endian files with "II" and big-endian ones with "MM",
    // followed by 42 for classic TIFF or 43 for BigTIFF, in the file's own byte order.
    const bool little =
        std::memcmp(head, "II\x2a\0", 4) == 0 || std::memcmp(head, "II\x2b\0", 4) == 0;
    const bool big = std::memcmp(head, "MM\0\x2a", 4) == 0 || std::memcmp(head, "MM\0\x2b", 4) == 0;
    if (!little && !big) {
        return std::nullopt;
    }
    // The version's low byte is at index 2 in little-endian and index 3 in big-endian order; 0x2b
    // there means BigTIFF.
    return Signature{big, head[little ? 2 : 3] == 0x2b};
}

std::optional<TiffDirectory> TiffDirectory::readFirst(ByteSource& source) {
    const auto signature = signatureOf(source);
    if (!signature) {
        return std::nullopt;
    }
    TiffDirectory directory(NumberReader(source, signature->bigEndian));
    directory.bigTiff_ = signature->bigTiff;
    const NumberReader& reader = directory.reader_;
    // A BigTIFF header gives the offset size (must be 8) at bytes 4-5 and zero at bytes 6-7; an
    // unreadable number compares unequal and marks the header as not standard.
    if (directory.bigTiff_) {
        const auto offsetSize = reader.number(4, 2);
        const auto unused = reader.number(6, 2);
        directory.headerIsStandard_ = offsetSize == U64(8) && unused == U64(0);
    } else {
        directory.headerIsStandard_ = true;
    }
    const auto offset = directory.bigTiff_ ? reader.number(8, 8) : reader.number(4, 4);
    if (!offset) {
        return std::nullopt;
    }
    // Classic TIFF has a 2-byte entry count, 12-byte entries and a 4-byte link; BigTIFF has 8, 20
    // and 8.
    const std::size_t countSize = directory.bigTiff_ ? 8 : 2;
    const std::size_t entrySize = directory.bigTiff_ ? 20 : 12;
    const std::size_t linkSize = directory.bigTiff_ ? 8 : 4;
    const auto count = reader.number(*offset, countSize);
    // The decoder reads the whole directory, or nothing; and none of more
    // than 4096 entries.
    const U64 entryBytes = saturatingProduct({count.value_or(0), entrySize});
    if (!count || *count > maxEntries || !source.has(*offset + countSize, entryBytes)) {
        return std::nullopt;
    }
    const unsigned char* table = source.view(*offset + countSize, entryBytes);
    if (table == nullptr && entryBytes != 0) {
        return std::nullopt;
    }
    // Clamped because the link to the next directory may lie past the file's end; a classic
    // directory at offset 8 with 10 entries ends at 8 + 2 + 120 + 4 = 134.
    directory.directoryEnd_ = std::min(source.size(), *offset + countSize + entryBytes + linkSize);
    directory.entries_.reserve(*count);
    for (U64 i = 0; i < *count; ++i) {
        const unsigned char* bytes = table + i * entrySize;
        TiffEntry entry;
        entry.tag = static_cast<std::uint16_t>(reader.decode(bytes, 2));
        entry.type = static_cast<std::uint16_t>(reader.decode(bytes + 2, 2));
        entry.count = reader.decode(bytes + 4, directory.bigTiff_ ? 8 : 4);
        // The value field follows the 2-byte tag, 2-byte type and the count; for a classic entry 0
        // at directory offset 8 this is 8 + 2 + 0 + 4 + 4 = 18.
        entry.valueField = *offset + countSize + i * entrySize + 4 + (directory.bigTiff_ ? 8 : 4);
        directory.entries_.push_back(entry);
    }
    return directory;
}

const TiffEntry* TiffDirectory::find(std::uint16_t tag) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [tag](const TiffEntry& entry) { return entry.tag == tag; });
    return found == entries_.end() ? nullptr : &*found;
}

std::size_t TiffDirectory::countOf(std::uint16_t tag) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [tag](const TiffEntry& entry) { return entry.tag == tag; }));
}

// Unknown types and type 0 give 0, so valuesOf reports zero bytes for them.
std::size_t TiffDirectory::typeSize(U64 type) {
    switch (type) {
    case tiff::byteType:
    case tiff::ascii:
    case tiff::signedByte:
    case tiff::undefined:
        return 1;
    case tiff::shortType:
    case tiff::signedShort:
        return 2;
    case tiff::longType:
    case tiff::signedLong:
    case tiff::floatType:
    case tiff::ifd:
        return 4;
    case tiff::rational:
    case tiff::signedRational:
    case tiff::doubleType:
    case tiff::long8:
    case tiff::signedLong8:
    case tiff::ifd8:
        return 8;
    default:
        return 0;
    }
}

bool TiffDirectory::isIntegerType(U64 type) {
    switch (type) {
    case tiff::byteType:
    case tiff::shortType:
    case tiff::longType:
    case tiff::signedByte:
    case tiff::signedShort:
    case tiff::signedLong:
    case tiff::ifd:
    case tiff::long8:
    case tiff::signedLong8:
    case tiff::ifd8:
        return true;
    default:
        return false;
    }
}

std::optional<TiffDirectory::Extent> TiffDirectory::valuesOf(const TiffEntry& entry) const {
    const U64 bytes = saturatingProduct({entry.count, typeSize(entry.type)});
    const std::size_t inlineSize = bigTiff_ ? 8 : 4;
    // Values that fit lie in the field itself: a classic SHORT with count 2 takes 4 bytes and
    // stays inline, while count 3 takes 6 and the field holds their offset.
    if (bytes <= inlineSize) {
        return Extent{entry.valueField, bytes};
    }
    const auto offset = reader_.number(entry.valueField, inlineSize);
    if (!offset) {
        return std::nullopt;
    }
    return Extent{*offset, bytes};
}

std::optional<std::vector<U64>> TiffDirectory::integers(const TiffEntry& entry,
                                                        U64 maxCount) const {
    if (!isIntegerType(entry.type)) {
        return std::nullopt;
    }
    const auto extent = valuesOf(entry);
    const std::size_t size = typeSize(entry.type);
    // Only the first maxCount values are read; a count of 0 gives an empty vector.
    const U64 count = std::min(entry.count, maxCount);
    const U64 bytesWanted = saturatingProduct({count, size});
    if (!extent || !reader_.source().has(extent->offset, bytesWanted)) {
        return std::nullopt;
    }
    const unsigned char* bytes =
        reader_.source().view(extent->offset, static_cast<std::size_t>(bytesWanted));
    if (bytes == nullptr && count != 0) {
        return std::nullopt;
    }
    std::vector<U64> values;
    values.reserve(count);
    const bool isSigned = isSignedType(entry.type);
    for (U64 i = 0; i < count; ++i) {
        U64 value = reader_.decode(bytes + i * size, size);
        // The sign bit of the value's own width decides, so a SSHORT of 0xFFFF, which is -1,
        // becomes 0.
        if (isSigned && (value >> (8 * size - 1)) != 0) {
            value = 0;
        }
        values.push_back(value);
    }
    return values;
}

} // namespace folderfeed
