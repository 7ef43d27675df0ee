#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "core/favourites/SqlError.hpp"
#include "core/favourites/SqlSession.hpp"

class QObject;

namespace qr {

// The result of a job that yields nothing.
struct SqlDone {};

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
