// The parameter string, checked on the module object and its module-wide
// fields directly. Each case runs in a fresh process, so the fields start as
// the library loads them.

#include "Kelvra_FolderFeed.h"
#include "ModuleState.h"
#include "MyThread.h"
#include "lifetime/StuckWorkers.h"
#include "lifetime/TimeLimits.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <chrono>

#include <filesystem>
#include <limits>
#include <stdexcept>

using namespace folderfeed;

namespace {

// The exact console text applyParam prints when the string has no third comma, trailing newline
// included; it is compared whole against consoleOutput, so it must match the module's message byte
// for byte.
const std::string missingThirdComma = "输入字符串格式错误，找不到第三个逗号。\n";

// A snapshot of the module-wide fields that a configuration writes, so one EXPECT_EQ compares all
// of them; folders keeps only the size of subFolders, not its entries.
struct Fields {
    std::string camera;
    std::string field2;
    int number;
    std::string root;
    std::size_t folders;

    friend bool operator==(const Fields& a, const Fields& b) {
        return a.camera == b.camera && a.field2 == b.field2 && a.number == b.number &&
               a.root == b.root && a.folders == b.folders;
    }
    // Prints the fields between bars so a failing comparison shows both snapshots; an empty field
    // shows as two adjacent bars.
    friend std::ostream& operator<<(std::ostream& out, const Fields& f) {
        return out << "{" << f.camera << "|" << f.field2 << "|" << f.number << "|" << f.root << "|"
                   << f.folders << " folders}";
    }
};

// Reads the globals when called, so a snapshot taken before a call stays fixed while the globals
// change afterwards.
Fields currentFields() {
    return Fields{cameraName, paramField2, paramNumber, rootFolder, subFolders.size()};
}

class Configuration : public testing::Test {
protected:
    // Every case starts with one nested folder A/A1 under the temporary root, so a walk of the
    // root is never empty.
    Configuration() { tree.makeFolder("A/A1"); }

    // setParam then applyParam; the console output lands in consoleOutput.
    bool configure(const std::string& param) {
        // The explicit length keeps any zero bytes in param, which construction from a C string
        // would cut off.
        module.setParam(nullptr, QByteArray(param.data(), static_cast<int>(param.size())));
        // Capturing starts before applyParam so whatever it prints lands in consoleOutput rather
        // than in the test log.
        testing::internal::CaptureStdout();
        try {
            const bool accepted = module.applyParam(nullptr);
            consoleOutput = testing::internal::GetCapturedStdout();
            return accepted;
        } catch (...) {
            consoleOutput = testing::internal::GetCapturedStdout();
            throw;
        }
    }

