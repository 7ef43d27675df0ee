#include "support/LabProgram.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QProcessEnvironment>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "device/base/QtText.hpp"
#include "support/Lab.hpp"
#include "support/Wait.hpp"

namespace qr::test {
namespace {

QString pathText(const std::filesystem::path& path) {
    return toQString(path.string());
}

// Fields of /proc/<pid>/stat after the command name, which may hold blanks
// and parentheses itself: state, parent, process group.
struct ProcessStat {
    char state = 0;
    long group = 0;
};

std::optional<ProcessStat> readStat(const std::filesystem::path& statFile) {
    std::ifstream in(statFile);
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    const auto end = line.rfind(')');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(end + 1));
    ProcessStat stat;
    long parent = 0;
    if (!(fields >> stat.state >> parent >> stat.group)) {
        return std::nullopt;
    }
    return stat;
}

QProcessEnvironment programEnvironment(const LabProgram::Options& options) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A setting of the caller's environment would override the lab's file.
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("QUILLON_")) &&
            name != QLatin1String("QUILLON_DEV_LOG")) {
            env.remove(name);
        }
    }
    env.insert(QStringLiteral("QUILLON_BUILD_SETTINGS"), pathText(options.buildSettings));
    if (!options.certificatePin.empty()) {
        const QString flags = env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   (flags.isEmpty() ? QString() : flags + QLatin1Char(' ')) +
                       QStringLiteral("--ignore-certificate-errors-spki-list=") +
                       toQString(options.certificatePin));
    }
    // The browser engine of the sign-in window refuses to start as root with
    // its sandbox on, and the lab runs as root.
    if (::geteuid() == 0 && !env.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"))) {
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    return env;
}

}  // namespace

bool processRuns(int pid) {
    const auto stat = readStat("/proc/" + std::to_string(pid) + "/stat");
    return stat && stat->state != 'Z';
}

std::vector<int> LabProgram::groupMembers() const {
    std::vector<int> out;
    if (group_ <= 0) {
        return out;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto stat = readStat(entry.path() / "stat");
        if (stat && stat->group == group_ && stat->state != 'Z') {
            out.push_back(std::stoi(name));
        }
    }
    return out;
}

QString LabProgram::startScript() {
    return QStringLiteral(QR_LAB_PROGRAM_SCRIPT);
}

LabProgram::LabProgram(Options options) : options_(std::move(options)) {
    std::string why;
    if (!inLabNamespace(&why)) {
        throw std::runtime_error("refusing to start the program outside the lab network: " + why);
    }
    process_.setProcessEnvironment(programEnvironment(options_));
    process_.setProcessChannelMode(options_.forwardOutput ? QProcess::ForwardedChannels
                                                          : QProcess::ForwardedErrorChannel);
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setChildProcessModifier([] {
        // A group of its own, so that a stop reaches every process it starts;
        // and it ends with this process, should this one die first.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    const QString certificate = options_.certificateFile.empty()
                                    ? QStringLiteral("-")
                                    : toQString(options_.certificateFile);
    process_.start(QStringLiteral("unshare"),
                   QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                               QStringLiteral("private"), QStringLiteral("--"),
                               QStringLiteral("/bin/sh"), startScript(), pathText(options_.profile),
                               certificate, toQString(options_.executable)} +
                       options_.arguments);
    if (!process_.waitForStarted(10000)) {
        throw std::runtime_error("cannot start the program: " +
                                 process_.errorString().toStdString());
    }
    group_ = process_.processId();
}

LabProgram::~LabProgram() {
    stop();
}

bool LabProgram::running() const {
    return process_.state() != QProcess::NotRunning;
}

bool LabProgram::waitForExit(int timeoutMillis) {
    return waitUntil([this] { return !running(); }, timeoutMillis);
}

std::optional<int> LabProgram::exitCode() const {
    if (running() || process_.exitStatus() != QProcess::NormalExit) {
        return std::nullopt;
    }
    return process_.exitCode();
}

void LabProgram::stop(std::chrono::milliseconds grace) {
    if (group_ <= 0) {
        return;
    }
    // The group outlives its first process while anything it started still
    // runs (a daemon of the keyring, a helper of the browser engine), and its
    // number is not handed out again before its last member has ended.
    const auto group = static_cast<pid_t>(-group_);
    const auto ended = [&] { return !running() && groupMembers().empty(); };
    if (!ended()) {
        ::kill(group, SIGTERM);
        if (!waitUntil(ended, static_cast<int>(grace.count()))) {
            ::kill(group, SIGKILL);
            waitUntil(ended, 5000);
        }
    }
    if (ended()) {
        group_ = 0;
    }
}

QByteArray LabProgram::output() {
    return process_.readAllStandardOutput();
}

}  // namespace qr::test
