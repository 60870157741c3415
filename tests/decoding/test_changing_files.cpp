// Selected files that another process changes while captures read them:
// rewritten, cut short, renamed over with files of other formats or with a
// named pipe, or links to files whose reads block. The host's process is
// never brought down and never left waiting: each capture completes with an
// image that is one whole version of the file, or an empty one.

#include "support/ModuleHost.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

namespace {

// Another process that changes the recording until the object goes (also
// when an assertion ends the test early).
class BackgroundProcess {
public:
    // A shell loop, for changes made with the system's own tools.
    static BackgroundProcess shell(const std::string& script) {
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        return start([&argv] { ::execv("/bin/sh", const_cast<char**>(argv)); });
    }

    // step repeated as fast as the system allows.
    static BackgroundProcess repeat(const std::function<void()>& step) {
        return start([&step] {
            for (;;) {
                step();
            }
        });
    }

    ~BackgroundProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    BackgroundProcess(BackgroundProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(BackgroundProcess&&) = delete;

private:
    explicit BackgroundProcess(pid_t pid) : pid_(pid) {}

    // The child of a process with threads may only make system calls, and
    // body must make no other. It dies with the test, should the test be
    // killed (a time limit), instead of changing files for ever.
    static BackgroundProcess start(const std::function<void()>& body) {
        const pid_t pid = fork();
        if (pid < 0) {
            throw std::runtime_error("cannot fork");
        }
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            body();
            ::_exit(127);
        }
        return BackgroundProcess(pid);
    }

