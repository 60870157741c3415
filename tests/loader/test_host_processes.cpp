// Private copies as separate host processes leave them: a host killed with
// SIGKILL runs no clean-up of its own, so whatever its private instances left
// on disk stays there. They must leave nothing, and what a host killed in the
// middle of opening one leaves must go at the next opening. And a copy folder
// that runs no code is refused by name.

#include "loader/HostCalls.h"
#include "loading/ModuleLibrary.h"
#include "support/ProgramRun.h"

#include "support/ModuleHost.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class HostProcess : public testing::Test {
protected:
    // Starts the host in mode and waits until it is ready; returns its
    // process id.
    int startHost(std::optional<RunningProgram>& host, const std::vector<std::string>& mode) {
        std::vector<std::string> arguments = {FOLDERFEED_MODULE_PATH, copies.string(),
                                              readyFile.string()};
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        fs::remove(readyFile);
        host.emplace(FOLDERFEED_INSTANCE_HOST_PATH, arguments);
        if (!host->waitUntil([&] { return fs::exists(readyFile); })) {
            return -1;
        }
        int pid = -1;
        std::ifstream(readyFile) >> pid;
        return pid;
    }

    static void kill(std::optional<RunningProgram>& host) {
        host->sendSignal(SIGKILL);
        EXPECT_EQ(host->finish().status, -1) << "the host was not killed";
    }

    // The lines of the process's memory map that are copies in the folder.
    std::vector<std::string> mappedCopies(int pid) const {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::vector<std::string> lines;
        for (std::string line; std::getline(maps, line);) {
            if (line.find(copies.string() + "/") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    LogCapture logs;
    TempTree tree;
    fs::path copies = tree.makeFolder("copies");
    fs::path readyFile = tree.root() / "ready";
};

TEST_F(HostProcess, killedWithLoadedPrivateInstancesLeavesNoCopy) {
    std::optional<RunningProgram> host;
    const int pid = startHost(host, {"instances", "2"});
    ASSERT_GT(pid, 0);
    // Both copies are loaded from the folder, and already gone from it.
    const std::vector<std::string> mapped = mappedCopies(pid);
    ASSERT_FALSE(mapped.empty());
    for (const std::string& line : mapped) {
        EXPECT_NE(line.find("(deleted)"), std::string::npos) << line;
    }
    std::set<std::string> copyNames;
    for (const std::string& line : mapped) {
        copyNames.insert(line.substr(line.find(copies.string())));
    }
    EXPECT_EQ(copyNames.size(), 2u);
    EXPECT_EQ(filesIn(copies), 0u);

    kill(host);
    EXPECT_EQ(filesIn(copies), 0u);
}

// Killed between making its copy and loading it, a host leaves the copy.
// While it lives, its copy is held, and another host's opening leaves it
// alone; once it is dead, the next opening removes it.
TEST_F(HostProcess, killedWhileOpeningLeavesACopyThatTheNextOpeningRemoves) {
    std::optional<RunningProgram> host;
    ASSERT_GT(startHost(host, {"copy"}), 0);
    ASSERT_EQ(filesIn(copies), 1u);
    {
        const ModuleLibrary library =
            ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, copies.string());
        EXPECT_EQ(filesIn(copies), 1u) << "the running host's copy was taken";
    }

    kill(host);
    EXPECT_EQ(filesIn(copies), 1u);
    {
        const ModuleLibrary library =
            ModuleLibrary::openPrivate(FOLDERFEED_MODULE_PATH, copies.string());
        EXPECT_EQ(filesIn(copies), 0u);
    }
}

// A copy folder from which no code may run (a /tmp mounted noexec, as on
// hardened machines) is named in the refusal, before any copy is made,
// instead of a bare "failed to map segment".
TEST_F(HostProcess, copyFolderMountedNoexecIsNamedInTheRefusal) {
    const ProgramResult run =
        runProgram(FOLDERFEED_INSTANCE_HOST_PATH,
                   {FOLDERFEED_MODULE_PATH, copies.string(), readyFile.string(), "noexec"});
    ASSERT_EQ(run.status, 0) << run.err;
    if (run.out.rfind("unavailable: ", 0) == 0) {
        GTEST_SKIP() << "no noexec file system can be mounted here: " << run.out;
    }
    EXPECT_EQ(run.out.rfind("refused: cannot load module library " +
                                std::string(FOLDERFEED_MODULE_PATH) + ": the folder " +
                                copies.string() + " for its private copy allows no code to run",
                            0),
              0u)
        << run.out;
    EXPECT_NE(run.out.find("mounted noexec"), std::string::npos) << run.out;
    EXPECT_EQ(filesIn(copies), 0u);
}

} // namespace
