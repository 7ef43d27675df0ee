/*
 * Starts Node on a peer script with the given variables laid over the system environment,
 * forwarding its stderr and splitting its stdout into lines. The constructor polls those lines
 * until a "listening" record gives the port. Lines pile up in lines_ until takeLines hands them
 * over. The destructor resumes a paused peer, closes its input and waits, killing it if needed.
 */
#include "support/PeerProcess.hpp"

#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <stdexcept>

namespace qr::test {

QString PeerProcess::peersDir() {
    return QStringLiteral(QR_PEERS_DIR);
}

PeerProcess::PeerProcess(Options options) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A name given twice takes the later value, and any given name overrides the system's.
    for (const auto& [name, value] : options.environment) {
        env.insert(name, value);
    }
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(peersDir());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("node"), QStringList{options.script} + options.arguments);
    if (!process_.waitForStarted(10000)) {
        throw std::runtime_error("Cannot start node: " + process_.errorString().toStdString());
    }
    // The record stays for the wrapper: it reads every line from the first.
    std::size_t looked = 0;
    std::optional<int> port;
    // Polls for up to 20 seconds; looked keeps its place between polls, so each line is parsed
    // only once.
    waitUntil(
        [&] {
            readOutput();
            for (; looked < lines_.size() && !port; ++looked) {
                // A line that is not a JSON object parses to an empty object and is skipped.
                const QJsonObject record = QJsonDocument::fromJson(lines_[looked]).object();
                if (record.value(QLatin1String("kind")) == QLatin1String("listening")) {
                    port = record.value(QLatin1String("port")).toInt();
                }
            }
            return port.has_value();
        },
        20000);
    if (!port) {
        throw std::runtime_error(options.name + " did not start listening");
    }
    port_ = *port;
}

PeerProcess::~PeerProcess() {
    // A stopped process could not read the closed input and end, so it is continued first.
    if (paused_) {
        resume();
    }
    process_.closeWriteChannel();  // the peer ends when its input closes
    // The peer gets 5 seconds to end on its own before it is killed.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void PeerProcess::writeLine(const QByteArray& line) {
    process_.write(line + '\n');
}

std::vector<QByteArray> PeerProcess::takeLines() {
    readOutput();
    return std::exchange(lines_, {});
}

void PeerProcess::readOutput() {
    // Takes what the pipe holds now, not only what the event loop has read.
    while (process_.waitForReadyRead(0)) {
    }
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    // A trailing partial line stays in pending_ until its newline arrives: "a\nb" yields "a" and
    // keeps "b".
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (!line.trimmed().isEmpty()) {
            lines_.push_back(line);
        }
    }
}

void PeerProcess::pause() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGSTOP);
    paused_ = true;
}

void PeerProcess::resume() {
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
    paused_ = false;
}

}  // namespace qr::test
