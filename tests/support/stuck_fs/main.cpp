// folderfeed_stuck_fs MOUNTPOINT: a file system whose one file cannot be read,
// as a network share whose server stopped answering. Its root holds
// "camera2.bmp"; opening and listing work, a read of the file does not
// return until the server gets SIGUSR1 (the read then fails with EIO), the
// reading thread is killed (the kernel interrupts the request), or two
// minutes have passed, so that no test run is left waiting for ever.
// Runs in the foreground until the mount point is unmounted.

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr const char* fileName = "camera2.bmp";
constexpr off_t fileSize = 4096;
volatile std::sig_atomic_t released = 0;

void release(int) {
    released = 1;
}

int getAttributes(const char* path, struct stat* status, fuse_file_info*) {
    std::memset(status, 0, sizeof *status);
    if (std::strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (path[0] == '/' && std::strcmp(path + 1, fileName) == 0) {
        status->st_mode = S_IFREG | 0644;
        status->st_nlink = 1;
        status->st_size = fileSize;
        return 0;
    }
    return -ENOENT;
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, fileName, nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int openFile(const char*, fuse_file_info* info) {
    // Every read reaches this server: none is answered from the page cache.
    info->direct_io = 1;
    return 0;
}

int readFile(const char*, char*, size_t, off_t, fuse_file_info*) {
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (released == 0 && fuse_interrupted() == 0 &&
           std::chrono::steady_clock::now() < giveUpAt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return released != 0 ? -EIO : -EINTR;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    std::signal(SIGUSR1, release);
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.read = readFile;
    char program[] = "folderfeed_stuck_fs";
    char foreground[] = "-f";
    char* fuseArguments[] = {program, foreground, argv[1], nullptr};
    return fuse_main(3, fuseArguments, &operations, nullptr);
}
