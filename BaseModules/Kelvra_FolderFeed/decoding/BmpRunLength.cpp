#include "BmpRunLength.h"

#include <optional>

namespace folderfeed {

namespace {

using U64 = std::uint64_t;

// The decoder's position, counted in pixels: x within the row, y rows done.
// Its channel count scales every step alike, so it plays no part here.
class Position {
public:
    explicit Position(const RunLengthImage& image) : width_(image.width), height_(image.height) {}

    U64 x() const { return x_; }
    U64 width() const { return width_; }
    bool imageFilled() const { return y_ >= height_; }
    U64 rowsLeft() const { return imageFilled() ? 0 : height_ - y_; }
    // Whether pixels more fit in the row: the decoder refuses a run that
    // goes beyond it.
    bool rowHolds(U64 pixels) const { return x_ + pixels <= width_; }

    // Pixels written without a row change: absolute runs, and RLE4's
    // encoded runs.
    void advance(U64 pixels) { x_ += pixels; }

    // The decoder's fill of count pixels with one colour: it goes on into
    // the next rows, and moves to the next row whenever it stands at a row's
    // end, also for a count of 0. The decoder fills row by row; the rows
    // are counted here at once, so that a code that skips a billion rows
    // costs no more than any other. Needs a width above 0.
    void fill(U64 count) {
        const U64 take = count < width_ - x_ ? count : width_ - x_;
        count -= take;
        x_ += take;
        if (x_ < width_) {
            return;
        }
        x_ = 0;
        if (++y_ >= height_ || count == 0) {
            return;
        }
        // Every whole row moves to the next; what is left stays in the row.
        const U64 rows = count / width_;
        if (rows >= height_ - y_) {
            y_ = height_;
            return;
        }
        y_ += rows;
        x_ = count % width_;
    }

private:
    U64 width_;
    U64 height_;
    U64 x_ = 0;
    U64 y_ = 0;
};

// The stream as the decoder reads it: two bytes per code, then the bytes
// that the code takes.
class Stream {
public:
    Stream(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool has(std::size_t count) const { return size_ - at_ >= count; }
    // The next code's two bytes; false where the stream has no more.
    bool nextCode(unsigned& count, unsigned& code) {
        if (!has(2)) {
            return false;
        }
        count = byte();
        code = byte();
        return true;
    }
    unsigned byte() { return bytes_[at_++]; }
    void skip(std::size_t count) { at_ += count; }
    std::size_t at() const { return at_; }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

RunLengthWalk ended(RunLengthWalk::Outcome outcome, const Stream& stream) {
    return {outcome, stream.at()};
}

// An absolute run of code pixels kept in stored bytes of the stream; it
// never changes row. The walk's end where the run ends it.
std::optional<RunLengthWalk> absoluteRun(Stream& stream, Position& position, unsigned code,
                                         std::size_t stored) {
    if (!position.rowHolds(code)) {
        return ended(RunLengthWalk::Outcome::Refused, stream);
    }
    if (!stream.has(stored)) {
        return ended(RunLengthWalk::Outcome::RunsOut, stream);
    }
    stream.skip(stored);
    position.advance(code);
    return std::nullopt;
}

RunLengthWalk walkRle8(Stream& stream, Position& position) {
    // The decoder's own flag: an end of line right after a run that ended
    // its row moves no further.
    bool runEndedRow = false;
    unsigned count = 0;
    unsigned code = 0;
    while (stream.nextCode(count, code)) {
        if (count != 0) {
            // A run of one colour, which may end its row and move on.
            if (!position.rowHolds(count)) {
                return ended(RunLengthWalk::Outcome::Refused, stream);
            }
            const U64 rowsBefore = position.rowsLeft();
            position.fill(count);
            runEndedRow = position.rowsLeft() != rowsBefore;
            if (position.imageFilled()) {
                return ended(RunLengthWalk::Outcome::Ends, stream);
            }
        } else if (code > 2) {
            // A byte a pixel, padded to a word.
            if (const auto end = absoluteRun(stream, position, code, (code + 1) & ~1u)) {
                return *end;
            }
            runEndedRow = false;
        } else {
            // 0: end of line; 1: end of bitmap; 2: delta (dx, dy).
            U64 pixels = position.width() - position.x();
            U64 rows = position.rowsLeft();
            if (code != 0 || !runEndedRow || pixels < position.width()) {
                if (code == 2) {
                    if (!stream.has(2)) {
                        return ended(RunLengthWalk::Outcome::RunsOut, stream);
                    }
                    pixels = stream.byte();
                    rows = stream.byte();
                }
                if (code != 0) {
                    pixels += rows * position.width();
                }
                position.fill(pixels);
            }
            runEndedRow = false;
            if (position.imageFilled()) {
                return ended(RunLengthWalk::Outcome::Ends, stream);
            }
        }
    }
    return ended(RunLengthWalk::Outcome::RunsOut, stream);
}

RunLengthWalk walkRle4(Stream& stream, Position& position) {
    unsigned count = 0;
    unsigned code = 0;
    while (stream.nextCode(count, code)) {
        if (count != 0) {
            // A run of two alternating colours; it never changes row.
            if (!position.rowHolds(count)) {
                return ended(RunLengthWalk::Outcome::Refused, stream);
            }
            position.advance(count);
        } else if (code > 2) {
            // Two pixels a byte, padded to a word.
            if (const auto end =
                    absoluteRun(stream, position, code, (((code + 1) >> 1) + 1) & ~1u)) {
                return *end;
            }
        } else {
            // The decoder treats an end of bitmap as an end of line, and
            // reads the rows of a delta without using them.
            U64 pixels = position.width() - position.x();
            if (code == 2) {
                if (!stream.has(2)) {
                    return ended(RunLengthWalk::Outcome::RunsOut, stream);
                }
                pixels = stream.byte();
                stream.skip(1);
            }
            position.fill(pixels);
            if (position.imageFilled()) {
                return ended(RunLengthWalk::Outcome::Ends, stream);
            }
        }
    }
    return ended(RunLengthWalk::Outcome::RunsOut, stream);
}

} // namespace

RunLengthWalk walkRunLength(const unsigned char* stream, std::size_t size,
                            const RunLengthImage& image) {
    // The decoder refuses an image without pixels before it reads its stream,
    // and one of a gigabyte or more as it starts to.
    if (image.width == 0 || image.height == 0 || image.width > (U64(1) << 30) ||
        image.width * image.height >= (U64(1) << 30)) {
        return {RunLengthWalk::Outcome::Refused, 0};
    }
    Stream bytes(stream, size);
    Position position(image);
    return image.bits == 4 ? walkRle4(bytes, position) : walkRle8(bytes, position);
}

} // namespace folderfeed
