/*
 * Makes a selection: a new recording root whose folders hold symlinks to the files of chosen
 * capture folders of an existing recording. runSelect lists the capture folders with
 * captureFoldersOf, and chooseFolders narrows them by the --from/--to range and the match text.
 * OUT is then checked against the recording and for existing content before anything is made. Each
 * chosen folder becomes one flat, numbered folder of links inside a partial folder, which moveInto
 * renames to OUT at the end. Every failure throws a CommandError carrying its exit status.
 */
#include "select/SelectCommand.h"

#include "console/Console.h"
#include "outputs/OutputChecks.h"
#include "outputs/PartialFolder.h"
#include "recording/RecordingWalk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace folderfeed {

namespace fs = std::filesystem;

namespace {

// number is the folder's index in the walk's list, folder is its path as listed, and belowRoot is
// the relative path that both matching and naming use.
struct ChosenFolder {
    int number;
    std::string folder;
    std::string belowRoot;
};

std::vector<ChosenFolder> chooseFolders(const SelectOptions& options,
                                        const std::vector<std::string>& folders) {
    // With 10 folders, last is 9, and a --to of -1 becomes 9.
    const int last = static_cast<int>(folders.size()) - 1;
    const int to = options.to < 0 ? last : options.to;
    // The order check comes first, so --from 5 --to 3 is reported as a command-line mistake even
    // when both values are out of range.
    if (options.from > to) {
        throw CommandError(ExitStatus::BadCommandLine,
                           "--from " + std::to_string(options.from) + " comes after --to " +
                               std::to_string(to) + ": give the first capture folder first");
    }
    if (options.from > last || to > last) {
        throw CommandError(ExitStatus::BadRecording,
                           "the recording " + quoted(options.root) + " has " +
                               std::to_string(folders.size()) + " capture folders, numbered 0 to " +
                               std::to_string(last) + ": --from and --to must lie in that range");
    }
    std::vector<ChosenFolder> chosen;
    for (int number = options.from; number <= to; ++number) {
        const std::string& folder = folders[static_cast<std::size_t>(number)];
        const std::string belowRoot = folderBelowRoot(folder, options.root);
        if (belowRoot.find(options.match) != std::string::npos) {
            chosen.push_back({number, folder, belowRoot});
        }
    }
    // Failing here, rather than writing an empty selection, tells the user that the range and the
    // match text exclude each other.
    if (chosen.empty()) {
        throw CommandError(ExitStatus::BadRecording,
                           "no capture folder from " + std::to_string(options.from) + " to " +
                               std::to_string(to) + " has '" + options.match +
                               "' in its path below the root: nothing to select");
    }
    return chosen;
}

// "0017_line2_part_00017": numbers of one width keep the walk's order,
// whatever follows them, and the rest keeps every name of the path, so that
// the camera name or an image kind in a folder name still selects as in
// the recording (the "_" adds no name: none holds one).
std::string folderName(const ChosenFolder& chosen, std::size_t folderCount) {
    // Numbers are at least 4 digits wide, and wider when the highest index needs it: 12000 folders
    // give last index 11999, so 5 digits. An equal width makes name order match number order.
    const std::size_t width = std::max<std::size_t>(4, std::to_string(folderCount - 1).size());
    std::string number = std::to_string(chosen.number);
    number.insert(0, width - number.size(), '0');
    std::string flat = chosen.belowRoot;
    // Both separators are replaced, so the flattened path is a single name on either platform.
    // Capture 17 at "line2/part_00017" becomes "0017_line2_part_00017".
    std::replace(flat.begin(), flat.end(), '/', '_');
    std::replace(flat.begin(), flat.end(), '\\', '_');
    return number + "_" + flat;
}

// The capture folder as a folder of its own in the selection, with a link
// to each of its files under the same name, so that the module lists and
// selects the same names. Its sub-folders are left out: they are captures
// of their own, chosen or not. Returns the number of links made.
std::size_t copyAsLinks(const ChosenFolder& chosen, const fs::path& into) {
    std::error_code error;
    fs::create_directory(into, error);
    if (error) {
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot make " + into.string() + ": " + error.message());
    }
    std::size_t links = 0;
    // The loop stops at the first listing error, which is reported after the loop. A link error
    // throws at once, so an error left after the loop always comes from listing.
    for (fs::directory_iterator it(chosen.folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code statusError;
        // A status error counts as "not a directory", so that entry is still linked.
        if (it->is_directory(statusError)) {
            continue;
        }
        // The absolute target keeps the link valid from inside the selection folder. If the path
        // cannot be made absolute, the link falls back to the path as listed.
        const fs::path target = fs::absolute(it->path(), statusError);
        const fs::path link = into / it->path().filename();
        fs::create_symlink(statusError ? it->path() : target, link, error);
        if (error) {
            throw CommandError(ExitStatus::OutputFailed, "cannot make the link " + link.string() +
                                                             " to " + it->path().string() + ": " +
                                                             error.message());
        }
        ++links;
    }
    if (error) {
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot list " + chosen.folder + ": " + error.message());
    }
    return links;
}

} // namespace

ExitStatus runSelect(const SelectOptions& options) {
    const std::vector<std::string> folders = captureFoldersOf(options.root);
    if (folders.empty()) {
        throw CommandError(ExitStatus::BadRecording, noCaptureFoldersMessage(options.root));
    }
    // The choice is made before OUT is checked, so range and match errors are reported before any
    // output problem.
    const std::vector<ChosenFolder> chosen = chooseFolders(options, folders);
    const PartialName names = partialNameFor(options.out);
    checkSelectionFolder(names.finalPath.string(), RecordingReach(options.root, folders));
    // Both checks finish before any folder is made.
    refuseExistingContent(names.finalPath);

    PartialFolder partial(names.partialPath);
    std::error_code error;
    // create_directories also makes missing parents of OUT. copyAsLinks then only needs
    // create_directory inside this folder.
    fs::create_directories(partial.path(), error);
    if (error) {
        throw CommandError(ExitStatus::OutputFailed,
                           "cannot make " + partial.path().string() + ": " + error.message());
    }
    std::size_t links = 0;
    // Folders are processed in walk order, so the printed lines follow the recording, and links
    // are summed for the closing summary.
    for (const ChosenFolder& folder : chosen) {
        const std::string name = folderName(folder, folders.size());
        links += copyAsLinks(folder, partial.path() / name);
        printLine("capture " + std::to_string(folder.number) + " (" + folder.belowRoot +
                  "): " + name);
    }
    partial.moveInto(names.finalPath, "the selection");
    printLine(std::to_string(chosen.size()) + " of " + std::to_string(folders.size()) +
              " capture folders selected into " + names.finalPath.string() + " (" +
              std::to_string(links) + (links == 1 ? " file" : " files") + ", linked)");
    printNote("replay it with: folderfeed replay " + names.finalPath.string() + " --camera NAME");
    return ExitStatus::Success;
}

} // namespace folderfeed
