/*
 * Benchmarks the module's delivery of one camera's captures against cv::imread of the same files,
 * a plain read of their bytes, a std::filesystem listing with imread, optionally cv::VideoCapture
 * over an image sequence and a second build of the module. Each contestant has a timed step and an
 * afterwards step that checks and clears what it produced; timeInterleaved alternates them over
 * trials, and trial t always stands for capture folder t modulo the folder count. Results are
 * printed as "result name value" lines: median times, bytes per capture and minor page faults per
 * capture.
 */
#include "CaptureBench.h"

#include "Interleaved.h"

#include "base/FileDescriptor.h"

#include <QByteArray>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#if defined(FOLDERFEED_BENCH_VIDEOIO)
#include <opencv2/videoio.hpp>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace folderfeed;

namespace {

// errno is read here, so this must be called right after the failing call, before anything else
// can change it.
[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// The file's bytes in a buffer from OpenCV's allocator, the one that a
// decoded image gets its pixels from.
cv::Mat readWholeFile(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throwErrno("open " + path);
    }
    struct stat info;
    if (::fstat(file.get(), &info) != 0) {
        throwErrno("stat " + path);
    }
    // One row of st_size bytes, sized once from fstat; the loop reads only up to that size.
    cv::Mat bytes(1, static_cast<int>(info.st_size), CV_8UC1);
    std::size_t done = 0;
    // read may return fewer bytes than asked, so it loops until the buffer is full; an interrupted
    // read is retried, and an early end of file or any other error throws.
    while (done < bytes.total()) {
        const ssize_t got = ::read(file.get(), bytes.data + done, bytes.total() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throwErrno("read " + path);
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

// Minor page faults of the whole process, the worker thread's included.
long minorPageFaults() {
    struct rusage usage;
    if (::getrusage(RUSAGE_SELF, &usage) != 0) {
        throwErrno("getrusage");
    }
    return usage.ru_minflt;
}

// What a user would write instead of the module: the capture folder listed
// with std::filesystem, the camera's BMP and TIFF files sorted by name, each
// read with cv::imread.
void listAndRead(const std::string& folder, const std::string& camera,
                 std::vector<cv::Mat>& images) {
    std::vector<std::filesystem::path> paths;
    // Kept are names that hold the camera text anywhere and end in exactly .bmp or .tiff in that
    // letter case; the regular-file test comes last, after the cheaper name tests.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        if ((extension == ".bmp" || extension == ".tiff") &&
            name.find(camera) != std::string::npos && entry.is_regular_file()) {
            paths.push_back(entry.path());
        }
    }
    // Sorted by std::filesystem::path comparison, not in the module's name order, so the check of
    // this contestant must not rely on order.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        images.push_back(cv::imread(path.string(), cv::IMREAD_UNCHANGED));
    }
}

// The same images as expected, in whatever order: the user's loop sorts by
// name, not by image kind.
void checkImagesInAnyOrder(std::vector<cv::Mat>& images, std::vector<ExpectedImage> expected,
                           const RecordingShape& shape, const std::string& who) {
    // An image's key is its first pixel, read at the depth the image has; an empty image keys as
    // -1 and sorts first.
    const auto identity = [](const cv::Mat& image) {
        return image.empty() ? -1
                             : (image.depth() == CV_16U ? int(image.at<std::uint16_t>(0, 0))
                                                        : int(image.at<std::uint8_t>(0, 0)));
    };
    std::sort(images.begin(), images.end(),
              [&](const cv::Mat& a, const cv::Mat& b) { return identity(a) < identity(b); });
    // expected is a copy, sorted by its identity field so that the i-th decoded image meets the
    // i-th expected one.
    std::sort(expected.begin(), expected.end(), [](const ExpectedImage& a, const ExpectedImage& b) {
        return a.identity < b.identity;
    });
    checkImages(images, expected, shape, who);
}

std::string folderOf(const ExpectedImage& image) {
    return std::filesystem::path(image.path).parent_path().string();
}

} // namespace

