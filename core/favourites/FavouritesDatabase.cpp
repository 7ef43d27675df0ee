#include "core/favourites/FavouritesDatabase.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace qr {

namespace {

QString quoted(const QString& identifier) {
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

std::int64_t integerOf(const QVariant& value, const char* what) {
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok) {
        throw SqlError::invalidData(std::string(what) + " is not a number");
    }
    return number;
}

// The columns of an existing table must be ours: names and order, types,
// NULL/NOT NULL and the primary key. Anything else is a file we cannot use.
void checkTable(SqlSession& session, const SqlTable& table) {
    const std::vector<SqlRow> rows = session.select(
        {QStringLiteral("PRAGMA table_info(") + quoted(table.name()) + QLatin1Char(')'), {}},
        {QStringLiteral("cid"), QStringLiteral("name"), QStringLiteral("type"),
         QStringLiteral("notnull"), QStringLiteral("dflt_value"), QStringLiteral("pk")});
    const std::vector<SqlColumn>& columns = table.columns();
    if (rows.size() != columns.size()) {
        throw SqlError::schemaMismatch("Table " + table.name().toStdString() + " has " +
                                       std::to_string(rows.size()) + " columns, expected " +
                                       std::to_string(columns.size()));
    }
    const std::vector<QString>& key = table.primaryKey();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const SqlRow& row = rows[i];
        const SqlColumn& column = columns[i];
        const auto keyAt = std::find(key.begin(), key.end(), column.name);
        const std::int64_t keyPosition =
            keyAt == key.end() ? 0 : static_cast<std::int64_t>(keyAt - key.begin()) + 1;
        const bool same =
            row.value(QStringLiteral("name")).toString() == column.name &&
            row.value(QStringLiteral("type"))
                    .toString()
                    .compare(column.type, Qt::CaseInsensitive) == 0 &&
            (integerOf(row.value(QStringLiteral("notnull")), "notnull") != 0) == !column.nullable &&
            integerOf(row.value(QStringLiteral("pk")), "pk") == keyPosition;
        if (!same) {
            throw SqlError::schemaMismatch("Column " + std::to_string(i) + " of table " +
                                           table.name().toStdString() + " is not " +
                                           column.name.toStdString());
        }
    }
}

void prepareSchema(SqlSession& session) {
    const FavouritesSchema& schema = FavouritesSchema::instance();
    const std::int64_t version =
        integerOf(session.selectValue({QStringLiteral("PRAGMA user_version"), {}}), "user_version");
    const std::int64_t tableCount = integerOf(
        session.selectValue({QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = ? "
                                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"),
                             {QStringLiteral("table")}}),
        "table count");
    if (version == 0 && tableCount == 0) {
        session.transaction([&session, &schema] {
            for (const SqlTable* table : schema.allTables()) {
                session.execute({table->createStatement(), {}});
            }
            session.execute(
                {QStringLiteral("PRAGMA user_version = %1").arg(FavouritesSchema::version), {}});
        });
        return;
    }
    if (version != 0 && version != FavouritesSchema::version) {
        throw SqlError::schemaMismatch("The favourites file has schema version " +
                                       std::to_string(version) + ", this program knows version " +
                                       std::to_string(FavouritesSchema::version));
    }
    for (const SqlTable* table : schema.allTables()) {
        checkTable(session, *table);
    }
    if (version == 0) {
        // Our tables without a version: adopt them.
        session.execute(
            {QStringLiteral("PRAGMA user_version = %1").arg(FavouritesSchema::version), {}});
    }
}

}  // namespace

const FavouritesSchema& FavouritesSchema::instance() {
    static const FavouritesSchema schema;
    return schema;
}

std::optional<QString> favouritesDatabasePath(const DirectoryProvider& directory) {
    const QString folder = directory ? directory() : QString();
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    return QDir(folder).filePath(QStringLiteral("favourites.sqlite"));
}

