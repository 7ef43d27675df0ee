#include "app/SingleCopy.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <string>

#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr const char* tag = "main";
// What a later start asks, and what the running copy answers once its window
// came to the front.
constexpr const char* frontRequest = "front\n";
constexpr const char* frontAnswer = "ok\n";
// The running copy's socket name: this prefix and random hex digits.
constexpr const char* socketPrefix = "quillon-remote-";
constexpr int socketRandomWords = 4;
// A later start may find the lock taken before the copy that took it listens.
constexpr int retryMillis = 50;

QString copyFile(const QString& folder, const char* ending) {
    return folder + QStringLiteral("/copy-") + copyMachineName() + QLatin1String(ending);
}

// The user the process at the other end of `socket` runs as; -1 when that
// cannot be told.
long peerUser(qintptr socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (socket < 0 ||
        ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return -1;
    }
    return static_cast<long>(credentials.uid);
}

bool peerIsThisUser(const QLocalSocket& socket) {
    return peerUser(socket.socketDescriptor()) == static_cast<long>(::geteuid());
}

QString newSocketName() {
    QString name = QLatin1String(socketPrefix);
    for (int i = 0; i < socketRandomWords; ++i) {
        name += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                         QLatin1Char('0'));
    }
    return name;
}

// The socket name the running copy wrote beside the lock; empty while there
// is none (or not one of ours).
QString readSocketName(const QString& addressFile) {
    QFile file(addressFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString name = QString::fromLatin1(file.read(256)).trimmed();
    const qsizetype digits = name.size() - qsizetype(std::char_traits<char>::length(socketPrefix));
    if (!name.startsWith(QLatin1String(socketPrefix)) || digits != socketRandomWords * 8) {
        return {};
    }
    return name;
}

}  // namespace

QString copyMachineName() {
    // A name the file system takes as part of a file's name.
    QString name = QSysInfo::machineHostName();
    for (QChar& c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.') ||
              c == QLatin1Char('_')) ||
            c.unicode() > 0x7f) {
            c = QLatin1Char('_');
        }
    }
    return name.isEmpty() || name.startsWith(QLatin1Char('.')) ? QStringLiteral("unnamed-host")
                                                               : name;
}

QString userCopyFolder(const QString& dataFolder) {
    if (!QDir::isAbsolutePath(dataFolder)) {
        return {};
    }
    const QString folder = QDir::cleanPath(dataFolder);
    const QByteArray path = QFile::encodeName(folder);
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return {};
    }
    // Looked at and mended through one descriptor, so that what is checked
    // is what is changed.
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    struct stat info {};
    bool own =
        ::fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    constexpr mode_t othersWrite = S_IWGRP | S_IWOTH;
    if (own && (info.st_mode & othersWrite) != 0) {
        logInfo(tag, "The data folder could be written by other users; now only this user may");
        own = ::fchmod(descriptor, (info.st_mode & 07777) & ~othersWrite) == 0 &&
              ::fstat(descriptor, &info) == 0 && (info.st_mode & othersWrite) == 0;
    }
    ::close(descriptor);
    return own ? folder : QString();
}

FirstCopy::FirstCopy(std::unique_ptr<QLockFile> lock, const QString& addressFile)
    : lock_(std::move(lock)), addressFile_(addressFile) {
    server_.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    bool reachable = server_.listen(newSocketName());
    if (reachable) {
        QSaveFile address(addressFile_);
        reachable = address.open(QIODevice::WriteOnly) &&
                    address.write(server_.serverName().toLatin1() + '\n') > 0 && address.commit();
    }
    if (!reachable) {
        logError(tag, "Later starts of the program cannot reach this copy",
                 server_.errorString().toStdString());
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            // The socket has no folder to keep others out: another user's
            // process may connect, and is not answered.
            if (!peerIsThisUser(*peer)) {
                logInfo(tag, "A process of another user asked for this copy; it is not answered");
                peer->abort();
                peer->deleteLater();
                continue;
            }
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] { answer(*peer); });
            // What it wrote before this end was looked at.
            answer(*peer);
        }
    });
}

FirstCopy::~FirstCopy() {
    server_.close();
    // Before the lock goes: a later start never reads a name nobody listens on
    // once it could take the lock.
    QFile::remove(addressFile_);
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

// Asks the copy listening on `socketName` to bring its window to the front;
// true once it says it did. `reached` is set once it is connected to a
// process of this user's; `strangerSeen` once one of another user's listened
// there.
bool askToComeToFront(const QString& socketName, const QDeadlineTimer& deadline, bool* reached,
                      bool* strangerSeen) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    // Anyone may listen on a name of the abstract namespace: only a process
    // of this user's is the running copy.
    if (!peerIsThisUser(socket)) {
        if (!*strangerSeen) {
            logError(tag,
                     "The socket named beside the lock is another user's; this start does not "
                     "hand over to it");
        }
        *strangerSeen = true;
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
    const QString addressFile = copyFile(folder, ".address");
    auto lock = std::make_unique<QLockFile>(copyFile(folder, ".lock"));
    // Held for as long as the copy runs: only a holder that is gone makes
    // it stale, never its age.
    lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(handoverMillis);
    bool reached = false;
    bool strangerSeen = false;
    for (;;) {
        if (lock->tryLock(0)) {
            claim.outcome = CopyClaim::Outcome::first;
            claim.first.reset(new FirstCopy(std::move(lock), addressFile));
            return claim;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            return claim;
        }
        const QString socketName = readSocketName(addressFile);
        if (!socketName.isEmpty() &&
            askToComeToFront(socketName, deadline, &reached, &strangerSeen)) {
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
