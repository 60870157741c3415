// folderfeed-bench: how much the module adds to decoding, and how its folder
// walk and listing compare with plain loops, measured on generated data.
// Run without arguments for the full measurement, with --quick for a run of
// seconds on small data (what the test command does).

#include "CaptureBench.h"
#include "ChildProcess.h"
#include "InstanceBench.h"
#include "LargeFolderBench.h"
#include "MemoryBench.h"
#include "Recording.h"
#include "Report.h"
#include "TempFolder.h"
#include "WalkBench.h"

#include <QtGlobal>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One set of data sizes and repeat counts for every section; rounds and repeats are the number of
// samples each median is taken over, and --quick picks between the two sets below.
struct Sizes {
    RecordingShape large;
    RecordingShape small;
    int largeRounds;
    int smallRounds;
    TreeShape tree;
    int walkRepeats;
    int listingFiles;
    int listingRepeats;
    int largeFolderFiles;
    int largeFolderRounds;
};

// Brace order follows the field order of Sizes, and the inner braces that of RecordingShape and
// TreeShape.
const Sizes fullSizes = {
    {10, 2448, 2048}, {10, 640, 480}, 5, 20, {20, 20, 50, 8}, 7, 10000, 21, 100000, 21};
// Small enough for a run of seconds; with these sizes runBenchmark also turns off judging of
// targets.
const Sizes quickSizes = {{3, 612, 512}, {2, 64, 48}, 2, 3, {2, 5, 10, 2}, 3, 500, 3, 2000, 3};

// Parsed command line; fields keep these defaults when their option is absent, and parseOptions
// fills workFolder from TMPDIR.
struct Options {
    bool help = false;
    bool quick = false;
    std::string modulePath = FOLDERFEED_MODULE_PATH;
    std::string baselineModulePath; // empty: no baseline build
    fs::path workFolder;
    std::string only; // empty: every section
};

const char* const usage =
    "usage: folderfeed-bench [--help] [--quick] [--module PATH] [--baseline-module PATH] "
    "[--work-dir DIR] [--only capture|memory|walk|list|folder|instances]\n";

// Walks the arguments once; an option given twice keeps its last value, and --help does not stop
// parsing, so a later unknown argument still throws.
Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    options.workFolder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Returns the next argument and advances i past it, so the loop never reads a value as an
        // option; a trailing --module with nothing after it throws with the usage text.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(argument + " needs a value\n" + usage);
            }
            return arguments[++i];
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--quick") {
            options.quick = true;
        } else if (argument == "--module") {
            options.modulePath = value();
        } else if (argument == "--baseline-module") {
            options.baselineModulePath = value();
        } else if (argument == "--work-dir") {
            options.workFolder = value();
        } else if (argument == "--only") {
            options.only = value();
            // Only the six section names runBenchmark tests are accepted, so a misspelt section
            // fails here instead of running nothing.
            if (options.only != "capture" && options.only != "memory" && options.only != "walk" &&
                options.only != "list" && options.only != "folder" && options.only != "instances") {
                throw std::invalid_argument("unknown section " + options.only + "\n" + usage);
            }
        } else {
            throw std::invalid_argument("unknown argument " + argument + "\n" + usage);
        }
    }
    return options;
}

// A host receives the module's log lines through its own message handler;
// this one drops them, so the terminal's speed is no part of a capture.
void discardLog(QtMsgType, const QMessageLogContext&, const QString&) {}

// Reads the running executable's path from Linux's /proc, so every child is this same binary
// started with a --child- argument.
std::string selfPath() {
    return fs::read_symlink("/proc/self/exe").string();
}

// Reads three numbers from index first in the order shapeArguments writes them; at() throws when
// fields are missing and stoi throws on non-numbers, and main turns either into exit status 1.
RecordingShape shapeFrom(const std::vector<std::string>& fields, std::size_t first) {
    return {std::stoi(fields.at(first)), std::stoi(fields.at(first + 1)),
            std::stoi(fields.at(first + 2))};
}

