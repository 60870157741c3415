// folderfeed_instance_host MODULE COPY_FOLDER READY_FILE MODE: a host that
// is killed while it holds private instances, for the tests of what their
// copies leave behind. It writes its process id to READY_FILE when it is
// ready, then waits to be killed.
//
//   instances N  N private instances of MODULE, loaded, each with a module
//                object
//   copy         a private copy made and not yet loaded: the moment of a
//                private instance's opening in which the copy is on disk

#include "ModuleLibrary.h"

#include <QtGlobal>

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

void discardLog(QtMsgType, const QMessageLogContext&, const QString&) {}

void announceReady(const std::string& readyFile) {
    const std::string partial = readyFile + ".partial";
    std::ofstream(partial) << ::getpid() << '\n';
    // Whole or not at all: the test reads it as soon as it appears.
    std::rename(partial.c_str(), readyFile.c_str());
}

[[noreturn]] void waitToBeKilled() {
    for (;;) {
        ::pause();
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() < 4) {
        std::cerr << "usage: folderfeed_instance_host MODULE COPY_FOLDER READY_FILE "
                     "instances N|copy\n";
        return 2;
    }
    qInstallMessageHandler(discardLog);
    const std::string& module = arguments[0];
    const std::string& copyFolder = arguments[1];
    if (arguments[3] == "copy") {
        const folderfeed::detail::PrivateCopy copy(module, copyFolder);
        announceReady(arguments[2]);
        waitToBeKilled();
    }
    if (arguments[3] == "instances" && arguments.size() == 5) {
        std::vector<ModuleLibrary> libraries;
        std::vector<ModulePtr> modules;
        for (int i = 0; i < std::stoi(arguments[4]); ++i) {
            libraries.push_back(ModuleLibrary::openPrivate(module, copyFolder));
            modules.push_back(libraries.back().createModule());
        }
        announceReady(arguments[2]);
        waitToBeKilled();
    }
    std::cerr << "folderfeed_instance_host: unknown mode\n";
    return 2;
}
