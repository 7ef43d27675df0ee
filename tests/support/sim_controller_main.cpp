// One simulated controller in whatever network namespace the tool is started
// in, e.g. `ip netns exec qrlab-1234-1 sim_controller --identifier Talvo11A`.
// It prints one line per frame it receives and stops on SIGINT or SIGTERM; it
// refuses to start where it sees any address outside the lab network.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "support/SimController.hpp"

namespace {

using qr::DeviceIdentifier;
using qr::DeviceState;
using qr::OpCode;

int gSignalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing useful can be done about a full pipe: a stop is pending anyway.
    [[maybe_unused]] const auto ignored = ::write(gSignalPipe[1], &byte, 1);
}

// The tool answers whoever polls, so it stays off any real network: every
// IPv4 address it can see must be loopback or one of the lab's 10.99.0.0/16.
bool onLabNetworkOnly(std::string* stray) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        *stray = "(cannot list interfaces)";
        return false;
    }
    bool ok = true;
    for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        sockaddr_in address{};
        std::memcpy(&address, it->ifa_addr, sizeof address);
        const qr::Ipv4Address ip(ntohl(address.sin_addr.s_addr));
        const bool loopback = (ip.value() >> 24) == 127;
        const bool lab = (ip.value() >> 16) == 0x0A63;
        if (!loopback && !lab) {
            *stray = ip.toString();
            ok = false;
        }
    }
    ::freeifaddrs(list);
    return ok;
}

std::uint64_t number(const QString& text, std::uint64_t max, const char* what) {
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 0);
    if (!ok || value > max) {
        throw std::invalid_argument(std::string("bad ") + what + ": " + text.toStdString());
    }
    return value;
}

DeviceIdentifier identifierFrom(const QString& text) {
    const std::string name = text.toStdString();
    if (auto byText = DeviceIdentifier::fromText(name)) {
        return *byText;
    }
    if (auto byName = DeviceIdentifier::fromName(name)) {
        return *byName;
    }
    throw std::invalid_argument("unknown identifier: " + name);
}

OpCode opCodeFrom(const QString& text) {
    if (auto byName = OpCode::fromName(text.toStdString())) {
        return *byName;
    }
    if (auto byCode = OpCode::fromCode(static_cast<long long>(number(text, 0xFFFF, "op code")))) {
        return *byCode;
    }
    throw std::invalid_argument("unknown op code: " + text.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
    // Lines reach a reading pipe as they are written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sim_controller"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A simulated lighting controller for the lab network."));
    parser.addHelpOption();
    auto option = [&](const char* name, const char* help, const char* value = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (value != nullptr) {
            o.setValueName(QString::fromLatin1(value));
        }
        parser.addOption(o);
    };
    option("identifier", "Wire text or name of the device identifier (Talvo11A).", "id");
    option("serial", "Serial number (1).", "n");
    option("firmware", "Firmware version (1).", "n");
    option("name", "Device name (Sim).", "text");
    option("tcp-port", "TCP port to report and listen on (2431).", "port");
    option("state", "Device state: standAlone or live (live).", "state");
    option("password", "Device password of a Brond 1.", "text");
    option("no-tcp", "Do not listen for TCP clients.");
    option("split", "Cut each TCP write into chunks of this many bytes.", "bytes");
    option("merge", "Gather this many TCP frames into one write.", "n");
    option("delay", "Wait this long before each TCP write.", "ms");
    option("drop-op", "Never send TCP frames with this op code (name or number).", "op");
    option("drop-every", "Never send every Nth TCP frame.", "n");
    option("close-after", "Close a TCP link after it received this many frames.", "n");
    parser.process(app);

    qr::test::SimController::Options options;
    qr::test::TcpFaults faults;
    try {
        auto& id = options.identity;
        auto text = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
        auto has = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
        // A numeric option, when given, into its field; `max` keeps it inside the field.
        auto numberInto = [&](auto& field, const char* name, std::uint64_t max, const char* what) {
            if (has(name)) {
                field = static_cast<std::remove_reference_t<decltype(field)>>(
                    number(text(name), max, what));
            }
        };
        if (has("identifier")) {
            id.identifier = identifierFrom(text("identifier"));
        }
        numberInto(id.serial, "serial", 0xFFFFFFFF, "serial");
        numberInto(id.firmwareVersion, "firmware", 0xFFFF, "firmware");
        if (has("name")) {
            id.name = text("name").toStdString();
        }
        numberInto(id.tcpPort, "tcp-port", 0xFFFF, "port");
        if (has("state")) {
            const auto state = DeviceState::fromName(text("state").toStdString());
            if (!state) {
                throw std::invalid_argument("unknown state: " + text("state").toStdString());
            }
            id.deviceState = *state;
        }
        if (has("password")) {
            id.devicePassword = text("password").toStdString();
        }
        options.listenTcp = !has("no-tcp");
        const auto big = std::numeric_limits<std::uint32_t>::max();
        numberInto(faults.splitSize, "split", big, "split");
        numberInto(faults.mergeFrames, "merge", big, "merge");
        numberInto(faults.writeDelay, "delay", big, "delay");
        for (const QString& op : parser.values(QStringLiteral("drop-op"))) {
            faults.dropOpCodes.push_back(opCodeFrom(op));
        }
        numberInto(faults.dropEvery, "drop-every", big, "drop-every");
        numberInto(faults.closeAfterFrames, "close-after", big, "close-after");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sim_controller: %s\n", error.what());
        return 2;
    }

    if (std::string stray; !onLabNetworkOnly(&stray)) {
        std::fprintf(stderr,
                     "sim_controller: refusing to run beside a real network (%s); start it with "
                     "`ip netns exec <lab host namespace>`\n",
                     stray.c_str());
        return 2;
    }
    if (::pipe(gSignalPipe) != 0) {
        std::perror("sim_controller: pipe");
        return 1;
    }
    QSocketNotifier stop(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);

    try {
        qr::test::SimController sim(options);
        sim.setFaults(faults);
        sim.setFrameObserver([](const qr::test::SimFrame& frame) {
            std::printf("rx %s\n", frame.describe().c_str());
        });
        const auto identity = sim.identity();
        std::printf("ready %s udp 2430 tcp %s\n",
                    std::string(identity.identifier.wireText()).c_str(),
                    options.listenTcp ? std::to_string(sim.listeningPort()).c_str() : "off");
        const int code = QCoreApplication::exec();
        std::printf("stopped\n");
        return code;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sim_controller: %s\n", error.what());
        return 1;
    }
}
