/*
 * Builds one capture folder that holds many files of another camera alongside camera2's two
 * images, then times the module's capture of it against a bare readdir pass over the same folder,
 * and against a baseline build of the module when one is given. Each contestant has two lambdas:
 * the first does the work, and the second checks what that work left in shared variables (images,
 * baselineImages, entries) and resets them for the next trial. Samples come back in contestant
 * order, which fixes which median is written under which key.
 */
#include "LargeFolderBench.h"

#include "CaptureBench.h"
#include "Interleaved.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

std::string captureFolder(const std::string& root) {
    return root + "/capture_000";
}

struct DirCloser {
    // Used as a unique_ptr deleter so the directory handle closes even when the loop throws.
    void operator()(DIR* dir) const { closedir(dir); }
};

void checkCapture(const std::vector<cv::Mat>& images, const std::string& who) {
    if (images.size() != 2 || images[0].empty() || images[1].empty()) {
        throw std::runtime_error(who + " did not hand over camera2's two images");
    }
}

} // namespace

void writeLargeCaptureFolder(const std::string& root, int files) {
    const std::string folder = captureFolder(root);
    std::filesystem::create_directories(folder);
    // files - 2 other-camera files plus camera2's two make files entries in all; for 100000 that
    // is camera3P_000000.bmp to camera3P_099997.tiff, with bmp on even indices and tiff on odd
    // ones, and for files below 2 none are written.
    for (int i = 0; i < files - 2; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "/camera3P_%06d.%s", i, i % 2 == 0 ? "bmp" : "tiff");
        // The temporary stream creates an empty file and closes it at the end of the statement.
        std::ofstream(folder + name);
    }
    const cv::Mat image(48, 64, CV_8UC1, cv::Scalar(7));
    if (!cv::imwrite(folder + "/camera2_frame.bmp", image) ||
        !cv::imwrite(folder + "/camera2_frame.tiff", image)) {
        throw std::runtime_error("cannot write camera2's images into " + folder);
    }
}

void measureLargeFolder(const LargeFolderRun& run, std::ostream& out) {
    const ModuleLibrary library(run.modulePath);
    const ModulePtr module = configuredModule(library, "camera2", run.root);
    std::optional<ModuleLibrary> baselineLibrary;
    // Declared after baselineLibrary, so it is destroyed first, just as module is destroyed before
    // library.
    ModulePtr baseline;
    if (!run.baselineModulePath.empty()) {
        baselineLibrary.emplace(run.baselineModulePath);
        baseline = configuredModule(*baselineLibrary, "camera2", run.root);
    }
    const std::string folder = captureFolder(run.root);
    std::vector<cv::Mat> images;
    std::vector<cv::Mat> baselineImages;
    std::size_t entries = 0;
    std::vector<Contestant> contestants = {
        {"module",
         [&](int) {
             // getResult fills images, and the check lambda clears them, so every trial starts
             // with an empty vector.
             module->run();
             module->getResult(images, nullptr);
         },
         [&](int) {
             checkCapture(images, "the module");
             images.clear();
         }},
        {"readdir",
         [&](int) {
             const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
             if (!dir) {
                 throw std::system_error(errno, std::generic_category(), "opendir " + folder);
             }
             while (readdir(dir.get()) != nullptr) {
                 ++entries;
             }
         },
         [&](int) {
             // readdir also yields "." and "..", so a folder of 100000 files gives 100002 entries.
             if (entries != static_cast<std::size_t>(run.files) + 2) {
                 throw std::runtime_error("the readdir loop found " + std::to_string(entries) +
                                          " entries");
             }
             entries = 0;
         }},
    };
    if (baseline) {
        contestants.push_back({"baseline module",
                               [&](int) {
                                   baseline->run();
                                   baseline->getResult(baselineImages, nullptr);
                               },
                               [&](int) {
                                   checkCapture(baselineImages, "the baseline module");
                                   baselineImages.clear();
                               }});
    }
    // samples follow the contestants' order: 0 is the module, 1 is readdir and 2, only when
    // pushed, is the baseline.
    const auto samples = timeInterleaved(contestants, 2, run.rounds);
    out << "result module_ms " << median(samples[0]) << '\n'
        << "result readdir_ms " << median(samples[1]) << '\n';
    if (baseline) {
        out << "result baseline_ms " << median(samples[2]) << '\n';
    }
}
