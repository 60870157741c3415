#pragma once

#include <cstddef>
#include <cstdint>

namespace folderfeed {

// How far the decoder reads the run-length stream of an RLE8 or RLE4 BMP.
// No limit on the stream's length follows from the image's size: a delta
// of (0, 0) moves nowhere, and the decoder reads on through any number of
// them. So the stream is walked here as the decoder walks it, code by code,
// without its pixels, to the code after which the decoder stops: the one
// that fills the last row, or one it refuses. The decoder then gets exactly
// the bytes it reads, whatever follows them (a hole of gigabytes, say).

struct RunLengthImage {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    int bits = 8; // 8 (RLE8) or 4 (RLE4)
};

struct RunLengthWalk {
    enum class Outcome {
        Ends,    // the decoder fills the image and stops after bytes
        Refused, // the decoder refuses the code that ends at bytes: no image
        RunsOut, // the stream ends before the decoder stops: more is needed
    };
    Outcome outcome = Outcome::RunsOut;
    // The bytes of the stream that the decoder reads up to that point.
    std::uint64_t bytes = 0;
};

// Walks stream, the bytes from the decoder's start of the pixel data.
RunLengthWalk walkRunLength(const unsigned char* stream, std::size_t size,
                            const RunLengthImage& image);

} // namespace folderfeed
