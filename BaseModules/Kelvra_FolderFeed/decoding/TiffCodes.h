#pragma once

#include <cstdint>

// The numbers of the TIFF format that the readers here look at, named as the
// TIFF specification names them, and what the decoder (OpenCV's TIFF reader
// over libtiff) does with each.

namespace folderfeed::tiff {

// Tags of the first image file directory.
enum Tag : std::uint16_t {
    newSubfileType = 254,
    subfileType = 255,
    imageWidth = 256,
    imageLength = 257,
    bitsPerSample = 258,
    compression = 259,
    photometric = 262,
    fillOrder = 266,
    documentName = 269,
    imageDescription = 270,
    make = 271,
    model = 272,
    stripOffsets = 273,
    orientation = 274,
    samplesPerPixel = 277,
    rowsPerStrip = 278,
    stripByteCounts = 279,
    xResolution = 282,
    yResolution = 283,
    planarConfig = 284,
    pageName = 285,
    xPosition = 286,
    yPosition = 287,
    resolutionUnit = 296,
    pageNumber = 297,
    software = 305,
    dateTime = 306,
    artist = 315,
    hostComputer = 316,
    predictor = 317,
    whitePoint = 318,
    primaryChromaticities = 319,
    tileWidth = 322,
    tileLength = 323,
    tileOffsets = 324,
    tileByteCounts = 325,
    extraSamples = 338,
    sampleFormat = 339,
    copyright = 33432,
};

// Field types, and the bytes of one value of each (libtiff knows no other).
enum Type : std::uint16_t {
    // libtiff counts a value of type 0 as one byte where it estimates sizes.
    noType = 0,
    byteType = 1,
    ascii = 2,
    shortType = 3,
    longType = 4,
    rational = 5,
    signedByte = 6,
    undefined = 7,
    signedShort = 8,
    signedLong = 9,
    signedRational = 10,
    floatType = 11,
    doubleType = 12,
    ifd = 13,
    long8 = 16,
    signedLong8 = 17,
    ifd8 = 18,
};

enum Compression : std::uint64_t {
    uncompressed = 1,
    // Old-style JPEG, whose data is found through offsets of its own.
    oldJpeg = 6,
};

// The colour models that decide how many channels the decoder makes.
enum Photometric : std::uint64_t {
    minIsWhite = 0,
    minIsBlack = 1,
    rgb = 2,
    palette = 3,
    // Three samples of it decode to three 32-bit floats.
    logLuv = 32845,
};

enum PlanarConfig : std::uint64_t {
    contiguous = 1,
    separate = 2,
};

// Values that leave the stored samples as they are.
constexpr std::uint64_t topLeftOrientation = 1;
constexpr std::uint64_t mostSignificantBitFirst = 1; // fill order
constexpr std::uint64_t noPredictor = 1;
constexpr std::uint64_t unsignedIntegerSamples = 1; // sample format

// A RowsPerStrip of this means the whole image in one strip.
constexpr std::uint64_t wholeImageRows = 0xFFFFFFFFu;

} // namespace folderfeed::tiff
