/*
 * Runs RemoteAgentProcessor on a QThread of its own and lets the owning thread reach it only
 * through calls queued on that thread's event loop. spawn blocks on the semaphore until run has
 * built the processor, started it and published `context` and `processor`. stop queues a shutdown
 * whose completion quits the loop, and waits with a bound. inspect queues a body and blocks until
 * it returns. Both pointers are set only while run is inside its loop.
 */
#include "device/engine/EngineWorker.hpp"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QDeadlineTimer>
#include <QThread>

#include "device/engine/RemoteAgentProcessor.hpp"

namespace qr {

class EngineWorker::Thread : public QThread {
public:
    Thread(WorkerPort mainPort, Scheduler& scheduler)
        : mainPort_(std::move(mainPort)), scheduler_(scheduler) {}

    QSemaphore started;
    QObject* context = nullptr;
    RemoteAgentProcessor* processor = nullptr;

protected:
    void run() override {
        QObject localContext;
        RemoteAgentProcessor engine(mainPort_, scheduler_);
        context = &localContext;
        processor = &engine;
        engine.run();
        // Released only after engine.run() has posted the port message, so spawn never returns
        // before the pointers are set.
        started.release();
        exec();
        // Reached once quit ends exec; the pointers are cleared so any call queued later finds no
        // processor and does nothing.
        engine.stop();
        processor = nullptr;
        context = nullptr;
    }

private:
    WorkerPort mainPort_;
    Scheduler& scheduler_;
};

namespace {
// The engine bounds its own shutdown by the close-flush time on its clock; a
// clock that does not move (in tests) must not hold the program's exit.
constexpr int shutdownGraceMillis = 5000;
}  // namespace

std::unique_ptr<EngineWorker> EngineWorker::spawn(WorkerPort mainPort, Scheduler& scheduler) {
    std::unique_ptr<EngineWorker> worker(new EngineWorker());
    worker->thread_ = std::make_unique<Thread>(std::move(mainPort), scheduler);
    worker->thread_->start();
    worker->thread_->started.acquire();
    return worker;
}

EngineWorker::~EngineWorker() {
    stop();
}

void EngineWorker::stop() {
    // A finished thread makes a second call return here.
    if (!thread_ || thread_->isFinished()) {
        return;
    }
    Thread* thread = thread_.get();
    QMetaObject::invokeMethod(
        thread->context,
        [thread] {
            if (thread->processor) {
                thread->processor->shutdown([thread] { thread->quit(); });
            } else {
                thread->quit();
            }
        },
        Qt::QueuedConnection);
    // If the grace time passes, quit is called from this thread and the wait becomes unbounded.
    if (!thread_->wait(QDeadlineTimer(shutdownGraceMillis))) {
        thread_->quit();
        thread_->wait();
    }
}

void EngineWorker::inspect(const std::function<void(RemoteAgentProcessor&)>& body) {
    if (!thread_ || thread_->isFinished() || !thread_->context) {
        return;
    }
    Thread* thread = thread_.get();
    QMetaObject::invokeMethod(
        thread->context,
        [thread, &body] {
            if (thread->processor) {
                body(*thread->processor);
            }
        },
        Qt::BlockingQueuedConnection);
}

}  // namespace qr
