#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/favourites/SqlError.hpp"

class QSqlQuery;

namespace qr {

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
    explicit SqlSession(QSqlDatabase database);
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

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
    static void bindAndExecute(QSqlQuery& query, const SqlStatement& statement);
    // Runs the statement and hands its query to `use`: inside a transaction
    // the query of a statement text is prepared once (a large show stores
    // three rows per scene in one), outside it is made for the call.
    template <typename Use>
    auto withQuery(const SqlStatement& statement, Use&& use)
        -> decltype(use(std::declval<QSqlQuery&>()));
    void begin();
    void commit();
    void rollback();

    QSqlDatabase database_;
    bool inTransaction_ = false;
    // Only while a transaction runs: none outlives it.
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared_;
};

}  // namespace qr
