/*
 * Links every `WorkerPort` copy to one `ReceivePort` through a shared state: a mutex, the
 * receiving `QObject` and the handler. `post` queues a call onto the receiver's thread with a Qt
 * queued invocation. Closing the receive port nulls the receiver, which drops later posts and
 * calls still pending.
 */
#include "device/engine/WorkerPort.hpp"

#include <QMetaObject>
#include <QObject>

#include <mutex>

namespace qr {

struct WorkerPort::Shared {
    std::mutex mutex;
    QObject* receiver = nullptr;
    std::shared_ptr<Handler> handler;
};

void WorkerPort::post(WorkerMessagePtr message) const {
    // A default-made port has no shared state, so posting to it does nothing; null messages are
    // ignored too.
    if (!shared_ || !message) {
        return;
    }
    std::lock_guard lock(shared_->mutex);
    if (shared_->receiver == nullptr) {
        return;
    }
    // The handler is held by the posted call, so a message that arrives just
    // as the port closes finds it still alive; the closed check drops it.
    std::weak_ptr<Shared> weak = shared_;
    QMetaObject::invokeMethod(
        shared_->receiver,
        [weak, handler = shared_->handler, message = std::move(message)] {
            // A weak reference keeps pending calls from holding the state alive; once every port
            // is gone, the call does nothing.
            const auto shared = weak.lock();
            if (!shared) {
                return;
            }
            {
                // The receiver is checked again because `close` may have run between post and
                // delivery. The lock is released before the handler runs, so the handler can post
                // or close without locking the non-recursive mutex twice.
                std::lock_guard inner(shared->mutex);
                if (shared->receiver == nullptr) {
                    return;
                }
            }
            (*handler)(message);
        },
        Qt::QueuedConnection);
}

bool WorkerPort::isOpen() const {
    if (!shared_) {
        return false;
    }
    std::lock_guard lock(shared_->mutex);
    return shared_->receiver != nullptr;
}

ReceivePort::ReceivePort(WorkerPort::Handler handler)
    : shared_(std::make_shared<WorkerPort::Shared>()), receiver_(std::make_unique<QObject>()) {
    shared_->receiver = receiver_.get();
    // The handler is shared so queued calls can hold it.
    shared_->handler = std::make_shared<WorkerPort::Handler>(std::move(handler));
}

ReceivePort::~ReceivePort() {
    close();
}

void ReceivePort::close() {
    std::lock_guard lock(shared_->mutex);
    // `shared_` is kept, so existing ports still see the closed state.
    shared_->receiver = nullptr;
}

}  // namespace qr