    TempTree tree;
    Kelvra_FolderFeed module;
    std::string consoleOutput;
};

TEST_F(Configuration, applyParamBeforeAnySetParamIsRejected) {
    EXPECT_FALSE(module.applyParam(nullptr));
    // With no setParam yet, the fields keep the values the library loads with: empty strings,
    // number 1 and no folders.
    EXPECT_EQ(currentFields(), (Fields{"", "", 1, "", 0}));
}

TEST_F(Configuration, rejectedStringsChangeNothingAndPrintNothing) {
    ASSERT_TRUE(configure("camera2,x,5," + tree.rootText()));
    const Fields before = currentFields();
    // Each string lacks a field or has an empty camera name; all of them are refused silently,
    // unlike the missing-third-comma case, which prints.
    for (const std::string& param :
         {std::string(), std::string("camera2"), std::string("camera2,x"), std::string(","),
          std::string(",,,"), std::string(",a,1,") + tree.rootText(), std::string("a,")}) {
        EXPECT_FALSE(configure(param)) << param;
        EXPECT_EQ(consoleOutput, "") << param;
        EXPECT_EQ(currentFields(), before) << param;
    }
}

TEST_F(Configuration, missingThirdCommaPrintsTheMessageAndIsRefused) {
    ASSERT_TRUE(configure("camera2,x,5," + tree.rootText()));
    const Fields before = currentFields();
    // Only two commas: refused with the message, and the earlier configuration stays in place.
    EXPECT_FALSE(configure("camera3P,y,7"));
    EXPECT_EQ(consoleOutput, missingThirdComma);
    EXPECT_EQ(currentFields(), before);
}

TEST_F(Configuration, storesTheFourFieldsAndAppendsTheWalk) {
    // The commas inside the root show that everything after the third comma is taken as the root,
    // commas and all.
    const std::string root = tree.path("rec,with,commas");
    tree.makeFolder("rec,with,commas/cap");
    // "  12abc" is stored as 12 because leading blanks are skipped and trailing letters dropped,
    // as std::stoi does; the empty second field is accepted.
    EXPECT_TRUE(configure("camera1,,  12abc," + root));
    EXPECT_EQ(consoleOutput, "");
    EXPECT_EQ(currentFields(), (Fields{"camera1", "", 12, root, 1}));
    EXPECT_EQ(subFolders, std::vector<std::string>{root + "/cap"});
}

TEST_F(Configuration, secondConfigurationAppendsItsWalkAndKeepsTheIndex) {
    tree.makeFolder("B");
    ASSERT_TRUE(configure("camera2,x,1," + tree.path("A")));
    // Set by hand to show that configuring never resets the index.
    folderIndex = 1;
    ASSERT_TRUE(configure("camera2,x,1," + tree.path("A")));
    ASSERT_TRUE(configure("camera2,x,1," + tree.rootText()));
    // A walk of A yields A/A1; a walk of the root yields A, A/A1, B; each configuration appends
    // its walk and none clears the earlier ones.
    EXPECT_EQ(subFolders,
              (std::vector<std::string>{tree.path("A/A1"), tree.path("A/A1"), tree.path("A"),
                                        tree.path("A/A1"), tree.path("B")}));
    EXPECT_EQ(folderIndex, 1);
}

struct NumberCase {
    const char* name;
    std::string field;
    // Read only when outcome is Accepted.
    int stored; // when accepted
    enum { Accepted, InvalidArgument, OutOfRange } outcome;
};

class ParamNumber : public Configuration, public testing::WithParamInterface<NumberCase> {};

TEST_P(ParamNumber, isReadAsStoiReadsIt) {
    const NumberCase& c = GetParam();
    const std::string param = "camera3N,f2," + c.field + "," + tree.rootText();
    switch (c.outcome) {
    case NumberCase::Accepted:
        EXPECT_TRUE(configure(param));
        EXPECT_EQ(paramNumber, c.stored);
        return;
    case NumberCase::InvalidArgument:
        EXPECT_THROW(configure(param), std::invalid_argument);
        break;
    case NumberCase::OutOfRange:
        EXPECT_THROW(configure(param), std::out_of_range);
        break;
    }
    // The first two fields were taken before the number failed; nothing after.
    EXPECT_EQ(currentFields(), (Fields{"camera3N", "f2", 1, "", 0}));
}

// The int bounds are accepted, and one past either bound throws out_of_range; "+" and blanks alone
// have no digits, so they throw invalid_argument; -2147483647 - 1 spells INT_MIN as an int
// expression.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ParamNumber,
    testing::Values(NumberCase{"blanksAndTail", "  12abc", 12, NumberCase::Accepted},
                    NumberCase{"negative", "-3", -3, NumberCase::Accepted},
                    NumberCase{"largest", "2147483647", 2147483647, NumberCase::Accepted},
                    NumberCase{"smallest", "-2147483648", -2147483647 - 1, NumberCase::Accepted},
                    NumberCase{"empty", "", 0, NumberCase::InvalidArgument},
                    NumberCase{"letters", "abc", 0, NumberCase::InvalidArgument},
                    NumberCase{"signOnly", "+", 0, NumberCase::InvalidArgument},
                    NumberCase{"blanksOnly", "   ", 0, NumberCase::InvalidArgument},
                    NumberCase{"tooLarge", "2147483648", 0, NumberCase::OutOfRange},
                    NumberCase{"tooSmall", "-2147483649", 0, NumberCase::OutOfRange}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

TEST_F(Configuration, walkFailuresReachTheCallerWithEveryFieldStored) {
    // An empty path, a folder that does not exist, and a path ending in a zero byte all fail the
    // directory walk, and filesystem_error passes out of applyParam.
    for (const std::string& root : {std::string(), tree.path("missing"), tree.path("A") + '\0'}) {
        EXPECT_THROW(configure("camera2,f2,4," + root), std::filesystem::filesystem_error) << root;
        // The root is stored before the walk fails, so the new values stay while no folder is
        // listed.
        EXPECT_EQ(currentFields(), (Fields{"camera2", "f2", 4, root, 0}));
    }
}

TEST_F(Configuration, setParamAloneChangesNoFieldButClearsTheCaptureFlag) {
    ASSERT_TRUE(configure("camera2,x,5," + tree.rootText()));
    const Fields before = currentFields();
    // Set by hand so that clearing it by setParam is visible.
    captureDone = true;
    module.setParam(nullptr, QByteArray("camera1,y,6,/elsewhere"));
    EXPECT_EQ(paramText, "camera1,y,6,/elsewhere");
    EXPECT_FALSE(captureDone.load());
    EXPECT_EQ(currentFields(), before);
}

TEST_F(Configuration, zeroBytesInTheStringAreKept) {
    // The 14 bytes are counted explicitly; otherwise the embedded zero would end the string after
    // "cam".
    const QByteArray param("cam\0era,x,1,/r", 14);
    module.setParam(nullptr, param);
    EXPECT_EQ(paramText, std::string("cam\0era,x,1,/r", 14));
}

// Base's default operations all return true: getResult leaves the vector as it was, setParam
// writes no paramText, and applyParam walks nothing.
TEST(BaseDefaults, everyOperationSucceedsAndChangesNothing) {
    Base base;
    std::vector<cv::Mat> images{cv::Mat(2, 2, CV_8UC1)};
    EXPECT_TRUE(base.getResult(images, &images));
    EXPECT_EQ(images.size(), 1u);
    EXPECT_TRUE(base.setParam(nullptr, QByteArray("camera1,,1,/x")));
    EXPECT_EQ(paramText, "");
    EXPECT_TRUE(base.applyParam(nullptr));
    EXPECT_EQ(subFolders.size(), 0u);
    EXPECT_TRUE(base.run());
    EXPECT_STREQ(base.metaObject()->className(), "Base");
    EXPECT_EQ(base.qt_metacast("Base"), &base);
    EXPECT_EQ(base.qt_metacast("Other"), nullptr);
}

TEST(WorkerThread, hasAMetaObjectOfItsOwn) {
    MyThread worker;
    EXPECT_STREQ(worker.metaObject()->className(), "MyThread");
    EXPECT_STREQ(worker.metaObject()->superClass()->className(), "QThread");
    EXPECT_EQ(worker.qt_metacast("MyThread"), &worker);
    EXPECT_EQ(worker.qt_metacast("QThread"), &worker);
    // MyThread's cast succeeds for its own name and for QThread, but not for Base, which is not
    // among its classes.
    EXPECT_EQ(worker.qt_metacast("Base"), nullptr);
    EXPECT_EQ(worker.parent(), nullptr);
}

// Captures under a camera name that the module does not know advance the
// folder index and never wrap it, for as long as a host keeps asking: after
// 2^31 of them the index stops short of overflowing.
TEST(WorkerThread, folderIndexStopsShortOfOverflowing) {
    cameraName = "camera9";
    // Starting one below the maximum, the first run reaches it and the next two leave it there;
    // three runs show the index holds at the cap instead of wrapping to a negative value.
    folderIndex = std::numeric_limits<int>::max() - 1;
    Kelvra_FolderFeed module;
    for (int capture = 0; capture < 3; ++capture) {
        EXPECT_TRUE(module.run());
    }
    EXPECT_EQ(folderIndex, std::numeric_limits<int>::max());
}

// While as many abandoned captures as the module keeps are still stuck (a
// share that stopped answering), run() starts no further thread: it hands
// over nothing at once, says why on the host's thread, and moves on to the
// next folder. Once they have ended, captures load again.
TEST(WorkerThread, whileAbandonedCapturesAreStuckRunHandsOverNothingAtOnce) {
    const TempTree tree;
    // Two folders with one image each: f1 is skipped while workers are stuck, f2 loads once they
    // have ended, so folderIndex goes to 1 and then to 2.
    for (const char* folder : {"rec/f1", "rec/f2"}) {
        tree.makeFolder(folder);
        ASSERT_TRUE(
            cv::imwrite(tree.path(folder) + "/camera2.bmp", cv::Mat(2, 2, CV_8UC1, cv::Scalar(7))));
    }
    Kelvra_FolderFeed module;
    module.setParam(nullptr, QByteArray::fromStdString("camera2,,1," + tree.path("rec")));
    ASSERT_TRUE(module.applyParam(nullptr));

    struct StuckWorker : QThread {
        std::atomic<bool> answered{false};
        void run() override {
            while (!answered.load()) {
                msleep(1);
            }
        }
    };
    std::vector<StuckWorker*> stuck;
    // Fills the stuck-worker list up to maxStuckCaptures, the count at which run() refuses to
    // start another capture thread.
    for (int worker = 0; worker < maxStuckCaptures; ++worker) {
        stuck.push_back(new StuckWorker);
        stuck.back()->start();
        stuckWorkers().keep(stuck.back());
    }
    // Static because the handler has to be a capture-less lambda, converted to a plain function
    // pointer, and so cannot refer to a local.
    static std::vector<std::string> warnings;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) {
            warnings.push_back(text.toStdString());
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(module.run());
    // Returning in under half the capture deadline shows that run() did not wait for a capture.
    EXPECT_LT(std::chrono::steady_clock::now() - start, captureDeadline / 2);
    std::vector<cv::Mat> images;
    EXPECT_FALSE(module.getResult(images, nullptr));
    // The index moves past f1 even though nothing was loaded from it.
    EXPECT_EQ(folderIndex, 1);
    EXPECT_EQ(warnings, std::vector<std::string>{"[WARN]  " + tree.path("rec/f1") +
                                                 " capture skipped: earlier captures are still "
                                                 "stuck loading"});

    // Each worker is released and waited for, so that none is still counted as stuck when the next
    // run() starts.
    for (StuckWorker* worker : stuck) {
        worker->answered = true;
        worker->wait();
    }
    EXPECT_TRUE(module.run());
    EXPECT_TRUE(module.getResult(images, nullptr));
    EXPECT_EQ(images.size(), 1u);
    EXPECT_EQ(folderIndex, 2);
    // Restores the default handler so later tests do not append to the static warnings list.
    qInstallMessageHandler(nullptr);
}

} // namespace
