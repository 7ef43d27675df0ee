#include "core/favourites/SqlSession.hpp"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <string>
#include <type_traits>

namespace qr {

const QVariant& SqlRow::value(const QString& name) const {
    const auto found = index_->constFind(name);
    if (found == index_->constEnd()) {
        throw SqlError::invalidData("The result has no column " + name.toStdString());
    }
    return values_.at(*found);
}

SqlSession::SqlSession(QSqlDatabase database) : database_(std::move(database)) {}

SqlSession::~SqlSession() = default;

void SqlSession::run(QSqlQuery& query, const SqlStatement& statement) {
    query.setForwardOnly(true);
    if (!query.prepare(statement.sql)) {
        throw SqlError::fromSqlite(query.lastError());
    }
    bindAndExecute(query, statement);
}

void SqlSession::bindAndExecute(QSqlQuery& query, const SqlStatement& statement) {
    for (qsizetype i = 0; i < statement.values.size(); ++i) {
        query.bindValue(static_cast<int>(i), statement.values.at(i));
    }
    if (!query.exec()) {
        throw SqlError::fromSqlite(query.lastError());
    }
}

template <typename Use>
auto SqlSession::withQuery(const SqlStatement& statement, Use&& use)
    -> decltype(use(std::declval<QSqlQuery&>())) {
    if (!inTransaction_) {
        QSqlQuery query(database_);
        run(query, statement);
        return use(query);
    }
    std::unique_ptr<QSqlQuery>& slot = prepared_[statement.sql];
    if (!slot) {
        auto query = std::make_unique<QSqlQuery>(database_);
        query->setForwardOnly(true);
        if (!query->prepare(statement.sql)) {
            prepared_.erase(statement.sql);
            throw SqlError::fromSqlite(query->lastError());
        }
        slot = std::move(query);
    }
    QSqlQuery& query = *slot;
    bindAndExecute(query, statement);
    if constexpr (std::is_void_v<decltype(use(query))>) {
        use(query);
        query.finish();
    } else {
        auto result = use(query);
        query.finish();
        return result;
    }
}

void SqlSession::execute(const SqlStatement& statement) {
    withQuery(statement, [](QSqlQuery& query) {
        while (query.isSelect() && query.next()) {
        }
        if (query.lastError().isValid()) {
            throw SqlError::fromSqlite(query.lastError());
        }
    });
}

std::vector<SqlRow> SqlSession::select(const SqlStatement& statement,
                                       const std::vector<QString>& columnNames) {
    return withQuery(statement, [&columnNames](QSqlQuery& query) {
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
    });
}

QVariant SqlSession::selectValue(const SqlStatement& statement) {
    return withQuery(statement, [](QSqlQuery& query) {
        if (!query.next()) {
            if (query.lastError().isValid()) {
                throw SqlError::fromSqlite(query.lastError());
            }
            throw SqlError::invalidData("The select yields no row");
        }
        return query.value(0);
    });
}

std::int64_t SqlSession::insert(const SqlStatement& statement) {
    return withQuery(statement, [](QSqlQuery& query) {
        bool ok = false;
        const qlonglong rowid = query.lastInsertId().toLongLong(&ok);
        if (!ok) {
            throw SqlError::invalidData("The insert reported no rowid");
        }
        return static_cast<std::int64_t>(rowid);
    });
}

int SqlSession::update(const SqlStatement& statement) {
    return withQuery(statement, [](QSqlQuery& query) { return query.numRowsAffected(); });
}

void SqlSession::begin() {
    if (!database_.transaction()) {
        throw SqlError::fromSqlite(database_.lastError());
    }
    inTransaction_ = true;
}

void SqlSession::commit() {
    prepared_.clear();
    inTransaction_ = false;
    if (!database_.commit()) {
        throw SqlError::fromSqlite(database_.lastError());
    }
}

void SqlSession::rollback() {
    prepared_.clear();
    inTransaction_ = false;
    // A failed statement may already have ended the transaction; nothing to
    // report then.
    database_.rollback();
}

}  // namespace qr
