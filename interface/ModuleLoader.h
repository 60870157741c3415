#pragma once

// Loads the folder camera module at run time, the way a host needs it:
//
//   folderfeed::ModuleLibrary library(modulePath);
//   folderfeed::ModulePtr camera = library.createModule();
//
// Header only: a host links KelvraFolderFeed::Interface, which brings the
// platform's library loader along, never the module library itself.
//
// One loaded library is one camera. The module keeps its configuration, its
// folder list, its position and its pending images in the library, not in
// the module object, so every object that one loaded library makes is the
// same camera. The platform's loader hands out the library already loaded
// from a file whatever name it is opened by (the same path, a link, a hard
// link), so a second camera needs a file of its own: a private instance,
// ModuleLibrary::openPrivate, loads a copy of the library that belongs to it
// alone. Opening a file that is loaded already is refused rather than
// silently giving two cameras one state.

#include "Base.h"
#include "ModuleLoadError.h"
#include "detail/PrivateCopy.h"
#include "detail/SharedLibrary.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace folderfeed {

// The module's two entry points, as the library exports them (unmangled).
using CreateFunction = Base* (*)();
using DestoryFunction = void (*)(Base*);

namespace detail {

// What a ModuleLibrary and every module object made by it share; the library
// is unloaded when the last of them goes.
struct LoadedModule {
    std::string path;
    // Declared before the library, so destroyed after it: Windows removes a
    // copy only once it is no longer loaded.
    std::optional<PrivateCopy> copy;
    SharedLibrary library;
    CreateFunction create = nullptr;
    DestoryFunction destory = nullptr;

    ~LoadedModule() {
        const std::lock_guard<std::mutex> lock(loaderLock());
        library = SharedLibrary();
    }
};

template <typename Function>
Function entryPoint(const SharedLibrary& library, const char* name, const std::string& path) {
    void* symbol = library.symbol(name);
    if (symbol == nullptr) {
        throw ModuleLoadError(ModuleLoadError::Reason::MissingFunction, path,
                              std::string("it has no entry point '") + name +
                                  "', so it is no folder camera module");
    }
    return reinterpret_cast<Function>(symbol);
}

// A bare file name is the platform loader's to search for (the library
// path, the application's folder): only a path with a folder is looked at
// here, and on Windows a reserved device name, which is a device in every
// folder.
inline void requireFile(const std::string& path) {
    const bool bareName =
        path.find_first_of(pathSeparator == '/' ? "/" : "/\\:") == std::string::npos;
#if defined(_WIN32)
    const PathKind kind = bareName ? deviceKindOfName(path) : kindOf(path);
#else
    const PathKind kind = bareName ? PathKind::Other : kindOf(path);
#endif
    const auto refuse = [&path](const char* what) {
        throw ModuleLoadError(ModuleLoadError::Reason::NotALibrary, path,
                              std::string(what) + ", not a library file");
    };
    switch (kind) {
    case PathKind::Missing:
        throw ModuleLoadError(ModuleLoadError::Reason::MissingFile, path, "no such file");
    case PathKind::Folder:
        refuse("a folder");
        break;
    case PathKind::NamedPipe:
        refuse("a named pipe");
        break;
    case PathKind::Device:
        refuse("a device");
        break;
    case PathKind::Socket:
        refuse("a socket");
        break;
    case PathKind::Other:
        break;
    }
}

inline void loadInto(LoadedModule& loaded, const std::string& file) {
    std::string failure;
    loaded.library = SharedLibrary::load(file, failure);
    if (!loaded.library.loaded()) {
        const std::string what = file == loaded.path
                                     ? std::string("not a library")
                                     : "its private copy " + file + " is not a library";
        throw ModuleLoadError(ModuleLoadError::Reason::NotALibrary, loaded.path,
                              what + " that this process can load: " + failure);
    }
}

inline void resolveEntryPoints(LoadedModule& loaded) {
    loaded.create = entryPoint<CreateFunction>(loaded.library, "create", loaded.path);
    loaded.destory = entryPoint<DestoryFunction>(loaded.library, "destory", loaded.path);
}

} // namespace detail

