#pragma once

#include "DecodeMemory.h"

namespace folderfeed {

// Why a selected file would be handed over as an empty image. The capture and
// the folderfeed program use the same check, so what the program reports is
// what a host gets.
enum class ImageFileProblem {
    None,             // decoded, or would be
    NotRegularFile,   // a folder, pipe, device or socket; or missing
    ReadFailed,       // cannot be opened or read, or its read would block
    NotBmpOrTiff,     // the content is of another format (or none)
    DamagedHeader,    // BMP or TIFF signature, but the header cannot be read
    PixelDataMissing, // uncompressed strips that do not hold all their rows
    TooLargeToDecode, // decoding would take more memory than is safe in the host
    DecoderFailed,    // passed every check, but the decoder gave no image
    ChangedWhileRead, // written to while it was read: no two reads agreed
};

// A short reason for people: "not a regular file", "not BMP or TIFF content", ...
const char* describeProblem(ImageFileProblem problem);

// What the header alone says against decoding the file: only BMP and TIFF
// content reaches the decoder (it recognises formats by content, not by
// name, and some of its other readers abort the whole process on damaged
// data), with a header it can read and, for uncompressed strips, all the
// rows in the file. The memory that decoding takes is judged per capture
// (CaptureDecodeMemory in CaptureMemory.h).
ImageFileProblem headerProblem(const DecodeMemory& memory);

} // namespace folderfeed
