/*
 * Measures what many instances of one module cost inside a single process, opening each either as
 * a private ModuleLibrary copy or through dlmopen in a fresh linker namespace. Each instance is
 * configured as camera2 on the root folder, and one capture is taken and checked. Libraries,
 * module objects and namespace handles stay in vectors until the figures are written, so resident
 * memory covers all of them at once. A Qt message handler counts the log lines that reach this
 * process.
 */
#include "InstanceBench.h"

#include "Interleaved.h"
#include "ProcessMemory.h"
#include "loading/ModuleLibrary.h"

#include <QByteArray>
#include <QtGlobal>
#include <opencv2/core/mat.hpp>

#include <cstdlib>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// Atomic because the message handler may be called from whichever thread logs.
std::atomic<int> logLines{0};

void countLogLine(QtMsgType, const QMessageLogContext&, const QString&) {
    ++logLines;
}

double millisecondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void configureAndCapture(Base& module, const std::string& root) {
    // The configuration must be set and then accepted by applyParam before run is called.
    module.setParam(nullptr, QByteArray::fromStdString("camera2,bench,1," + root));
    if (!module.applyParam(nullptr)) {
        throw std::runtime_error("an instance refused its configuration");
    }
    module.run();
    std::vector<cv::Mat> images;
    module.getResult(images, nullptr);
    if (images.size() != 2) {
        throw std::runtime_error("an instance handed over " + std::to_string(images.size()) +
                                 " images instead of camera2's 2");
    }
}

// A library loaded into a linker namespace of its own, with what it made;
// left loaded until the process ends. The namespace's own runtimes cannot be
// torn down at exit (its second TBB can wait for ever in its finaliser), so a
// process that opened one ends with std::_Exit once its figures are out.
struct NamespaceInstance {
    void* handle = nullptr;
    Base* module = nullptr;
};

NamespaceInstance openInNewNamespace(const std::string& modulePath) {
    NamespaceInstance instance;
    // Each call with LM_ID_NEWLM makes a new namespace, so the library and all its dependencies
    // load again; RTLD_NOW makes unresolved symbols fail here rather than on first use.
    instance.handle = ::dlmopen(LM_ID_NEWLM, modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (instance.handle == nullptr) {
        throw std::runtime_error(std::string("dlmopen: ") + ::dlerror());
    }
    const auto create = reinterpret_cast<CreateFunction>(::dlsym(instance.handle, "create"));
    if (create == nullptr) {
        throw std::runtime_error("dlmopen: no create");
    }
    // The module object and its handle are kept for the rest of the process and are never freed.
    instance.module = create();
    return instance;
}

} // namespace

void measureInstances(const std::string& modulePath, const std::string& root,
                      const std::string& how, int count, std::ostream& out) {
    // Installed before any instance opens, so the log lines written while opening are counted as
    // well.
    qInstallMessageHandler(countLogLine);
    std::vector<double> openTimes;
    std::vector<ModuleLibrary> libraries;
    std::vector<ModulePtr> modules;
    std::vector<NamespaceInstance> namespaces;
    for (int i = 0; i < count; ++i) {
        if (how == "private") {
            // Only the open is timed; creating, configuring and capturing fall outside the
            // measurement.
            openTimes.push_back(millisecondsOf(
                [&] { libraries.push_back(ModuleLibrary::openPrivate(modulePath)); }));
            modules.push_back(libraries.back().createModule());
            configureAndCapture(*modules.back(), root);
        } else if (how == "namespace") {
            openTimes.push_back(
                millisecondsOf([&] { namespaces.push_back(openInNewNamespace(modulePath)); }));
            configureAndCapture(*namespaces.back().module, root);
        } else {
            // The way to open is checked inside the loop, so with a count of 0 an unknown value is
            // never rejected.
            throw std::invalid_argument("unknown way to open an instance: " + how);
        }
    }
    // Resident size is read while every instance is still open; std::endl flushes out before the
    // possible _Exit below, which skips destructors and exit handlers.
    out << "result resident_bytes " << residentBytes() << '\n'
        << "result open_ms " << median(openTimes) << '\n'
        << "result log_lines " << logLines.load() << std::endl;
    if (!namespaces.empty()) {
        std::_Exit(0);
    }
}
