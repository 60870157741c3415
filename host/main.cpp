// folderfeed: replays, checks and makes recordings for the folder camera
// module, as a host application would drive it.

#include "cli/CommandLine.h"
#include "cli/CommandLineErrors.h"
#include "console/Console.h"
#include "console/ExitStatus.h"
#include "console/OpenCvMessages.h"
#include "loading/ModuleLibrary.h"
#include "loading/ProgramLocation.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <vector>

using namespace folderfeed;

namespace {

// quiet is tested first, so with both flags set the output is quiet.
Verbosity verbosityOf(const Commands& commands) {
    return commands.quiet     ? Verbosity::Quiet
           : commands.verbose ? Verbosity::Verbose
                              : Verbosity::Normal;
}

ExitStatus runCommand(const CLI::App& app, Commands& commands, const std::string& argv0) {
    // Lives until the command returns, so its setting covers the whole run of whichever command
    // follows.
    const OpenCvMessages openCvMessages(commands.verbose);
    if (app.got_subcommand("replay")) {
        ReplayOptions& options = commands.replay;
        // An explicit module path is kept; only an empty one is replaced by the library found from
        // the running program's location.
        if (options.modulePath.empty()) {
            options.modulePath = defaultModuleLibrary(runningProgramPath(argv0));
        }
        options.verbosity = verbosityOf(commands);
        return runReplay(options);
    }
    if (app.got_subcommand("inspect")) {
        commands.inspect.verbosity = verbosityOf(commands);
        return runInspect(commands.inspect);
    }
    if (app.got_subcommand("select")) {
        return runSelect(commands.select);
    }
    // Reached when none of replay, inspect or select was given, so this remaining case writes the
    // sample recording.
    writeSampleRecording(commands.sample);
    printNote("sample recording written to " + commands.sample.folder);
    return ExitStatus::Success;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app("Replay, check and make recordings for the folder camera module.", "folderfeed");
    Commands commands;
    defineCommands(app, commands);

    // The words after the program name; with argc of 0 there is no argv[0] to skip.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Unknown words are checked before parsing, and their message goes out with BadCommandLine
    // without CLI11 parsing at all.
    if (const std::optional<std::string> message = unknownWordMessage(app, arguments)) {
        printNote(*message);
        return static_cast<int>(ExitStatus::BadCommandLine);
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        // Help and version arrive as an exception; app.exit prints them and gives their exit
        // status.
        return app.exit(helpOrVersion);
    } catch (const CLI::ParseError& error) {
        printNote(parseErrorMessage(app, arguments, error));
        return static_cast<int>(ExitStatus::BadCommandLine);
    }

    try {
        // With argc of 0, a fixed name stands in for argv0 when the program's location is looked
        // up.
        return static_cast<int>(runCommand(app, commands, argc > 0 ? argv[0] : "folderfeed"));
    } catch (const CommandError& error) {
        clearProgress();
        printNote(std::string("folderfeed: ") + error.what());
        // A CommandError carries its own exit status; any other exception counts as an internal
        // error.
        return static_cast<int>(error.status());
    } catch (const std::exception& error) {
        clearProgress();
        printNote(std::string("folderfeed: unexpected error: ") + error.what());
        return static_cast<int>(ExitStatus::InternalError);
    }
}
