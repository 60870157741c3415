// row-reads.exe FILE [ROUNDS]: on Windows (or Wine), the two ways of reading a
// bottom-up BMP's pixel rows through a file handle, which has no scattered
// read: one positioned ReadFile per row, straight into the row's place, or
// one ReadFile of all rows followed by swapping the rows in place, or reads
// of 256 KiB into a small buffer copied into the rows' places. Writes a
// 2448 x 2048 8-bit pixel array into FILE first, then prints the median
// milliseconds of each way and checks that both give the same rows.
//
//   x86_64-w64-mingw32-g++-posix -O2 -std=c++17 -static RowReads.cpp -o row-reads.exe
//   wine64 row-reads.exe C:\\users\\...\\rows.bin 200

#if !defined(WIN32_LEAN_AND_MEAN)
#define WIN32_LEAN_AND_MEAN
#endif
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int width = 2448;
constexpr int height = 2048;

bool readAt(HANDLE file, unsigned long long offset, unsigned char* place, DWORD count) {
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, place, count, &got, &position) && got == count;
}

bool rowByRow(HANDLE file, std::vector<unsigned char>& image) {
    for (int row = 0; row < height; ++row) {
        unsigned char* place = image.data() + static_cast<size_t>(height - 1 - row) * width;
        if (!readAt(file, static_cast<unsigned long long>(row) * width, place, width)) {
            return false;
        }
    }
    return true;
}

bool oneReadThenFlip(HANDLE file, std::vector<unsigned char>& image) {
    if (!readAt(file, 0, image.data(), static_cast<DWORD>(image.size()))) {
        return false;
    }
    std::vector<unsigned char> spare(width);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = image.data() + static_cast<size_t>(top) * width;
        unsigned char* b = image.data() + static_cast<size_t>(bottom) * width;
        std::memcpy(spare.data(), a, width);
        std::memcpy(a, b, width);
        std::memcpy(b, spare.data(), width);
    }
    return true;
}

// Rows read 256 KiB at a time into a small buffer that stays in the
// processor's cache, and copied from there into their places: what padded
// rows need, which no single read can put in place.
bool chunkedThenCopied(HANDLE file, std::vector<unsigned char>& image) {
    constexpr size_t chunk = size_t(256) << 10;
    std::vector<unsigned char> buffer(chunk);
    const size_t total = image.size();
    for (size_t done = 0; done < total;) {
        const size_t count = std::min(chunk, total - done);
        if (!readAt(file, done, buffer.data(), static_cast<DWORD>(count))) {
            return false;
        }
        for (size_t at = 0; at < count;) {
            const size_t fileByte = done + at;
            const size_t row = fileByte / width;
            const size_t column = fileByte % width;
            const size_t piece = std::min(count - at, width - column);
            std::memcpy(image.data() + (height - 1 - row) * width + column, buffer.data() + at,
                        piece);
            at += piece;
        }
        done += count;
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: row-reads FILE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 100;
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
        }
        FILE* out = std::fopen(argv[1], "wb");
        if (out == nullptr || std::fwrite(pixels.data(), 1, pixels.size(), out) != pixels.size()) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::fclose(out);
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> rowTimes;
    std::vector<double> flipTimes;
    std::vector<double> chunkTimes;
    std::vector<unsigned char> first;
    std::vector<unsigned char> second;
    for (int round = 0; round < rounds; ++round) {
        // A fresh image each time, as a capture allocates one.
        std::vector<unsigned char> byRow(static_cast<size_t>(width) * height);
        std::vector<unsigned char> byFlip(static_cast<size_t>(width) * height);
        auto start = Clock::now();
        const bool rowsRead = rowByRow(file, byRow);
        rowTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        start = Clock::now();
        const bool flipped = oneReadThenFlip(file, byFlip);
        flipTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::vector<unsigned char> byChunk(static_cast<size_t>(width) * height);
        start = Clock::now();
        const bool chunked = chunkedThenCopied(file, byChunk);
        chunkTimes.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!rowsRead || !flipped || !chunked || byRow != byFlip || byRow != byChunk) {
            std::fprintf(stderr, "the two ways gave different rows\n");
            return 1;
        }
    }
    CloseHandle(file);
    std::printf("row by row: %.3f ms\none read and flip: %.3f ms\nchunks and copies: %.3f ms\n",
                median(rowTimes), median(flipTimes), median(chunkTimes));
    return 0;
}
