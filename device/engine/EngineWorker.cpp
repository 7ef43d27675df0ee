#include "device/engine/EngineWorker.hpp"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include "device/engine/RemoteAgentProcessor.hpp"

namespace qr {

class EngineWorker::Thread : public QThread {
public:
    Thread(WorkerPort mainPort, const MonotonicClock& clock)
        : mainPort_(std::move(mainPort)), clock_(clock) {}

    QSemaphore started;
    QObject* context = nullptr;
    RemoteAgentProcessor* processor = nullptr;

protected:
    void run() override {
        QObject localContext;
        RemoteAgentProcessor engine(mainPort_, clock_);
        context = &localContext;
        processor = &engine;
        engine.run();
        started.release();
        exec();
        engine.stop();
        processor = nullptr;
        context = nullptr;
    }

private:
    WorkerPort mainPort_;
    const MonotonicClock& clock_;
};

std::unique_ptr<EngineWorker> EngineWorker::spawn(WorkerPort mainPort,
                                                  const MonotonicClock& clock) {
    std::unique_ptr<EngineWorker> worker(new EngineWorker());
    worker->thread_ = std::make_unique<Thread>(std::move(mainPort), clock);
    worker->thread_->start();
    worker->thread_->started.acquire();
    return worker;
}

EngineWorker::~EngineWorker() {
    stop();
}

void EngineWorker::stop() {
    if (!thread_ || thread_->isFinished()) {
        return;
    }
    thread_->quit();
    thread_->wait();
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
