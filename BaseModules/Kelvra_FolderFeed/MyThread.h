#pragma once

#include "CaptureJob.h"

#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <memory>

// The capture worker. Each start loads one capture and then ends; it runs no
// event loop.
class MyThread : public QThread {
    Q_OBJECT

public:
    MyThread() = default;

    // Starts loading job: on the worker thread, or on the calling thread when
    // no worker thread can be started. Only when readyForCapture().
    void startCapture(std::shared_ptr<folderfeed::CaptureJob> job);

    // Whether a capture can start on this object. Waits for a thread that has
    // finished loading and is ending; false while the thread is still loading
    // (a capture that was abandoned) or when it was started by the parent of
    // a forked process, where it does not exist.
    bool readyForCapture();

    // False for an object whose thread the parent of a forked process
    // started: that thread does not exist here.
    bool startedInThisProcess() const;

protected:
    void run() override;

private:
    // Handed to the thread when it starts.
    std::shared_ptr<folderfeed::CaptureJob> job_;
    std::atomic<bool> loading_{false};
    qint64 startedInProcess_ = 0;
};
