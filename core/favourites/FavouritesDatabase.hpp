#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/favourites/FavouritesTables.hpp"
#include "core/favourites/SqlConnection.hpp"

namespace qr {

// The per-user application support directory. Called on the database's worker
// when the file is first opened, so it must be callable from any thread; an
// empty text means the directory cannot be determined.
using DirectoryProvider = std::function<QString()>;

struct FavouritesDatabaseOptions {
    // How long a statement waits for another connection's lock before it fails.
    int busyTimeoutMillis = 5000;
};

// The four tables in their creation order; immutable and shared by every
// database object and thread.
struct FavouritesSchema {
    // Kept in the file's user_version. There are no upgrade steps yet.
    static constexpr int version = 1;

    DeviceSerialsTable deviceSerials;
    FavouriteWheelColoursTable favouriteWheelColours;
    FavouriteTemperatureColoursTable favouriteTemperatureColours;
    SceneIndexesTable sceneIndexes;

    std::vector<const SqlTable*> allTables() const {
        return {&deviceSerials, &favouriteWheelColours, &favouriteTemperatureColours,
                &sceneIndexes};
    }

    static const FavouritesSchema& instance();
};

// "favourites.sqlite" in the application support directory; none when the
// directory cannot be determined.
std::optional<QString> favouritesDatabasePath(const DirectoryProvider& directory);

// The opener of the favourites file: creates the folder and the file when
// missing, switches on foreign keys, sets the busy time-out, creates the schema
// in a new file and checks it in an existing one (a schema that is not ours is
// reported as damage).
SqlConnection::Opener openFavouritesDatabaseFile(DirectoryProvider directory,
                                                 FavouritesDatabaseOptions options = {});

// One joined row: a scene with its two palette rows, each none when the scene
// has no id or the id has no row.
struct SceneIndexeWithColours {
    SceneIndexe scene;
    std::optional<FavouriteWheelColour> wheelColours;
    std::optional<FavouriteTemperatureColour> temperatureColours;

    friend bool operator==(const SceneIndexeWithColours&, const SceneIndexeWithColours&) = default;
};

// Where a scene's rows are: its scene index and zone index (the serial is the
// batch's).
struct SceneRowKey {
    std::int64_t sceneIndex = 0;
    std::int64_t zoneIndex = 0;
};

// The condition that picks the scene's row of the controller.
SqlColumnValues sceneRowWhere(std::int64_t serial, const SceneRowKey& key);

// The favourites file behind a connection of its own. Every operation is
// issued from the owning thread and completes there, in the order issued.
class FavouritesDatabase {
public:
    template <typename T>
    using Done = std::function<void(SqlOutcome<T>)>;

    // Constructing touches no file: the connection opens with the first statement.
    explicit FavouritesDatabase(SqlConnection::Opener opener);

    const FavouritesSchema& schema() const { return FavouritesSchema::instance(); }
    const DeviceSerialsTable& deviceSerials() const { return schema().deviceSerials; }
    const FavouriteWheelColoursTable& favouriteWheelColours() const {
        return schema().favouriteWheelColours;
    }
    const FavouriteTemperatureColoursTable& favouriteTemperatureColours() const {
        return schema().favouriteTemperatureColours;
    }
    const SceneIndexesTable& sceneIndexes() const { return schema().sceneIndexes; }
    std::vector<const SqlTable*> allTables() const { return schema().allTables(); }

    // Every row of `table` matching `where` (column = value, all of them).
    template <typename Row>
    void select(const TypedTable<Row>& table, SqlColumnValues where,
                std::type_identity_t<Done<std::vector<Row>>> done) {
        connection_.run<std::vector<Row>>(
            [&table, where = std::move(where)](SqlSession& session) {
                std::vector<Row> rows;
                for (const SqlRow& row :
                     session.select(table.selectStatement(where), table.resultNames(false))) {
                    rows.push_back(table.map(row, false));
                }
                return rows;
            },
            std::move(done));
    }

    // The single matching row or none; more than one is an error.
    template <typename Row>
    void selectSingleOrNone(const TypedTable<Row>& table, SqlColumnValues where,
                            std::type_identity_t<Done<std::optional<Row>>> done) {
        connection_.run<std::optional<Row>>(
            [&table, where = std::move(where)](SqlSession& session) -> std::optional<Row> {
                const std::vector<SqlRow> rows =
                    session.select(table.selectStatement(where), table.resultNames(false));
                if (rows.size() > 1) {
                    throw SqlError::invalidData("Expected at most one row of " +
                                                table.name().toStdString() + ", got " +
                                                std::to_string(rows.size()));
                }
                if (rows.empty()) {
                    return std::nullopt;
                }
                return table.map(rows.front(), false);
            },
            std::move(done));
    }

    // The scenes of one controller, each with its two palette rows joined.
    void selectScenesWithColours(std::int64_t serial,
                                 Done<std::vector<SceneIndexeWithColours>> done);

    // Inserts one value set after the integrity check; yields the new rowid
    // (for the palette tables, the new id).
    void insert(const SqlTable& table, SqlColumnValues values, Done<std::int64_t> done);

    // Sets the present columns of the rows matching `where`; yields how many changed.
    void update(const SqlTable& table, SqlColumnValues values, SqlColumnValues where,
                Done<int> done);

    // In one transaction: the device row when `insertDevice`, then for each
    // key that has no scene row yet an empty temperature palette, an empty
    // wheel palette and the scene row pointing at both (flag `insertDevice`).
    // Yields how many scene rows were written.
    void insertDefaultRows(std::int64_t serial, bool insertDevice, std::vector<SceneRowKey> keys,
                           Done<int> done);

    // Closes the connection; later statements fail.
    void closeConnection(std::function<void()> done);

    // Runs `job` after every statement issued so far (file work on the worker).
    void runAfterStatements(std::function<void()> job, std::function<void()> done);

private:
    SqlConnection connection_;
};

// A database over a connection that opens the file with its first statement.
std::unique_ptr<FavouritesDatabase> createLazyDatabase(SqlConnection::Opener opener);

}  // namespace qr