// The parts that load the module run in child processes: the module's state
// belongs to the loaded library and lasts as long as it, so each measurement
// gets a fresh one, and the memory figure a fresh process.
int runChild(const std::vector<std::string>& fields) {
    // Installed before any measurement, so the module's log lines cost nothing inside the timed
    // child.
    qInstallMessageHandler(discardLog);
    // Capture fields: 1 module path, 2 root, 3 camera, 4 to 6 shape, 7 rounds, and an optional 8
    // baseline module path that runCaptureChild appends only when one was given; without it an
    // empty path is passed on.
    if (fields.at(0) == "--child-capture") {
        measureCaptures({fields.at(1), fields.size() > 8 ? fields.at(8) : std::string(),
                         fields.at(2), fields.at(3), shapeFrom(fields, 4), std::stoi(fields.at(7))},
                        std::cout);
    } else if (fields.at(0) == "--child-large-folder") {
        // Large-folder fields: 1 module, 2 root, 3 file count, 4 rounds, optional 5 baseline, as
        // reportLargeFolder builds them.
        measureLargeFolder({fields.at(1), fields.size() > 5 ? fields.at(5) : std::string(),
                            fields.at(2), std::stoi(fields.at(3)), std::stoi(fields.at(4))},
                           std::cout);
    } else if (fields.at(0) == "--child-instances") {
        // Instance fields: 1 module, 2 root, 3 how ("private" or "namespace"), 4 instance count,
        // as reportInstances builds them.
        measureInstances(fields.at(1), fields.at(2), fields.at(3), std::stoi(fields.at(4)),
                         std::cout);
    } else {
        // Any other --child- flag, which here is --child-memory from reportMemory, takes the
        // memory measurement: 1 module, 2 root, 3 camera, 4 to 6 shape.
        measureCaptureMemory({fields.at(1), fields.at(2), fields.at(3), shapeFrom(fields, 4)},
                             std::cout);
    }
    // Figures go to standard output for the parent to parse; failures leave by exceptions that
    // main reports.
    return 0;
}

std::vector<std::string> shapeArguments(const RecordingShape& shape) {
    return {std::to_string(shape.folders), std::to_string(shape.width),
            std::to_string(shape.height)};
}

std::string sizeLabel(const RecordingShape& shape) {
    return std::to_string(shape.width) + "x" + std::to_string(shape.height);
}

// Builds the --child-capture arguments in the order runChild reads them; the baseline path goes
// last, so the child can tell it is present from the argument count alone.
std::map<std::string, double> runCaptureChild(const Options& options, const std::string& root,
                                              const std::string& camera,
                                              const RecordingShape& shape, int rounds) {
    std::vector<std::string> arguments = {"--child-capture", options.modulePath, root, camera};
    for (const std::string& field : shapeArguments(shape)) {
        arguments.push_back(field);
    }
    arguments.push_back(std::to_string(rounds));
    if (!options.baselineModulePath.empty()) {
        arguments.push_back(options.baselineModulePath);
    }
    // parseResults turns the child's output into named figures that the callers read with at().
    return parseResults(runCapturingOutput(selfPath(), arguments));
}

// Example: 5e6 bytes in 2 ms gives 5 / 0.002 = 2500 MB/s.
double megabytesPerSecond(double bytes, double milliseconds) {
    return bytes / 1e6 / (milliseconds / 1e3);
}

