#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "device/log/Log.hpp"

class QObject;
class QSqlError;
class QSqlQuery;

namespace qr {

// Why a statement, the opening of a file or its schema check failed.
class SqlError : public Error {
public:
    // SQLite's primary result codes for a file that is damaged or no database.
    static constexpr int sqliteCorrupt = 11;
    static constexpr int sqliteNotADatabase = 26;

    static SqlError fromSqlite(const QSqlError& error);
    static SqlError invalidData(std::string message);
    static SqlError schemaMismatch(std::string message);
    static SqlError unavailable(std::string message);
    static SqlError closed();
    static SqlError unexpected(const std::exception& error);

    // SQLite's primary result code; 0 when the failure did not come from SQLite.
    int resultCode() const { return resultCode_; }
    // True only when the file itself is beyond use: corrupt, not a database, or
    // holding a schema that is not ours. Busy, locked and I/O failures are not.
    bool isDamage() const { return damage_; }

private:
    SqlError(std::string kind, std::string message, int resultCode, bool damage)
        : Error(std::move(kind), std::move(message)), resultCode_(resultCode), damage_(damage) {}

    int resultCode_;
    bool damage_;
};

// A value, or the failure that stands in its place.
template <typename T>
class SqlOutcome {
public:
    SqlOutcome(T value) : state_(std::move(value)) {}
    SqlOutcome(SqlError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const SqlError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, SqlError> state_;
};

// The result of a job that yields nothing.
struct SqlDone {};

// One statement with its bound values; texts never carry values.
struct SqlStatement {
    QString sql;
    QVariantList values;
};

// One result row, its values keyed by the names the select gave its columns.
class SqlRow {
public:
    using Index = QHash<QString, qsizetype>;

    SqlRow(std::shared_ptr<const Index> index, QVariantList values)
        : index_(std::move(index)), values_(std::move(values)) {}

    // Throws SqlError when the select has no column of that name.
    const QVariant& value(const QString& name) const;

private:
    std::shared_ptr<const Index> index_;
    QVariantList values_;
};

// The open connection as the worker's jobs see it; every call runs the
// statement at once and throws SqlError on failure.
class SqlSession {
public:
    explicit SqlSession(QSqlDatabase database) : database_(std::move(database)) {}

    QSqlDatabase& database() { return database_; }

    void execute(const SqlStatement& statement);
    // Rows keyed by `columnNames`, one name per selected column in order.
    std::vector<SqlRow> select(const SqlStatement& statement,
                               const std::vector<QString>& columnNames);
    // The first column of the single result row.
    QVariant selectValue(const SqlStatement& statement);
    // The rowid of the new row.
    std::int64_t insert(const SqlStatement& statement);
    // How many rows changed.
    int update(const SqlStatement& statement);

    // Runs `body` inside one transaction: committed when it returns, rolled
    // back when it throws.
    template <typename Body>
    auto transaction(Body&& body) -> decltype(body()) {
        begin();
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

private:
    void run(QSqlQuery& query, const SqlStatement& statement);
    void begin();
    void commit();
    void rollback();

    QSqlDatabase database_;
};

// One SQLite connection on a thread of its own. Jobs are issued from the
// thread that made the connection, run one after another on the worker in the
// order issued, and complete back on the issuing thread in the same order.
// The connection is opened by the first job that needs it; a failed open is
// reported to that job and tried again by the next one.
class SqlConnection {
public:
    // Opens session.database() (a QSQLITE connection not yet opened) and
    // readies it; runs on the worker and throws SqlError on failure.
    using Opener = std::function<void(SqlSession& session)>;

    SqlConnection(const QString& name, Opener opener);
    // Runs the jobs already issued, closes the database and ends the thread;
    // completions still pending are dropped. Must not run inside one of this
    // connection's own completions.
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    template <typename T>
    void run(std::function<T(SqlSession&)> job, std::function<void(SqlOutcome<T>)> done) {
        post(
            [job = std::move(job), done = std::move(done)](
                SqlSession* session, const SqlError* failure) mutable -> Completion {
                auto outcome = std::make_shared<SqlOutcome<T>>(
                    failure != nullptr ? SqlOutcome<T>(*failure) : runCatching(job, *session));
                return [done = std::move(done), outcome] {
                    if (done) {
                        done(std::move(*outcome));
                    }
                };
            },
            true);
    }

    // A job that needs no database (file work that must follow earlier jobs).
    void runWithoutDatabase(std::function<void()> job, std::function<void()> done);

    // Closes the database; every later job fails with the closed error.
    void close(std::function<void()> done);

private:
    using Completion = std::function<void()>;
    using Task = std::function<Completion(SqlSession* session, const SqlError* openFailure)>;

    template <typename T>
    static SqlOutcome<T> runCatching(const std::function<T(SqlSession&)>& job,
                                     SqlSession& session) {
        try {
            return SqlOutcome<T>(job(session));
        } catch (const SqlError& error) {
            return error;
        } catch (const std::exception& error) {
            return SqlError::unexpected(error);
        }
    }

    void post(Task task, bool needsDatabase);

    class Thread;
    struct State;
    std::shared_ptr<State> state_;
    std::unique_ptr<Thread> thread_;
    std::unique_ptr<QObject> receiver_;
};

}  // namespace qr
