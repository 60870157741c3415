// The program's answer to what a user gets wrong: one clear line and the
// exit status that says what it was.

#include "program/Folderfeed.h"
#include "sheets/ContactSheet.h"
#include "support/TempTree.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace folderfeed;

namespace fs = std::filesystem;

namespace {

// One user mistake: the arguments to run, the exit status the program must end with, and text its
// error output must contain. In these cases the statuses fall into four groups: 2 for arguments
// that cannot be parsed or contradict each other, 3 for a module library that does not load, 4 for
// a recording or parameter string that is missing or refused, and 5 for an output that cannot be
// written.
struct UserError {
    // Also becomes the suffix of the test's name through the generator at the end of the suite, so
    // it must be unique among the cases and made only of letters, digits or underscores, as
    // GoogleTest names require.
    std::string name;
    // Arguments, with ROOT standing for a valid recording, FILE for a plain
    // file and TREE for the test's temp folder.
    std::vector<std::string> arguments;
    // Compared exactly with the program's exit status.
    int status;
    // Needs only to occur somewhere in the error output, after the same placeholder substitution
    // as the arguments. A case can therefore check a whole line or just the word that matters, as
    // unknownCamera checks only 'camera9'.
    std::string message;
};

// Empty fixture: each case builds its own TempTree inside the test body, so nothing carries over
// from one case to the next.
class UserErrors : public testing::TestWithParam<UserError> {};

// Every case sees the same tree: a recording, a plain file, a non-empty folder named full and a
// folder named full.png. Each mistake can then point at a real path of the kind it needs.
TEST_P(UserErrors, giveOneClearLineAndTheirExitStatus) {
    const UserError& param = GetParam();
    // Made fresh for each case, so outputs one case leaves behind cannot turn a folder that
    // another case needs new or empty into a full one.
    TempTree tree;
    // Writes the recording that ROOT names. Replay and inspect cases need it to get past the root
    // checks and reach the mistake under test.
    writeRecording(tree);
    // The FILE placeholder: a path that exists but is neither a folder nor a module library, for
    // cases such as rootIsAFile, saveIsAFile and fileThatIsNoModule.
    tree.writeFile("plain.txt", "not a library");
    // Gives TREE/full one entry and no subfolder. That makes it a non-empty target for --save and
    // sample, and a root without capture folders for replay.
    tree.writeFile("full/x", "");
    // A folder whose name ends in .png, so --sheet passes the extension check and fails only
    // because the path is a folder.
    tree.makeFolder("full.png");
    // Cases use these tokens inside longer strings, as in 'TREE/none.so' or 'camera1,x,1,ROOT',
    // and inside the expected messages as well.
    const Placeholders placeholders = {
        {"ROOT", tree.path("rec")}, {"FILE", tree.path("plain.txt")}, {"TREE", tree.rootText()}};
    const std::vector<std::string> arguments = substituted(param.arguments, placeholders);

    // The list starts with the command, not a program name; noCommand passes an empty list.
    const ProgramResult result = runFolderfeed(arguments);
    // On a mismatch both streams are printed, which shows what the program did instead.
    EXPECT_EQ(result.status, param.status) << result.out << result.err;
    // The expected message goes through the same placeholder table as the arguments, so paths in
    // it match the real temporary ones.
    EXPECT_NE(result.err.find(substituted(param.message, placeholders)), std::string::npos)
        << result.err;
    // The standard output must not contain 'capture 0 (', so none of these mistakes gets as far as
    // printing that capture's line.
    EXPECT_EQ(result.out.find("capture 0 ("), std::string::npos) << result.out;
    // The temporary names of outputs being written stay the program's own.
    EXPECT_EQ(result.err.find(".partial-"), std::string::npos) << result.err;
}

// The lambda at the end names each test after its case. In startAndCapturesPastTheHighestNumber
// the last capture's number is start plus captures minus one: 2147483647 + 3 - 1 = 2147483649.
// That is past the highest capture number, so the run is refused as an argument error with status
// 2. In paramSplitAtABlank and rootWithParam, a separate argument stands where the root goes while
// --param is given, and the message quotes that stray argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserErrors,
    testing::Values(
        UserError{"missingModule",
                  {"replay", "ROOT", "--camera", "camera1", "--module", "TREE/none.so"},
                  3,
                  "cannot load module library TREE/none.so"},
        UserError{"fileThatIsNoModule",
                  {"replay", "ROOT", "--camera", "camera1", "--module", "FILE"},
                  3,
                  "cannot load module library FILE"},
        UserError{
            "tooFewFields", {"replay", "--param", "camera1,x,1"}, 4, "rejected by the module"},
        UserError{"leadingComma", {"replay", "--param", ",x,1,ROOT"}, 4, "rejected by the module"},
        UserError{"sampleWhereNoFolderCanBeMade",
                  {"sample", "/proc/folderfeed-sample"},
                  5,
                  "cannot write the sample recording at /proc/folderfeed-sample: cannot make a "
                  "folder in /proc"},
        // The message names what was taken as the recording's folder.
        UserError{"paramSplitAtABlank",
                  {"inspect", "--param", "camera1,x,1", ",ROOT"},
                  2,
                  "',ROOT' was taken as"},
        UserError{"badNumber",
                  {"replay", "--param", "camera1,x,one,ROOT"},
                  4,
                  "parameter string 'camera1,x,one,ROOT': its third field, the number, is "
                  "'one', not a number: the module reads it as a whole number, for example 1"},
        UserError{"numberOutOfRange",
                  {"replay", "--param", "camera1,x,99999999999,ROOT"},
                  4,
                  "its third field, the number, is '99999999999', out of range: the module "
                  "takes -2147483648 to 2147483647"},
        UserError{"missingRoot",
                  {"replay", "TREE/missing", "--camera", "camera1"},
                  4,
                  "folderfeed: the recording folder 'TREE/missing' does not exist: check the "
                  "path, or write a sample recording with folderfeed sample"},
        UserError{"rootIsAFile",
                  {"replay", "FILE", "--camera", "camera1"},
                  4,
                  "folderfeed: the recording's root 'FILE' is not a folder"},
        UserError{"emptyRoot",
                  {"replay", "", "--camera", "camera1"},
                  4,
                  "folderfeed: the recording's root is empty text (''): give the path of the "
                  "recording's folder"},
        UserError{"noCaptureFolders",
                  {"replay", "TREE/full", "--camera", "camera1"},
                  4,
                  "no capture folders under 'TREE/full'"},
        UserError{"inspectMissingRoot",
                  {"inspect", "TREE/missing", "--camera", "camera1"},
                  4,
                  "the recording folder 'TREE/missing' does not exist"},
        UserError{"saveIsAFile",
                  {"replay", "ROOT", "--camera", "camera1", "--save", "FILE"},
                  5,
                  "folderfeed: --save FILE is a file: give a folder, new or empty, for the "
                  "saved images"},
        UserError{"saveInsideTheRecording",
                  {"replay", "ROOT", "--camera", "camera1", "--save", "ROOT/a/saved"},
                  2,
                  "folderfeed: --save ROOT/a/saved is inside the recording ROOT: every folder "
                  "beneath the root is a capture, so the saved folders would become captures"},
        UserError{"sheetFolderCannotBeMade",
                  {"replay", "ROOT", "--camera", "camera1", "--sheet", "FILE/sheet.png"},
                  5,
                  "folderfeed: cannot make folder FILE for the contact sheet FILE/sheet.png: "},
        UserError{"sheetMakesAFolderInTheRecording",
                  {"replay", "ROOT", "--camera", "camera1", "--sheet", "ROOT/sheets/s.png"},
                  2,
                  "--sheet ROOT/sheets/s.png would make the folder ROOT/sheets inside the "
                  "recording ROOT, which would become a capture"},
        UserError{"sheetIsAFolder",
                  {"replay", "ROOT", "--camera", "camera1", "--sheet", "TREE/full.png"},
                  5,
                  "--sheet TREE/full.png is a folder"},
        UserError{
            "cameraAfterTheRoot",
            {"replay", "ROOT", "camera2"},
            2,
            "folderfeed replay: 'camera2' stands where only the recording's root folder goes; "
            "give the camera as --camera camera2; see folderfeed replay --help"},
        UserError{"cameraInOtherLetterCase",
                  {"replay", "ROOT", "--camera", "Camera2"},
                  2,
                  "folderfeed replay: --camera: 'Camera2' is not a camera (did you mean "
                  "'camera2'?); the cameras are camera1, camera2, camera3P, camera3N, letter "
                  "case counting; see folderfeed replay --help"},
        UserError{"rateNotANumber",
                  {"replay", "ROOT", "--camera", "camera1", "--rate", "fast"},
                  2,
                  "--rate: 'fast' is not a number; give captures per second, above 0 and up to "
                  "10000"},
        UserError{"capturesTooMany",
                  {"replay", "ROOT", "--camera", "camera1", "--captures", "99999999999"},
                  2,
                  "--captures: '99999999999' is more than 2147483647; give a whole number from "
                  "1 to 2147483647"},
        // The captures' numbers used to wrap to -2147483648 and on, in the
        // lines, the saved folders and the manifest, with exit status 0.
        UserError{"startAndCapturesPastTheHighestNumber",
                  {"replay", "ROOT", "--camera", "camera1", "--start", "2147483647", "--captures",
                   "3", "--save", "TREE/saved"},
                  2,
                  "folderfeed: --start 2147483647 with --captures 3 would number the last "
                  "capture 2147483649, past the highest capture number 2147483647: lower "
                  "--start or --captures"},
        UserError{"saveIntoFullFolder",
                  {"replay", "ROOT", "--camera", "camera1", "--save", "TREE/full"},
                  5,
                  "TREE/full is not empty"},
        UserError{"sampleIntoFullFolder", {"sample", "TREE/full"}, 5, "TREE/full"},
        UserError{"unknownCamera", {"replay", "ROOT", "--camera", "camera9"}, 2, "camera9"},
        UserError{"zeroCaptures",
                  {"replay", "ROOT", "--camera", "camera1", "--captures", "0"},
                  2,
                  "--captures"},
        UserError{"sheetNotAnImage",
                  {"replay", "ROOT", "--camera", "camera1", "--sheet", "TREE/sheet.xyz"},
                  2,
                  "cannot write an image named"},
        UserError{"rootWithParam",
                  {"replay", "ROOT/a", "--param", "camera1,x,1,ROOT"},
                  2,
                  "'ROOT/a' was taken as"},
        UserError{"noCommand", {}, 2, "subcommand"},
        UserError{
            "unknownOption", {"inspect", "ROOT", "--camera", "camera1", "--fast"}, 2, "--fast"},
        UserError{"unknownCommandWithAMatch",
                  {"replya", "ROOT", "--camera", "camera1"},
                  2,
                  "folderfeed: unknown command 'replya' (did you mean 'replay'?); see folderfeed "
                  "--help"},
        UserError{"unknownCommandWithoutAMatch",
                  {"frobnicate"},
                  2,
                  "folderfeed: unknown command 'frobnicate'; see folderfeed --help"},
        UserError{"misspeltOption",
                  {"replay", "ROOT", "--camera", "camera1", "--captrues", "3"},
                  2,
                  "folderfeed replay: unknown option '--captrues' (did you mean '--captures'?); "
                  "see folderfeed replay --help"},
        // Named before the option that it leaves missing.
        UserError{"misspeltRequiredOption",
                  {"inspect", "ROOT", "--camra", "camera1"},
                  2,
                  "folderfeed inspect: unknown option '--camra' (did you mean '--camera'?); see "
                  "folderfeed inspect --help"},
        UserError{"misspeltOptionWithValue",
                  {"replay", "ROOT", "--camera", "camera1", "--sheet-row=4"},
                  2,
                  "unknown option '--sheet-row' (did you mean '--sheet-rows'?)"},
        UserError{"optionBeforeTheCommand",
                  {"--quiet", "inspect", "ROOT", "--camera", "camera1"},
                  2,
                  "folderfeed: unknown option '--quiet' before the command"},
        UserError{"capturesNotANumber",
                  {"replay", "ROOT", "--camera", "camera1", "--captures", "abc"},
                  2,
                  "folderfeed replay: --captures: 'abc' is not a whole number; give a whole "
                  "number from 1 to 2147483647; see folderfeed replay --help"},
        UserError{"sampleWidthNotANumber",
                  {"sample", "TREE/new", "--width", "wide"},
                  2,
                  "folderfeed sample: --width: 'wide' is not a whole number; give a whole number "
                  "from 64 to 8192"},
        UserError{"sheetNotPng",
                  {"replay", "ROOT", "--camera", "camera1", "--sheet", "TREE/sheet.jpg"},
                  2,
                  "--sheet writes a PNG image, give a name ending in .png"}),
    [](const testing::TestParamInfo<UserError>& info) { return info.param.name; });

} // namespace
