// What the module tells its host about each capture, read as a host reads
// it: the dynamic properties that run() sets on the module object.

#include "CaptureProvenance.h"
#include "loading/ModuleLibrary.h"

#include "support/ModuleHost.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "support/WindowsHeaders.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
namespace provenance = folderfeed::provenance;

// Texts in failure messages, not UTF-16 code units.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Each string becomes one entry, in the same order, for comparison with string-list properties.
QStringList texts(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) {
        list.append(QString::fromStdString(item));
    }
    return list;
}

// A path as the tests compare it, with one kind of separator whatever the
// platform writes.
std::string normal(const std::string& path) {
    // lexically_normal removes . steps and doubled separators, and generic_string writes '/'
    // between parts, so "rec/./a" becomes "rec/a" and, on Windows, backslashes become slashes. An
    // empty path stays empty, matching a capture that names no folder.
    return path.empty() ? path : fs::path(path).lexically_normal().generic_string();
}

// Expected paths go through the same normal as the paths accountOf reads, so both sides compare
// alike.
QStringList pathTexts(const std::vector<std::string>& paths) {
    QStringList list;
    for (const std::string& path : paths) {
        list.append(QString::fromStdString(normal(path)));
    }
    return list;
}

// Qt compares a null QString equal to an empty one, so this matches a property list of count empty
// entries.
QStringList blanks(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list.append(QString());
    }
    return list;
}

// Everything the properties say of one capture, for one comparison.
struct Account {
    std::string folder;
    qlonglong number = -1;
    qlonglong wraps = -1;
    QStringList paths;
    QStringList kinds;
    QStringList reasons;
    std::string outcome;
    std::string detail;
};

// A property that was never set gives an invalid QVariant, which converts to an empty text, an
// empty list or 0, so it shows up as a mismatch and not a crash.
Account accountOf(const Base& module) {
    Account account;
    account.folder = normal(module.property(provenance::captureFolder).toString().toStdString());
    account.number = module.property(provenance::captureNumber).toLongLong();
    account.wraps = module.property(provenance::wrapCount).toLongLong();
    for (const QString& path : module.property(provenance::imagePaths).toStringList()) {
        account.paths.append(QString::fromStdString(normal(path.toStdString())));
    }
    account.kinds = module.property(provenance::imageKinds).toStringList();
    account.reasons = module.property(provenance::emptyReasons).toStringList();
    account.outcome = module.property(provenance::captureOutcome).toString().toStdString();
    account.detail = module.property(provenance::captureDetail).toString().toStdString();
    return account;
}

// Every field is checked with EXPECT, so one call reports every field that differs, each tagged
// with what.
void expectAccount(const Account& got, const Account& expected, const std::string& what) {
    EXPECT_EQ(got.folder, expected.folder) << what;
    EXPECT_EQ(got.number, expected.number) << what;
    EXPECT_EQ(got.wraps, expected.wraps) << what;
    EXPECT_EQ(got.paths, expected.paths) << what;
    EXPECT_EQ(got.kinds, expected.kinds) << what;
    EXPECT_EQ(got.reasons, expected.reasons) << what;
    EXPECT_EQ(got.outcome, expected.outcome) << what;
    EXPECT_EQ(got.detail, expected.detail) << what;
}

class Provenance : public HostTest {
protected:
    TempTree tree;
};

// Two folders of camera2 taken five times: each capture names its folder and
// files (BMP first, then TIFF, as the images come), counts from 0 and says
// how often the captures went round.
TEST_F(Provenance, namesEachCapturesFolderAndFilesAndCountsThePasses) {
    // Each folder gets its TIFF before its BMP, so the expected BMP-then-TIFF order of paths
    // cannot come from the order the files were written.
    for (const std::string folder : {"a", "b"}) {
        writeIdentityTiff16(tree, "rec/" + folder + "/camera2_depth.tiff", 1000);
        writeIdentityBmp(tree, "rec/" + folder + "/camera2_color.bmp", 1);
    }
    ASSERT_TRUE(configure("camera2,x,1," + tree.path("rec")));
    // With two folders a pass is two captures. Numbers 0 and 1 make the first pass with wraps 0,
    // numbers 2 and 3 the second with wraps 1, and number 4 starts the third, with wraps 2 and
    // folder a.
    const char* folders[] = {"a", "b", "a", "b", "a"};
    const qlonglong wraps[] = {0, 0, 1, 1, 2};
    for (int number = 0; number < 5; ++number) {
        ASSERT_EQ(capture().size(), 2u);
        const std::string folder = normal(tree.path(std::string("rec/") + folders[number]));
        // Both images load, so kinds and reasons hold two empty entries each and detail is empty.
        const Account expected{
            folder,
            number,
            wraps[number],
            pathTexts({folder + "/camera2_color.bmp", folder + "/camera2_depth.tiff"}),
            blanks(2),
            blanks(2),
            provenance::outcome::loaded,
            ""};
        expectAccount(accountOf(*module), expected, "capture " + std::to_string(number));
    }
}

