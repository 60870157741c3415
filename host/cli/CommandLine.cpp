/*
 * Builds the program's command line with CLI11. defineCommands sets the top-level flags and then
 * adds the replay, inspect, select and sample subcommands, each binding its options to a field of
 * Commands. Values are checked by validators that return an empty string to accept, or otherwise a
 * message saying what is wrong and what is wanted. Each subcommand's footer lists its exit
 * statuses. Rules that span several options run in a subcommand callback once its options are
 * parsed, and throw CLI::ValidationError.
 */
#include "cli/CommandLine.h"

#include "recording/CameraNames.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef FOLDERFEED_VERSION
// Without a version from the build, --version prints "folderfeed unknown".
#define FOLDERFEED_VERSION "unknown"
#endif

namespace folderfeed {

namespace {

// CLI11's own range check calls "abc" a value out of range; this one says
// what is wrong with the value and what is wanted. CLI11 puts the option's
// name in front.
CLI::Validator wholeNumber(int lowest, int highest) {
    // Serves both as the text in every message and as the validator's description, for example "1
    // to 2147483647".
    const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
    return CLI::Validator(
        [lowest, highest, range](std::string& text) -> std::string {
            // Only plain digits pass, so "-1", "+3", " 5", "1.5" and empty text are all called
            // "not a whole number" rather than out of range.
            const bool digits =
                !text.empty() && std::all_of(text.begin(), text.end(),
                                             [](unsigned char c) { return std::isdigit(c) != 0; });
            const std::string wanted = "; give a whole number from " + range;
            if (!digits) {
                return "'" + text + "' is not a whole number" + wanted;
            }
            // Skips leading zeros but keeps at least one digit: "0000" has no non-zero, so
            // find_first_not_of gives npos, clamped to 3, leaving "0"; "007" leaves "7".
            const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
            // Ten significant digits fit in a long long, so stoll cannot throw here; more than ten
            // are beyond any int limit, and -1 marks them too large. For example, "99999999999"
            // (eleven digits) gives -1 and then "is more than".
            const long long value = text.size() - first <= 10 ? std::stoll(text.substr(first)) : -1;
            // A negative value can only be the -1 marker, so it gets the same "more than" message
            // as a value above the range.
            if (value < 0 || value > highest) {
                return "'" + text + "' is more than " + std::to_string(highest) + wanted;
            }
            // For example, --width 10 with a lowest of 64 gives "'10' is less than 64; give a
            // whole number from 64 to 8192".
            if (value < lowest) {
                return "'" + text + "' is less than " + std::to_string(lowest) + wanted;
            }
            return std::string();
        },
        range);
}

// Captures per second: a decimal number above 0.
const CLI::Validator captureRate(
    [](std::string& text) -> std::string {
        // strtod must consume the whole text, and only digits and dots may appear. That turns away
        // what strtod alone takes: "1e3", "-5", "inf", "nan", leading blanks. It also turns away
        // "." and "1.2.3", where strtod stops early.
        const std::string wanted = "; give captures per second, above 0 and up to 10000";
        char* end = nullptr;
        const double value = text.empty() ? 0.0 : std::strtod(text.c_str(), &end);
        if (text.empty() || end == nullptr || *end != '\0' ||
            text.find_first_not_of("0123456789.") != std::string::npos) {
            return "'" + text + "' is not a number" + wanted;
        }
        // A well-formed "0" or "0.0" gets here and is out of range, like "20000".
        if (value <= 0 || value > 10000) {
            return "'" + text + "' is out of range" + wanted;
        }
        return std::string();
    },
    "FPS");

// The module's camera names, compared whole as the module compares them;
// a name that differs in letter case or blanks gets the one meant.
const CLI::Validator moduleCamera(
    [](std::string& name) -> std::string {
        // Exact comparison only: "Camera2" or a name with a trailing blank is refused, and the
        // message adds didYouMeanCamera's text and the full list.
        const std::vector<std::string>& cameras = moduleCameraNames();
        if (std::find(cameras.begin(), cameras.end(), name) != cameras.end()) {
            return std::string();
        }
        return "'" + name + "' is not a camera" + didYouMeanCamera(name) + "; the cameras are " +
               cameraNameList() + ", letter case counting";
    },
    "NAME");

// The sheet is drawn for people and compared by tests pixel for pixel, so it
// is written losslessly, as PNG, and nothing else.
const CLI::Validator pngFileName(
    [](std::string& path) -> std::string {
        // Only the last four characters are compared, lowercased, so "Sheet.PNG" passes. A name of
        // fewer than four characters is compared whole and always fails.
        std::string end = path.size() >= 4 ? path.substr(path.size() - 4) : path;
        std::transform(end.begin(), end.end(), end.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return end == ".png" ? std::string()
                             : "cannot write an image named " + path +
                                   ": --sheet writes a PNG image, give a name ending in .png";
    },
    "FILE.png");

// Builds a footer of one line per status, in the order given.
std::string exitStatuses(const std::vector<std::pair<int, const char*>>& statuses) {
    std::string text = "Exit statuses:";
    for (const auto& [status, meaning] : statuses) {
        std::string number = std::to_string(status);
        // Pads the status to five columns so the meanings line up: "0" becomes "0    " and "130"
        // becomes "130  ".
        number.resize(5, ' ');
        text += "\n  " + number + meaning;
    }
    return text;
}

// Statuses that mean the same for several subcommands. Those whose meaning differs per command are
// written inline in each footer.
const std::pair<int, const char*> done{0, "done"};
const std::pair<int, const char*> badCommandLine{2, "bad command line"};
const std::pair<int, const char*> outputFailed{5, "an output cannot be written"};
const std::pair<int, const char*> internalError{70, "a fault of the program itself"};
const std::pair<int, const char*> interrupted{
    130, "stopped by Ctrl-C (SIGINT); a replay first finishes the capture in progress and "
         "writes its outputs"};
const std::pair<int, const char*> terminated{143, "stopped by SIGTERM, likewise"};

// ROOT and --camera, or --param: CLI11 has no "one of two groups" rule.
void requireRootAndCamera(const CLI::Option* root, const CLI::Option* camera,
                          const CLI::Option* param) {
    // With --param present, ROOT and --camera are not required. Without it, both must be given.
    if (param->count() == 0 && (root->count() == 0 || camera->count() == 0)) {
        throw CLI::ValidationError("ROOT and --camera are needed, or --param");
    }
}

// A station is ROOT and one --camera per camera, or one --param per camera:
// a parameter string names its own camera and root, so the two never pair.
void requireOneFormOfStation(const CLI::Option* root, const CLI::Option* camera,
                             const CLI::Option* param) {
    // The counts are in the message so the user sees how many of each were mixed.
    if (param->count() > 0 && camera->count() > 0) {
        throw CLI::ValidationError(
            "--param gives a camera's whole parameter string, its camera name and root "
            "included, so it replaces --camera: give one --param per camera and no --camera, "
            "or ROOT and one --camera per camera (here " +
            std::to_string(camera->count()) + " --camera and " + std::to_string(param->count()) +
            " --param)");
    }
    // Runs after the mixing check, so a command with both --param and --camera gets the mixing
    // message and not this one.
    requireRootAndCamera(root, camera, param);
}

void addReplay(CLI::App& app, Commands& commands) {
    ReplayOptions& options = commands.replay;
    CLI::App* replay =
        app.add_subcommand("replay", "Replay a recording through the module, as a host does");
    // ROOT is positional. One --camera takes exactly one value, so a following word is left for
    // ROOT.
    CLI::Option* root = replay->add_option("ROOT", options.root, "Root folder of the recording");
    // One value per --camera, so that "--camera camera1 ROOT" keeps its root.
    CLI::Option* camera = replay
                              ->add_option("--camera", options.cameras,
                                           "Camera to replay; repeat it for a station of several "
                                           "cameras, replayed in step")
                              ->check(moduleCamera)
                              ->allow_extra_args(false);
    // ROOT with --param is refused by CLI11 while parsing. --camera with --param is caught in the
    // callback, whose message gives both counts.
    CLI::Option* param =
        replay
            ->add_option("--param", options.params,
                         "Whole parameter string camera,field2,number,root (instead of ROOT and "
                         "--camera); repeat it for a station, one per camera")
            ->allow_extra_args(false)
            ->excludes(root);
    replay->add_option("--module", options.modulePath,
                       "Module library to load (default: the one beside this program, else the "
                       "installed one)");
    // The upper bound is INT_MAX because the option is stored in an int.
    replay
        ->add_option("--captures", options.captures,
                     "Number of captures; past the last capture folder they go round again "
                     "(default: one pass over the recording)")
        ->type_name("N")
        ->check(wholeNumber(1, INT_MAX));
    replay
        ->add_option("--start", options.start,
                     "Number of the first capture; the module has no seek, so the captures "
                     "before it are taken and dropped, as a host would (default: 0)")
        ->type_name("N")
        ->check(wholeNumber(0, INT_MAX));
    replay
        ->add_option("--rate", options.rate,
                     "Captures per second, held as a camera holds its frame rate; captures "
                     "that take longer than the period are reported, with the rate achieved "
                     "(default: as fast as they load)")
        ->check(captureRate);
    replay->add_flag("--strict", options.strict,
                     "Exit with status 1 when a capture handed over an unreadable image or none");
    replay
        ->add_option("--save", options.saveFolder,
                     "Write every image losslessly to DIR/capture_NNNN/image_NN.png (a "
                     "station: DIR/CAMERA/capture_NNNN/...) and list them in DIR/manifest.csv "
                     "(DIR new or empty)")
        ->type_name("DIR");
    replay
        ->add_option("--sheet", options.sheetPath,
                     "Write a contact sheet of the captures, as a PNG image; a long one as "
                     "numbered pages beside it, FILE-001.png, ...")
        ->check(pngFileName);
    replay
        ->add_option("--sheet-rows", options.sheetRows,
                     "Captures shown on the contact sheet at most, over all its pages "
                     "(default: 50)")
        ->type_name("N")
        ->check(wholeNumber(1, 100000));
    // The pointer is kept so that --quiet can exclude it: giving both is a command-line error.
    CLI::Option* verbose = replay->add_flag(
        "--verbose", commands.verbose,
        "Also show the module's log lines, with their source file, line and function, and "
        "the decoder's messages");
    replay
        ->add_flag("--quiet", commands.quiet,
                   "Show only the captures with unreadable images or none, and the summary")
        ->excludes(verbose);
    replay->footer(exitStatuses(
        {done,
         {1, "done, and with --strict a capture handed over an unreadable image or none"},
         badCommandLine,
         {3, "module library missing or not a module"},
         {4, "parameter string rejected, recording cannot be walked or has no capture folders"},
         outputFailed,
         internalError,
         interrupted,
         terminated}));
    // The lambda copies the three Option pointers. These belong to the subcommand, which lives in
    // app for the whole parse.
    replay->callback([root, camera, param] { requireOneFormOfStation(root, camera, param); });
}

void addInspect(CLI::App& app, Commands& commands) {
    InspectOptions& options = commands.inspect;
    CLI::App* inspect = app.add_subcommand(
        "inspect", "List what a replay would load from each capture folder, with warnings; "
                   "exit status 1 when there are warnings");
    CLI::Option* root = inspect->add_option("ROOT", options.root, "Root folder of the recording");
    // Inspect takes a single camera, so --camera binds one string, not a list.
    CLI::Option* camera =
        inspect->add_option("--camera", options.camera, "Camera to check for")->check(moduleCamera);
    // Here --param excludes both ROOT and --camera at parse time, so the callback only has to
    // check that something was given. The camera inside a parameter string is not run through
    // moduleCamera.
    CLI::Option* param =
        inspect
            ->add_option("--param", options.param,
                         "Whole parameter string camera,field2,number,root, as a host gives it "
                         "(instead of ROOT and --camera): any camera name is checked")
            ->excludes(root)
            ->excludes(camera);
    inspect->add_flag("--quiet", commands.quiet,
                      "Show only the capture folders with warnings, and the summary");
    inspect->footer(exitStatuses({{0, "done, no warnings"},
                                  {1, "done, with warnings"},
                                  badCommandLine,
                                  {4, "the recording cannot be walked"},
                                  internalError}));
    inspect->callback([root, camera, param] { requireRootAndCamera(root, camera, param); });
}

void addSelect(CLI::App& app, Commands& commands) {
    SelectOptions& options = commands.select;
    CLI::App* select = app.add_subcommand(
        "select", "Write a new recording root of chosen capture folders, their files linked, "
                  "named so that the module replays them in the same order");
    // Both positionals are required by CLI11 itself, so select needs no callback.
    select->add_option("ROOT", options.root, "Root folder of the recording")->required();
    select->add_option("OUT", options.out, "Folder to create for the links (new or empty)")
        ->required();
    // --from and --to are each checked on their own against 0 to INT_MAX.
    select
        ->add_option("--from", options.from,
                     "Number of the first capture folder to take, as a replay numbers it "
                     "(default: 0)")
        ->type_name("A")
        ->check(wholeNumber(0, INT_MAX));
    select
        ->add_option("--to", options.to,
                     "Number of the last capture folder to take (default: the last one)")
        ->type_name("B")
        ->check(wholeNumber(0, INT_MAX));
    select->add_option("--match", options.match,
                       "Take only capture folders whose path below the root contains TEXT "
                       "(letter case counts)");
    select->footer(exitStatuses({done,
                                 badCommandLine,
                                 {4, "the recording cannot be walked, or nothing is selected"},
                                 outputFailed,
                                 internalError}));
}

void addSample(CLI::App& app, Commands& commands) {
    SampleOptions& options = commands.sample;
    CLI::App* sample =
        app.add_subcommand("sample", "Write a sample recording for all four cameras");
    sample->add_option("DIR", options.folder, "Folder to create (must not hold anything)")
        ->required();
    // Each option is bounded as listed: 1 to 1000 capture folders, and 64 to 8192 pixels per side.
    sample->add_option("--captures", options.captures, "Number of capture folders (default: 4)")
        ->type_name("N")
        ->check(wholeNumber(1, 1000));
    sample->add_option("--width", options.imageSize.width, "Image width in pixels (default: 640)")
        ->type_name("W")
        ->check(wholeNumber(64, 8192));
    sample
        ->add_option("--height", options.imageSize.height, "Image height in pixels (default: 480)")
        ->type_name("H")
        ->check(wholeNumber(64, 8192));
    // Sample's 130 and 143 carry their own meaning, different from replay's, so they are written
    // inline instead of using the shared pairs.
    sample->footer(exitStatuses({done,
                                 badCommandLine,
                                 outputFailed,
                                 internalError,
                                 {130, "stopped by Ctrl-C (SIGINT); nothing is left behind"},
                                 {143, "stopped by SIGTERM, likewise"}}));
}

} // namespace

void defineCommands(CLI::App& app, Commands& commands) {
    // Exactly one subcommand: a bare "folderfeed", or two commands, is a command-line error.
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Show the help of every command");
    app.set_version_flag("--version", std::string("folderfeed ") + FOLDERFEED_VERSION,
                         "Show the program's version");
    app.footer("See folderfeed COMMAND --help for a command's options, defaults and exit "
               "statuses.");
    // The order of these calls sets the order in which the commands appear in the help.
    addReplay(app, commands);
    addInspect(app, commands);
    addSelect(app, commands);
    addSample(app, commands);
}

} // namespace folderfeed
