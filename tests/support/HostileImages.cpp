/*
 * Builds hostile TIFFs on top of tiffFile. Each one points every strip at a single small, already
 * compressed blob placed after the directory, so the declared image is far larger than the file.
 */
#include "support/HostileImages.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

std::string tiffWithSharedStrip(TiffLayoutShape layout, const std::string& stripData) {
    if (layout.rowsPerStrip <= 0) {
        throw std::invalid_argument("rowsPerStrip must be above zero");
    }
    layout.sharedStrip = stripData;
    layout.directoryFirst = true;
    return tiffFile(layout);
}

// Each two-byte pair expands to 128 zeros. For example, 8192 bytes become 64 pairs, 128 bytes in
// all.
std::string packBitsZeros(std::uint32_t byteCount) {
    if (byteCount % 128 != 0) {
        throw std::invalid_argument("byteCount must be a multiple of 128");
    }
    std::string data;
    for (std::uint32_t i = 0; i < byteCount / 128; ++i) {
        data.push_back(static_cast<char>(-127)); // repeat the next byte 128 times
        data.push_back('\0');
    }
    return data;
}

std::string tiffHeaderDeclaring(std::uint32_t width, std::uint32_t height) {
    TiffLayoutShape layout;
    layout.width = width;
    layout.height = height;
    // A zero height still needs a positive rows per strip to pass the check in
    // tiffWithSharedStrip. tiffFile then writes one strip entry with a byte count of 0.
    layout.rowsPerStrip = height == 0 ? 1 : std::int64_t(height);
    return tiffWithSharedStrip(layout, std::string());
}

std::string deflateZeros(std::uint64_t byteCount) {
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("deflateInit failed");
    }
    // The input is fed in 1 MiB slices of zeros and the output drained in 64 KiB chunks, so memory
    // stays small whatever byteCount is. A byteCount of 0 still makes one pass with Z_FINISH.
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> chunk(1 << 16);
    std::string data;
    std::uint64_t left = byteCount;
    int flush = Z_NO_FLUSH;
    do {
        const auto take = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = take;
        // Repeats while deflate fills the whole chunk, since more output may still be pending.
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, flush);
            data.append(reinterpret_cast<const char*>(chunk.data()),
                        chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return data;
}

std::string tiffWithHugeStripBuffer() {
    TiffLayoutShape layout;
    layout.width = 65535;
    layout.height = 1;
    layout.rowsPerStrip = 16383;
    layout.compression = 32773;
    return tiffWithSharedStrip(layout, packBitsZeros(128 * 64));
}

std::string deflateRgbaBomb() {
    TiffLayoutShape layout;
    layout.width = 16383;
    layout.height = 16383;
    layout.rowsPerStrip = 16383;
    layout.compression = 8;
    layout.samples = 4;
    layout.photometric = 2;
    // The strip decodes to 16383 * 16383 * 4 = 1,073,610,756 bytes, the full RGBA image.
    return tiffWithSharedStrip(layout, deflateZeros(std::uint64_t(16383) * 16383 * 4));
}