// Runs one capture child per camera on one recording and files its figures under
// capture.CAMERA.SIZE.NAME, so the large and small calls must differ in large to keep their keys
// apart.
void reportCaptures(Report& report, const Options& options, const std::string& root,
                    const RecordingShape& shape, int rounds, bool large) {
    const std::string size = large ? "large" : "small";
    for (const std::string camera : {"camera1", "camera2"}) {
        std::cerr << "measuring " << camera << " captures of " << sizeLabel(shape) << "...\n";
        auto results = runCaptureChild(options, root, camera, shape, rounds);
        const std::string key = "capture." + camera + "." + size + ".";
        const std::string label = camera + " " + sizeLabel(shape) + " ";
        // at() throws when the child's output lacks a figure, which ends the whole run; only
        // videocapture_ms and baseline_ms are optional and tested with count.
        const double moduleMs = results.at("module_ms");
        const double imreadMs = results.at("imread_ms");
        const double readMs = results.at("read_ms");
        const double bytes = results.at("bytes_per_capture");
        // to_string prints six decimals and substr keeps five characters, so 12.345678 MB shows as
        // 12.34 and 5 MB as 5.000.
        report.addSection(camera + ", " + sizeLabel(shape) + ", median of " +
                          std::to_string(static_cast<int>(results.at("captures"))) + " captures, " +
                          std::to_string(bytes / 1e6).substr(0, 5) + " MB of files each");
        // The letters a to e in the labels name the timed ways, so a ratio label such as a/b reads
        // as module over imread.
        const auto add = [&](const std::string& name, const std::string& text, double value,
                             int decimals, std::optional<double> limit = std::nullopt) {
            report.add({key + name, label + text, value, decimals, limit});
        };
        // What the module must reach on large images: camera1's grey BMPs
        // take no decoder at all, camera2's colour BMP and 16-bit TIFF little.
        const bool camera1 = camera == "camera1";
        // Ratio limits go to the report only for the large recording; on the small one only the
        // fixed cost below carries a limit.
        const auto target = [large](double limit) {
            return large ? std::optional<double>(limit) : std::nullopt;
        };
        add("module_ms", "a module ms/capture", moduleMs, 3);
        add("imread_ms", "b imread ms/capture", imreadMs, 3);
        add("read_ms", "c read bytes ms/capture", readMs, 3);
        // Example: module 6 ms against imread 10 ms gives 0.6, exactly camera1's limit.
        add("module_over_imread", "a/b", moduleMs / imreadMs, 3, target(camera1 ? 0.6 : 0.8));
        add("module_over_read", "a/c", moduleMs / readMs, 3, target(camera1 ? 1.5 : 1.3));
        add("imread_over_read", "b/c", imreadMs / readMs, 2);
        const double listedMs = results.at("listing_imread_ms");
        add("listing_imread_ms", "d std::filesystem listing + imread ms/capture", listedMs, 3);
        add("module_over_listing_imread", "a/d", moduleMs / listedMs, 3);
        // Figures e appear only when the child reported videocapture_ms.
        if (results.count("videocapture_ms") != 0) {
            const double videoMs = results.at("videocapture_ms");
            add("videocapture_ms", "e cv::VideoCapture image sequence ms/capture", videoMs, 3);
            add("module_over_videocapture", "a/e", moduleMs / videoMs, 3);
        }
        add("module_mb_per_s", "a MB/s", megabytesPerSecond(bytes, moduleMs), 0);
        add("imread_mb_per_s", "b MB/s", megabytesPerSecond(bytes, imreadMs), 0);
        add("read_mb_per_s", "c MB/s", megabytesPerSecond(bytes, readMs), 0);
        add("module_faults", "a page faults/capture", results.at("module_faults"), 0);
        add("imread_faults", "b page faults/capture", results.at("imread_faults"), 0);
        // Judged on small images, where it is not lost in the decoding time.
        add("fixed_cost_ms", "fixed cost a-b ms", moduleMs - imreadMs, 3,
            large ? std::nullopt : std::optional<double>(1.5));
        // Present only when a baseline module path was passed down through runCaptureChild.
        if (results.count("baseline_ms") != 0) {
            const double baselineMs = results.at("baseline_ms");
            add("baseline_ms", "a0 baseline module ms/capture", baselineMs, 3);
            add("module_over_baseline", "a/a0", moduleMs / baselineMs, 3);
            add("baseline_fixed_cost_ms", "a0 fixed cost a0-b ms", baselineMs - imreadMs, 3);
            add("baseline_faults", "a0 page faults/capture", results.at("baseline_faults"), 0);
        }
    }
}

