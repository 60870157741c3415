#pragma once

#include "ByteSource.h"
#include "DecodeMemory.h"
#include "DirectLayout.h"
#include "TiffDirectory.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace folderfeed {

// One TIFF file (classic or BigTIFF, either byte order), its first image
// file directory read once: everything a capture and the recording check ask
// of it is answered from that reading. Only the first page is ever decoded.
class TiffReader {
public:
    // Reads the header and the first directory from file, which must start
    // with a TIFF signature.
    explicit TiffReader(ByteSource& file);

    // The memory that decoding takes and the part of the file it reads
    // (DecodeMemory.h), as libtiff reads the file through the decoder.
    DecodeMemory decodeMemory() const;

    // The direct layout of an uncompressed, striped file of 8 or 16 bits,
    // grey or RGB, whose directory holds nothing the decoder might read
    // otherwise, and whose rows are all in the file.
    std::optional<DirectLayout> directLayout() const;

    // Just past the strips or tiles that the directory declares, as their
    // offsets and byte counts say; nullopt where it says too little to tell.
    std::optional<std::uint64_t> declaredDataEnd() const;

    // The tags that decide the decoder's memory, as the decoder takes them:
    // absent ones empty; where a tag comes twice or holds one value per
    // sample, the largest of its first four values; an entry that the
    // decoder cannot use (a wrong type, no value) passed over.
    struct Tags {
        std::optional<std::uint64_t> width;
        std::optional<std::uint64_t> height;
        std::optional<std::uint64_t> bitsPerSample;
        std::optional<std::uint64_t> compression;
        std::optional<std::uint64_t> photometric;
        std::optional<std::uint64_t> samplesPerPixel;
        std::optional<std::uint64_t> rowsPerStrip;
        std::optional<std::uint64_t> planarConfig;
        std::optional<std::uint64_t> tileWidth;
        std::optional<std::uint64_t> tileLength;
    };

    // The strips or tiles as the directory places them.
    struct Pieces {
        std::vector<std::uint64_t> offsets;
        std::vector<std::uint64_t> byteCounts;
    };

private:
    // What the decoder makes of the directory: the image, and how it reads
    // the strips or tiles.
    struct Geometry {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        std::uint64_t bits = 1;
        std::uint64_t samples = 1;
        std::uint64_t channels = 1;        // of the decoded image
        std::uint64_t bytesPerChannel = 1; // of the decoded image
        bool tiled = false;
        bool separatePlanes = false;
        bool compressed = false;
        std::uint64_t pieceWidth = 0;
        std::uint64_t declaredPieceRows = 0; // rows per strip or tile height
        std::uint64_t readPieceRows = 0;     // as libtiff reads them
    };
    Geometry geometry() const;
    std::uint64_t workingBytes(const Geometry& geometry) const;
    std::optional<Pieces> pieces(const Geometry& geometry, std::uint64_t needed) const;

    ByteSource& file_;
    std::optional<TiffDirectory> directory_;
    Tags tags_;
};

} // namespace folderfeed
