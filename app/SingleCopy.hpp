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

// The folder of this user's lock: `dataFolder`, the folder of the favourites
// database the lock keeps to one copy, so that every start that would open
// that database finds the same lock whatever its runtime or cache folders
// are. It is made, for this user alone, when missing; it must be a folder of
// this user's that nobody else may write into (a group's or others' write
// access to it is taken away), else another account could take the lock's
// name first. Empty when it is another user's or cannot be had.
QString userCopyFolder(const QString& dataFolder);

// The name of this machine as the lock's file names carry it: a home shared
// with other machines holds a lock of each, and one of another machine's
// copy, whose process cannot be looked at from here, stops no start here.
QString copyMachineName();

// The one running copy of the program for this user: it holds the lock file
// until it is destroyed, and listens for later starts on a socket of the
// abstract namespace (which no folder holds, so no runtime folder matters)
// with a name nobody can guess; beside the lock it writes that name, in a
// folder only this user may write into. A copy that crashed leaves a lock
// that counts as stale, since its process is gone.
class FirstCopy : public QObject {
public:
    FirstCopy(const FirstCopy&) = delete;
    FirstCopy& operator=(const FirstCopy&) = delete;
    ~FirstCopy() override;

    // Runs for every later start that hands over to this copy, on the event
    // loop, before that start is told its window came to the front.
    void onHandover(std::function<void()> comeToFront) { comeToFront_ = std::move(comeToFront); }

private:
    FirstCopy(std::unique_ptr<QLockFile> lock, const QString& addressFile);
    void answer(QLocalSocket& peer);
    friend CopyClaim claimUserCopy(const QString& folder);

    std::unique_ptr<QLockFile> lock_;
    QString addressFile_;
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

// Takes the lock of the user's running copy in `folder` (userCopyFolder), or
// hands over to the copy that holds it, once the socket named beside the
// lock proves to be this user's. Blocks, at most handoverMillis; runs before
// the event loop.
CopyClaim claimUserCopy(const QString& folder);

inline constexpr int handoverMillis = 10000;

}  // namespace qr
