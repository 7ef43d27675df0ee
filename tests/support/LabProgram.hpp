#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qr::test {

// The program started as a child process inside the lab network, as someone
// trying it out or an end-to-end test runs it: it shares this process's lab
// namespace (the engine broadcasts into the lab only) and gets, through
// tests/support/lab-program.sh,
// - the build settings of the lab (QUILLON_BUILD_SETTINGS; every other
//   QUILLON_ setting of the caller's environment is left out, QUILLON_DEV_LOG
//   excepted),
// - a profile of its own in `profile`: HOME and the XDG folders (preferences,
//   favourites, the web view's data) and a private session bus with a keyring,
//   so the caller's preferences and keyring stay untouched,
// - a mount namespace of its own in which the lab's certificate is the only
//   authority under /etc/ssl/certs, and the sign-in window's browser engine
//   accepts that certificate's key, so the lab's https and wss servers are
//   trusted and nothing else is,
// - the caller's display (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM).
// It runs in a process group of its own, which stop() ends as a whole.
// True while the process runs (a zombie no longer does).
bool processRuns(int pid);

class LabProgram {
public:
    struct Options {
        std::string executable;
        QStringList arguments{};
        std::filesystem::path buildSettings;
        // An empty folder for the profile; the caller removes it.
        std::filesystem::path profile;
        // PEM file of the lab's certificate and the base64 SHA-256 pin of its key.
        std::string certificateFile;
        std::string certificatePin;
        // The program's output goes to this process's; else its standard
        // output is kept for output().
        bool forwardOutput = true;
    };

    // Starts the program; throws std::runtime_error outside the lab network
    // (enterLabNamespace) or when it cannot start.
    explicit LabProgram(Options options);
    // Stops the program if it still runs.
    ~LabProgram();
    LabProgram(const LabProgram&) = delete;
    LabProgram& operator=(const LabProgram&) = delete;

    bool running() const;
    // Runs the event loop until the program has ended; false on time-out.
    bool waitForExit(int timeoutMillis);
    // The exit status once it ended by itself; none while it runs or when a
    // signal ended it.
    std::optional<int> exitCode() const;
    // Asks the program's whole process group to end (SIGTERM) and kills what
    // is left after `grace`.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

    // What it wrote on its standard output since the last call, when not forwarded.
    QByteArray output();

    // Emits finished() when the program ends.
    QProcess& process() { return process_; }

    // Where the build put lab-program.sh.
    static QString startScript();

    // The processes of its group that still run (zombies not counted): empty
    // once it ended and took everything it started with it.
    std::vector<int> groupMembers() const;

private:
    Options options_;
    QProcess process_;
    // The program's process group, until it is known to be gone.
    qint64 group_ = 0;
};

}  // namespace qr::test