// Hands a module object back to destory of the library that made it, and
// keeps that library loaded until then, and no longer: a reset ModulePtr
// does not hold its library.
struct ModuleDeleter {
    std::shared_ptr<const detail::LoadedModule> library;

    void operator()(Base* module) noexcept {
        const std::shared_ptr<const detail::LoadedModule> madeBy = std::move(library);
        madeBy->destory(module);
    }
};

// A module object: one camera's handle, destroyed through destory.
using ModulePtr = std::unique_ptr<Base, ModuleDeleter>;

// A module library loaded at run time. It stays loaded while this object or
// any module object made by it lives, so objects always go before their
// library, whatever order they are declared in.
class ModuleLibrary {
public:
    // Loads the library file at path. Refused (ModuleLoadError with reason
    // AlreadyLoaded) when the file is loaded in this process already, by
    // this name or another: it would be the same camera. Use openPrivate for
    // every further camera, or make further objects of the same camera with
    // createModule.
    explicit ModuleLibrary(const std::string& path) {
        detail::requireFile(path);
        auto loaded = std::make_shared<detail::LoadedModule>();
        loaded->path = path;
        {
            const std::lock_guard<std::mutex> lock(detail::loaderLock());
            const std::string loadedName = detail::loadedAs(path);
            if (!loadedName.empty()) {
                throw ModuleLoadError(
                    ModuleLoadError::Reason::AlreadyLoaded, path,
                    "the same file is loaded in this process already" +
                        (loadedName == path ? std::string() : " as " + loadedName) +
                        ", and one loaded library is one camera: opened again it would share "
                        "that camera's state; open each further camera as a private instance "
                        "(ModuleLibrary::openPrivate)");
            }
            detail::loadInto(*loaded, path);
        }
        detail::resolveEntryPoints(*loaded);
        loaded_ = std::move(loaded);
    }

    // A private instance: loads a copy of the library at path, made in
    // copyFolder (by default the user's temp folder), so that its state
    // belongs to this instance alone; one per camera of a station. The copy
    // leaves nothing behind: on Linux its name is removed as soon as it is
    // loaded; on Windows when the instance closes, and copies left by a host
    // that was killed are removed here.
    static ModuleLibrary openPrivate(const std::string& path,
                                     const std::string& copyFolder = std::string()) {
        detail::requireFile(path);
        const std::string folder = copyFolder.empty() ? detail::defaultCopyFolder() : copyFolder;
        detail::removeStaleCopies(path, folder);
        auto loaded = std::make_shared<detail::LoadedModule>();
        loaded->path = path;
        loaded->copy.emplace(path, folder);
        {
            const std::lock_guard<std::mutex> lock(detail::loaderLock());
            detail::loadInto(*loaded, loaded->copy->path());
        }
        loaded->copy->libraryLoaded();
        detail::resolveEntryPoints(*loaded);
        return ModuleLibrary(std::move(loaded));
    }

    ModuleLibrary(ModuleLibrary&&) noexcept = default;
    ModuleLibrary& operator=(ModuleLibrary&&) noexcept = default;
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // A new module object. All objects of one library are the same camera:
    // they share its one module-wide state.
    ModulePtr createModule() const { return ModulePtr(loaded_->create(), ModuleDeleter{loaded_}); }

    CreateFunction createFunction() const { return loaded_->create; }
    DestoryFunction destoryFunction() const { return loaded_->destory; }
    // The path the library was opened by; for a private instance, the
    // original's, not the copy's.
    const std::string& path() const { return loaded_->path; }
    bool isPrivate() const { return loaded_->copy.has_value(); }

private:
    explicit ModuleLibrary(std::shared_ptr<const detail::LoadedModule> loaded)
        : loaded_(std::move(loaded)) {}

    std::shared_ptr<const detail::LoadedModule> loaded_;
};

} // namespace folderfeed
