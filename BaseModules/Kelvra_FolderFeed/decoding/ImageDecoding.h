#pragma once

#include "CaptureMemory.h"
#include "FileBytes.h"
#include "ImageFileProblem.h"

#include <opencv2/core/mat.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace folderfeed {

class ImageFile;

// One selected file of a capture, as the host gets it: the image with the
// depth and channels stored in the file, or an empty image where the file
// cannot be decoded (a capture always hands over one image per selected
// path), and why.
struct DecodedImage {
    cv::Mat image;
    ImageFileProblem problem = ImageFileProblem::None;
    // Read straight from the file into the image (DirectLayout.h), not
    // through the decoder.
    bool direct = false;
    // When the file was last modified as it was read (nanoseconds since
    // 1970 UTC); none where it could not be opened.
    std::optional<std::int64_t> modified;
};

// The reading and decoding of one capture's files. Each file is opened once
// and its header read first, a few kilobytes. Then either its pixel bytes go
// straight into the image's rows (the layouts that cameras write,
// DirectLayout.h), or the part of the file that the header references, and
// nothing past it, is read into memory, checked there and decoded from there
// (cv::imdecode, IMREAD_UNCHANGED), so that what is checked is what is
// decoded and no decoder reads the file behind the check's back. Files
// decoded beyond the memory ratio share one floor for the whole capture
// (CaptureDecodeMemory).
class CaptureDecoding {
public:
    // How long after its last change a file counts as left alone by its
    // writers (decodeAll reads a file changed more recently twice).
    static constexpr std::chrono::milliseconds settleTime{100};

    // readBuffer is the buffer that captures keep from one to the next.
    // settle is settleTime; code that writes a file and decodes it at once,
    // and knows that nobody else writes it (a fuzz target), may give 0.
    explicit CaptureDecoding(FileBytes& readBuffer,
                             std::chrono::nanoseconds settle = settleTime) noexcept
        : buffer_(readBuffer), settle_(settle) {}

    // The images of paths, appended to decoded in their order, one for each
    // path. Throws only when decoded cannot grow; what it holds then is
    // whole (decoded, or empty).
    void decodeAll(const std::vector<std::string>& paths, std::vector<DecodedImage>& decoded);
    // The image of the single file at path.
    DecodedImage decode(const std::string& path);

    // What decode would hand over, without decoding: None where the file
    // would be decoded. It counts against the capture's memory as decode
    // does.
    ImageFileProblem check(const std::string& path) noexcept;

    // After the capture's last file: the read buffer is kept for the next
    // capture as large as this one needed it, and given back when no file
    // needed it at all or it is far larger than needed.
    void endCapture() noexcept;

private:
    // One read of the file at path, and how long until its last change is
    // settleTime old (zero: it is already).
    struct Loaded {
        DecodedImage decoded;
        std::chrono::nanoseconds settleLeft{0};
    };
    Loaded load(const std::string& path, bool decodeIt);
    Loaded loadOrRefuse(const std::string& path) noexcept;
    DecodedImage loadOpen(ImageFile& file, bool decodeIt);
    DecodedImage loadThroughDecoder(ImageFile& file, std::uint64_t end, bool decodeIt);
    DecodedImage loadRunLength(ImageFile& file, const DecodeMemory& header, bool decodeIt);
    // Checks and decodes the bytes read into the buffer.
    DecodedImage decodeBuffer(bool decodeIt);

    FileBytes& buffer_;
    std::chrono::nanoseconds settle_;
    CaptureDecodeMemory memory_;
    std::size_t largestBufferUse_ = 0;
};

// Decodes a tiny BMP and TIFF once, so that the decoders' own state, which
// they set up on first use, exists. What is made later is destroyed earlier
// at process exit: state made after this call outlives the decoders' only if
// the decoders' is made first.
void prepareDecoders() noexcept;

} // namespace folderfeed
