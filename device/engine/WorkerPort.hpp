#pragma once

#include <functional>
#include <memory>

#include "device/engine/WorkerMessages.hpp"

class QObject;

namespace qr {

// A handle that posts message objects to a receiver on another thread. Posts
// are thread-safe and arrive in the order they were made; once the receiver is
// closed, posts are dropped. Copies of a port share the one receiver.
class WorkerPort {
public:
    using Handler = std::function<void(const WorkerMessagePtr&)>;

    WorkerPort() = default;

    void post(WorkerMessagePtr message) const;
    bool isOpen() const;

private:
    friend class ReceivePort;
    struct Shared;
    explicit WorkerPort(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

// The receiving end: made on the thread that handles the messages, which get
// delivered there by that thread's event loop.
class ReceivePort {
public:
    explicit ReceivePort(WorkerPort::Handler handler);
    ~ReceivePort();
    ReceivePort(const ReceivePort&) = delete;
    ReceivePort& operator=(const ReceivePort&) = delete;

    WorkerPort sendPort() const { return WorkerPort(shared_); }
    void close();

private:
    std::shared_ptr<WorkerPort::Shared> shared_;
    std::unique_ptr<QObject> receiver_;
};

// The first message of the worker: its own port.
class PortWorkerMessage final : public FromWorkerMessage {
public:
    explicit PortWorkerMessage(WorkerPort portIn) : port(std::move(portIn)) {}
    void accept(FromWorkerMessageVisitor& visitor) const override { visitor.visit(*this); }
    std::string text() const override { return "PortWorkerMessage"; }
    const WorkerPort port;
};

}  // namespace qr
