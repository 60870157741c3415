#include "Kelvra_FolderFeed.h"

#include "CaptureSelection.h"
#include "ModuleState.h"
#include "MyThread.h"
#include "ParameterString.h"
#include "ProvenanceProperties.h"
#include "base/CancellationOff.h"
#include "base/NeverDestroyed.h"
#include "collectSubFolders.h"
#include "lifetime/CaptureDrain.h"
#include "lifetime/LibraryPin.h"
#include "lifetime/ModuleLock.h"
#include "lifetime/StuckWorkers.h"
#include "lifetime/TimeLimits.h"

#include "CaptureProvenance.h"

#include <QDebug>
#include <QString>

#include <iostream>
#include <iterator>
#include <limits>

// The module's own code; the names the design fixes stay outside it.
using namespace folderfeed;

namespace {

struct ModuleWideState {
    std::string paramText;
    std::string cameraName;
    std::string paramField2;
    int paramNumber = 1;
    std::string rootFolder;
    std::vector<std::string> subFolders;
    int folderIndex = 0;
    std::vector<cv::Mat> pendingImages;
    std::atomic<bool> captureDone{false};
    // Counted since the last applyParam, for the host's provenance.
    std::int64_t capturesSinceApply = 0;
    std::int64_t wrapsSinceApply = 0;
};

ModuleWideState& moduleWideState() {
    static NeverDestroyed<ModuleWideState> state;
    return state.get();
}

} // namespace

std::string& paramText = moduleWideState().paramText;
std::string& cameraName = moduleWideState().cameraName;
std::string& paramField2 = moduleWideState().paramField2;
int& paramNumber = moduleWideState().paramNumber;
std::string& rootFolder = moduleWideState().rootFolder;
std::vector<std::string>& subFolders = moduleWideState().subFolders;
int& folderIndex = moduleWideState().folderIndex;
std::vector<cv::Mat>& pendingImages = moduleWideState().pendingImages;
std::atomic<bool>& captureDone = moduleWideState().captureDone;

void releaseModuleState() noexcept {
    std::string().swap(paramText);
    std::string().swap(cameraName);
    std::string().swap(paramField2);
    std::string().swap(rootFolder);
    std::vector<std::string>().swap(subFolders);
    std::vector<cv::Mat>().swap(pendingImages);
}

namespace {

// The number that the end-of-capture log line has always carried; hosts that
// parse the log may look for it.
constexpr int runEndMarker = 174;

// The folder that the next capture takes, the folder index after it, and
// whether it starts the folder list again.
struct NextCapture {
    std::optional<std::string> folder;
    int folderIndexAfter = 0;
    bool wraps = false;
};

NextCapture nextCapture() {
    if (cameraModeFor(cameraName) == CameraMode::Unknown || subFolders.empty()) {
        // Captures under an unknown camera name advance the index without
        // ever wrapping it: it stops short of overflowing.
        return {std::nullopt,
                folderIndex < std::numeric_limits<int>::max() ? folderIndex + 1 : folderIndex};
    }
    const int index = folderIndex < 0 || static_cast<std::size_t>(folderIndex) >= subFolders.size()
                          ? 0
                          : folderIndex;
    return {subFolders[static_cast<std::size_t>(index)], index + 1, index != folderIndex};
}

// A worker whose thread the parent of a forked process started does not
// exist here: its object is left alone for good, and counts for nothing.
void keepStuckWorker(MyThread* worker) noexcept {
    if (worker->startedInThisProcess()) {
        stuckWorkers().keep(worker);
    }
}

void warnAboutCapture(const std::string& folder, const char* what) {
    qWarning() << "[WARN] " << folder.c_str() << what;
}

} // namespace

Kelvra_FolderFeed::Kelvra_FolderFeed() : workerThread(new MyThread) {}

Kelvra_FolderFeed::~Kelvra_FolderFeed() {
    if (workerThread != nullptr) {
        workerThread->exit(0);
        workerThread->wait(1);
        // A QThread deleted while its thread runs aborts the whole host
        // process. A thread that has loaded its capture ends by itself at
        // once; one still stuck in an abandoned capture is kept until it
        // ends.
        if (workerThread->readyForCapture()) {
            delete workerThread;
        } else {
            keepStuckWorker(workerThread);
        }
        workerThread = nullptr;
    }
    qDebug() << "[INFO] "
             << " delete success!";
}

bool Kelvra_FolderFeed::setParam(void* /*hostArg*/, const QByteArray& param) {
    const ModuleCall call;
    if (!call.moduleOpen()) {
        return true;
    }
    captureDone.store(false, std::memory_order_relaxed);
    paramText = param.toStdString();
    return true;
}

