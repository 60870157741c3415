#pragma once

#include "ByteSource.h"
#include "DecodeMemory.h"
#include "DirectLayout.h"

#include <cstdint>
#include <optional>

namespace folderfeed {

// The BMP header fields as the decoder reads them (OpenCV's BMP reader).
namespace bmp {

// BITMAPFILEHEADER, then the size of the header that follows it.
constexpr std::uint64_t fileHeaderBytes = 14;
// The OS/2 core header: 16-bit sizes, which the decoder reads unsigned, and
// always one grey channel.
constexpr std::uint64_t coreHeaderBytes = 12;
// The shortest info header the decoder reads (BITMAPINFOHEADER and every
// later version begin alike); the direct way takes 40 bytes and more.
constexpr std::uint64_t shortestInfoHeaderBytes = 36;
constexpr std::uint64_t infoHeaderBytes = 40;

enum Compression : std::uint64_t { rgb = 0, rle8 = 1, rle4 = 2, bitfields = 3, alphaBitfields = 6 };

// The decoder reads palettes of at most 256 entries.
constexpr std::uint64_t mostPaletteEntries = 256;

} // namespace bmp

// One BMP file, its header read once: everything a capture and the
// recording check ask of it is answered from that reading.
class BmpReader {
public:
    // Reads the header from file, which must hold a BMP ("BM").
    explicit BmpReader(ByteSource& file);

    // The memory that decoding takes and the part of the file it reads
    // (DecodeMemory.h). The end of a run-length stream is found by walking
    // it (BmpRunLength.h) where the file's bytes are all in memory.
    DecodeMemory decodeMemory() const;

    // The direct layout of an uncompressed 24-bit, or 8-bit grey-identity,
    // file with an info header, whose rows are all in the file.
    std::optional<DirectLayout> directLayout() const;

    // Just past the pixel data that the header declares, for uncompressed
    // rows (plain or with bit fields); the last row's padding is not
    // counted, as some writers leave it out and decoders read such files.
    // nullopt where the header says too little to tell.
    std::optional<std::uint64_t> declaredDataEnd() const;

private:
    ByteSource& file_;
    bool headerRead_ = false;
    bool coreHeader_ = false;
    std::uint64_t headerBytes_ = 0;
    std::uint64_t dataOffset_ = 0; // as stored; the decoder reads it signed
    std::uint64_t widthField_ = 0;
    std::uint64_t heightField_ = 0;
    std::uint64_t bits_ = 0;
    std::uint64_t compression_ = bmp::rgb;
    std::uint64_t coloursUsed_ = 0;
};

} // namespace folderfeed
