#include "core/favourites/SqlSession.hpp"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace qr {

const QVariant& SqlRow::value(const QString& name) const {
    const auto found = index_->constFind(name);
    if (found == index_->constEnd()) {
        throw SqlError::invalidData("The result has no column " + name.toStdString());
    }
    return values_.at(*found);
}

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

}  // namespace qr
