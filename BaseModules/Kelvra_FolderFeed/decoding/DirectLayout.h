#pragma once

#include <cstdint>
#include <vector>

namespace folderfeed {

// The layouts that cameras write, whose pixels the file holds exactly as the
// image holds them, row by row: their bytes can go from the file straight
// into the image's rows, without a buffer and without the decoder:
//  - BMP with an info header (BITMAPINFOHEADER or later), uncompressed:
//    24-bit, and 8-bit whose palette maps every index to the grey value of
//    that index (the decoder makes one channel of it and changes no value);
//  - TIFF, classic or BigTIFF, either byte order: uncompressed, in strips,
//    samples of a pixel together, 8 or 16 bits unsigned, one sample (black is
//    zero) or three (RGB), the first row at the top.
// The image is then what the decoder makes of the file, byte for byte: its
// type, its size and every pixel. Every other file, and every file whose
// header holds anything the decoder might read differently, is left to the
// decoder.

struct DirectLayout {
    int width = 0;
    int height = 0;
    int type = 0; // the OpenCV type that the decoder gives the image

    // Rows that lie in the file one after the other, pitch bytes apart.
    struct RowRun {
        std::uint64_t offset = 0;
        int firstRow = 0; // the image row of the first row in the file
        int rows = 0;
        std::uint64_t pitch = 0; // at least the image's row, padding included
        bool bottomUp = false;   // the file's first row is the last image row
    };
    std::vector<RowRun> runs;
    // Bytes of one image row.
    std::size_t rowBytes = 0;

    // What the decoder does to the stored samples: red and blue change
    // places (BGR images from RGB files), 16-bit samples of the other byte
    // order are swapped.
    bool swapRedAndBlue = false;
    bool swapBytes = false;
};

// Whether the decoder takes an image of that size. It refuses images beyond
// its limits (imgcodecs' defaults: a million pixels a side, a gigapixel in
// all); they can be changed through the environment, and then only the
// decoder knows what it takes, and no file goes the direct way.
bool decoderTakesSize(std::uint64_t width, std::uint64_t height);

} // namespace folderfeed
