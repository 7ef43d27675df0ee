#include "core/favourites/SqlConnection.hpp"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace qr {

class SqlConnection::Thread : public QThread {
public:
    QSemaphore ready;
    QObject* context = nullptr;

protected:
    void run() override {
        QObject localContext;
        context = &localContext;
        ready.release();
        exec();
        context = nullptr;
    }
};

// Touched only on the worker, by one job at a time.
struct SqlConnection::State {
    QString connectionName;
    Opener opener;
    std::unique_ptr<SqlSession> session;
    bool closed = false;

    std::optional<SqlError> ensureOpen() {
        if (closed) {
            return SqlError::closed();
        }
        if (session) {
            return std::nullopt;
        }
        {
            // No handle may outlive closeDatabase() below, or removing the
            // connection would warn that it is still in use.
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
            if (database.isValid()) {
                session = std::make_unique<SqlSession>(database);
            }
        }
        if (!session) {
            closeDatabase();
            return SqlError::unavailable("The SQLite driver of Qt SQL is not available");
        }
        try {
            if (opener) {
                opener(*session);
            }
        } catch (const SqlError& error) {
            closeDatabase();
            return error;
        } catch (const std::exception& error) {
            closeDatabase();
            return SqlError::unexpected(error);
        }
        return std::nullopt;
    }

    void closeDatabase() {
        if (session) {
            session->database().close();
            session.reset();
        }
        // Every handle on the connection is gone now, so removing it is quiet.
        if (QSqlDatabase::contains(connectionName)) {
            QSqlDatabase::removeDatabase(connectionName);
        }
    }
};

SqlConnection::SqlConnection(const QString& name, Opener opener)
    : state_(std::make_shared<State>()),
      thread_(std::make_unique<Thread>()),
      receiver_(std::make_unique<QObject>()) {
    static std::atomic<int> counter{0};
    state_->connectionName = name + QLatin1Char('-') + QString::number(++counter);
    state_->opener = std::move(opener);
    thread_->setObjectName(name);
    thread_->start();
    thread_->ready.acquire();
}

SqlConnection::~SqlConnection() {
    Thread* thread = thread_.get();
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        thread->context,
        [thread, state] {
            state->closeDatabase();
            thread->quit();
        },
        Qt::QueuedConnection);
    thread->wait();
}

void SqlConnection::post(Task task, bool needsDatabase) {
    QObject* receiver = receiver_.get();
    std::shared_ptr<State> state = state_;
    QMetaObject::invokeMethod(
        thread_->context,
        [task = std::move(task), state, receiver, needsDatabase]() mutable {
            Completion completion;
            if (needsDatabase) {
                const std::optional<SqlError> failure = state->ensureOpen();
                completion =
                    failure ? task(nullptr, &*failure) : task(state->session.get(), nullptr);
            } else {
                completion = task(nullptr, nullptr);
            }
            // The receiver outlives the thread, so it is still there.
            if (completion) {
                QMetaObject::invokeMethod(receiver, std::move(completion), Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

void SqlConnection::runWithoutDatabase(std::function<void()> job, std::function<void()> done) {
    post(
        [job = std::move(job), done = std::move(done)](SqlSession*,
                                                       const SqlError*) mutable -> Completion {
            try {
                if (job) {
                    job();
                }
            } catch (const std::exception& error) {
                logError("SqlConnection", "A job of the database worker failed", error);
            }
            return std::move(done);
        },
        false);
}

void SqlConnection::close(std::function<void()> done) {
    std::shared_ptr<State> state = state_;
    post(
        [state, done = std::move(done)](SqlSession*, const SqlError*) mutable -> Completion {
            state->closeDatabase();
            state->closed = true;
            return std::move(done);
        },
        false);
}

}  // namespace qr
