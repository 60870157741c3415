/*
 * Works out from a BMP or TIFF header where the declared pixel data ends. It reports a shortfall
 * when that end lies beyond the file's size. FileReader gives positioned reads. The BMP path reads
 * the header's size fields. TiffReader walks the first directory's strip or tile tables. Any other
 * format, or a header it cannot follow, gives no answer instead of a guess.
 */
#include "PixelDataCheck.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

// Tables of strip or tile offsets beyond this are not real camera images;
// reading them would cost more than the answer is worth.
constexpr std::uint64_t largestTable = 1u << 24;

class FileReader {
public:
    explicit FileReader(const std::string& path) : file_(path, std::ios::binary) {}

    // A file that did not open fails every read.
    bool read(std::uint64_t offset, void* into, std::size_t count) {
        if (!file_) {
            return false;
        }
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(static_cast<char*>(into), static_cast<std::streamsize>(count));
        // Whole only when every requested byte arrived. A read that reaches the end of the file
        // counts as failed.
        const bool whole = file_.gcount() == static_cast<std::streamsize>(count);
        // Clears the end-of-file and fail flags, so that the next read at another offset still
        // works after a short one.
        file_.clear();
        return whole;
    }

private:
    std::ifstream file_;
};

// The first byte is the lowest. For example, bytes 0x10 0x02 give 0x0210, which is 528.
std::uint32_t littleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

std::optional<std::uint64_t> bmpPixelDataEnd(FileReader& reader) {
    std::array<unsigned char, 54> header{};
    // 26 bytes cover the file header and all of a 12-byte core header.
    if (!reader.read(0, header.data(), 26)) {
        return std::nullopt;
    }
    const std::uint32_t dataOffset = littleEndian(&header[10], 4);
    const std::uint32_t infoSize = littleEndian(&header[14], 4);
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    if (infoSize == 12) { // the OS/2 core header: 16-bit sizes, never compressed
        // Cast through int16 so that a negative height, meaning rows stored top-down, keeps its
        // sign.
        width = static_cast<std::int16_t>(littleEndian(&header[18], 2));
        height = static_cast<std::int16_t>(littleEndian(&header[20], 2));
        bitsPerPixel = littleEndian(&header[24], 2);
    } else if (infoSize >= 40 && reader.read(26, &header[26], 28)) {
        width = static_cast<std::int32_t>(littleEndian(&header[18], 4));
        height = static_cast<std::int32_t>(littleEndian(&header[22], 4));
        bitsPerPixel = littleEndian(&header[28], 2);
        const std::uint32_t compression = littleEndian(&header[30], 4);
        // Uncompressed rows, plain or with bit fields; run-length data ends
        // where its codes say, which only decoding finds out.
        if (compression != 0 && compression != 3 && compression != 6) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Width must be positive. Height may have either sign but not be zero.
    if (width <= 0 || height == 0 || bitsPerPixel == 0 || bitsPerPixel > 64) {
        return std::nullopt;
    }
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bitsPerPixel;
    // Rows are padded to whole 4-byte words. For example, width 3 at 24 bits gives 72 bits, padded
    // to 12 bytes.
    const std::uint64_t paddedRow = (rowBits + 31) / 32 * 4;
    // Keeps paddedRow × (rows − 1) below half the 64-bit range, so the sum below cannot overflow.
    if (rows > 1 && paddedRow > UINT64_MAX / 2 / (rows - 1)) {
        return std::nullopt; // the module's own check turns such sizes away
    }
    // The last row needs only its unpadded bytes. With offset 54, 2 rows of the image above, and 9
    // bytes in the last row, the end is 54 + 12 + 9 = 75.
    return dataOffset + paddedRow * (rows - 1) + (rowBits + 7) / 8;
}

// Classic TIFF (4-byte offsets, 12-byte directory entries) and BigTIFF
// (8-byte offsets, 20-byte entries), in either byte order.
class TiffReader {
public:
    TiffReader(FileReader& reader, bool bigEndian, bool bigTiff)
        : reader_(reader), bigEndian_(bigEndian), offsetSize_(bigTiff ? 8 : 4) {}

    // Reads size bytes in the file's byte order. Big-endian takes the first byte as the highest.
    bool number(std::uint64_t offset, int size, std::uint64_t& value) {
        unsigned char bytes[8] = {};
        if (!reader_.read(offset, bytes, static_cast<std::size_t>(size))) {
            return false;
        }
        value = 0;
        for (int i = 0; i < size; ++i) {
            const int at = bigEndian_ ? i : size - 1 - i;
            value = (value << 8) | bytes[at];
        }
        return true;
    }

    // The end of the first image's strips or tiles, the image that a
    // reader decodes.
    std::optional<std::uint64_t> pixelDataEnd() {
        std::uint64_t ifd = 0;
        std::uint64_t entries = 0;
        // The first directory's offset sits at byte 4 in classic TIFF and byte 8 in BigTIFF. Its
        // entry count is 2 or 8 bytes long.
        if (!number(offsetSize_ == 8 ? 8 : 4, offsetSize_, ifd) ||
            !number(ifd, offsetSize_ == 8 ? 8 : 2, entries) || entries > 65535) {
            return std::nullopt;
        }
        const std::uint64_t first = ifd + (offsetSize_ == 8 ? 8 : 2);
        const std::uint64_t entrySize = offsetSize_ == 8 ? 20 : 12;
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint64_t> counts;
        for (std::uint64_t i = 0; i < entries; ++i) {
            const std::uint64_t entry = first + entrySize * i;
            std::uint64_t tag = 0;
            if (!number(entry, 2, tag)) {
                return std::nullopt;
            }
            // A repeated tag replaces the values read earlier, because values resizes and
            // overwrites into.
            if ((tag == 273 || tag == 324) && !values(entry, offsets)) { // strip/tile offsets
                return std::nullopt;
            }
            if ((tag == 279 || tag == 325) && !values(entry, counts)) { // their byte counts
                return std::nullopt;
            }
        }
        // Offsets and byte counts must pair one to one.
        if (offsets.empty() || offsets.size() != counts.size()) {
            return std::nullopt;
        }
        std::uint64_t end = 0;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            // Each value stays below half the range, so offset + count cannot overflow.
            if (offsets[i] > UINT64_MAX / 2 || counts[i] > UINT64_MAX / 2) {
                return std::nullopt;
            }
            // The end is the furthest byte that any strip or tile reaches, not the sum of their
            // counts.
            end = std::max(end, offsets[i] + counts[i]);
        }
        return end;
    }

private:
    // The values of a SHORT, LONG or LONG8 field of the entry at entry.
    bool values(std::uint64_t entry, std::vector<std::uint64_t>& into) {
        std::uint64_t type = 0;
        std::uint64_t count = 0;
        // The count field is as wide as an offset: 4 bytes in classic TIFF, 8 in BigTIFF.
        const int countSize = offsetSize_;
        if (!number(entry + 2, 2, type) || !number(entry + 4, countSize, count) ||
            (type != 3 && type != 4 && type != 16) || count == 0 || count > largestTable) {
            return false;
        }
        const int size = type == 3 ? 2 : (type == 4 ? 4 : 8);
        const std::uint64_t field = entry + 4 + countSize;
        std::uint64_t at = field;
        // Values that fit in the entry's value field sit inline. Otherwise the field holds their
        // offset. For example, in classic TIFF, two SHORTs fit in 4 bytes, but three SHORTs need 6
        // and are read from the offset.
        if (count * size > static_cast<std::uint64_t>(offsetSize_)) {
            if (!number(field, offsetSize_, at)) {
                return false;
            }
        }
        into.resize(count);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!number(at + i * size, size, into[i])) {
                return false;
            }
        }
        return true;
    }

    FileReader& reader_;
    bool bigEndian_;
    int offsetSize_;
};

} // namespace

