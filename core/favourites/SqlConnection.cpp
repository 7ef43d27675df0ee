#include "core/favourites/SqlConnection.hpp"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <atomic>

namespace qr {

// --- SqlError ---

SqlError SqlError::fromSqlite(const QSqlError& error) {
    bool numeric = false;
    const int extended = error.nativeErrorCode().toInt(&numeric);
    // The driver reports extended codes; their low byte is the primary code.
    const int code = numeric ? (extended & 0xFF) : 0;
    std::string message =
        (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString();
    if (numeric) {
        message += " (code " + std::to_string(extended) + ")";
    }
    const bool damage = code == sqliteCorrupt || code == sqliteNotADatabase;
    return SqlError("SqliteException", std::move(message), code, damage);
}

SqlError SqlError::invalidData(std::string message) {
    return SqlError("InvalidDataException", std::move(message), 0, false);
}

SqlError SqlError::schemaMismatch(std::string message) {
    return SqlError("SchemaMismatchException", std::move(message), 0, true);
}

SqlError SqlError::unavailable(std::string message) {
    return SqlError("DatabaseUnavailableException", std::move(message), 0, false);
}

SqlError SqlError::closed() {
    return SqlError("DatabaseClosedException", "The database connection is closed", 0, false);
}

SqlError SqlError::unexpected(const std::exception& error) {
    return SqlError("UnexpectedDatabaseException", errorText(error), 0, false);
}

// --- SqlRow ---

const QVariant& SqlRow::value(const QString& name) const {
    const auto found = index_->constFind(name);
    if (found == index_->constEnd()) {
        throw SqlError::invalidData("The result has no column " + name.toStdString());
    }
    return values_.at(*found);
}

// --- SqlSession ---

void SqlSession::run(QSqlQuery& query, const SqlStatement& statement) {
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql)) {
        throw SqlError::fromSqlite(query.lastError());
    }
    for (qsizetype i = 0; i < statement.values.size(); ++i) {
        query.bindValue(static_cast<int>(i), statement.values.at(i));
    }
    if (!query.exec()) {
        throw SqlError::fromSqlite(query.lastError());
    }
}

void SqlSession::execute(const SqlStatement& statement) {
    QSqlQuery query(database_);
    run(query, statement);
    while (query.isSelect() && query.next()) {
    }
    if (query.lastError().isValid()) {
        throw SqlError::fromSqlite(query.lastError());
    }
}

std::vector<SqlRow> SqlSession::select(const SqlStatement& statement,
                                       const std::vector<QString>& columnNames) {
    QSqlQuery query(database_);
    run(query, statement);
    const int count = query.record().count();
    if (static_cast<std::size_t>(count) != columnNames.size()) {
        throw SqlError::invalidData("The select yields " + std::to_string(count) +
                                    " columns, not " + std::to_string(columnNames.size()));
    }
    auto index = std::make_shared<SqlRow::Index>();
    for (std::size_t i = 0; i < columnNames.size(); ++i) {
        index->insert(columnNames[i], static_cast<qsizetype>(i));
    }
    std::vector<SqlRow> rows;
    while (query.next()) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) {
            values.append(query.value(i));
        }
        rows.emplace_back(index, std::move(values));
    }
    // A damaged page may only show while stepping through the rows.
    if (query.lastError().isValid()) {
        throw SqlError::fromSqlite(query.lastError());
    }
    return rows;
}

QVariant SqlSession::selectValue(const SqlStatement& statement) {
    QSqlQuery query(database_);
    run(query, statement);
    if (!query.next()) {
        if (query.lastError().isValid()) {
            throw SqlError::fromSqlite(query.lastError());
        }
        throw SqlError::invalidData("The select yields no row");
    }
    return query.value(0);
}

std::int64_t SqlSession::insert(const SqlStatement& statement) {
    QSqlQuery query(database_);
    run(query, statement);
    bool ok = false;
    const qlonglong rowid = query.lastInsertId().toLongLong(&ok);
    if (!ok) {
        throw SqlError::invalidData("The insert reported no rowid");
    }
    return rowid;
}

int SqlSession::update(const SqlStatement& statement) {
    QSqlQuery query(database_);
    run(query, statement);
    return query.numRowsAffected();
}

void SqlSession::begin() {
    if (!database_.transaction()) {
        throw SqlError::fromSqlite(database_.lastError());
    }
}

void SqlSession::commit() {
    if (!database_.commit()) {
        throw SqlError::fromSqlite(database_.lastError());
    }
}

void SqlSession::rollback() {
    // A failed statement may already have ended the transaction; nothing to
    // report then.
    database_.rollback();
}

// --- SqlConnection ---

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