bool Kelvra_FolderFeed::applyParam(void* /*hostArg*/) {
    const ModuleCall call;
    if (!call.moduleOpen()) {
        return false;
    }
    const ParameterString fields = parseParameterString(paramText);
    if (fields.form == ParameterString::Form::Rejected) {
        return false;
    }
    if (fields.form == ParameterString::Form::NoThirdComma) {
        // The message calls the string malformed, so the configuration is
        // refused as a whole rather than half applied and reported as done.
        std::cout << "输入字符串格式错误，找不到第三个逗号。" << std::endl;
        return false;
    }
    moduleWideState().capturesSinceApply = 0;
    moduleWideState().wrapsSinceApply = 0;
    cameraName = fields.camera;
    paramField2 = fields.field2;
    paramNumber = std::stoi(fields.number);
    rootFolder = fields.root;
    collectSubFolders(rootFolder, subFolders);
    return true;
}

bool Kelvra_FolderFeed::run() {
    const ModuleCall call;
    if (!call.moduleOpen()) {
        return true;
    }
    qDebug() << "[INFO] "
             << " run start" << QString::fromStdString(paramText);
    CaptureAccount account;
    account.number = moduleWideState().capturesSinceApply++;
    loadNextCapture(account);
    account.wraps = moduleWideState().wrapsSinceApply;
    if (account.outcome != nullptr) {
        publishProvenance(*this, account);
    }
    captureDone.store(false, std::memory_order_relaxed);
    qDebug() << "[INFO] " << runEndMarker << " run end";
    return true;
}

void Kelvra_FolderFeed::loadNextCapture(CaptureAccount& account) {
    NextCapture next = nextCapture();
    if (next.wraps) {
        ++moduleWideState().wrapsSinceApply;
    }
    const std::string folder = next.folder.value_or(std::string());
    account.folder = folder;
    if (!next.folder) {
        account.outcome = provenance::outcome::noFolder;
    } else if (stuckWorkers().stillStuck() >= maxStuckCaptures) {
        // Another thread would most likely get stuck on the same share.
        folderIndex = next.folderIndexAfter;
        account.outcome = provenance::outcome::skipped;
        account.detail = "capture skipped: earlier captures are still stuck loading";
        warnAboutCapture(folder, account.detail.c_str());
        return;
    }
    CaptureTicket ticket = captureDrain().beginCapture();
    if (!ticket) {
        return; // the process is exiting
    }
    auto job = std::make_shared<CaptureJob>(cameraName, std::move(next.folder), std::move(ticket));
    if (!workerThread->readyForCapture()) {
        replaceWorker();
    }
    workerThread->startCapture(job);
    if (!captureDrain().waitUntilFinished(job->finished,
                                          CaptureDrain::Clock::now() + captureDeadline)) {
        // The thread may be stuck for good, in code of this library.
        keepLibraryLoaded();
        folderIndex = next.folderIndexAfter;
        replaceWorker();
        qWarning() << "[WARN] " << folder.c_str() << "capture abandoned: not loaded within"
                   << captureDeadline.count() << "s";
        account.outcome = provenance::outcome::abandoned;
        account.detail = "capture abandoned: not loaded within " +
                         std::to_string(captureDeadline.count()) + " s";
        return;
    }
    // Handed over whole or not at all: after the room is made, nothing fails.
    pendingImages.reserve(pendingImages.size() + job->images.size());
    std::move(job->images.begin(), job->images.end(), std::back_inserter(pendingImages));
    folderIndex = next.folderIndexAfter;
    account.sources = std::move(job->sources);
    const std::string failure = std::move(job->failure);
    job.reset();
    if (!account.outcome) {
        account.outcome =
            failure.empty() ? provenance::outcome::loaded : provenance::outcome::failed;
    }
    if (!failure.empty()) {
        // Logged here rather than on the worker: the host's message handler
        // runs on the host's own thread, where it may call the module.
        warnAboutCapture(folder, failure.c_str());
        account.detail = failure;
    }
}

void Kelvra_FolderFeed::replaceWorker() {
    auto fresh = std::make_unique<MyThread>();
    keepStuckWorker(workerThread);
    workerThread = fresh.release();
}

bool Kelvra_FolderFeed::getResult(std::vector<cv::Mat>& images, void* /*hostArg*/) {
    const ModuleCall call;
    if (!call.moduleOpen()) {
        return false;
    }
    if (pendingImages.empty()) {
        return false;
    }
    // Copies of the handles, not of the pixels; appending copies keeps every
    // pending image in place should the caller's list fail to grow.
    images.insert(images.end(), pendingImages.begin(), pendingImages.end());
    pendingImages.clear();
    return true;
}

extern "C" Base* create() {
    const CancellationOff cancellationOff(CancellationOff::Pending::WaitsForTheCaller);
    qDebug() << "[INFO] "
             << "Kelvra_FolderFeed create success!";
    return new Kelvra_FolderFeed;
}

extern "C" void destory(Base* module) {
    const CancellationOff cancellationOff;
    delete module;
    qDebug() << "[INFO] "
             << "Kelvra_FolderFeed  destory success!";
}
