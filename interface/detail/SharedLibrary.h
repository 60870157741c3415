#pragma once

// The platform's library loader, as the module loader uses it: load a file,
// find an entry point, unload, and ask whether a file is loaded already.

#include <mutex>
#include <string>
#include <utility>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#define FOLDERFEED_LOADER_DEFINED_NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#ifdef FOLDERFEED_LOADER_DEFINED_NOMINMAX
#undef NOMINMAX
#undef FOLDERFEED_LOADER_DEFINED_NOMINMAX
#endif
#else
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#endif

namespace folderfeed::detail {

// What lies at a path, as far as the loader's messages care; Other is left
// to the platform's loader to judge (a file, or one that cannot be looked at).
// A named pipe, a device or a socket is told apart before anything opens it:
// loading one would wait for a writer that may never come, holding the
// loader's lock (or open a device, which has effects of its own).
enum class PathKind { Missing, Folder, NamedPipe, Device, Socket, Other };

#if defined(_WIN32)

inline constexpr char pathSeparator = '\\';

// The file functions take both separators, but LoadLibrary only the
// backslash, and hosts (CMake among them) often write '/'.
inline std::string nativePath(std::string path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

inline std::string windowsErrorText(DWORD code) {
    std::string text = "Windows error " + std::to_string(code);
    char* message = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    if (length > 0 && message != nullptr) {
        std::string described(message, length);
        while (!described.empty() && (described.back() == '\n' || described.back() == '\r' ||
                                      described.back() == ' ' || described.back() == '.')) {
            described.pop_back();
        }
        text += ": " + described;
    }
    if (message != nullptr) {
        LocalFree(message);
    }
    return text;
}

inline char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Names in the device namespace ("\\.\pipe\x", "\\.\COM1"), and the
// reserved device names, in any folder and with any extension ("NUL.dll",
// "C:\x\com1.dll"): what they name is known from the name alone, and
// opening it to look would already connect to the pipe or the device.
inline PathKind deviceKindOfName(const std::string& path) {
    std::string native = nativePath(path);
    for (char& c : native) {
        c = upperAscii(c);
    }
    if (native.rfind("\\\\.\\", 0) == 0 || native.rfind("\\\\?\\PIPE\\", 0) == 0) {
        return native.compare(4, 5, "PIPE\\") == 0 ? PathKind::NamedPipe : PathKind::Device;
    }
    const std::size_t slash = native.find_last_of("\\:");
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    const bool numbered = name.size() == 4 &&
                          (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
                          name[3] >= '1' && name[3] <= '9';
    if (numbered || name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" ||
        name == "CONIN$" || name == "CONOUT$") {
        return PathKind::Device;
    }
    return PathKind::Other;
}

inline PathKind kindOf(const std::string& path) {
    const PathKind byName = deviceKindOfName(path);
    if (byName != PathKind::Other) {
        return byName;
    }
    const DWORD attributes = GetFileAttributesA(nativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::Missing
                                                                              : PathKind::Other;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::Other;
}

// A file's identity: the volume and the file's index on it, the same for
// every name of the file (links and hard links included).
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool known = false;

    bool sameFileAs(const FileIdentity& other) const {
        return known && other.known && volume == other.volume && indexHigh == other.indexHigh &&
               indexLow == other.indexLow;
    }
};

inline FileIdentity identityOfOpenFile(HANDLE file) {
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION information;
    if (file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &information)) {
        identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                    information.nFileIndexLow, true};
    }
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return identity;
}

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline FileIdentity identityOf(const std::string& path) {
    return identityOfOpenFile(CreateFileA(nativePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                          shareEverything, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

inline FileIdentity identityOf(const wchar_t* path) {
    return identityOfOpenFile(CreateFileW(path, FILE_READ_ATTRIBUTES, shareEverything, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

inline std::string narrowText(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return std::string();
    }
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(size - 1));
    return narrow;
}

// Windows, like Linux, hands out the module already loaded from the same
// file under another name, so the loaded modules' files are compared by
// identity, not by name.
inline std::string loadedAs(const std::string& path) {
    const FileIdentity wanted = identityOf(path);
    if (!wanted.known) {
        return std::string();
    }
    HANDLE snapshot = INVALID_HANDLE_VALUE;
    // The snapshot fails while another thread loads a library; it says so.
    for (int attempt = 0; attempt < 100 && snapshot == INVALID_HANDLE_VALUE; ++attempt) {
        snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
        if (snapshot == INVALID_HANDLE_VALUE && GetLastError() != ERROR_BAD_LENGTH) {
            return std::string();
        }
    }
    std::string found;
    MODULEENTRY32W module;
    module.dwSize = sizeof module;
    for (BOOL more = Module32FirstW(snapshot, &module); more && found.empty();
         more = Module32NextW(snapshot, &module)) {
        if (identityOf(module.szExePath).sameFileAs(wanted)) {
            found = narrowText(module.szExePath);
        }
    }
    CloseHandle(snapshot);
    return found;
}

#else

inline constexpr char pathSeparator = '/';

inline std::string nativePath(std::string path) {
    return path;
}

// A status query never blocks on what the path names, as opening it would.
inline PathKind kindOf(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
    }
    if (S_ISDIR(status.st_mode)) {
        return PathKind::Folder;
    }
    if (S_ISFIFO(status.st_mode)) {
        return PathKind::NamedPipe;
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return PathKind::Device;
    }
    if (S_ISSOCK(status.st_mode)) {
        return PathKind::Socket;
    }
    return PathKind::Other;
}

// The dynamic loader itself knows a file by its device and inode, and hands
// out the object already loaded from it, whatever the name: asking it
// without loading finds every name of the file.
inline std::string loadedAs(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        ::dlerror();
        return std::string();
    }
    std::string name = path;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        map->l_name[0] != '\0') {
        name = map->l_name;
    }
    ::dlclose(handle);
    return name;
}

#endif

// Checking whether a file is loaded and loading it are one step for every
// module library that this loader opens or closes: two threads opening the
// same file at once must not both find it unloaded.
inline std::mutex& loaderLock() {
    static std::mutex lock;
    return lock;
}

// A loaded library, unloaded by the destructor.
class SharedLibrary {
public:
    SharedLibrary() = default;

    // Loads file; reports a failure as the platform's loader words it.
    static SharedLibrary load(const std::string& file, std::string& failure) {
        SharedLibrary library;
#if defined(_WIN32)
        library.handle_ = LoadLibraryA(nativePath(file).c_str());
        if (library.handle_ == nullptr) {
            failure = windowsErrorText(GetLastError());
        }
#else
        // RTLD_NOW: a library with unresolved symbols fails here, not in the
        // middle of a capture. RTLD_LOCAL: its symbols stay its own.
        library.handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library.handle_ == nullptr) {
            const char* error = ::dlerror();
            failure = error != nullptr ? error : "unknown error";
        }
#endif
        return library;
    }

    ~SharedLibrary() {
        unload();
    }

    SharedLibrary(SharedLibrary&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    SharedLibrary& operator=(SharedLibrary&& other) noexcept {
        if (this != &other) {
            unload();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool loaded() const {
        return handle_ != nullptr;
    }

    void* symbol(const char* name) const {
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
        return ::dlsym(handle_, name);
#endif
    }

private:
    void unload() noexcept {
        if (handle_ != nullptr) {
#if defined(_WIN32)
            FreeLibrary(handle_);
#else
            ::dlclose(handle_);
#endif
            handle_ = nullptr;
        }
    }

#if defined(_WIN32)
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
};

} // namespace folderfeed::detail