std::optional<PixelDataShortfall> missingPixelData(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    FileReader reader(path);
    unsigned char signature[4] = {};
    if (!reader.read(0, signature, sizeof signature)) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> end;
    // "BM" marks a BMP. "II" is little-endian TIFF and "MM" is big-endian TIFF, with 42 for
    // classic and 43 for BigTIFF.
    if (signature[0] == 'B' && signature[1] == 'M') {
        end = bmpPixelDataEnd(reader);
    } else if (signature[0] == 'I' && signature[1] == 'I' && signature[3] == 0 &&
               (signature[2] == 42 || signature[2] == 43)) {
        end = TiffReader(reader, false, signature[2] == 43).pixelDataEnd();
    } else if (signature[0] == 'M' && signature[1] == 'M' && signature[2] == 0 &&
               (signature[3] == 42 || signature[3] == 43)) {
        end = TiffReader(reader, true, signature[3] == 43).pixelDataEnd();
    }
    // No shortfall if the end is unknown or lies within the file.
    if (!end || *end <= size) {
        return std::nullopt;
    }
    return PixelDataShortfall{*end, static_cast<std::uint64_t>(size)};
}

std::string describeShortfall(const PixelDataShortfall& shortfall) {
    return "truncated pixel data: the header declares " + std::to_string(shortfall.declaredEnd) +
           " bytes, the file has " + std::to_string(shortfall.fileSize);
}
