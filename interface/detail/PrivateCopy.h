#pragma once

// The copy of a module library that a private instance loads. The platform's
// loader knows a file by its identity, so only a file of its own, a copy,
// gives a second camera a state of its own.
//
// A copy is named "<library name>.instance-XXXXXX<suffix>" in its folder. It
// is held from the moment it is made, so that another host's clean-up
// (removeStaleCopies) never takes it away while it is written or loaded:
//  - Linux: by a lock on the file; its name is removed right after loading,
//    and the mapped code stays until unloaded, so a killed host leaves
//    nothing behind;
//  - Windows: by an open handle that does not share deletion, and by the
//    loaded module itself; it is removed when the instance closes, and what a
//    killed host left is removed at the next host's open.

#include "../ModuleLoadError.h"
#include "SharedLibrary.h"

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace folderfeed::detail {

// How a copy of library is named: "<name>.instance-" before the random
// part, the library's suffix after it.
struct CopyName {
    std::string prefix;
    std::string suffix;
    static constexpr std::size_t randomLength = 6;

    explicit CopyName(const std::string& library) {
        const std::size_t slash = library.find_last_of(pathSeparator == '/' ? "/" : "/\\");
        const std::string name = slash == std::string::npos ? library : library.substr(slash + 1);
        const std::size_t dot = name.rfind('.');
        const std::size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
        prefix = name.substr(0, stemEnd) + ".instance-";
        suffix = name.substr(stemEnd);
    }

    bool matches(const std::string& name) const {
        if (name.size() != prefix.size() + randomLength + suffix.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            return false;
        }
        for (std::size_t i = prefix.size(); i < prefix.size() + randomLength; ++i) {
            const char c = name[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) {
                return false;
            }
        }
        return true;
    }

    std::string random(std::mt19937& generator) const {
        static constexpr char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::uniform_int_distribution<int> pick(0, 35);
        std::string name = prefix;
        for (std::size_t i = 0; i < randomLength; ++i) {
            name += letters[pick(generator)];
        }
        return name + suffix;
    }
};

inline std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    const char last = folder.back();
    return last == '/' || last == pathSeparator ? folder + name : folder + pathSeparator + name;
}

// Where copies go unless the host names a folder: the user's temp folder.
inline std::string defaultCopyFolder() {
#if defined(_WIN32)
    char buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof buffer, buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string(".");
#else
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && folder[0] != '\0' ? std::string(folder) : std::string("/tmp");
#endif
}

#if defined(_WIN32)

// Removes the copies of library in folder that no running host holds: a
// copy in use cannot be deleted while its handle or its module is open.
inline void removeStaleCopies(const std::string& library, const std::string& folder) {
    const CopyName names(library);
    WIN32_FIND_DATAA entry;
    HANDLE search =
        FindFirstFileA(inFolder(nativePath(folder), names.prefix + "*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            names.matches(entry.cFileName)) {
            DeleteFileA(inFolder(nativePath(folder), entry.cFileName).c_str());
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
}

#else

// The copy is loaded from its folder: a folder mounted noexec would refuse
// it with no more than "failed to map segment".
inline void requireFolderThatRunsCode(const std::string& library, const std::string& folder) {
    struct statvfs status;
    if (::statvfs(folder.c_str(), &status) == 0 && (status.f_flag & ST_NOEXEC) != 0) {
        throw ModuleLoadError(ModuleLoadError::Reason::NoPrivateCopy, library,
                              "the folder " + folder +
                                  " for its private copy allows no code to run from it (it is "
                                  "mounted noexec): give the private instance another folder");
    }
}

inline bool stillNamed(int descriptor, const std::string& path) {
    struct stat opened;
    struct stat named;
    return ::fstat(descriptor, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes the copies of library in folder that a host left when it was
// killed between making its copy and loading it: those that are this user's
// and that no running host holds locked.
inline void removeStaleCopies(const std::string& library, const std::string& folder) {
    const CopyName names(library);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!names.matches(entry->d_name)) {
            continue;
        }
        const std::string path = inFolder(folder, entry->d_name);
        const int descriptor =
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0) {
            continue;
        }
        struct stat status;
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid() && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
            stillNamed(descriptor, path)) {
            ::unlink(path.c_str());
        }
        ::close(descriptor);
    }
    ::closedir(listing);
}

