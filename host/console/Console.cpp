/*
 * Serialises every line the program writes and keeps one progress line at the bottom of standard
 * error when that is a terminal. Each write holds consoleMutex and erases the progress line with a
 * carriage return and an erase-to-end escape. It then writes its own line and redraws the progress
 * text. Qt messages from the module enter the same path through the installed handler, which drops
 * debug and info unless verbose.
 */
#include "console/Console.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

namespace folderfeed {

namespace {

// The program's own standard error. It keeps the stream that std::cerr had
// when the program started, so that its lines go straight out even while
// std::cerr is filtered (OpenCvMessages.h).
std::ostream programErr(std::cerr.rdbuf());

std::mutex consoleMutex;
std::string progressText; // guarded by consoleMutex
// Set by ModuleLogOutput and read by the handler on any thread, hence atomic rather than guarded
// by the mutex.
std::atomic<bool> showEveryLogLine{false};

bool stderrIsTerminal() {
    // Decided once, on the first call.
    static const bool terminal = isatty(STDERR_FILENO) != 0;
    return terminal;
}

// Callers hold consoleMutex.
void eraseProgressLocked() {
    if (!progressText.empty()) {
        // progressText stays empty when standard error is no terminal, so no escape codes ever
        // reach a redirected stream.
        programErr << "\r\033[K" << std::flush;
    }
}

void drawProgressLocked() {
    if (!progressText.empty()) {
        programErr << '\r' << progressText << "\033[K" << std::flush;
    }
}

void writeLine(std::ostream& stream, const std::string& line) {
    const std::lock_guard<std::mutex> lock(consoleMutex);
    eraseProgressLocked();
    // Flushed before the redraw so that a line on standard output does not appear after the
    // progress text put back on standard error.
    stream << line << '\n' << std::flush;
    drawProgressLocked();
}

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "log";
}

void showModuleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Read once, so that the filter and the context suffix agree within one message.
    const bool everything = showEveryLogLine.load();
    if (!everything && (type == QtDebugMsg || type == QtInfoMsg)) {
        return;
    }
    std::string line = "module: " + text.toStdString();
    if (everything) {
        line += std::string("  (") + levelName(type) + ", " +
                (context.file != nullptr ? context.file : "?") + ":" +
                std::to_string(context.line) + ", " +
                (context.function != nullptr ? context.function : "?") + ")";
    }
    writeLine(programErr, line);
}

} // namespace

void printLine(const std::string& line) {
    writeLine(std::cout, line);
}

void printNote(const std::string& line) {
    writeLine(programErr, line);
}

void showProgress(const std::string& text) {
    // On a non-terminal the text is not even stored, so erase and draw do nothing there.
    if (!stderrIsTerminal()) {
        return;
    }
    const std::lock_guard<std::mutex> lock(consoleMutex);
    progressText = text;
    drawProgressLocked();
}

void clearProgress() {
    const std::lock_guard<std::mutex> lock(consoleMutex);
    // Erased before clearing, since erasing is skipped once the text is empty.
    eraseProgressLocked();
    progressText.clear();
}

ModuleLogOutput::ModuleLogOutput(Verbosity verbosity) {
    showEveryLogLine.store(verbosity == Verbosity::Verbose);
    qInstallMessageHandler(showModuleMessage);
}

ModuleLogOutput::~ModuleLogOutput() {
    // Passing null restores Qt's default handler, not any handler that was installed before this
    // object.
    qInstallMessageHandler(nullptr);
}

} // namespace folderfeed
