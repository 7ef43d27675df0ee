#include "core/favourites/SqlError.hpp"

#include <QSqlError>

namespace qr {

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
    return SqlError("SqliteException", std::move(message), damage);
}

SqlError SqlError::invalidData(std::string message) {
    return SqlError("InvalidDataException", std::move(message), false);
}

SqlError SqlError::schemaMismatch(std::string message) {
    return SqlError("SchemaMismatchException", std::move(message), true);
}

SqlError SqlError::unavailable(std::string message) {
    return SqlError("DatabaseUnavailableException", std::move(message), false);
}

SqlError SqlError::closed() {
    return SqlError("DatabaseClosedException", "The database connection is closed", false);
}

SqlError SqlError::unexpected(const std::exception& error) {
    return SqlError("UnexpectedDatabaseException", errorText(error), false);
}

}  // namespace qr