// Sets the file's modification time to milliseconds since 1970 UTC, exactly:
// the standard library's setter keeps whole seconds with some runtimes.
void setModified(const fs::path& file, qint64 milliseconds) {
#if defined(_WIN32)
    // Opened only to write attributes; OPEN_EXISTING makes the call fail for a missing file.
    const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
    // FILETIME counts 100 ns from 1601; 1970 began 11644473600 s later.
    const std::uint64_t ticks = std::uint64_t(milliseconds) * 10000 + 116444736000000000ULL;
    FILETIME time;
    // The 64-bit tick count is split into two 32-bit halves. For example, 1000 ms gives 10000000
    // ticks plus the offset, with its low 32 bits here and the rest in the high word.
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    const bool set = SetFileTime(handle, nullptr, nullptr, &time) != 0;
    // Closed before asserting, since a failed ASSERT returns from this function at once.
    CloseHandle(handle);
    ASSERT_TRUE(set) << file;
#else
    // UTIME_OMIT leaves the access time as it is. The modification time splits the milliseconds
    // into seconds and nanoseconds, so 1714979289123 becomes 1714979289 s and 123000000 ns.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(milliseconds / 1000),
                                       static_cast<long>(milliseconds % 1000) * 1000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
#endif
}

// The time of each image is its file's modification time, as the module
// read it.
TEST_F(Provenance, givesEachFilesModificationTime) {
    writeIdentityBmp(tree, "rec/cap/camera3P_a.bmp", 1);
    writeIdentityBmp(tree, "rec/cap/camera3P_b.bmp", 2);
    // 2024-05-06 07:08:09.123 UTC and one second and 1 ms later.
    const qint64 first = 1714979289123;
    setModified(tree.root() / "rec/cap/camera3P_a.bmp", first);
    // The two times are 1001 ms apart, so both the seconds and the milliseconds must survive for
    // both to match.
    setModified(tree.root() / "rec/cap/camera3P_b.bmp", first + 1001);
    ASSERT_TRUE(configure("camera3P,x,1," + tree.path("rec")));
    ASSERT_EQ(capture().size(), 2u);
    // One time per image, in the order of the captured images.
    const QVariantList times = module->property(provenance::imageModified).toList();
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times[0].toDateTime().toMSecsSinceEpoch(), first);
    EXPECT_EQ(times[1].toDateTime().toMSecsSinceEpoch(), first + 1001);
    EXPECT_EQ(times[0].toDateTime().timeSpec(), Qt::UTC);
}

// Empty images have their entries, with the reason; a file that cannot be
// opened has no time.
TEST_F(Provenance, namesEveryEmptyImageAndWhyItIsEmpty) {
    // Four entries under one camera name: a good BMP, a text with a .bmp name, a folder with a
    // .bmp name and a header whose declared size is refused.
    writeIdentityBmp(tree, "rec/cap/camera3P_a.bmp", 1);
    tree.writeFile("rec/cap/camera3P_b.bmp", "this is no image");
    tree.makeFolder("rec/cap/camera3P_c.bmp");
    // Declares 10^10 pixels: refused by the memory guard.
    tree.writeFile("rec/cap/camera3P_d.bmp", bmpHeaderDeclaring(100000, 100000));
    ASSERT_TRUE(configure("camera3P,x,1," + tree.path("rec")));
    const std::vector<cv::Mat> images = capture();
    // Every file gets an image slot, empty ones included, so the four entries line up with paths,
    // reasons and times.
    ASSERT_EQ(images.size(), 4u);
    EXPECT_FALSE(images[0].empty());
    const std::string folder = normal(tree.path("rec/cap"));
    const Account expected{
        folder,
        0,
        0,
        pathTexts({folder + "/camera3P_a.bmp", folder + "/camera3P_b.bmp",
                   folder + "/camera3P_c.bmp", folder + "/camera3P_d.bmp"}),
        blanks(4),
        texts({"", "not BMP or TIFF content", "not a regular file", "too large to decode safely"}),
        provenance::outcome::loaded,
        ""};
    expectAccount(accountOf(*module), expected, "the capture");
    const QVariantList times = module->property(provenance::imageModified).toList();
    ASSERT_EQ(times.size(), 4);
    EXPECT_TRUE(times[0].toDateTime().isValid());
    EXPECT_FALSE(times[2].toDateTime().isValid()) << "a folder is never opened";
}