    pid_t pid_;
};

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

bool sameImage(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// What the captures of one changing file gave: how many of each version.
struct Outcomes {
    std::map<std::string, int> counts;
    std::string unexpected;

    std::string summary() const {
        std::string text;
        for (const auto& [name, count] : counts) {
            text += name + " " + std::to_string(count) + "  ";
        }
        return text;
    }
};

class ChangingFile : public HostTest {
protected:
    // captures the single selected file count times; each image must be
    // empty or one of the named versions.
    Outcomes captureVersions(int count, const std::map<std::string, cv::Mat>& versions) {
        Outcomes outcomes;
        for (int i = 0; i < count; ++i) {
            const std::vector<cv::Mat> images = capture();
            if (images.size() != 1) {
                outcomes.unexpected = "capture " + std::to_string(i) + " handed over " +
                                      std::to_string(images.size()) + " images";
                return outcomes;
            }
            std::string seen = images[0].empty() ? "empty" : "";
            for (const auto& [name, image] : versions) {
                if (seen.empty() && sameImage(images[0], image)) {
                    seen = name;
                }
            }
            if (seen.empty()) {
                outcomes.unexpected = "capture " + std::to_string(i) +
                                      " gave an image that is "
                                      "no version of the file";
                return outcomes;
            }
            ++outcomes.counts[seen];
        }
        return outcomes;
    }

    // compression 1: uncompressed, read straight into the image; 5 (LZW):
    // through the decoder.
    cv::Mat writeImage(const std::string& relative, int seed, int compression) {
        cv::Mat image(512, 1024, CV_16UC1);
        cv::randu(image, cv::Scalar(seed), cv::Scalar(seed + 1000));
        tree.writeFile(relative);
        EXPECT_TRUE(
            cv::imwrite(tree.path(relative), image, {cv::IMWRITE_TIFF_COMPRESSION, compression}));
        return image;
    }

    TempTree tree;
};

// The same changes, to a file whose pixels go straight into the image and to
// one that goes through the decoder.
struct Way {
    const char* name;
    int tiffCompression;
    int bmpType; // 8-bit grey goes straight, four channels through the decoder
};

class ChangingFileEitherWay : public ChangingFile, public testing::WithParamInterface<Way> {};

// A second process copies one version and then another over the file, and
// cuts it short in between, as fast as it can. Decoders that map the file
// die of SIGBUS when it shrinks under them.
TEST_P(ChangingFileEitherWay, cutShortOrRewrittenWhileCapturedNeverKillsTheHost) {
    const cv::Mat first = writeImage("versions/first.tiff", 1000, GetParam().tiffCompression);
    const cv::Mat second = writeImage("versions/second.tiff", 30000, GetParam().tiffCompression);
    const std::string target = tree.path("rec/cap/camera2_changing.tiff");
    tree.writeFile("rec/cap/camera2_changing.tiff");
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    const auto rewriter =
        BackgroundProcess::shell("while :; do cp " + quoted(tree.path("versions/first.tiff")) +
                                 " " + quoted(target) + "; truncate -s 300000 " + quoted(target) +
                                 "; cp " + quoted(tree.path("versions/second.tiff")) + " " +
                                 quoted(target) + "; truncate -s 0 " + quoted(target) + "; done");
    const Outcomes outcomes = captureVersions(100, {{"first", first}, {"second", second}});
    EXPECT_EQ(outcomes.unexpected, "");
    std::printf("%s\n", outcomes.summary().c_str());
}

// Between the listing and the decoding, another process renames over the
// selected file a file with the signature that makes the decoder's
// medical-imaging reader abort the process, and a named pipe, whose opening
// would block for ever; and then a good image again.
TEST_P(ChangingFileEitherWay, nameSwappedToAnotherFormatOrAPipeNeverAbortsOrHangs) {
    cv::Mat written(64, 64, GetParam().bmpType);
    cv::randu(written, cv::Scalar::all(0), cv::Scalar::all(256));
    tree.writeFile("versions/good.bmp");
    ASSERT_TRUE(cv::imwrite(tree.path("versions/good.bmp"), written));
    // Four channels are written as 32 bits, which read as three.
    const cv::Mat good = cv::imread(tree.path("versions/good.bmp"), cv::IMREAD_UNCHANGED);
    tree.writeFile("versions/dicom.bmp", std::string(128, '\0') + "DICM" + std::string(3, '\0'));
    const std::string target = tree.path("rec/cap/camera2_swapped.bmp");
    tree.writeFile("rec/cap/camera2_swapped.bmp");
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    // Each version is a hard link of its own, renamed over the selected name:
    // the rename is atomic, and no data is copied, so the swaps come fast.
    const std::string goodVersion = tree.path("versions/good.bmp");
    const std::string dicomVersion = tree.path("versions/dicom.bmp");
    const std::string staging = tree.path("rec/staging");
    const auto swapper = BackgroundProcess::repeat([&] {
        ::link(goodVersion.c_str(), staging.c_str());
        ::rename(staging.c_str(), target.c_str());
        ::link(dicomVersion.c_str(), staging.c_str());
        ::rename(staging.c_str(), target.c_str());
        ::mkfifo(staging.c_str(), 0600);
        ::rename(staging.c_str(), target.c_str());
    });
    const Outcomes outcomes = captureVersions(100, {{"good", good}});
    EXPECT_EQ(outcomes.unexpected, "");
    std::printf("%s\n", outcomes.summary().c_str());
}

// A recorder that rewrites a camera's file in place: the same size and
// header, each version's pixels written with one pwrite. Every pixel of
// version k holds k, so an image made of two versions shows at once.
class InPlaceVersions {
public:
    // bits 8 goes straight into the image, 32 through the decoder.
    InPlaceVersions(const std::string& path, int bits) : path_(path) {
        const int type = bits == 8 ? CV_8UC1 : CV_8UC4;
        EXPECT_TRUE(cv::imwrite(path, cv::Mat(480, 640, type, cv::Scalar::all(0))));
        std::string bytes(static_cast<std::size_t>(640 * 480 * (bits / 8)), '\0');
        const int file = ::open(path.c_str(), O_RDONLY);
        pixelOffset_ =
            static_cast<off_t>(::lseek(file, 0, SEEK_END)) - static_cast<off_t>(bytes.size());
        ::close(file);
        pixels_ = std::move(bytes);
        descriptor_ = ::open(path.c_str(), O_WRONLY);
    }
    ~InPlaceVersions() { ::close(descriptor_); }

    // Writes version (1 to 255) as one write, or in parts that far apart;
    // partsDone counts them as they land.
    void write(int version, int parts = 1,
               std::chrono::milliseconds apart = std::chrono::milliseconds(0),
               std::atomic<int>* partsDone = nullptr) {
        std::memset(pixels_.data(), version, pixels_.size());
        const std::size_t part = pixels_.size() / static_cast<std::size_t>(parts);
        for (int i = 0; i < parts; ++i) {
            if (i > 0) {
                std::this_thread::sleep_for(apart);
            }
            const std::size_t from = part * static_cast<std::size_t>(i);
            const std::size_t count = i + 1 == parts ? pixels_.size() - from : part;
            ASSERT_EQ(::pwrite(descriptor_, pixels_.data() + from, count,
                               pixelOffset_ + static_cast<off_t>(from)),
                      static_cast<ssize_t>(count));
            if (partsDone != nullptr) {
                ++*partsDone;
            }
        }
    }

    // The version an image is whole of; 0 for an empty image, -1 for one
    // made of two versions.
    static int versionOf(const cv::Mat& image) {
        if (image.empty()) {
            return 0;
        }
        double low = 0;
        double high = 0;
        cv::minMaxLoc(image.reshape(1), &low, &high);
        return low == high ? static_cast<int>(low) : -1;
    }

private:
    std::string path_;
    std::string pixels_;
    off_t pixelOffset_ = 0;
    int descriptor_ = -1;
};

class InPlaceRewrite : public ChangingFile, public testing::WithParamInterface<int> {};

// Captures while a thread writes versions in place: bursts of 80 ms, one
// version right after the other, then a pause. A capture used to hand over
// the rows of two versions whenever a write was under way at its read; the
// check of size and times passed, as the write sets the file's time before
// its bytes land. Now every image is one whole version, or empty.
TEST_P(InPlaceRewrite, neverGivesAnImageOfTwoVersions) {
    const std::string path = tree.path("rec/cap/camera2_recorded.bmp");
    tree.makeFolder("rec/cap");
    InPlaceVersions versions(path, GetParam());
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    std::atomic<bool> stop{false};
    std::thread recorder([&] {
        for (int version = 1; !stop;) {
            const auto burstEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(80);
            while (std::chrono::steady_clock::now() < burstEnd) {
                versions.write(version);
                version = version % 255 + 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(120));
        }
    });
    int torn = 0;
    int whole = 0;
    int empty = 0;
    for (int i = 0; i < 300; ++i) {
        const std::vector<cv::Mat> images = capture();
        ASSERT_EQ(images.size(), 1u);
        const int version = InPlaceVersions::versionOf(images[0]);
        (version < 0 ? torn : version == 0 ? empty : whole) += 1;
    }
    stop = true;
    recorder.join();
    std::printf("whole %d, empty %d, two versions %d\n", whole, empty, torn);
    EXPECT_EQ(torn, 0) << "images made of two versions of the file";
    EXPECT_GT(whole, 0) << "no capture came whole";
}

// A recorder just ahead of the host: the host captures while the recorder
// is still writing the file, in four parts a few milliseconds apart. The
// capture used to hand over the two parts written and the two not yet; now
// it waits until the file is left alone and hands over the version that the
// recorder finished, whole.
TEST_P(InPlaceRewrite, fileBeingWrittenComesWholeOnceFinished) {
    const std::string path = tree.path("rec/cap/camera2_recorded.bmp");
    tree.makeFolder("rec/cap");
    InPlaceVersions versions(path, GetParam());
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    for (int version = 1; version <= 10; ++version) {
        std::atomic<int> partsDone{0};
        std::thread recorder(
            [&] { versions.write(version, 4, std::chrono::milliseconds(5), &partsDone); });
        while (partsDone < 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const std::vector<cv::Mat> images = capture();
        recorder.join();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(InPlaceVersions::versionOf(images[0]), version) << "0: empty, -1: two versions";
    }
}

INSTANTIATE_TEST_SUITE_P(Bits, InPlaceRewrite, testing::Values(8, 32),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 8 ? "straightIntoTheImage" : "throughTheDecoder";
                         });

INSTANTIATE_TEST_SUITE_P(Ways, ChangingFileEitherWay,
                         testing::Values(Way{"straightIntoTheImage", 1, CV_8UC1},
                                         Way{"throughTheDecoder", 5, CV_8UC4}),
                         [](const testing::TestParamInfo<Way>& info) { return info.param.name; });

// /proc/kmsg is a regular file of size 0 whose read waits for the next
// kernel message: a selected link to it must give an empty image at once.
TEST_F(ChangingFile, linkToAFileWhoseReadBlocksGivesAnEmptyImage) {
    const int probe = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK);
    if (probe < 0) {
        GTEST_SKIP() << "/proc/kmsg cannot be opened here (" << std::strerror(errno)
                     << "): it needs CAP_SYSLOG, which CI's root has";
    }
    ::close(probe);
    tree.makeLink("rec/cap/camera2_kmsg.bmp", "/proc/kmsg");
    ASSERT_TRUE(configure("camera2,,1," + tree.path("rec")));
    const std::vector<cv::Mat> images = capture();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_TRUE(images[0].empty());
}

} // namespace
