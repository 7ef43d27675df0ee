// How fast a control reaches a controller, and what the engine costs when
// nothing happens. Runs the real engine in its worker thread against a
// simulated controller in a lab network of its own (root is needed for the
// network namespaces; nothing leaves the machine).
//
//   engine_bench [--samples N] [--paced-samples N] [--idle-seconds S]

#include <pthread.h>
#include <time.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchOptions.hpp"
#include "device/engine/EngineWorker.hpp"
#include "device/engine/RemoteAgentProcessor.hpp"
#include "device/log/Log.hpp"
#include "device/model/DeviceCreator.hpp"
#include "device/protocol/LoginKey.hpp"
#include "support/Lab.hpp"
#include "support/SimController.hpp"
#include "support/SimServices.hpp"
#include "support/Wait.hpp"

namespace {

using namespace qr;
using namespace qr::test;
using Clock = std::chrono::steady_clock;

const std::string benchKey = "BenchKey-012345";

struct MainSide {
    std::vector<WorkerMessagePtr> received;
    ReceivePort port{[this](const WorkerMessagePtr& m) { received.push_back(m); }};
    std::unique_ptr<EngineWorker> worker;
    WorkerPort toWorker;

    bool start() {
        worker = EngineWorker::spawn(port.sendPort());
        if (!waitUntil([&] { return !received.empty(); })) {
            return false;
        }
        toWorker = dynamic_cast<const PortWorkerMessage&>(*received.front()).port;
        return true;
    }

    bool sawEvent(Event event) const {
        for (const auto& m : received) {
            const auto* e = dynamic_cast<const EventWorkerMessage*>(m.get());
            if (e && e->event == event) {
                return true;
            }
        }
        return false;
    }

    // CPU time used so far by the worker's thread.
    double workerCpuSeconds() {
        clockid_t id{};
        worker->inspect([&](RemoteAgentProcessor&) { pthread_getcpuclockid(pthread_self(), &id); });
        timespec ts{};
        clock_gettime(id, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
};

// Scripts the controller on `sim` and connects the engine to it.
bool connectTo(MainSide& main, SimController& sim, const SimIdentity& identity,
               Ipv4Address address) {
    installLogin(sim, {.key = benchKey});
    answerAsAController(sim);
    auto device = DeviceCreator::createDevice(identity.identifier, 1, identity.name,
                                              identity.serial, address, {.port = 2431});
    main.received.clear();
    main.toWorker.post(std::make_shared<ConnectLocalWorkerMessage>(*device, std::nullopt));
    return waitUntil([&] { return main.sawEvent(Event::deviceConnected); }, 8000);
}

void report(const char* what, std::vector<double> micros) {
    if (micros.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) {
        return micros[std::min(micros.size() - 1,
                               static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
    };
    std::printf("%-34s samples=%zu p50=%.3f ms p99=%.3f ms max=%.3f ms\n", what, micros.size(),
                at(0.50) / 1000.0, at(0.99) / 1000.0, micros.back() / 1000.0);
}

// Posts one message per period and measures until the controller read it.
// With `interval`, a sample waits until that long after the last frame the
// controller got (a keep-alive included), so that the pacing interval has
// elapsed and only the engine's own delay is measured.
std::vector<double> latency(MainSide& main, SimController& sim, int samples,
                            std::chrono::milliseconds period,
                            std::chrono::milliseconds interval = std::chrono::milliseconds(0)) {
    std::vector<double> out;
    for (int i = 0; i < samples; ++i) {
        const auto due = Clock::now() + period;
        if (interval.count() > 0) {
            for (;;) {
                const auto frames = sim.frames();
                if (frames.empty() || Clock::now() - frames.back().receivedAt > interval) {
                    break;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
        }
        const std::size_t before = sim.frames().size();
        const auto sent = Clock::now();
        main.toWorker.post(std::make_shared<TXWorkerMessage>(
            std::make_shared<ZoneStatusTXMessage>(static_cast<std::uint16_t>(i)),
            std::string("dimmerSlider")));
        if (!sim.waitForFrames(before + 1, std::chrono::milliseconds(2000))) {
            std::fprintf(stderr, "sample %d never arrived\n", i);
            continue;
        }
        const auto frames = sim.frames();
        out.push_back(static_cast<double>(
            std::chrono::duration_cast<std::chrono::microseconds>(frames[before].receivedAt - sent)
                .count()));
        while (Clock::now() < due) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    return out;
}

double idleCpuPercent(MainSide& main, int seconds) {
    const double before = main.workerCpuSeconds();
    spinFor(seconds * 1000);
    return (main.workerCpuSeconds() - before) * 100.0 / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int samples = bench::intOption(argc, argv, "--samples", 2000);
    const int pacedSamples = bench::intOption(argc, argv, "--paced-samples", 500);
    const int idleSeconds = bench::intOption(argc, argv, "--idle-seconds", 30);

    enterLabNamespace();
    QCoreApplication app(argc, argv);
    setLogSink([](std::string_view) {});  // the engine's own lines would distort the timing
    LoginKey::set(benchKey);

    LabHost host(1);
    MainSide main;
    if (!main.start()) {
        std::fprintf(stderr, "the worker did not start\n");
        return 1;
    }

    std::printf("idle, disconnected: worker CPU %.3f %% of one core over %d s\n",
                idleCpuPercent(main, idleSeconds), idleSeconds);

    // Unpaced: a Brond 3 sends every message the moment it arrives.
    {
        SimIdentity brond3{.identifier = DeviceIdentifier::brond3A, .serial = 30, .name = "B3"};
        HostedSimController sim(host, brond3);
        if (!connectTo(main, *sim, brond3, host.hostAddress())) {
            std::fprintf(stderr, "could not connect the Brond 3\n");
            return 1;
        }
        report("unpaced (Brond 3), 100 Hz",
               latency(main, *sim, samples, std::chrono::milliseconds(10)));
        main.toWorker.post(std::make_shared<DisconnectWorkerMessage>());
        waitUntil([&] { return main.sawEvent(Event::deviceDisconnected); });
    }

    // Paced: a Talvo 11 at 20 messages a second, each sample after its interval.
    {
        SimIdentity talvo{.identifier = DeviceIdentifier::talvo11A, .serial = 11, .name = "T11"};
        HostedSimController sim(host, talvo);
        if (!connectTo(main, *sim, talvo, host.hostAddress())) {
            std::fprintf(stderr, "could not connect the Talvo 11\n");
            return 1;
        }
        report("paced (Talvo 11, rate 20), 16 Hz",
               latency(main, *sim, pacedSamples, std::chrono::milliseconds(62),
                       std::chrono::milliseconds(55)));
        std::printf("idle, connected: worker CPU %.3f %% of one core over %d s\n",
                    idleCpuPercent(main, idleSeconds), idleSeconds);
    }
    main.worker.reset();
    return 0;
}
