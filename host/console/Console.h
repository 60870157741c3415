#pragma once

#include <string>
#include <vector>

namespace folderfeed {

// Everything the program shows goes through here, never through std::cerr,
// which may be filtered (OpenCvMessages.h). Module log lines arrive on
// the worker's thread as well as the host's, and the progress line is
// redrawn in between, so all writes are serialised and a log line or a
// result line first clears the progress line, then puts it back.

// Result lines: standard output.
void printLine(const std::string& line);
// Notes and errors: standard error.
void printNote(const std::string& line);

// A progress line on standard error, shown only when it is a terminal.
void showProgress(const std::string& text);
void clearProgress();

// How much a command shows.
enum class Verbosity {
    Quiet,   // --quiet: what went wrong, and the summary
    Normal,  // every capture or capture folder, and the summary
    Verbose, // --verbose: and every log line of the module, with its context
};

// Sends the module's Qt log lines to standard error for as long as it lives.
// Its debug lines (two per capture) only with Verbose, with the module's
// file, line and function; warnings and worse, which say that something
// failed, always.
class ModuleLogOutput {
public:
    explicit ModuleLogOutput(Verbosity verbosity);
    ~ModuleLogOutput();

    ModuleLogOutput(const ModuleLogOutput&) = delete;
    ModuleLogOutput& operator=(const ModuleLogOutput&) = delete;
};

// Collects the module's warnings logged on the thread that makes it, while
// it lives: a module logs what became of a capture on the thread that called
// run(), so that each camera of a station, on a thread of its own, learns
// about its own capture. The thread keeps only a plain pointer to it: a
// thread-local object with a destructor is destroyed after the thread's
// storage is gone with some runtimes (MinGW's).
class ModuleWarnings {
public:
    ModuleWarnings();
    ~ModuleWarnings();
    ModuleWarnings(const ModuleWarnings&) = delete;
    ModuleWarnings& operator=(const ModuleWarnings&) = delete;

    // The warnings collected so far, which it takes.
    std::vector<std::string> take();

private:
    friend void collectModuleWarning(const std::string& text);
    std::vector<std::string> warnings_;
    ModuleWarnings* outer_;
};

} // namespace folderfeed
