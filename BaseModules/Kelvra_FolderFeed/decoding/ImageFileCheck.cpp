/*
 * Answers the recording check's two questions about one file through the capture's own code. The
 * problem comes from a throwaway CaptureDecoding's check with its own empty buffer. The shortfall
 * compares the header's declared data end with the size the file had when opened.
 */
#include "ImageFileCheck.h"

#include "FileBytes.h"
#include "FileHeaderBytes.h"
#include "ImageDecoding.h"
#include "ImageFile.h"
#include "ImageHeader.h"

namespace folderfeed {

ImageFileProblem checkImageFile(const std::string& path) {
    FileBytes buffer;
    CaptureDecoding capture(buffer);
    return capture.check(path);
}

std::optional<PixelDataShortfall> missingPixelData(const std::string& path) {
    ImageFile file;
    // A file reporting no size is not judged.
    if (file.open(path) != ImageFile::Opened::Yes || file.size() == 0) {
        return std::nullopt;
    }
    FileHeaderBytes header(file);
    const std::optional<std::uint64_t> end = readImageHeader(header).declaredDataEnd;
    // A declared end within the file is no shortfall: 54 declared in a 100-byte file gives
    // nothing.
    if (!end || *end <= file.size()) {
        return std::nullopt;
    }
    return PixelDataShortfall{*end, file.size()};
}

std::string describeShortfall(const PixelDataShortfall& shortfall) {
    return "truncated pixel data: the header declares " + std::to_string(shortfall.declaredEnd) +
           " bytes, the file has " + std::to_string(shortfall.fileSize);
}

} // namespace folderfeed
