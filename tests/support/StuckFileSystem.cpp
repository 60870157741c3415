/*
 * Mounts the test FUSE server over a folder by forking it, and waits until its file shows, so a
 * test starts only once reads reach the server. mount returns why it could not mount as text
 * instead of failing; release asks the server to fail its waiting reads; the destructor detaches
 * the mount before it kills the server.
 */
#include "support/StuckFileSystem.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string StuckFileSystem::mount(const fs::path& folder) {
    // Empty when the server was not built at configuration.
    const std::string server = FOLDERFEED_STUCK_FS_PATH;
    if (server.empty()) {
        return "the FUSE development files (libfuse3-dev) were missing at configuration";
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        return "/dev/fuse is missing or may not be opened here";
    }
    folder_ = folder;
    fs::create_directories(folder_);
    server_ = fork();
    if (server_ == 0) {
        execl(server.c_str(), server.c_str(), folder_.c_str(), nullptr);
        _exit(127);
    }
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    struct stat file;
    while (::stat((folder_ / "camera2.bmp").c_str(), &file) != 0) {
        int status = 0;
        // The server exiting before the file appears means its mount failed; server_ is reset so
        // the destructor does nothing.
        if (waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            return "the FUSE server could not mount (no permission to mount here?)";
        }
        if (std::chrono::steady_clock::now() > giveUpAt) {
            return "the FUSE file system did not come up within 10 s";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

void StuckFileSystem::release() const {
    if (server_ > 0) {
        kill(server_, SIGUSR1);
    }
}

StuckFileSystem::~StuckFileSystem() {
    if (server_ <= 0) {
        return;
    }
    // Detached first, so that nothing waits on the server any more.
    if (::umount2(folder_.c_str(), MNT_DETACH) != 0) {
        const std::string command = "fusermount3 -u -z '" + folder_.string() + "'";
        [[maybe_unused]] const int ignored = std::system(command.c_str());
    }
    kill(server_, SIGKILL);
    waitpid(server_, nullptr, 0);
}
