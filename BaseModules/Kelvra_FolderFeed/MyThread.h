#pragma once

#include "lifetime/CaptureDrain.h"

#include <QThread>

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One capture, from the host's request to its images. The host's thread makes
// it with what the capture needs of the module-wide state, and reads the
// results only once finished is set; until then the worker writes them, and
// touches nothing else of the module. A capture whose host stopped waiting
// (it did not finish in time) is let go of: its images are never handed over.
struct CaptureJob {
    CaptureJob(std::string camera, std::optional<std::string> folderToLoad, CaptureTicket ticket)
        : cameraName(std::move(camera)), folder(std::move(folderToLoad)),
          inProgress(std::move(ticket)) {}

    const std::string cameraName;
    // None: there is no folder to take, and nothing is loaded.
    const std::optional<std::string> folder;
    std::vector<cv::Mat> images;
    // What ended the loading early (an exception's text); empty if nothing did.
    std::string failure;
    std::atomic<bool> finished{false};
    // The capture counts as in progress until the last owner lets go of it.
    const CaptureTicket inProgress;
};

// The capture worker. Each start loads one capture and then ends; it runs no
// event loop.
class MyThread : public QThread {
    Q_OBJECT

public:
    MyThread() = default;

    // Starts loading job: on the worker thread, or on the calling thread when
    // no worker thread can be started. Only when readyForCapture().
    void startCapture(std::shared_ptr<CaptureJob> job);

    // Whether a capture can start on this object. Waits for a thread that has
    // finished loading and is ending; false while the thread is still loading
    // (a capture that was abandoned) or when it was started by the parent of
    // a forked process, where it does not exist.
    bool readyForCapture();

    // False for an object whose thread the parent of a forked process
    // started: that thread does not exist here.
    bool startedInThisProcess() const;

    // Gives back the memory that captures keep from one to the next; only
    // when no capture runs and none can start (the module is closed).
    static void releaseCaptureMemory();

    // How long after its last change a file counts as left alone
    // (CaptureDecoding::settleTime). Only a fuzz target, which writes its
    // files and captures them at once and knows that nobody else writes
    // them, sets another.
    static void setSettleTime(std::chrono::nanoseconds settle);

protected:
    void run() override;

private:
    // Handed to the thread when it starts.
    std::shared_ptr<CaptureJob> job_;
    std::atomic<bool> loading_{false};
    qint64 startedInProcess_ = 0;
};
