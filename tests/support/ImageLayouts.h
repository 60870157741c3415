#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Image files in the layouts that cameras and their software write, and in
// the ones next to them that a decoder must read differently, built byte by
// byte so that every field is what the test says. Pixels are noise from a
// fixed seed, so equal files decode to equal images and a misplaced row or
// sample shows.

struct BmpLayout {
    int width = 4;
    int height = 3;
    bool topDown = false;
    int bits = 24; // 4, 8, 24 or 32
    // Palettes (bits 4 and 8): every index its own grey level, grey levels in
    // another order, or colours.
    enum class Palette { GreyIdentity, GreyReversed, Colour } palette = Palette::GreyIdentity;
    int paletteEntries = 0; // 0: the full palette, written as "colours used" 0
    std::uint32_t headerSize = 40;
    std::size_t gapBeforePixels = 0;
    std::size_t trailingBytes = 0;
    bool lastRowPaddingMissing = false;
    // Run-length encoded pixels (bits 8: RLE8, bits 4: RLE4): literal runs
    // and single pixels, an end of line after each row, an end of bitmap.
    bool runLength = false;
    // Run-length streams that begin with this many deltas of (0, 0), which
    // move nowhere: "00 02 00 00".
    int noOpDeltasFirst = 0;
};

struct TiffLayoutShape {
    // As the directory declares them: up to 2^32 - 1.
    std::int64_t width = 4;
    std::int64_t height = 3;
    int bits = 8;    // 8, 16 or 32
    int samples = 1; // 1, 3 or 4 (the fourth is alpha)
    int photometric = 1;
    int sampleFormat = 0; // 0: no tag; 1 unsigned; 3 floating point
    bool bigEndian = false;
    bool bigTiff = false;
    std::int64_t rowsPerStrip = 0; // 0: the whole image in one strip, no tag
    bool stripsReversed = false;   // strips stored last first
    bool planesApart = false;
    int tileSize = 0; // square tiles of this size instead of strips
    int pages = 1;
    int orientation = 0; // 0: no tag
    std::size_t gapBeforePixels = 0;
    std::size_t trailingBytes = 0;
    // The last strip's byte count is this much short of its rows; its bytes
    // are still all in the file, followed by others.
    std::size_t lastStripShortBy = 0;
    bool directoryFirst = false; // the directory before the pixels
    // 1: none; 8: Deflate; 32773: PackBits (every piece compressed on its own).
    int compression = 1;
    // Every strip's or tile's byte count written as 0, as some writers do
    // when they do not know it.
    bool byteCountsZero = false;
    // Every strip points at one copy of these bytes (already compressed as
    // compression says), and declares their size: a small file can then
    // declare, and decode to, a large image. Unset: noise of its own for
    // every strip or tile.
    std::optional<std::string> sharedStrip;
};

std::string bmpFile(const BmpLayout& layout, std::uint32_t seed = 1);
std::string tiffFile(const TiffLayoutShape& layout, std::uint32_t seed = 1);