// Runs one fresh child per camera on the large recording, since peak resident memory within a
// process only rises and a second capture would hide behind the first.
void reportMemory(Report& report, const Options& options, const std::string& root,
                  const RecordingShape& shape) {
    report.addSection("memory: peak resident memory added by one capture after a warm-up one");
    for (const std::string camera : {"camera1", "camera2"}) {
        std::cerr << "measuring the memory of one " << camera << " capture...\n";
        std::vector<std::string> arguments = {"--child-memory", options.modulePath, root, camera};
        for (const std::string& field : shapeArguments(shape)) {
            arguments.push_back(field);
        }
        const auto results = parseResults(runCapturingOutput(selfPath(), arguments));
        const double viaModule = results.at("module_added_bytes");
        const double viaImread = results.at("imread_added_bytes");
        const double pixels = results.at("pixel_bytes");
        const std::string key = "memory." + camera + ".";
        const std::string label = camera + " " + sizeLabel(shape) + " ";
        report.add({key + "pixel_mb", label + "decoded pixels held MB", pixels / 1e6, 2, {}});
        report.add(
            {key + "module_added_mb", label + "module: peak RSS added MB", viaModule / 1e6, 2, {}});
        report.add(
            {key + "imread_added_mb", label + "imread: peak RSS added MB", viaImread / 1e6, 2, {}});
        // The only figure here given a limit: e.g. 5.0 MB of pixels and 5.2 MB added gives 1.04
        // against the limit of 1.01.
        report.add({key + "ratio", label + "module added/pixels", viaModule / pixels, 3, 1.01});
        report.add({key + "kept_mb",
                    label + "module: kept after the capture MB",
                    results.at("module_kept_bytes") / 1e6,
                    2,
                    {}});
        report.add(
            {key + "imread_ratio", label + "imread added/pixels", viaImread / pixels, 3, {}});
        report.add({key + "module_over_imread",
                    label + "module added/imread added",
                    viaModule / viaImread,
                    3,
                    {}});
    }
}

// What each further camera of a station costs: private instances (copies
// of the library) against loading the library into a linker namespace of its
// own per camera, each measured with one instance and with four. The module
// does not support being loaded into a namespace of its own (its decoders'
// libraries crash there when the module sets them up at load), so a
// namespace that fails is reported as such, with no figures of its own.
void reportInstances(Report& report, const Options& options, const std::string& root) {
    // Figures are taken with one instance and with four, so the difference spread over the three
    // extra ones cancels what the process holds anyway.
    constexpr int many = 4;
    // Indexed by way of opening, then instance count, then figure name.
    std::map<std::string, std::map<int, std::map<std::string, double>>> results;
    std::string namespaceFailure;
    for (const std::string how : {"private", "namespace"}) {
        for (const int count : {1, many}) {
            std::cerr << "measuring " << count << " instance(s) opened as " << how << "...\n";
            const std::vector<std::string> arguments = {"--child-instances", options.modulePath,
                                                        root, how, std::to_string(count)};
            // A private-instance failure is not caught and ends the run through main.
            if (how == "private") {
                results[how][count] = parseResults(runCapturingOutput(selfPath(), arguments));
                continue;
            }
            // A namespace child failing with std::runtime_error is recorded instead; break leaves
            // the count loop, and because namespace is the last way, measuring ends there.
            try {
                results[how][count] = parseResults(runCapturingOutput(selfPath(), arguments));
            } catch (const std::runtime_error& error) {
                namespaceFailure = error.what();
                break;
            }
        }
    }
    // Example: 100 MB resident with one instance and 130 MB with four gives (130 - 100) / 3 = 10
    // MB per further camera.
    const auto addedPerInstance = [&](const std::string& how) {
        return (results[how][many].at("resident_bytes") - results[how][1].at("resident_bytes")) /
               (many - 1);
    };
    const double privateAdded = addedPerInstance("private");
    report.addSection("instances: resident memory each further camera adds, 1 against " +
                      std::to_string(many) + " instances");
    report.add({"instances.private_added_mb",
                "a private instance (copy): RSS added MB",
                privateAdded / 1e6,
                2,
                {}});
    report.add({"instances.private_open_ms",
                "a open ms (median)",
                results["private"][many].at("open_ms"),
                2,
                {}});
    // A host sees the module's log lines through its Qt message handler.
    report.add({"instances.private_log_lines",
                "a module log lines the host received",
                results["private"][many].at("log_lines"),
                0,
                {}});
    // Added before the failure test, so this row appears whether or not the namespace way worked.
    report.add({"instances.namespace_loads",
                "b own linker namespace (dlmopen) loads and captures (1 yes, 0 no)",
                namespaceFailure.empty() ? 1.0 : 0.0,
                0,
                {}});
    // After a failure the namespace results were never filled, and the at() calls below would
    // throw.
    if (!namespaceFailure.empty()) {
        std::cerr << "b own linker namespace (dlmopen): " << namespaceFailure << "\n";
        return;
    }
    const double namespaceAdded = addedPerInstance("namespace");
    report.add({"instances.namespace_added_mb",
                "b own linker namespace (dlmopen): RSS added MB",
                namespaceAdded / 1e6,
                2,
                {}});
    report.add({"instances.namespace_over_private", "b/a", namespaceAdded / privateAdded, 1, {}});
    report.add({"instances.namespace_open_ms",
                "b open ms (median)",
                results["namespace"][many].at("open_ms"),
                2,
                {}});
    report.add({"instances.namespace_log_lines",
                "b module log lines the host received",
                results["namespace"][many].at("log_lines"),
                0,
                {}});
}

