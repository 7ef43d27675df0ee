/*
 * Runs a QThread that first joins the network namespace behind a file descriptor and reports
 * through a semaphore whether that worked. Only then does it run its event loop. A QObject moved
 * onto that thread is the target for blocking and queued calls.
 */
#include "support/NamespaceThread.hpp"

#include <sched.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSemaphore>

#include <exception>
#include <stdexcept>

namespace qr::test {

class NamespaceThread::Thread : public QThread {
public:
    explicit Thread(int fd) : fd_(fd) {}
    QSemaphore ready;
    bool entered = false;

protected:
    void run() override {
        if (fd_ >= 0) {
            // On success or failure alike, the descriptor is closed; -1 leaves the thread in the
            // caller's namespace.
            entered = ::setns(fd_, CLONE_NEWNET) == 0;
            ::close(fd_);
        } else {
            entered = true;
        }
        // Released only after entered is set, so the constructor reads the final value once
        // acquire returns.
        ready.release();
        if (entered) {
            exec();
        }
    }

private:
    int fd_;
};

NamespaceThread::NamespaceThread(int namespaceFd) : thread_(std::make_unique<Thread>(namespaceFd)) {
    thread_->start();
    thread_->ready.acquire();
    if (!thread_->entered) {
        // run() returned without starting an event loop, so wait() returns at once.
        thread_->wait();
        throw std::runtime_error("cannot enter the lab host's network namespace");
    }
    context_ = new QObject;
    context_->moveToThread(thread_.get());
}

NamespaceThread::~NamespaceThread() {
    QObject* context = context_;
    // The context is deleted on its own thread while the loop still runs; only then is the loop
    // stopped.
    run([context] { delete context; });
    thread_->quit();
    thread_->wait();
}

void NamespaceThread::run(const std::function<void()>& body) {
    runBlockingOn(context_, body);
}

void runBlockingOn(QObject* context, const std::function<void()>& body) {
    // The lambda captures by reference, which holds because the blocking connection waits until it
    // has finished. Its exception is caught there and rethrown on the caller's thread.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        context,
        [&] {
            try {
                body();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void NamespaceThread::post(std::function<void()> body) {
    QMetaObject::invokeMethod(context_, std::move(body), Qt::QueuedConnection);
}

}  // namespace qr::test
