// qr_lab: the program in a lab of simulated controllers and cloud test
// servers, for trying it without hardware or an account.
//
//   qr_lab [--program PATH] [-- PROGRAM ARGUMENTS...]
//
// As root, it moves into a network namespace of its own, builds the lab world
// there (LabWorld), writes the lab's build settings into a temporary folder
// and starts the program (by default quillon-remote next to this tool) inside
// the same namespace with a temporary profile (LabProgram). When the program
// ends, or on SIGINT, SIGTERM or SIGHUP, it stops everything, removes the lab
// hosts and the folder, and exits with the program's status.

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/base/QtText.hpp"
#include "support/Lab.hpp"
#include "support/LabProgram.hpp"
#include "support/LabWorld.hpp"

namespace {

using qr::DeviceIdentifier;
using qr::test::LabWorld;

int gSignalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing useful can be done about a full pipe: a stop is pending anyway.
    [[maybe_unused]] const auto ignored = ::write(gSignalPipe[1], &byte, 1);
}

const char* usage =
    "usage: qr_lab [--program PATH] [-- PROGRAM ARGUMENTS...]\n"
    "Starts the program (default: quillon-remote next to qr_lab) in a lab network\n"
    "of simulated controllers and cloud test servers. Needs root.\n";

struct Arguments {
    std::string program;
    QStringList programArguments;
    bool help = false;
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) {
                out.programArguments << QString::fromLocal8Bit(argv[i]);
            }
        } else if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--program" && i + 1 < argc) {
            out.program = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (out.program.empty()) {
        std::error_code ec;
        const auto self = std::filesystem::canonical("/proc/self/exe", ec);
        out.program =
            (ec ? std::filesystem::path("quillon-remote") : self.parent_path() / "quillon-remote")
                .string();
    }
    return out;
}

const char* familyName(DeviceIdentifier identifier) {
    switch (identifier) {
        case DeviceIdentifier::talvo11A:
        case DeviceIdentifier::talvo11B:
        case DeviceIdentifier::talvo11D:
            return "Talvo 11";
        case DeviceIdentifier::brond3A:
            return "Brond 3";
        case DeviceIdentifier::brond5A:
            return "Brond 5";
        case DeviceIdentifier::brondU1:
            return "Brond 1";
        case DeviceIdentifier::talvo10A:
            return "Talvo 10";
        default:
            return "controller";
    }
}

// What someone trying the program needs to know; no key or secret in it.
void printGuide(LabWorld& world, const std::filesystem::path& folder) {
    std::printf(
        "\nQuillon Remote lab: simulated controllers and cloud test servers in a network\n"
        "of their own; nothing leaves this machine.\n\n"
        "Controllers (the Connect tab finds them):\n");
    for (std::size_t i = 0; i < world.controllerCount(); ++i) {
        const auto& controller = world.controller(i);
        const auto& identity = controller.setup().identity;
        std::string password;
        if (!controller.setup().password.empty()) {
            password = "  password \"" + controller.setup().password + "\"";
        }
        std::printf("  %-9s %-12s %-10s serial %u%s\n", familyName(identity.identifier),
                    ("\"" + identity.name + "\"").c_str(), controller.address().toString().c_str(),
                    identity.serial, password.c_str());
    }
    if (world.hasCloud()) {
        const auto& account = LabWorld::cloudAccount();
        std::printf(
            "\nCloud: \"Sign in\" signs in at once as the test user %s (%s);\n"
            "site \"%s\" lists the cloud device \"%s\".\n",
            account.displayName.c_str(), account.email.c_str(), account.siteName.c_str(),
            account.deviceName.c_str());
    }
    std::printf(
        "\nProfile of this run (preferences, favourites, keyring): %s\n"
        "It goes when the lab ends: close the program or press Ctrl+C.\n\n",
        (folder / "profile").string().c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::optional<Arguments> arguments = parse(argc, argv);
    if (!arguments || arguments->help) {
        std::fputs(usage, arguments ? stdout : stderr);
        return arguments ? 0 : 2;
    }
    if (::geteuid() != 0) {
        std::fprintf(stderr,
                     "qr_lab: the lab builds network namespaces and needs root; run it as root "
                     "(scripts/run --lab as root)\n");
        return 2;
    }
    if (::access(arguments->program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "qr_lab: no program at %s (give one with --program)\n",
                     arguments->program.c_str());
        return 2;
    }
    // While the process is still single-threaded.
    qr::test::enterLabNamespace();
    if (std::string why; !qr::test::inLabNamespace(&why)) {
        std::fprintf(stderr, "qr_lab: refusing to run outside the lab network: %s\n", why.c_str());
        return 2;
    }

    QCoreApplication app(argc, argv);
    if (::pipe(gSignalPipe) != 0) {
        std::perror("qr_lab: pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }

    int status = 1;
    try {
        QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/qr-lab-XXXXXX"));
        if (!folder.isValid()) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        const std::filesystem::path root = folder.path().toStdString();
        std::filesystem::create_directory(root / "profile");
        std::printf("qr_lab: building the lab\n");
        LabWorld world;
        world.writeBuildSettings(root / "build-settings.ini");
        printGuide(world, root);

        qr::test::LabProgram program({
            .executable = arguments->program,
            .arguments = arguments->programArguments,
            .buildSettings = root / "build-settings.ini",
            .profile = root / "profile",
            .certificateFile = world.certificate().certFile(),
            .certificatePin = world.certificate().publicKeyPin(),
        });
        QObject::connect(&program.process(), &QProcess::finished, &app,
                         [] { QCoreApplication::quit(); });
        bool stopped = false;
        QSocketNotifier stop(gSignalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &app, [&] {
            char byte = 0;
            [[maybe_unused]] const auto ignored = ::read(gSignalPipe[0], &byte, 1);
            stopped = true;
            QCoreApplication::quit();
        });
        if (program.running()) {
            QCoreApplication::exec();
        }
        std::printf("qr_lab: %s; stopping the lab\n",
                    stopped ? "asked to stop" : "the program has ended");
        program.stop();
        // A run cut short says so, as an interrupted command does.
        status = stopped ? 130 : program.exitCode().value_or(1);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qr_lab: %s\n", error.what());
    }
    std::printf("qr_lab: the lab is gone\n");
    return status;
}