// name becomes the test's suffix and camera the first parameter field. folderHasCameraFiles says
// whether the folder holds a camera3N file or only a camera3P one, outcome is the expected outcome
// text, and folderNamed says whether the capture reports the folder.
struct OutcomeCase {
    const char* name;
    const char* camera;
    bool folderHasCameraFiles;
    const char* outcome;
    bool folderNamed;
};

class Outcomes : public Provenance, public testing::WithParamInterface<OutcomeCase> {};

// A capture with nothing to hand over still says what it was.
TEST_P(Outcomes, captureWithoutImagesSaysWhatItWas) {
    // Either way the folder holds one BMP; only its camera name differs, so the case decides
    // whether the configured camera finds its file.
    if (GetParam().folderHasCameraFiles) {
        writeIdentityBmp(tree, "rec/cap/camera3N.bmp", 1);
    } else {
        writeIdentityBmp(tree, "rec/cap/camera3P.bmp", 1);
    }
    ASSERT_TRUE(configure(std::string(GetParam().camera) + ",x,1," + tree.path("rec")));
    // Two captures, so the number is seen to go from 0 to 1 even when a capture hands over
    // nothing. With one folder, the second capture takes the same folder again.
    for (int number = 0; number < 2; ++number) {
        capture();
        const Account got = accountOf(*module);
        EXPECT_EQ(got.outcome, GetParam().outcome);
        EXPECT_EQ(got.number, number);
        EXPECT_EQ(got.folder,
                  GetParam().folderNamed ? normal(tree.path("rec/cap")) : std::string());
        // A path is reported only when the folder is named and holds the camera's file.
        EXPECT_EQ(got.paths.size(),
                  GetParam().folderNamed && GetParam().folderHasCameraFiles ? 1 : 0);
    }
}

// A folder without camera3N files still counts as loaded, with no paths. An unknown camera and the
// same name in other letter case both give noFolder and name no folder, so only the exact letter
// case matches.
INSTANTIATE_TEST_SUITE_P(Cases, Outcomes,
                         testing::Values(OutcomeCase{"folderWithoutFilesForTheCamera", "camera3N",
                                                     false, provenance::outcome::loaded, true},
                                         OutcomeCase{"folderWithAFile", "camera3N", true,
                                                     provenance::outcome::loaded, true},
                                         OutcomeCase{"unknownCamera", "camera9", true,
                                                     provenance::outcome::noFolder, false},
                                         OutcomeCase{"cameraNameInOtherLetterCase", "Camera3N",
                                                     true, provenance::outcome::noFolder, false}),
                         [](const testing::TestParamInfo<OutcomeCase>& info) {
                             return info.param.name;
                         });

// camera1's images carry their kinds, in the order the kind passes take them.
TEST_F(Provenance, givesCamera1sKindOfEachImage) {
    // The files are written in this order with identities 0 to 5, while the expected kinds below
    // follow another order.
    const std::vector<std::string> kinds = {"SprfNormalImage",     "SprfSpecularReflectionImage",
                                            "SprfShapeImage2",     "SprfDiffuseReflectionImage",
                                            "SprfGlossRatioImage", "SprfShapeImage1"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        writeIdentityBmp(tree, "rec/cap/camera1_" + kinds[i] + ".bmp", static_cast<int>(i));
    }
    ASSERT_TRUE(configure("camera1,x,1," + tree.path("rec")));
    ASSERT_EQ(capture().size(), 6u);
    // The order in which the kind passes take the images; kinds and paths must both follow it.
    const QStringList expected =
        texts({"SprfSpecularReflectionImage", "SprfDiffuseReflectionImage", "SprfShapeImage1",
               "SprfShapeImage2", "SprfGlossRatioImage", "SprfNormalImage"});
    EXPECT_EQ(module->property(provenance::imageKinds).toStringList(), expected);
    const QStringList paths = module->property(provenance::imagePaths).toStringList();
    ASSERT_EQ(paths.size(), 6);
    // Each path ends with the file name of the kind at the same index.
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(paths[i].endsWith("camera1_" + expected[i] + ".bmp")) << paths[i].toStdString();
    }
}

