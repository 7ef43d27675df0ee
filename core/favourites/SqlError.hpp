#pragma once

#include <QString>

#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "device/log/Log.hpp"

class QSqlError;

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

    // True only when the file itself is beyond use: corrupt, not a database, or
    // holding a schema that is not ours. Busy, locked and I/O failures are not.
    bool isDamage() const { return damage_; }

private:
    SqlError(std::string kind, std::string message, bool damage)
        : Error(std::move(kind), std::move(message)), damage_(damage) {}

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

}  // namespace qr
