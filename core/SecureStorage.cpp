#include "core/SecureStorage.hpp"

#include <qt6keychain/keychain.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>

#include "device/base/QtText.hpp"
#include "device/log/Log.hpp"

namespace qr {
namespace {

constexpr auto secretServiceName = "org.freedesktop.secrets";
// How long the reachability check of the secret service may take before the
// service counts as unreachable.
constexpr int busCheckTimeoutMillis = 5000;

std::string errorKind(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
            return "NoError";
        case QKeychain::EntryNotFound:
            return "EntryNotFound";
        case QKeychain::CouldNotDeleteEntry:
            return "CouldNotDeleteEntry";
        case QKeychain::AccessDeniedByUser:
            return "AccessDeniedByUser";
        case QKeychain::AccessDenied:
            return "AccessDenied";
        case QKeychain::NoBackendAvailable:
            return "NoBackendAvailable";
        case QKeychain::NotImplemented:
            return "NotImplemented";
        case QKeychain::OtherError:
            return "OtherError";
    }
    return "UnknownKeychainError";
}

// The store's own words for the failure. They name the store's trouble, never
// the data of the job.
Error jobError(const QKeychain::Job& job) {
    return Error(errorKind(job.error()), job.errorString().toStdString());
}

// Every job is made here, so that none can run with QtKeychain's fallback to
// a plain settings file, which would write the secret to disk unencrypted.
template <typename Job>
Job* newJob(const std::string& service, const std::string& key) {
    auto* job = new Job(toQString(service));
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(toQString(key));
    return job;
}

template <typename Job, typename Handler>
void startJob(Job* job, QObject* context, Handler handler) {
    QObject::connect(
        job, &QKeychain::Job::finished, context,
        [handler = std::move(handler)](QKeychain::Job* finished) { handler(*finished); });
    job->start();
}

// Whether a secret service is reachable: a session bus and a process owning
// the service's name on it. Asked only after a failure, to tell a missing
// store from one that failed.
void checkSecretService(QObject* context, std::function<void(bool reachable)> then) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        then(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << QString::fromLatin1(secretServiceName);
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, busCheckTimeoutMillis), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [then = std::move(then)](QDBusPendingCallWatcher* done) {
                         const QDBusPendingReply<bool> reply = *done;
                         done->deleteLater();
                         then(!reply.isError() && reply.value());
                     });
}

}  // namespace

SecureStorage::SecureStorage(std::string service)
    : service_(std::move(service)), context_(std::make_unique<QObject>()) {}

SecureStorage::~SecureStorage() = default;

void SecureStorage::write(const std::string& key, const std::string& value, DoneCallback done) {
    auto* job = newJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(toQString(value));
    // The store replaces an item with the same attributes in one step; deleting
    // first would lose the old value whenever the write then fails.
    startJob(job, context_.get(), [key, done = std::move(done)](const QKeychain::Job& finished) {
        const bool ok = finished.error() == QKeychain::NoError;
        if (!ok) {
            logError(tag, "Error while saving " + key + " from storage", jobError(finished));
        }
        if (done) {
            done(ok);
        }
    });
}

void SecureStorage::read(const std::string& key, ReadCallback done) {
    if (!done) {
        done = [](std::optional<std::string>) {};
    }
    auto* job = newJob<QKeychain::ReadPasswordJob>(service_, key);
    QObject* context = context_.get();
    startJob(job, context, [key, context, done = std::move(done)](const QKeychain::Job& finished) {
        const QKeychain::Error error = finished.error();
        if (error == QKeychain::NoError) {
            const auto& reader = static_cast<const QKeychain::ReadPasswordJob&>(finished);
            done(reader.textData().toStdString());
            return;
        }
        if (error == QKeychain::EntryNotFound) {
            done(std::nullopt);
            return;
        }
        const auto missing = [key] {
            logError(tag, "Missing Plugin Exception" + (" while getting " + key) + " from storage");
        };
        if (error == QKeychain::NoBackendAvailable) {
            missing();
            done(std::nullopt);
            return;
        }
        checkSecretService(
            context, [key, failure = jobError(finished), missing, done](bool reachable) {
                if (reachable) {
                    logError(tag, "Error while getting " + key + " from storage", failure);
                } else {
                    missing();
                }
                done(std::nullopt);
            });
    });
}

void SecureStorage::remove(const std::string& key, DoneCallback done) {
    auto* job = newJob<QKeychain::DeletePasswordJob>(service_, key);
    startJob(job, context_.get(), [key, done = std::move(done)](const QKeychain::Job& finished) {
        const QKeychain::Error error = finished.error();
        const bool ok = error == QKeychain::NoError || error == QKeychain::EntryNotFound;
        if (!ok) {
            logError(tag, "Error while deleting " + key + " from storage", jobError(finished));
        }
        if (done) {
            done(ok);
        }
    });
}

}  // namespace qr