SqlConnection::Opener openFavouritesDatabaseFile(DirectoryProvider directory,
                                                 FavouritesDatabaseOptions options) {
    return [directory = std::move(directory), options](SqlSession& session) {
        const std::optional<QString> path = favouritesDatabasePath(directory);
        if (!path) {
            throw SqlError::unavailable(
                "The application support directory could not be determined");
        }
        const QString folder = QFileInfo(*path).absolutePath();
        if (!QDir().mkpath(folder)) {
            throw SqlError::unavailable("Could not create the folder " + folder.toStdString());
        }
        QSqlDatabase& database = session.database();
        database.setDatabaseName(*path);
        database.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options.busyTimeoutMillis));
        if (!database.open()) {
            throw SqlError::fromSqlite(database.lastError());
        }
        session.execute({QStringLiteral("PRAGMA foreign_keys = ON"), {}});
        prepareSchema(session);
    };
}

FavouritesDatabase::FavouritesDatabase(SqlConnection::Opener opener)
    : connection_(QStringLiteral("FavouritesDatabase"), std::move(opener)) {}

std::unique_ptr<FavouritesDatabase> createLazyDatabase(SqlConnection::Opener opener) {
    return std::make_unique<FavouritesDatabase>(std::move(opener));
}

SqlColumnValues sceneRowWhere(std::int64_t serial, const SceneRowKey& key) {
    const auto number = [](std::int64_t v) { return QVariant(static_cast<qlonglong>(v)); };
    return {{QStringLiteral("serial"), number(serial)},
            {QStringLiteral("scene_index"), number(key.sceneIndex)},
            {QStringLiteral("zone_index"), number(key.zoneIndex)}};
}

void FavouritesDatabase::selectScenesWithColours(std::int64_t serial,
                                                 Done<std::vector<SceneIndexeWithColours>> done) {
    const FavouritesSchema& schema = this->schema();
    connection_.run<std::vector<SceneIndexeWithColours>>(
        [&schema, serial](SqlSession& session) {
            const QString scenes = quoted(schema.sceneIndexes.name());
            const QString wheel = quoted(schema.favouriteWheelColours.name());
            const QString temperature = quoted(schema.favouriteTemperatureColours.name());
            const QString sql =
                QStringLiteral("SELECT ") + schema.sceneIndexes.joinedSelectList() +
                QStringLiteral(", ") + schema.favouriteWheelColours.joinedSelectList() +
                QStringLiteral(", ") + schema.favouriteTemperatureColours.joinedSelectList() +
                QStringLiteral(" FROM ") + scenes + QStringLiteral(" LEFT OUTER JOIN ") + wheel +
                QStringLiteral(" ON ") + wheel + QStringLiteral(".\"id\" = ") + scenes +
                QStringLiteral(".\"favourite_wheel_colours\" LEFT OUTER JOIN ") + temperature +
                QStringLiteral(" ON ") + temperature + QStringLiteral(".\"id\" = ") + scenes +
                QStringLiteral(".\"favourite_temperature_colours\" WHERE ") + scenes +
                QStringLiteral(".\"serial\" = ?");
            std::vector<QString> names = schema.sceneIndexes.resultNames(true);
            for (const SqlTable* table :
                 {static_cast<const SqlTable*>(&schema.favouriteWheelColours),
                  static_cast<const SqlTable*>(&schema.favouriteTemperatureColours)}) {
                const std::vector<QString> more = table->resultNames(true);
                names.insert(names.end(), more.begin(), more.end());
            }
            const QString wheelId = schema.favouriteWheelColours.name() + QStringLiteral(".id");
            const QString temperatureId =
                schema.favouriteTemperatureColours.name() + QStringLiteral(".id");

            std::vector<SceneIndexeWithColours> out;
            for (const SqlRow& row :
                 session.select({sql, {QVariant(static_cast<qlonglong>(serial))}}, names)) {
                SceneIndexeWithColours joined;
                joined.scene = schema.sceneIndexes.map(row, true);
                // A missing joined row shows as NULL in its primary key.
                if (!row.value(wheelId).isNull()) {
                    joined.wheelColours = schema.favouriteWheelColours.map(row, true);
                }
                if (!row.value(temperatureId).isNull()) {
                    joined.temperatureColours = schema.favouriteTemperatureColours.map(row, true);
                }
                out.push_back(std::move(joined));
            }
            return out;
        },
        std::move(done));
}

