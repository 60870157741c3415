// folderfeed_instance_host MODULE COPY_FOLDER READY_FILE MODE: a host that
// is killed while it holds private instances, for the tests of what their
// copies leave behind. It writes its process id to READY_FILE when it is
// ready, then waits to be killed.
//
//   instances N  N private instances of MODULE, loaded, each with a module
//                object
//   copy         a private copy made and not yet loaded: the moment of a
//                private instance's opening in which the copy is on disk
//   noexec       mounts a file system that runs no code (noexec) on
//                COPY_FOLDER, in a mount namespace of its own, opens a
//                private instance with its copy there and prints
//                "refused: MESSAGE", or "opened"; "unavailable: REASON" when
//                it cannot make such a mount here

#include "loading/ModuleLibrary.h"

#include <QtGlobal>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

void discardLog(QtMsgType, const QMessageLogContext&, const QString&) {}

void announceReady(const std::string& readyFile) {
    const std::string partial = readyFile + ".partial";
    std::ofstream(partial) << ::getpid() << '\n';
    // Whole or not at all: the test reads it as soon as it appears.
    std::rename(partial.c_str(), readyFile.c_str());
}

[[noreturn]] void waitToBeKilled() {
    for (;;) {
        ::pause();
    }
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A mount namespace of this process's own, so that the mount is seen by
// nobody else and goes with the process: as root directly, otherwise as
// root of a user namespace of its own.
std::string enterOwnMountNamespace() {
    if (::unshare(CLONE_NEWNS) == 0) {
        return std::string();
    }
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return std::string("unshare: ") + std::strerror(errno);
    }
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        return "cannot map this user into a user namespace";
    }
    return std::string();
}

int openWithCopiesInNoexecFolder(const std::string& module, const std::string& folder) {
    std::string unavailable = enterOwnMountNamespace();
    if (unavailable.empty() && (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                ::mount("tmpfs", folder.c_str(), "tmpfs",
                                        MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=64m") != 0)) {
        unavailable = std::string("mount: ") + std::strerror(errno);
    }
    if (!unavailable.empty()) {
        std::cout << "unavailable: " << unavailable << '\n';
        return 0;
    }
    try {
        const ModuleLibrary library = ModuleLibrary::openPrivate(module, folder);
        std::cout << "opened\n";
    } catch (const ModuleLoadError& error) {
        std::cout << "refused: " << error.what() << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 4) {
        std::cerr << "usage: folderfeed_instance_host MODULE COPY_FOLDER READY_FILE "
                     "instances N|copy|noexec\n";
        return 2;
    }
    qInstallMessageHandler(discardLog);
    const std::string& module = arguments[0];
    const std::string& copyFolder = arguments[1];
    if (arguments[3] == "noexec") {
        return openWithCopiesInNoexecFolder(module, copyFolder);
    }
    if (arguments[3] == "copy") {
        const folderfeed::detail::PrivateCopy copy(module, copyFolder);
        announceReady(arguments[2]);
        waitToBeKilled();
    }
    if (arguments[3] == "instances" && arguments.size() == 5) {
        std::vector<ModuleLibrary> libraries;
        std::vector<ModulePtr> modules;
        for (int i = 0; i < std::stoi(arguments[4]); ++i) {
            libraries.push_back(ModuleLibrary::openPrivate(module, copyFolder));
            modules.push_back(libraries.back().createModule());
        }
        announceReady(arguments[2]);
        waitToBeKilled();
    }
    std::cerr << "folderfeed_instance_host: unknown mode\n";
    return 2;
}
