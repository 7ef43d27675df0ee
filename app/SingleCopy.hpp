#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalSocket;

namespace qr {

struct CopyClaim;

// This user's private folder for the running copy's lock and socket: the
// XDG_RUNTIME_DIR when it is an absolute folder of this user's that nobody
// else may enter; otherwise "quillon-remote/run" in the user's cache folder,
// made so. Never a shared folder such as /tmp, where another account could
// take the name first and so keep every copy from starting. Empty when
// neither can be had.
QString userRuntimeFolder();

// The one running copy of the program for this user: it holds the lock file
// in the runtime folder until it is destroyed, and listens on a socket beside
// it for later starts. A copy that crashed leaves a lock that counts as
// stale, since its process is gone.
class FirstCopy : public QObject {
public:
    FirstCopy(const FirstCopy&) = delete;
    FirstCopy& operator=(const FirstCopy&) = delete;
    ~FirstCopy() override;

    // Runs for every later start that hands over to this copy, on the event
    // loop, before that start is told its window came to the front.
    void onHandover(std::function<void()> comeToFront) { comeToFront_ = std::move(comeToFront); }

private:
    FirstCopy(std::unique_ptr<QLockFile> lock, const QString& socketPath);
    void answer(QLocalSocket& peer);
    friend CopyClaim claimUserCopy(const QString& folder);

    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    std::function<void()> comeToFront_;
};

struct CopyClaim {
    enum class Outcome {
        // This start is the user's running copy (`first`).
        first,
        // Another copy runs and was told to bring its window to the front.
        handedOver,
        // Another copy holds the lock but did not answer within handoverMillis.
        holderSilent,
        // No lock can be made here (no usable folder): nothing tells whether
        // another copy runs.
        noLock,
    };
    Outcome outcome = Outcome::noLock;
    std::unique_ptr<FirstCopy> first;
};

// Takes the lock of the user's running copy in `folder`, or hands over to the
// copy that holds it. Blocks, at most handoverMillis; runs before the event
// loop.
CopyClaim claimUserCopy(const QString& folder);

inline constexpr int handoverMillis = 10000;

}  // namespace qr
