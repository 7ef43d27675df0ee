#pragma once

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace qr::test {

// A Qt thread that runs its event loop inside another network namespace, so
// that every socket made on it belongs to that namespace (a simulated
// controller on its lab host).
// Runs `body` on the thread of `context` and waits for it; an exception it
// throws is passed on to the caller. Must not be called from that thread.
void runBlockingOn(QObject* context, const std::function<void()>& body);

class NamespaceThread {
public:
    // `namespaceFd` is taken over and closed; -1 stays in the caller's namespace.
    explicit NamespaceThread(int namespaceFd);
    ~NamespaceThread();
    NamespaceThread(const NamespaceThread&) = delete;
    NamespaceThread& operator=(const NamespaceThread&) = delete;

    // Runs `body` on the thread and waits for it; exceptions are passed on.
    void run(const std::function<void()>& body);
    // Runs `body` on the thread without waiting.
    void post(std::function<void()> body);

    // Objects living on the thread are made and destroyed through run().
    QObject* context() const { return context_; }

private:
    class Thread;
    std::unique_ptr<Thread> thread_;
    QObject* context_ = nullptr;
};

}  // namespace qr::test
