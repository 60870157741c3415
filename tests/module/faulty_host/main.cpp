// folderfeed_faulty_host SCENARIO MODULE ROOT [SERVER_PID]: hosts that do to
// the module what real hosts and file systems do, each in a process of its
// own, reporting on standard output what they saw. ROOT holds capture folders
// of camera2 images; the exit status is 0 when the host saw what it should.
//
//   fork-exit           one thread captures while the main thread forks ten
//                       children that exit at once; each must be gone in 2 s
//   blocked-stderr      captures until the log line blocks on a standard
//                       error that nobody reads; another thread then exits
//   exit-handler        an exit handler, registered after loading the library
//                       and before the first call, collects the pending
//                       images and takes one more capture
//   exit-while-stuck    the first capture's read never returns; another
//                       thread exits meanwhile
//   unload-while-stuck  the first capture's read never returns; the host
//                       takes the next capture, unloads the library, and the
//                       file system then answers the read (SERVER_PID gets
//                       SIGUSR1)

#include "loading/ModuleLibrary.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Written with write(2): usable in exit handlers and after a fork, whatever
// the state of the standard streams.
void say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

void discardLog(QtMsgType, const QMessageLogContext&, const QString&) {}

// Writes each log line to standard error as it comes, without the C
// library's stream (and its lock).
void writeLogToStandardError(QtMsgType, const QMessageLogContext&, const QString& message) {
    const QByteArray line = message.toUtf8() + '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), line.size());
}

// Warnings are what the host shows its user; this host prints them.
void printWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) {
        say("log: " + message.toStdString());
    }
}

void configure(Base& module, const std::string& root) {
    module.setParam(nullptr, QByteArray::fromStdString("camera2,,1," + root));
    if (!module.applyParam(nullptr)) {
        say("configuration refused");
        std::_Exit(3);
    }
}

// The identities of one capture's images (each image's first pixel; -1 for
// an empty image), as "[1 2]".
std::string capture(Base& module) {
    module.run();
    std::vector<cv::Mat> images;
    module.getResult(images, nullptr);
    std::string ids = "[";
    for (const cv::Mat& image : images) {
        ids += (ids.size() > 1 ? " " : "") +
               std::to_string(image.empty() ? -1 : static_cast<int>(image.at<uchar>(0, 0)));
    }
    return ids + "]";
}

std::atomic<long long> exitStartedAt{0};

long long nowInMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Another thread of the host says "exiting" after delay, and exits.
void exitFromAnotherThreadAfter(std::chrono::milliseconds delay) {
    std::thread([delay] {
        std::this_thread::sleep_for(delay);
        say("exiting");
        exitStartedAt = nowInMilliseconds();
        std::exit(0);
    }).detach();
}

int forkExit(const std::string& modulePath, const std::string& root) {
    qInstallMessageHandler(discardLog);
    const ModuleLibrary library(modulePath);
    const ModulePtr module = library.createModule();
    configure(*module, root);
    std::atomic<bool> stop{false};
    std::thread capturer([&] {
        while (!stop.load()) {
            capture(*module);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int hung = 0;
    int failed = 0;
    for (int child = 0; child < 10; ++child) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::exit(0);
        }
        const auto start = Clock::now();
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (millisecondsSince(start) > 2000) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ++hung;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    stop.store(true);
    capturer.join();
    say("children hung " + std::to_string(hung) + ", failed " + std::to_string(failed));
    return failed == 0 ? 0 : 1;
}

int blockedStderr(const std::string& modulePath, const std::string& root) {
    // Standard error becomes a pipe that nobody reads, as small as the system
    // allows, and the log lines go there: a few dozen captures fill it.
    // (Qt's own handler would write them through the C library's stream,
    // whose lock the blocked line holds: the C++ library's own exit code,
    // which flushes std::cerr, would then wait for it for ever, module or
    // not.)
    int errorPipe[2];
    if (pipe(errorPipe) != 0 || dup2(errorPipe[1], STDERR_FILENO) < 0) {
        return 4;
    }
    fcntl(errorPipe[1], F_SETPIPE_SZ, 4096);
    qInstallMessageHandler(writeLogToStandardError);
    const ModuleLibrary library(modulePath);
    const ModulePtr module = library.createModule();
    configure(*module, root);
    exitFromAnotherThreadAfter(std::chrono::milliseconds(1500));
    for (;;) {
        capture(*module);
    }
}

Base* exitHandlerModule = nullptr;

int exitHandler(const std::string& modulePath, const std::string& root) {
    qInstallMessageHandler(discardLog);
    // Left loaded, with its object: the exit handler uses both.
    const auto* library = new ModuleLibrary(modulePath);
    std::atexit([] {
        std::vector<cv::Mat> images;
        const bool pending = exitHandlerModule->getResult(images, nullptr);
        say("at exit: pending " + std::string(pending ? "true " : "false ") +
            std::to_string(images.size()));
        say("at exit: capture " + capture(*exitHandlerModule));
    });
    exitHandlerModule = library->createModule().release();
    configure(*exitHandlerModule, root);
    exitHandlerModule->run();
    std::exit(0);
}

int exitWhileStuck(const std::string& modulePath, const std::string& root) {
    // Registered before the library is loaded, so it runs after the module
    // has closed: how long the exit took up to here.
    std::atexit([] {
        say("exit handlers done after " + std::to_string(nowInMilliseconds() - exitStartedAt) +
            " ms");
    });
    qInstallMessageHandler(discardLog);
    const ModuleLibrary library(modulePath);
    const ModulePtr module = library.createModule();
    configure(*module, root);
    exitFromAnotherThreadAfter(std::chrono::milliseconds(1000));
    module->run();
    say("run returned before the exit");
    return 1;
}

int unloadWhileStuck(const std::string& modulePath, const std::string& root, pid_t server) {
    qInstallMessageHandler(printWarnings);
    auto library = std::make_unique<ModuleLibrary>(modulePath);
    ModulePtr module = library->createModule();
    configure(*module, root);
    const auto start = Clock::now();
    // Taken before the time is read: the operands of + come in no set order.
    const std::string first = capture(*module);
    say("first " + first + " after " + std::to_string(millisecondsSince(start)) + " ms");
    say("second " + capture(*module));
    module.reset();
    library.reset();
    // The stuck read now returns, in a library that the host has unloaded.
    kill(server, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    say("survived");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: folderfeed_faulty_host SCENARIO MODULE ROOT [SERVER_PID]\n";
        return 2;
    }
    const std::string scenario = argv[1];
    if (scenario == "fork-exit") {
        return forkExit(argv[2], argv[3]);
    }
    if (scenario == "blocked-stderr") {
        return blockedStderr(argv[2], argv[3]);
    }
    if (scenario == "exit-handler") {
        return exitHandler(argv[2], argv[3]);
    }
    if (scenario == "exit-while-stuck") {
        return exitWhileStuck(argv[2], argv[3]);
    }
    if (scenario == "unload-while-stuck" && argc == 5) {
        return unloadWhileStuck(argv[2], argv[3], static_cast<pid_t>(std::stol(argv[4])));
    }
    std::cerr << "unknown scenario " << scenario << "\n";
    return 2;
}
