#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/Wait.hpp"

namespace qr::test {

// A test peer of tests/peers, run by Node as a child process on loopback. It
// writes one JSON record per line, the first of them {"kind":"listening",
// "port":N}, reads commands one per line and ends when its input closes.
class PeerProcess {
public:
    struct Options {
        QString script;  // in tests/peers
        QStringList arguments;
        std::vector<std::pair<QString, QString>> environment;
        std::string name;  // in errors: "The agent server did not start listening"
    };

    static QString peersDir();

    // Starts the peer and waits until it listens.
    explicit PeerProcess(Options options);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return port_; }
    void writeLine(const QByteArray& line);
    // The lines that arrived since the last call, in order, without their
    // line ends; blank lines are left out.
    std::vector<QByteArray> takeLines();

    // Stops and continues the process (it then answers nothing).
    void pause();
    void resume();

private:
    void readOutput();

    QProcess process_;
    QByteArray pending_;
    std::vector<QByteArray> lines_;
    int port_ = 0;
    bool paused_ = false;
};

// A peer's records as the wrapper reads them, kept from the start.
template <typename Record>
class PeerRecords {
public:
    using Parse = std::function<Record(const QByteArray& line)>;

    PeerRecords(PeerProcess& process, Parse parse) : process_(&process), parse_(std::move(parse)) {}

    const std::vector<Record>& all() {
        for (const QByteArray& line : process_->takeLines()) {
            records_.push_back(parse_(line));
        }
        return records_;
    }

    // Runs the event loop until a record satisfies `match`.
    std::optional<Record> waitFor(const std::function<bool(const Record&)>& match,
                                  int timeoutMillis) {
        std::optional<Record> found;
        waitUntil(
            [&] {
                for (const Record& record : all()) {
                    if (match(record)) {
                        found = record;
                        return true;
                    }
                }
                return false;
            },
            timeoutMillis);
        return found;
    }

private:
    PeerProcess* process_;
    Parse parse_;
    std::vector<Record> records_;
};

}  // namespace qr::test
