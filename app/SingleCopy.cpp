#include "app/SingleCopy.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <string>

#include "core/UserFolders.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* tag = "main";
constexpr const char* lockName = "quillon-remote.lock";
constexpr const char* socketName = "quillon-remote.socket";
// What a later start asks, and what the running copy answers once its window
// came to the front.
constexpr const char* frontRequest = "front\n";
constexpr const char* frontAnswer = "ok\n";
// A later start may find the lock taken before the copy that took it listens.
constexpr int retryMillis = 50;

// A folder (not a link to one) of this user's that nobody else may enter.
bool privateFolder(const QString& folder, bool followLink) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    const int status =
        followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    return status == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

}  // namespace

QString userRuntimeFolder() {
    // The runtime folder the login session made for this user; the rules for
    // it ask that it be the user's alone.
    const QString runtime = absoluteEnvironmentFolder("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (privateFolder(runtime, true)) {
            return runtime;
        }
        logError(tag, "XDG_RUNTIME_DIR is not a private folder of this user's; it is not used");
    }
    const QString cache = userCacheFolder();
    if (cache.isEmpty()) {
        return {};
    }
    const QString folder = cache + QStringLiteral("/quillon-remote/run");
    if (!QDir().mkpath(folder)) {
        return {};
    }
    ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
    return privateFolder(folder, false) ? folder : QString();
}

FirstCopy::FirstCopy(std::unique_ptr<QLockFile> lock, const QString& socketPath)
    : lock_(std::move(lock)) {
    // The lock is this copy's: a socket file there is a crashed copy's.
    QLocalServer::removeServer(socketPath);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socketPath)) {
        logError(tag, "Later starts of the program cannot reach this copy",
                 server_.errorString().toStdString());
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(*peer); });
            // What it wrote before this end was looked at.
            answer(*peer);
        }
    });
}

FirstCopy::~FirstCopy() {
    server_.close();
}

void FirstCopy::answer(QLocalSocket& peer) {
    const qsizetype requestBytes =
        static_cast<qsizetype>(std::char_traits<char>::length(frontRequest));
    if (peer.bytesAvailable() < requestBytes) {
        return;
    }
    if (peer.read(requestBytes) == frontRequest) {
        logInfo(tag,
                "Another start of the program hands over to this copy: its window comes to "
                "the front");
        if (comeToFront_) {
            comeToFront_();
        }
        peer.write(frontAnswer);
        peer.flush();
    }
    peer.disconnectFromServer();
}

namespace {

// Asks the copy listening at `socketPath` to bring its window to the front;
// true once it says it did.
bool askToComeToFront(const QString& socketPath, const QDeadlineTimer& deadline, bool* reached) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    *reached = true;
    socket.write(frontRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    const QByteArray expected(frontAnswer);
    QByteArray answer;
    while (answer.size() < expected.size() && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        answer += socket.read(expected.size() - answer.size());
    }
    return answer == expected;
}

}  // namespace

CopyClaim claimUserCopy(const QString& folder) {
    CopyClaim claim;
    if (folder.isEmpty()) {
        return claim;
    }
    const QString socketPath = folder + QLatin1Char('/') + QLatin1String(socketName);
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + QLatin1String(lockName));
    // Held for as long as the copy runs: only a holder that is gone makes
    // it stale, never its age.
    lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(handoverMillis);
    bool reached = false;
    for (;;) {
        if (lock->tryLock(0)) {
            claim.outcome = CopyClaim::Outcome::first;
            claim.first.reset(new FirstCopy(std::move(lock), socketPath));
            return claim;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            return claim;
        }
        if (askToComeToFront(socketPath, deadline, &reached)) {
            claim.outcome = CopyClaim::Outcome::handedOver;
            return claim;
        }
        // Once reached, the holder had its chance to answer.
        if (reached || deadline.hasExpired()) {
            claim.outcome = CopyClaim::Outcome::holderSilent;
            return claim;
        }
        QThread::msleep(retryMillis);
    }
}

}  // namespace qr
