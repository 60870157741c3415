/*
 * Starts a program as a forked child whose standard output and error go to two temp files, and
 * lets a test poll those files, signal the child and collect its end. Output is read by reopening
 * the files by name, so a test sees what the child has written so far. ended reaps the child at
 * most once, and the other methods check reaped_ through it, so a pid is not waited on twice;
 * finish and the destructor kill a child still running.
 */
#include "support/ProgramRun.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A temp file for one output stream, made and closed at once: the child
// opens it by name, the test reads it by name.
std::string makeTempFile() {
    // mkstemp replaces the six X's in place, so the name must be a writable array, not a literal.
    char name[] = "/tmp/folderfeed-output-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        throw std::runtime_error("cannot make a temp file");
    }
    close(fd);
    return name;
}

std::string contentsOf(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

void redirect(const std::string& path, int target) {
    // No O_CREAT: makeTempFile already made the file, and O_TRUNC empties it.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0 || dup2(fd, target) < 0) {
        // This runs in the child after fork: _exit skips the parent's atexit handlers and stream
        // flushes, and the parent sees status 127.
        _exit(127);
    }
    close(fd);
}

} // namespace

RunningProgram::RunningProgram(const std::string& program,
                               const std::vector<std::string>& arguments)
    : outPath_(makeTempFile()), errPath_(makeTempFile()) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    child_ = fork();
    if (child_ < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (child_ == 0) {
        redirect(outPath_, STDOUT_FILENO);
        redirect(errPath_, STDERR_FILENO);
        // execv returns only on failure, such as a missing or non-executable program, which then
        // ends as status 127.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

RunningProgram::~RunningProgram() {
    if (child_ > 0 && !reaped_) {
        kill(child_, SIGKILL);
        waitpid(child_, &waitStatus_, 0);
    }
    unlink(outPath_.c_str());
    unlink(errPath_.c_str());
}

std::string RunningProgram::readOut() const {
    return contentsOf(outPath_);
}

std::string RunningProgram::readErr() const {
    return contentsOf(errPath_);
}

bool RunningProgram::ended() {
    // With WNOHANG, waitpid returns 0 while the child runs, so this never blocks.
    if (!reaped_ && waitpid(child_, &waitStatus_, WNOHANG) == child_) {
        reaped_ = true;
    }
    return reaped_;
}

bool RunningProgram::waitUntil(const std::function<bool()>& condition, int timeoutSeconds) {
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    while (Clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        if (ended()) {
            // The program has ended, so its output is final: one last check decides instead of
            // waiting out the timeout.
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool RunningProgram::waitForOutput(const std::string& text, int timeoutSeconds) {
    return waitUntil([this, &text] { return readOut().find(text) != std::string::npos; },
                     timeoutSeconds);
}

bool RunningProgram::waitForError(const std::string& text, int timeoutSeconds) {
    return waitUntil([this, &text] { return readErr().find(text) != std::string::npos; },
                     timeoutSeconds);
}

void RunningProgram::sendSignal(int signalNumber) {
    if (!ended()) {
        kill(child_, signalNumber);
    }
}

ProgramResult RunningProgram::finish(int timeoutSeconds) {
    ProgramResult result;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    while (!ended()) {
        if (Clock::now() > deadline) {
            kill(child_, SIGKILL);
            waitpid(child_, &waitStatus_, 0);
            reaped_ = true;
            // A hung run keeps status -1, and its standard error is replaced by this note.
            result.err = "hang: killed after " + std::to_string(timeoutSeconds) + " s\n";
            result.out = readOut();
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A death by signal leaves status -1 and adds a note, for example "killed by signal 11" after
    // a segfault.
    result.status = WIFEXITED(waitStatus_) ? WEXITSTATUS(waitStatus_) : -1;
    result.out = readOut();
    result.err = readErr();
    if (WIFSIGNALED(waitStatus_)) {
        result.err += "killed by signal " + std::to_string(WTERMSIG(waitStatus_)) + "\n";
    }
    return result;
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         int timeoutSeconds) {
    RunningProgram running(program, arguments);
    return running.finish(timeoutSeconds);
}
