/*
 * Reads a direct layout into a newly allocated Mat. Each row run becomes file pieces aimed at the
 * image's rows, and the file reads all of them in one call. Only after that read succeeds and the
 * file proves unchanged are samples fixed up in place, so a failed or changed file gives an empty
 * Mat and never a half-read image.
 */
#include "DirectRead.h"

#include "ImageFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace folderfeed {

namespace {

// The padding at the end of each row goes here; every row's padding lands
// on the same bytes, which nobody reads.
struct Padding {
    // Eight bytes, so a gap wider than this is not read at all.
    unsigned char bytes[8];
};

void addRun(const DirectLayout& layout, const DirectLayout::RowRun& run, cv::Mat& image,
            Padding& padding, std::vector<FilePiece>& pieces) {
    // Top-down rows with no padding form one contiguous range, and a new Mat's rows are contiguous
    // too, so the whole run goes in as a single piece.
    const bool plain = !run.bottomUp && run.pitch == layout.rowBytes;
    if (plain) {
        pieces.push_back({run.offset, image.ptr(run.firstRow),
                          static_cast<std::size_t>(run.rows) * layout.rowBytes});
        return;
    }
    // Pitch is at least rowBytes, so this difference does not wrap.
    const std::size_t gap = static_cast<std::size_t>(run.pitch - layout.rowBytes);
    for (int row = 0; row < run.rows; ++row) {
        const std::uint64_t offset = run.offset + static_cast<std::uint64_t>(row) * run.pitch;
        // Bottom-up, with firstRow 0 and 4 rows: file row 0 lands in image row 3 and file row 3 in
        // image row 0.
        const int imageRow = run.bottomUp ? run.firstRow + run.rows - 1 - row : run.firstRow + row;
        pieces.push_back({offset, image.ptr(imageRow), layout.rowBytes});
        // The gap is read too, so that the rows stay one run of the file.
        if (gap > 0 && gap <= sizeof padding.bytes && row + 1 < run.rows) {
            pieces.push_back({offset + layout.rowBytes, padding.bytes, gap});
        }
    }
}

void swapRedAndBlue8(unsigned char* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 3) {
        std::swap(pixels[0], pixels[2]);
    }
}

void swapRedAndBlue16(std::uint16_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, pixels += 3) {
        std::swap(pixels[0], pixels[2]);
    }
}

void swapBytes16(std::uint16_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::uint16_t>((samples[i] >> 8) | (samples[i] << 8));
    }
}

} // namespace

cv::Mat readDirect(const DirectLayout& layout, ImageFile& file) {
    cv::Mat image(layout.height, layout.width, layout.type);
    Padding padding;
    std::vector<FilePiece> pieces;
    for (const DirectLayout::RowRun& run : layout.runs) {
        addRun(layout, run, image, padding, pieces);
    }
    if (!file.readPieces(std::move(pieces)) || !file.unchanged()) {
        return cv::Mat();
    }
    // Counts pixels, not samples: the byte swap multiplies by the channel count, and the colour
    // swaps step three samples per pixel.
    const std::size_t pixels = image.total();
    if (layout.swapBytes) {
        swapBytes16(image.ptr<std::uint16_t>(),
                    pixels * static_cast<std::size_t>(image.channels()));
    }
    if (layout.swapRedAndBlue) {
        if (image.depth() == CV_8U) {
            swapRedAndBlue8(image.ptr(), pixels);
        } else {
            swapRedAndBlue16(image.ptr<std::uint16_t>(), pixels);
        }
    }
    return image;
}

} // namespace folderfeed