// Writes the tree inside the work folder and times the walks in this process, unlike the capture,
// memory, large-folder and instance sections.
void reportWalk(Report& report, const fs::path& work, const Sizes& sizes) {
    const std::string root = (work / "tree").string();
    std::cerr << "writing a tree of " << sizes.tree.folders() << " folders...\n";
    writeFolderTree(root, sizes.tree);
    std::cerr << "measuring the folder walk...\n";
    const WalkTimes times = measureWalk(root, sizes.tree, sizes.walkRepeats);
    report.addSection("folder walk: " + std::to_string(sizes.tree.folders()) + " folders, " +
                      std::to_string(sizes.tree.files()) + " files, median of " +
                      std::to_string(sizes.walkRepeats));
    report.add({"walk.module_ms", "module collectSubFolders ms", times.moduleMs, 2, {}});
    report.add(
        {"walk.filesystem_ms", "recursive std::filesystem walk ms", times.filesystemMs, 2, {}});
    report.add({"walk.find_ms", "find ROOT -type d ms", times.findMs, 2, {}});
    // Only module/std::filesystem gets a limit; the find time includes starting a process, and
    // module/find is shown without one.
    report.add({"walk.module_over_filesystem", "module/std::filesystem",
                times.moduleMs / times.filesystemMs, 3, 1.5});
    report.add({"walk.module_over_find", "module/find", times.moduleMs / times.findMs, 3, {}});
}

// Every file ends in bmp, so the module's pattern keeps them all and its count can be checked
// against the same total as the readdir loop's.
void reportListing(Report& report, const fs::path& work, const Sizes& sizes) {
    const std::string folder = (work / "listing").string();
    std::cerr << "writing a folder of " << sizes.listingFiles << " files...\n";
    writeListingFolder(folder, sizes.listingFiles);
    std::cerr << "measuring the listing...\n";
    const ListingTimes times = measureListing(folder, sizes.listingFiles, sizes.listingRepeats);
    report.addSection("listing: " + std::to_string(sizes.listingFiles) +
                      " files, all ending in bmp, median of " +
                      std::to_string(sizes.listingRepeats));
    report.add({"list.module_ms", "module listFilesByPattern ms", times.moduleMs, 3, {}});
    report.add({"list.readdir_ms", "readdir loop ms", times.readdirMs, 3, {}});
    report.add(
        {"list.module_over_readdir", "module/readdir", times.moduleMs / times.readdirMs, 3, 1.5});
}