// The parameter is one comma-separated string, camera first and root last; a module that rejects
// it at applyParam throws with the string in the message.
ModulePtr configuredModule(const ModuleLibrary& library, const std::string& camera,
                           const std::string& root) {
    ModulePtr module = library.createModule();
    const std::string param = camera + ",unused,1," + root;
    module->setParam(nullptr, QByteArray(param.data(), static_cast<int>(param.size())));
    if (!module->applyParam(nullptr)) {
        throw std::runtime_error("the module refused the parameter string " + param);
    }
    return module;
}

void measureCaptures(const CaptureRun& run, std::ostream& out) {
    const ModuleLibrary library(run.modulePath);
    const ModulePtr module = configuredModule(library, run.camera, run.root);
    // Another file, so another loaded library with state of its own.
    const bool withBaseline = !run.baselineModulePath.empty();
    // baselineLibrary is declared before baseline, so it is destroyed after the module it made, as
    // library outlives module above.
    std::optional<ModuleLibrary> baselineLibrary;
    ModulePtr baseline;
    if (withBaseline) {
        baselineLibrary.emplace(run.baselineModulePath);
        baseline = configuredModule(*baselineLibrary, run.camera, run.root);
    }

    std::vector<std::vector<ExpectedImage>> captures;
    // One list of expected images per capture folder, indexed by folder number.
    for (int folder = 0; folder < run.shape.folders; ++folder) {
        captures.push_back(expectedCapture(run.root, run.camera, folder));
    }
    // With 3 folders, for example, trial 7 is checked against folder 1's capture.
    const auto captureOf = [&](int trial) -> const std::vector<ExpectedImage>& {
        return captures[static_cast<std::size_t>(trial % run.shape.folders)];
    };

    std::vector<cv::Mat> moduleImages;
    std::vector<cv::Mat> baselineImages;
    std::vector<cv::Mat> decodedImages;
    std::vector<cv::Mat> fileContents;
    // The module takes its folders in turn, so trial t is its capture of
    // folder t modulo the folder count, like the other two contestants'.
    std::vector<Contestant> contestants = {
        {"module",
         [&](int) {
             // The module's run() picks its next folder itself; the afterwards step checks and
             // clears moduleImages before the next trial.
             module->run();
             module->getResult(moduleImages, nullptr);
         },
         [&](int trial) {
             checkImages(moduleImages, captureOf(trial), run.shape, "the module");
             moduleImages.clear();
         }},
        {"imread",
         [&](int trial) {
             for (const ExpectedImage& image : captureOf(trial)) {
                 decodedImages.push_back(cv::imread(image.path, cv::IMREAD_UNCHANGED));
             }
         },
         [&](int trial) {
             checkImages(decodedImages, captureOf(trial), run.shape, "cv::imread");
             decodedImages.clear();
         }},
        {"read",
         [&](int trial) {
             for (const ExpectedImage& image : captureOf(trial)) {
                 fileContents.push_back(readWholeFile(image.path));
             }
         },
         [&](int) { fileContents.clear(); }},
    };
    std::vector<cv::Mat> listedImages;
    contestants.push_back({"listing and imread",
                           [&](int trial) {
                               // The folder listed is the parent of the trial's first expected
                               // image.
                               listAndRead(folderOf(captureOf(trial).front()), run.camera,
                                           listedImages);
                           },
                           [&](int trial) {
                               checkImagesInAnyOrder(listedImages, captureOf(trial), run.shape,
                                                     "the std::filesystem listing and imread");
                               listedImages.clear();
                           }});
#if defined(FOLDERFEED_BENCH_VIDEOIO)
    // The capture folders' files in hand-over order, as one numbered image
    // sequence (links to the files) that cv::VideoCapture plays.
    const std::string sequence = run.root + "_sequence_" + run.camera;
    // A sequence folder left from an earlier run is removed first, so that create_symlink meets no
    // existing names.
    std::filesystem::remove_all(sequence);
    std::filesystem::create_directories(sequence);
    int frame = 0;
    for (const auto& capture : captures) {
        for (const ExpectedImage& image : capture) {
            char name[32];
            // Frames are numbered from 000000 across all captures in folder order, matching the
            // pattern given to cv::VideoCapture below.
            std::snprintf(name, sizeof name, "/%06d.img", frame++);
            std::filesystem::create_symlink(image.path, sequence + name);
        }
    }
    cv::VideoCapture video(sequence + "/%06d.img", cv::CAP_IMAGES);
    if (!video.isOpened()) {
        throw std::runtime_error("cv::VideoCapture cannot open the image sequence " + sequence);
    }
    std::vector<cv::Mat> frames;
    contestants.push_back({"VideoCapture",
                           [&](int trial) {
                               // Reads as many frames as the trial's capture has images, going on
                               // from where the previous trial stopped.
                               for (std::size_t i = 0; i < captureOf(trial).size(); ++i) {
                                   cv::Mat image;
                                   video.read(image);
                                   frames.push_back(image);
                               }
                           },
                           [&](int trial) {
                               checkImages(frames, captureOf(trial), run.shape, "cv::VideoCapture");
                               frames.clear();
                               // After the last folder's trial the sequence is rewound to frame 0,
                               // so the next trial, which stands for folder 0, reads folder 0's
                               // frames.
                               if ((trial + 1) % run.shape.folders == 0) {
                                   video.set(cv::CAP_PROP_POS_FRAMES, 0);
                               }
                           }});
#endif
    if (withBaseline) {
        contestants.push_back({"baseline module",
                               [&](int) {
                                   baseline->run();
                                   baseline->getResult(baselineImages, nullptr);
                               },
                               [&](int trial) {
                                   checkImages(baselineImages, captureOf(trial), run.shape,
                                               "the baseline module");
                                   baselineImages.clear();
                               }});
    }

    // One untimed pass over all folders brings every file into the page
    // cache and every code path into memory.
    const auto samples =
        timeInterleaved(contestants, run.shape.folders, run.rounds * run.shape.folders);
    // Page faults show where memory is mapped afresh for every capture
    // instead of reused: counted over one more untimed pass, per capture.
    std::vector<double> faults(contestants.size(), 0.0);
    // Trial numbers go on after the timed trials plus one pass of run.shape.folders trials, so the
    // contestants that keep their own position (the modules, VideoCapture) stay in step with the
    // folder each trial stands for.
    const int firstFaultTrial = static_cast<int>(samples[0].size()) + run.shape.folders;
    for (int trial = firstFaultTrial; trial < firstFaultTrial + run.shape.folders; ++trial) {
        for (std::size_t which = 0; which < contestants.size(); ++which) {
            const long before = minorPageFaults();
            // Only the timed step is counted; afterwards runs outside the two readings, so the
            // checks' own faults are left out.
            contestants[which].timed(trial);
            faults[which] += static_cast<double>(minorPageFaults() - before);
            contestants[which].afterwards(trial);
        }
    }
    // Summed over all folders, then divided by their count for bytes_per_capture.
    std::uint64_t bytes = 0;
    for (const auto& capture : captures) {
        bytes += fileBytes(capture);
    }
    out << "result module_ms " << median(samples[0]) << '\n'
        << "result imread_ms " << median(samples[1]) << '\n'
        << "result read_ms " << median(samples[2]) << '\n'
        << "result bytes_per_capture " << bytes / captures.size() << '\n'
        << "result captures " << samples[0].size() << '\n'
        << "result module_faults " << faults[0] / run.shape.folders << '\n'
        << "result imread_faults " << faults[1] / run.shape.folders << '\n'
        << "result read_faults " << faults[2] / run.shape.folders << '\n';
    // Index 3 is the listing contestant, pushed after the first three; VideoCapture, when built,
    // is index 4, and the baseline is always the last one, hence back().
    out << "result listing_imread_ms " << median(samples[3]) << '\n';
#if defined(FOLDERFEED_BENCH_VIDEOIO)
    out << "result videocapture_ms " << median(samples[4]) << '\n';
    // The link folder is removed only after the results are written.
    std::filesystem::remove_all(sequence);
#endif
    if (withBaseline) {
        out << "result baseline_ms " << median(samples.back()) << '\n'
            << "result baseline_faults " << faults.back() / run.shape.folders << '\n';
    }
}
