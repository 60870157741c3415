#pragma once

#include "DecodeMemory.h"

#include <cstdint>

namespace folderfeed {

// What a capture lets its files take in decoding, given what each file's
// header says (DecodeMemory.h): a file of a few bytes can make the decoder
// allocate gigabytes, and a decompression bomb does hold the data; a
// capture refuses such a file (an empty image in its place) instead of
// taking the host's memory.

// Decoding may take this much whatever the file's size: 1 GiB, for instance
// a 16384 x 16384 image of four 8-bit channels.
constexpr std::uint64_t decodeMemoryFloor = std::uint64_t(1) << 30;

// Beyond the floor, decoding may take this many bytes per byte of image data
// in the file. Lossless compression of camera images gains little: sensor
// noise is not compressible. Measured on 19 photographs and camera frames
// (grey and colour, LZW with and without predictor, Deflate, PackBits) the
// best ratio was 12.5 and most were below 4; the costliest TIFF layout for
// the decoder (8-bit grey in a single strip) takes six bytes of memory per
// decoded byte, so those files need at most 75 bytes per file byte. A
// decompression bomb needs thousands.
constexpr std::uint64_t decodeMemoryPerFileByte = 256;

// The decoding memory of one capture's files. A file within the ratio above
// is decoded whatever else the capture holds: it holds its own data. Files
// beyond the ratio share one floor per capture, so that a capture of many
// small bombs, each just under the floor, cannot add up to gigabytes: each
// such file is decoded only while the images already decoded from such files
// and its own decoding fit in the floor together.
class CaptureDecodeMemory {
public:
    // Whether the file may be decoded; if so, its image is counted.
    bool admit(const DecodeMemory& memory);

    // The images counted against the floor so far; release gives back what a
    // file counted, before it is read again.
    std::uint64_t heldBeyondRatio() const { return heldBeyondRatio_; }
    void release(std::uint64_t bytes) {
        heldBeyondRatio_ = bytes < heldBeyondRatio_ ? heldBeyondRatio_ - bytes : 0;
    }

private:
    std::uint64_t heldBeyondRatio_ = 0;
};

} // namespace folderfeed
