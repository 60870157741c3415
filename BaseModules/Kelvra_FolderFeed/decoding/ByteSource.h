#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace folderfeed {

// The bytes of one image file as its header readers see them: either all of
// them in memory, or the open file itself, read piece by piece where a
// header points. Readers ask only for what they parse, so a header at the
// start of a file followed by a hole of gigabytes costs a few kilobytes of
// reading.
class ByteSource {
public:
    explicit ByteSource(std::uint64_t size) : size_(size) {}
    virtual ~ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // The file's size: no byte at or past it exists.
    std::uint64_t size() const { return size_; }

    bool has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    // The count bytes at offset, valid until the source goes; nullptr when
    // they are not all in the file or cannot be read.
    virtual const unsigned char* view(std::uint64_t offset, std::size_t count) = 0;

    // Whether every byte is in memory already, so that a reader may look at
    // all of them without reading the file.
    virtual bool holdsAllBytes() const { return false; }

private:
    std::uint64_t size_;
};

// Bytes that are all in memory already.
class MemoryBytes : public ByteSource {
public:
    MemoryBytes(const unsigned char* data, std::size_t size) : ByteSource(size), data_(data) {}

    const unsigned char* view(std::uint64_t offset, std::size_t count) override {
        return has(offset, count) ? data_ + offset : nullptr;
    }
    bool holdsAllBytes() const override { return true; }

private:
    const unsigned char* data_;
};

// Unsigned numbers of 1 to 8 bytes in the file's byte order, bounds-checked.
class NumberReader {
public:
    NumberReader(ByteSource& source, bool bigEndian) : source_(source), bigEndian_(bigEndian) {}

    std::optional<std::uint64_t> number(std::uint64_t offset, std::size_t count) const {
        const unsigned char* bytes = source_.view(offset, count);
        if (bytes == nullptr) {
            return std::nullopt;
        }
        return decode(bytes, count);
    }

    // A number within bytes that a caller already viewed.
    std::uint64_t decode(const unsigned char* bytes, std::size_t count) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = (value << 8) | bytes[bigEndian_ ? i : count - 1 - i];
        }
        return value;
    }

    ByteSource& source() const { return source_; }
    bool bigEndian() const { return bigEndian_; }

private:
    ByteSource& source_;
    bool bigEndian_;
};

} // namespace folderfeed
