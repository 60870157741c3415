#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

// A FUSE file system mounted at a folder of a recording, whose one file,
// "camera2.bmp", never answers a read until the server is told to (SIGUSR1):
// a network share whose server stopped answering (hardening/stuck_fs).
// Unmounted, and its server ended, when the object goes.
class StuckFileSystem {
public:
    StuckFileSystem() = default;
    ~StuckFileSystem();
    StuckFileSystem(const StuckFileSystem&) = delete;
    StuckFileSystem& operator=(const StuckFileSystem&) = delete;

    // Empty when it is mounted at folder; otherwise why it could not be, for
    // the test to skip with.
    std::string mount(const std::filesystem::path& folder);

    pid_t server() const { return server_; }

    // Lets every waiting read fail, as a server that answers again would.
    void release() const;

private:
    std::filesystem::path folder_;
    pid_t server_ = -1;
};