#endif

// The library's bytes, to be copied.
inline std::string libraryBytes(const std::string& library) {
    std::ifstream in(nativePath(library), std::ios::binary);
    std::string bytes;
    std::streamoff size = -1;
    if (in.seekg(0, std::ios::end)) {
        size = in.tellg();
    }
    if (size >= 0 && in.seekg(0, std::ios::beg)) {
        bytes.resize(static_cast<std::size_t>(size));
        if (in.read(&bytes[0], size)) {
            return bytes;
        }
    }
    throw ModuleLoadError(ModuleLoadError::Reason::NoPrivateCopy, library,
                          "cannot read it to make a private copy");
}

class PrivateCopy {
public:
    // Writes a copy of library in folder under a name of its own.
    PrivateCopy(const std::string& library, const std::string& folder) {
#if !defined(_WIN32)
        requireFolderThatRunsCode(library, folder);
#endif
        const std::string bytes = libraryBytes(library);
        const CopyName names(library);
        std::random_device seed;
        std::mt19937 generator(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = inFolder(nativePath(folder), names.random(generator));
            std::string failure;
            switch (make(path, bytes, failure)) {
            case Made::Held:
                path_ = path;
                return;
            case Made::NameTaken:
                continue;
            case Made::Failed:
                throw ModuleLoadError(ModuleLoadError::Reason::NoPrivateCopy, library,
                                      "cannot write its private copy " + path + ": " + failure);
            }
        }
        throw ModuleLoadError(ModuleLoadError::Reason::NoPrivateCopy, library,
                              "no free name for a private copy in " + folder);
    }

    // Windows: runs after the library is unloaded (the member order of its
    // owner), and removes the copy.
    ~PrivateCopy() {
        release();
    }

    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    const std::string& path() const {
        return path_;
    }

#if defined(_WIN32)
    // Windows keeps a loaded module's file: it goes when the instance closes.
    void libraryLoaded() {}

private:
    enum class Made { Held, NameTaken, Failed };

    Made make(const std::string& path, const std::string& bytes, std::string& failure) {
        HANDLE writing = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (writing == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                return Made::NameTaken;
            }
            failure = windowsErrorText(error);
            return Made::Failed;
        }
        DWORD written = 0;
        const bool complete =
            WriteFile(writing, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
        DWORD error = GetLastError();
        // Held for reading before the writing handle goes, so that no moment
        // passes in which another host could delete the copy.
        if (complete) {
            held_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            error = GetLastError();
        }
        CloseHandle(writing);
        if (held_ == INVALID_HANDLE_VALUE) {
            DeleteFileA(path.c_str());
            failure = windowsErrorText(error);
            return Made::Failed;
        }
        return Made::Held;
    }

    void release() noexcept {
        if (held_ != INVALID_HANDLE_VALUE) {
            CloseHandle(held_);
            held_ = INVALID_HANDLE_VALUE;
            DeleteFileA(path_.c_str());
        }
    }

    HANDLE held_ = INVALID_HANDLE_VALUE;
#else
    // The mapped library keeps its code once loaded: the name goes at once,
    // and with it the last trace on disk.
    void libraryLoaded() {
        release();
    }

private:
    enum class Made { Held, NameTaken, Failed };

    Made make(const std::string& path, const std::string& bytes, std::string& failure) {
        descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR);
        if (descriptor_ < 0) {
            if (errno == EEXIST) {
                return Made::NameTaken;
            }
            failure = std::strerror(errno);
            return Made::Failed;
        }
        // Another host's clean-up may have taken the copy between its making
        // and this lock: then it is made anew under another name.
        if (::flock(descriptor_, LOCK_EX) != 0 || !stillNamed(descriptor_, path)) {
            ::close(descriptor_);
            descriptor_ = -1;
            return Made::NameTaken;
        }
        path_ = path;
        if (!writeAll(bytes)) {
            failure = std::strerror(errno);
            release();
            return Made::Failed;
        }
        return Made::Held;
    }

    bool writeAll(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(descriptor_, bytes.data() + done, bytes.size() - done);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(written);
        }
        return true;
    }

    void release() noexcept {
        if (descriptor_ >= 0) {
            ::unlink(path_.c_str());
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }

    int descriptor_ = -1;
#endif

    std::string path_;
};

} // namespace folderfeed::detail
