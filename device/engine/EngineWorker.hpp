#pragma once

#include <functional>
#include <memory>

#include "device/base/Scheduler.hpp"
#include "device/engine/WorkerPort.hpp"

namespace qr {

class RemoteAgentProcessor;

// The background worker of the connection engine: a thread with its own event
// loop on which RemoteAgentProcessor lives. The two sides share nothing but
// ports. Destroying the worker shuts the engine down while its loop still runs
// (a connected device gets its quit message, the links hand over their last
// bytes) and waits for the thread to end.
class EngineWorker {
public:
    // Spawns the worker; its first message on `mainPort` is its own port.
    static std::unique_ptr<EngineWorker> spawn(WorkerPort mainPort,
                                               Scheduler& scheduler = Scheduler::system());
    ~EngineWorker();
    EngineWorker(const EngineWorker&) = delete;
    EngineWorker& operator=(const EngineWorker&) = delete;

    // Shuts the engine down and ends the thread; safe to call twice. Waits at
    // most a few seconds for the links to close before it ends the loop.
    void stop();

    // Runs `body` on the worker's thread against the processor and waits for it
    // (tests look at the engine's state this way).
    void inspect(const std::function<void(RemoteAgentProcessor&)>& body);

private:
    class Thread;
    EngineWorker() = default;
    std::unique_ptr<Thread> thread_;
};

}  // namespace qr
