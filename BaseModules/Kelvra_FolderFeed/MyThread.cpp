#include "MyThread.h"

#include "lifetime/IdleEventDispatcher.h"

#include <QCoreApplication>

// The module's own code; the names the design fixes stay outside it.
using namespace folderfeed;

void MyThread::run() {
    // The thread's own owner of the job: an abandoned capture lives on with
    // its thread, and is gone with it.
    const std::shared_ptr<CaptureJob> job = std::move(job_);
    loadCapture(*job);
    loading_.store(false);
    captureDrain().finish(job->finished);
}

bool MyThread::startedInThisProcess() const {
    return startedInProcess_ == 0 || startedInProcess_ == QCoreApplication::applicationPid();
}

bool MyThread::readyForCapture() {
    if (!startedInThisProcess()) {
        return false;
    }
    if (loading_.load() && isRunning()) {
        return false;
    }
    // QThread::start does nothing while the previous capture's thread is
    // still ending, and the capture would then never load.
    wait();
    return true;
}

void MyThread::startCapture(std::shared_ptr<CaptureJob> job) {
    // Qt deletes a thread's dispatcher when the thread ends: one for each
    // start. QThread takes ownership.
    if (eventDispatcher() == nullptr) {
        setEventDispatcher(std::make_unique<IdleEventDispatcher>().release());
    }
    job_ = job;
    loading_.store(true);
    startedInProcess_ = QCoreApplication::applicationPid();
    try {
        start(QThread::InheritPriority);
    } catch (...) {
        job_.reset();
        loading_.store(false);
        throw;
    }
    if (!isRunning() && !isFinished()) {
        // The system refused a new thread (Qt has logged why). Load the
        // capture here instead, so the host still gets it.
        job_.reset();
        loadCapture(*job);
        loading_.store(false);
        captureDrain().finish(job->finished);
    }
}
