/*
 * Starts child programs with posix_spawnp, either piping their standard output back to the caller
 * or sending it to /dev/null, then waits for them and turns any end other than exit status 0 into
 * an exception; it also picks the "result KEY VALUE" lines out of such output. FileActions and
 * Pipe own the spawn actions and the pipe descriptors and release them on every exit path,
 * exceptions included. spawn builds the argument vector, and waitForSuccess reaps the child and
 * judges its status. runCapturingOutput drains the pipe under a deadline before it reaps, so the
 * read loop is where a hanging child is caught.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// Handed to posix_spawnp, so each child gets this process's environment.
extern char** environ;

namespace {

// Far above what the full benchmark's largest child takes.
constexpr std::chrono::seconds childDeadline{900};

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class Pipe {
public:
    Pipe() {
        // With O_CLOEXEC neither end survives exec in the child; the dup2 action puts a copy of
        // the write end on standard output, and that copy is not close-on-exec, so standard output
        // is the only end the program keeps.
        if (::pipe2(ends_, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe");
        }
    }
    ~Pipe() {
        closeWriteEnd();
        ::close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    // Setting the end to -1 lets the destructor call this again after an explicit close without
    // closing a descriptor twice.
    void closeWriteEnd() {
        if (ends_[1] >= 0) {
            ::close(ends_[1]);
            ends_[1] = -1;
        }
    }

private:
    int ends_[2] = {-1, -1};
};

std::string describe(const std::string& program, const std::vector<std::string>& arguments) {
    std::string text = program;
    for (const std::string& argument : arguments) {
        text += ' ' + argument;
    }
    return text;
}

pid_t spawn(const std::string& program, const std::vector<std::string>& arguments,
            FileActions& actions) {
    std::vector<char*> argv;
    // argv[0] is the program text exactly as given; the vector ends with the null entry that the
    // exec family requires.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error =
        posix_spawnp(&child, program.c_str(), actions.get(), nullptr, argv.data(), environ);
    if (error != 0) {
        throw std::system_error(error, std::generic_category(),
                                "cannot start " + describe(program, arguments));
    }
    return child;
}

void waitForSuccess(pid_t child, const std::string& program,
                    const std::vector<std::string>& arguments) {
    int status = 0;
    // A signal that interrupts waitpid is not a failure; the wait is simply retried.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
    // A child killed by a signal fails here as well; the message shows the raw wait status, so on
    // Linux an exit status of 1 appears as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(describe(program, arguments) + " failed (wait status " +
                                 std::to_string(status) + ")");
    }
}

} // namespace

std::string runCapturingOutput(const std::string& program,
                               const std::vector<std::string>& arguments) {
    Pipe output;
    FileActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), output.writeEnd(), STDOUT_FILENO);
    const pid_t child = spawn(program, arguments, actions);
    // The parent must drop its own copy of the write end, or read would never see end-of-file
    // after the child exits.
    output.closeWriteEnd();

    // A child that hangs must not hang the benchmark, nor the checks that run it.
    const auto deadline = std::chrono::steady_clock::now() + childDeadline;
    std::string text;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{output.readEnd(), POLLIN, 0};
        // The remaining time is truncated to whole milliseconds, so less than 1 ms left counts as
        // expired and skips poll, which makes ready 0.
        const int ready =
            left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            throw std::runtime_error(describe(program, arguments) + " did not finish within " +
                                     std::to_string(childDeadline.count()) + " s");
        }
        const ssize_t got = ::read(output.readEnd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means every holder of the write end has closed it, normally because the child exited;
        // a read error also ends the loop, and waitForSuccess then decides the outcome.
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    waitForSuccess(child, program, arguments);
    return text;
}

void runDiscardingOutput(const std::string& program, const std::vector<std::string>& arguments) {
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    waitForSuccess(spawn(program, arguments, actions), program, arguments);
}

std::map<std::string, double> parseResults(const std::string& output) {
    std::map<std::string, double> results;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string tag;
        std::string key;
        double value = 0;
        // Lines without the "result" tag or without a number in third place are skipped; for a
        // repeated key the last value wins, so "result open_ms 12.5" gives open_ms 12.5.
        if (fields >> tag >> key >> value && tag == "result") {
            results[key] = value;
        }
    }
    return results;
}
