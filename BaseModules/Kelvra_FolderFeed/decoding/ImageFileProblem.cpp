/*
 * Turns each problem into the short reason people read, and derives a header's problem from what
 * estimating its decode memory found.
 */
#include "ImageFileProblem.h"

namespace folderfeed {

const char* describeProblem(ImageFileProblem problem) {
    switch (problem) {
    case ImageFileProblem::None:
        return "none";
    case ImageFileProblem::NotRegularFile:
        return "not a regular file";
    case ImageFileProblem::ReadFailed:
        return "cannot be read";
    case ImageFileProblem::NotBmpOrTiff:
        return "not BMP or TIFF content";
    case ImageFileProblem::DamagedHeader:
        return "damaged or truncated header";
    case ImageFileProblem::PixelDataMissing:
        return "pixel data missing from the file";
    case ImageFileProblem::TooLargeToDecode:
        return "too large to decode safely";
    case ImageFileProblem::DecoderFailed:
        return "the decoder failed";
    case ImageFileProblem::ChangedWhileRead:
        return "changed while it was read";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "unknown";
}

// The checks run from the broadest down: content of another format is reported as such even if
// nothing of its header was read, and missing pixel data counts only for a header that was read.
ImageFileProblem headerProblem(const DecodeMemory& memory) {
    if (memory.format == ImageFormat::Other) {
        return ImageFileProblem::NotBmpOrTiff;
    }
    if (!memory.headerRead) {
        return ImageFileProblem::DamagedHeader;
    }
    if (memory.pixelDataMissing) {
        return ImageFileProblem::PixelDataMissing;
    }
    return ImageFileProblem::None;
}

} // namespace folderfeed
