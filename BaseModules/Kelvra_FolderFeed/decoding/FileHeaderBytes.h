#pragma once

#include "ByteSource.h"

#include <map>
#include <vector>

namespace folderfeed {

class ImageFile;

// The header bytes of an open image file, read where the header readers look
// and kept for the next look: the first few kilobytes at once (a BMP header
// and palette, a TIFF header and often its directory), then each directory,
// value or table where it lies. Bytes between them are never read.
//
// A header that makes its readers look in more places than any real file does
// is not read further: its remaining looks see nothing.
class FileHeaderBytes : public ByteSource {
public:
    explicit FileHeaderBytes(ImageFile& file);

    const unsigned char* view(std::uint64_t offset, std::size_t count) override;

    // Whether every look found its bytes in the file; false when a read
    // failed (the file changed, or cannot be read).
    bool readFailed() const { return readFailed_; }

private:
    ImageFile& file_;
    // Pieces of the file by offset, none overlapping another's start.
    std::map<std::uint64_t, std::vector<unsigned char>> pieces_;
    std::vector<std::vector<unsigned char>> replaced_;
    bool readFailed_ = false;
};

} // namespace folderfeed
