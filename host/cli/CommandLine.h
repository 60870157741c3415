#pragma once

#include "inspect/InspectCommand.h"
#include "replay/ReplayCommand.h"
#include "sample/SampleRecording.h"
#include "select/SelectCommand.h"

#include <CLI/CLI.hpp>

namespace folderfeed {

// What the command line asks for, filled in by the parser.
struct Commands {
    ReplayOptions replay;
    InspectOptions inspect;
    SelectOptions select;
    SampleOptions sample;
    bool verbose = false;
    bool quiet = false;
};

// The program's commands, options, defaults and exit statuses, as the help
// shows them and the README's usage tables list them.
void defineCommands(CLI::App& app, Commands& commands);

} // namespace folderfeed