// A new configuration counts its captures and passes from the start again;
// the folder index goes on as it always has.
TEST_F(Provenance, applyParamStartsTheCountsAgain) {
    for (const std::string folder : {"a", "b"}) {
        writeIdentityBmp(tree, "rec/" + folder + "/camera3N.bmp", 1);
    }
    ASSERT_TRUE(configure("camera3N,x,1," + tree.path("rec")));
    // Three captures over two folders take a, b and a again; the third starts the second pass,
    // hence wraps 1.
    for (int i = 0; i < 3; ++i) {
        capture();
    }
    EXPECT_EQ(accountOf(*module).wraps, 1);
    // Configuring again, even with the same parameter, sets number and wraps back to 0 for the
    // next capture.
    ASSERT_TRUE(configure("camera3N,x,1," + tree.path("rec")));
    capture();
    const Account got = accountOf(*module);
    EXPECT_EQ(got.number, 0);
    EXPECT_EQ(got.wraps, 0);
    // The second walk appended a, b after the first: index 3 takes b.
    EXPECT_EQ(got.folder, normal(tree.path("rec/b")));
}

// The properties are dynamic: the object's meta-object keeps exactly the
// properties and methods of QObject.
TEST_F(Provenance, leavesTheMetaObjectAsItIs) {
    writeIdentityBmp(tree, "rec/cap/camera3N.bmp", 1);
    ASSERT_TRUE(configure("camera3N,x,1," + tree.path("rec")));
    capture();
    // The provenance lives only in dynamic properties: the class name stays Base, the counts of
    // properties and methods stay QObject's, and every provenance name is among the dynamic ones
    // after one capture.
    const QMetaObject* meta = module->metaObject();
    EXPECT_STREQ(meta->className(), "Base");
    EXPECT_EQ(meta->propertyCount(), QObject::staticMetaObject.propertyCount());
    EXPECT_EQ(meta->methodCount(), QObject::staticMetaObject.methodCount());
    const QList<QByteArray> names = module->dynamicPropertyNames();
    for (const char* name :
         {provenance::captureFolder, provenance::captureNumber, provenance::wrapCount,
          provenance::imagePaths, provenance::imageKinds, provenance::imageModified,
          provenance::emptyReasons, provenance::captureOutcome, provenance::captureDetail}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
}

// Two cameras of a station, each a private instance: each object tells of
// its own captures.
TEST(ProvenanceInAStation, eachPrivateInstanceTellsOfItsOwnCaptures) {
    TempTree tree;
    for (const std::string folder : {"a", "b", "c"}) {
        writeIdentityBmp(tree, "rec/" + folder + "/camera3P.bmp", 1);
        writeIdentityBmp(tree, "rec/" + folder + "/camera3N.bmp", 2);
    }
    const std::string copies = tree.makeFolder("copies").string();
    // Each openPrivate instance keeps its own module-wide state, as the checks below show: had
    // they shared one folder index, camera3N's capture would have come after camera3P's four
    // captures, not from a.
    const ModuleLibrary first = ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, copies);
    const ModuleLibrary second = ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, copies);
    ModulePtr camera3P = first.createModule();
    ModulePtr camera3N = second.createModule();
    // Calls setParam, then applyParam, on the given object, and returns whether applyParam
    // accepted the parameter.
    const auto configure = [&tree](Base& module, const std::string& camera) {
        const std::string param = camera + ",x,1," + tree.path("rec");
        module.setParam(nullptr, QByteArray::fromStdString(param));
        return module.applyParam(nullptr);
    };
    ASSERT_TRUE(configure(*camera3P, "camera3P"));
    ASSERT_TRUE(configure(*camera3N, "camera3N"));
    std::vector<cv::Mat> images;
    // Four captures over three folders take a, b, c and a again, so camera3P ends at number 3,
    // with one wrap and rec/a's file. camera3N's single capture is number 0, from a.
    for (int i = 0; i < 4; ++i) {
        camera3P->run();
    }
    camera3N->run();
    camera3P->getResult(images, nullptr);
    camera3N->getResult(images, nullptr);
    const Account p = accountOf(*camera3P);
    const Account n = accountOf(*camera3N);
    EXPECT_EQ(p.number, 3);
    EXPECT_EQ(p.wraps, 1);
    EXPECT_EQ(p.paths, pathTexts({tree.path("rec/a/camera3P.bmp")}));
    EXPECT_EQ(n.number, 0);
    EXPECT_EQ(n.wraps, 0);
    EXPECT_EQ(n.paths, pathTexts({tree.path("rec/a/camera3N.bmp")}));
}

} // namespace