void FavouritesDatabase::insert(const SqlTable& table, SqlColumnValues values,
                                Done<std::int64_t> done) {
    connection_.run<std::int64_t>(
        [&table, values = std::move(values)](SqlSession& session) {
            return session.insert(table.insertStatement(values));
        },
        std::move(done));
}

void FavouritesDatabase::update(const SqlTable& table, SqlColumnValues values,
                                SqlColumnValues where, Done<int> done) {
    connection_.run<int>(
        [&table, values = std::move(values), where = std::move(where)](SqlSession& session) {
            return session.update(table.updateStatement(values, where));
        },
        std::move(done));
}

void FavouritesDatabase::insertDefaultRows(std::int64_t serial, bool insertDevice,
                                           std::vector<SceneRowKey> keys, Done<int> done) {
    const FavouritesSchema& schema = this->schema();
    connection_.run<int>(
        [&schema, serial, insertDevice, keys = std::move(keys)](SqlSession& session) {
            return session.transaction([&] {
                if (insertDevice) {
                    session.insert(schema.deviceSerials.insertStatement(
                        DeviceSerialsCompanion{serial}.toColumns()));
                }
                const SqlStatement emptyTemperature =
                    schema.favouriteTemperatureColours.insertStatement({});
                const SqlStatement emptyWheel = schema.favouriteWheelColours.insertStatement({});
                // A scene row that exists already (stored earlier, or an
                // earlier scene of this batch with the same indexes) keeps
                // its palettes; a second insert would only fail on the key.
                // The stored ones are read once: a large show has many.
                std::set<std::pair<std::int64_t, std::int64_t>> stored;
                const SqlStatement ofDevice = schema.sceneIndexes.selectStatement(
                    {{QStringLiteral("serial"), QVariant(static_cast<qlonglong>(serial))}});
                for (const SqlRow& found :
                     session.select(ofDevice, schema.sceneIndexes.resultNames(false))) {
                    const SceneIndexe row = schema.sceneIndexes.map(found, false);
                    stored.emplace(row.sceneIndex, row.zoneIndex);
                }
                const auto rowOf = [serial, insertDevice](const SceneRowKey& key,
                                                          std::int64_t wheel,
                                                          std::int64_t temperature) {
                    SceneIndexesCompanion row;
                    row.sceneIndex = key.sceneIndex;
                    row.zoneIndex = key.zoneIndex;
                    row.serial = serial;
                    row.isFavourite = insertDevice;
                    row.favouriteWheelColours = ColumnValue<std::optional<std::int64_t>>(wheel);
                    row.favouriteTemperatureColours =
                        ColumnValue<std::optional<std::int64_t>>(temperature);
                    return row.toColumns();
                };
                // Every row has the same columns: the statement is written
                // once and takes each row's values.
                SqlStatement insertRow =
                    schema.sceneIndexes.insertStatement(rowOf(SceneRowKey{}, 0, 0));
                int written = 0;
                for (const SceneRowKey& key : keys) {
                    if (!stored.emplace(key.sceneIndex, key.zoneIndex).second) {
                        continue;
                    }
                    const std::int64_t temperature = session.insert(emptyTemperature);
                    const std::int64_t wheel = session.insert(emptyWheel);
                    insertRow.values.clear();
                    for (const auto& column : rowOf(key, wheel, temperature)) {
                        insertRow.values.append(column.second);
                    }
                    session.insert(insertRow);
                    ++written;
                }
                return written;
            });
        },
        std::move(done));
}

void FavouritesDatabase::closeConnection(std::function<void()> done) {
    connection_.close(std::move(done));
}

void FavouritesDatabase::runAfterStatements(std::function<void()> job, std::function<void()> done) {
    connection_.runWithoutDatabase(std::move(job), std::move(done));
}

}  // namespace qr
