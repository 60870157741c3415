#pragma once

#include "BmpRunLength.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace folderfeed {

// The memory that decoding an image file will take, worked out from the
// file's header before any pixel is decoded. A file of a few bytes can make
// the decoder allocate gigabytes, before it finds out whether the file holds
// the data, and a decompression bomb does hold it; a capture refuses such a
// file (an empty image in its place) instead of taking the host's memory.
//
// The figure is what the decoder makes of the file with IMREAD_UNCHANGED:
// the image with the channels and depth that the decoder gives it (a grey
// palette BMP decodes to one channel, a one-sample TIFF to one), plus the
// decoder's own working buffers (the TIFF reader's strip or tile buffers, at
// the channel count it reads with). Where the decoder's choice depends on
// more than the header shows, the larger choice is counted.
//
// The same reading of the header tells which bytes of the file the image is
// made from, and how far into the file the decoder may read at all.

// The format is told by the first bytes, as the decoder tells it: "BM" for
// BMP; "II*\0", "MM\0*" (classic) and "II+\0", "MM\0+" (BigTIFF) for TIFF.
enum class ImageFormat { Bmp, Tiff, Other };

struct DecodeMemory {
    ImageFormat format = ImageFormat::Other;
    // False when the header cannot be read: cut short, or pointing outside
    // the file. The decoder cannot read such a header either.
    bool headerRead = false;
    // The decoded image.
    std::uint64_t imageBytes = 0;
    // The decoder's buffers while it decodes, beside the image.
    std::uint64_t workingBytes = 0;
    // The bytes of the file that the image data occupies, each counted once:
    // the strips or tiles, or the BMP pixel array, where the header places
    // them, within the file. Holes and padding around them do not count, nor
    // do strips that all point at the same bytes.
    std::uint64_t dataBytes = 0;
    // How much of the file, from its start, the decoder may read: the header,
    // the first directory and what its entries point to, the palette, the
    // strips, tiles or pixel array. Never more than the file's size.
    std::uint64_t referencedEnd = 0;
    // An uncompressed TIFF whose strips do not hold all the rows they are
    // declared with, or lie partly past the file's end. Decoding from memory
    // would fill the missing rows with whatever follows them in the file;
    // reading the file by name gives no image, as does the capture.
    bool pixelDataMissing = false;
    // A run-length BMP: its stream starts at offset and ends where the
    // decoder stops (BmpRunLength.h). Read from the file's header alone, the
    // stream's end is not known yet, and referencedEnd stops at its start;
    // read from bytes in memory, the stream is walked and counted.
    struct RunLengthStream {
        std::uint64_t offset = 0;
        RunLengthImage image;
    };
    std::optional<RunLengthStream> runLength;

    // Saturates instead of overflowing.
    std::uint64_t total() const;
};

} // namespace folderfeed
