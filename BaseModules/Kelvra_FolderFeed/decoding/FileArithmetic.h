#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

// Arithmetic on the sizes and offsets that image headers declare. A header
// may declare anything, so every product and sum saturates rather than
// overflows: a size too large to hold is too large to decode, and is refused
// as such.

namespace folderfeed {

using U64 = std::uint64_t;

inline U64 saturatingProduct(std::initializer_list<U64> factors) {
    constexpr U64 most = std::numeric_limits<U64>::max();
    U64 product = 1;
    for (U64 factor : factors) {
        if (factor != 0 && product > most / factor) {
            return most;
        }
        product *= factor;
    }
    return product;
}

inline U64 saturatingSum(std::initializer_list<U64> terms) {
    constexpr U64 most = std::numeric_limits<U64>::max();
    U64 sum = 0;
    for (U64 term : terms) {
        sum = term > most - sum ? most : sum + term;
    }
    return sum;
}

// How many pieces of pieceSize it takes to cover size; at least one.
inline U64 piecesAcross(U64 size, U64 pieceSize) {
    if (pieceSize == 0 || size == 0) {
        return 1;
    }
    return size / pieceSize + (size % pieceSize != 0 ? 1 : 0);
}

inline U64 bytesForBits(U64 bits) {
    return bits / 8 + (bits % 8 != 0 ? 1 : 0);
}

// A 32-bit field that the decoder reads as signed.
inline std::int64_t signed32(U64 value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// A range [offset, offset + bytes) of a file.
struct FileRange {
    U64 offset = 0;
    U64 bytes = 0;

    U64 end() const { return offset + bytes; }
};

// The part of [offset, offset + bytes) that lies in a file of fileSize bytes.
inline FileRange within(U64 fileSize, U64 offset, U64 bytes) {
    if (offset >= fileSize) {
        return {fileSize, 0};
    }
    return {offset, std::min(bytes, fileSize - offset)};
}

// The bytes that ranges cover, each counted once.
inline U64 coveredBytes(std::vector<FileRange> ranges) {
    const auto byOffset = [](const FileRange& a, const FileRange& b) {
        return a.offset < b.offset;
    };
    if (!std::is_sorted(ranges.begin(), ranges.end(), byOffset)) {
        std::sort(ranges.begin(), ranges.end(), byOffset);
    }
    U64 covered = 0;
    U64 reached = 0;
    for (const FileRange& range : ranges) {
        const U64 start = std::max(range.offset, reached);
        if (range.end() > start) {
            covered += range.end() - start;
            reached = range.end();
        }
    }
    return covered;
}

} // namespace folderfeed