// Writes one folder of many files and measures captures of it in a child, like the capture
// section.
void reportLargeFolder(Report& report, const Options& options, const fs::path& work,
                       const Sizes& sizes) {
    const std::string root = (work / "large_folder").string();
    std::cerr << "writing a capture folder of " << sizes.largeFolderFiles << " files...\n";
    writeLargeCaptureFolder(root, sizes.largeFolderFiles);
    std::cerr << "measuring captures of it...\n";
    std::vector<std::string> arguments = {"--child-large-folder", options.modulePath, root,
                                          std::to_string(sizes.largeFolderFiles),
                                          std::to_string(sizes.largeFolderRounds)};
    // Appended last, where runChild looks for it as field 5.
    if (!options.baselineModulePath.empty()) {
        arguments.push_back(options.baselineModulePath);
    }
    const auto results = parseResults(runCapturingOutput(selfPath(), arguments));
    const double moduleMs = results.at("module_ms");
    const double readdirMs = results.at("readdir_ms");
    report.addSection("capture folder of " + std::to_string(sizes.largeFolderFiles) +
                      " files, camera2 selects 2, median of " +
                      std::to_string(sizes.largeFolderRounds));
    report.add({"folder.module_ms", "module ms/capture", moduleMs, 3, {}});
    report.add({"folder.readdir_ms", "readdir loop over the folder ms", readdirMs, 3, {}});
    report.add({"folder.module_over_readdir", "module/readdir", moduleMs / readdirMs, 3, 1.5});
    if (results.count("baseline_ms") != 0) {
        const double baselineMs = results.at("baseline_ms");
        report.add({"folder.baseline_ms", "a0 baseline module ms/capture", baselineMs, 3, {}});
        report.add({"folder.module_over_baseline", "module/a0", moduleMs / baselineMs, 3, {}});
    }
}

// Writes only the data the chosen sections need, then runs the sections in a fixed order whatever
// --only names.
int runBenchmark(const Options& options) {
    const Sizes& sizes = options.quick ? quickSizes : fullSizes;
    // Holds all generated data for the whole run; every section's paths lie under work.path().
    const TempFolder work(options.workFolder);
    const auto wanted = [&](const std::string& section) {
        return options.only.empty() || options.only == section;
    };
    Report report;
    // Targets are judged only on full runs, since quick sizes are too small for the limits to mean
    // anything.
    report.judgeTargets(!options.quick);

    // The large recording serves the capture and memory sections, the small one capture and
    // instances; each is written at most once.
    const std::string largeRoot = (work.path() / "large").string();
    const std::string smallRoot = (work.path() / "small").string();
    if (wanted("capture") || wanted("memory")) {
        std::cerr << "writing the recordings...\n";
        writeRecording(largeRoot, sizes.large);
    }
    if (wanted("capture") || wanted("instances")) {
        writeRecording(smallRoot, sizes.small);
    }
    if (wanted("capture")) {
        reportCaptures(report, options, largeRoot, sizes.large, sizes.largeRounds, true);
        reportCaptures(report, options, smallRoot, sizes.small, sizes.smallRounds, false);
    }
    if (wanted("memory")) {
        reportMemory(report, options, largeRoot, sizes.large);
    }
    if (wanted("walk")) {
        reportWalk(report, work.path(), sizes);
    }
    if (wanted("list")) {
        reportListing(report, work.path(), sizes);
    }
    if (wanted("folder")) {
        reportLargeFolder(report, options, work.path(), sizes);
    }
    if (wanted("instances")) {
        reportInstances(report, options, smallRoot);
    }
    // Printed once after every chosen section ran; progress lines all went to std::cerr.
    report.print(std::cout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        // Child invocations are tested before parseOptions, which would reject their positional
        // fields; rfind at position 0 is a prefix test.
        if (!arguments.empty() && arguments[0].rfind("--child-", 0) == 0) {
            return runChild(arguments);
        }
        const Options options = parseOptions(arguments);
        if (options.help) {
            std::cout << usage;
            return 0;
        }
        return runBenchmark(options);
    } catch (const std::exception& error) {
        std::cerr << "folderfeed-bench: " << error.what() << '\n';
        return 1;
    }
}
