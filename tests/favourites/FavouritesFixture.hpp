/*
 * Test scaffolding for FavouritesRepository: a fixture that builds the repository over a folder
 * inside a per-test temporary directory, builders for zones, scenes and palettes, and a side
 * SQLite connection that inspects or locks the same file. The repository answers through
 * callbacks, so load() and written() wait with waitUntil and turn each call into a blocking one.
 * flush() waits until everything queued before it has run. restart() destroys the repository, so
 * the next repository() call opens the file anew. Log lines are captured in log_ for the tests to
 * check.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/favourites/FavouritesRepository.hpp"
#include "support/LogCapture.hpp"
#include "support/Wait.hpp"

namespace qr::test {

// A second, independent connection on the favourites file, on the test's own
// thread, to look at what the code under test wrote (and to lock the file).
class SideConnection {
public:
    explicit SideConnection(const QString& path) {
        // Qt registers connections by name, so each SideConnection needs its own name; this lets a
        // holder and the rows() helper be open at the same time.
        static std::atomic<int> counter{0};
        name_ = QStringLiteral("side-connection-%1").arg(++counter);
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        database.setDatabaseName(path);
        // EXPECT rather than ASSERT, because ASSERT_* can only return from a void function and
        // cannot be used in a constructor.
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
    }
    ~SideConnection() {
        // Passing false fetches the connection without reopening it. The handle is a temporary
        // that is gone before removeDatabase runs.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    SideConnection(const SideConnection&) = delete;
    SideConnection& operator=(const SideConnection&) = delete;

    // Every row as its values joined by "|", NULL as "NULL".
    std::vector<std::string> rows(const QString& sql) {
        std::vector<std::string> out;
        QSqlQuery query(QSqlDatabase::database(name_, false));
        if (!query.exec(sql)) {
            // The test continues after this failure and gets an empty vector. A row (1, NULL)
            // would come out as "1|NULL".
            ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
            return out;
        }
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i) {
                values.append(query.value(i).isNull() ? QStringLiteral("NULL")
                                                      : query.value(i).toString());
            }
            out.push_back(values.join(QLatin1Char('|')).toStdString());
        }
        return out;
    }

    // Only success is reported and no error text is kept, so callers wrap this in ASSERT_TRUE.
    bool exec(const QString& sql) {
        QSqlQuery query(QSqlDatabase::database(name_, false));
        return query.exec(sql);
    }

private:
    QString name_;
};

// With withState false the scene has no state, and the tests expect no values to be filled into
// such a scene in memory.
inline ZoneScene scene(int sceneIndex, int zoneIndex, bool withState = true) {
    ZoneScene s;
    s.name = "Scene " + std::to_string(sceneIndex);
    s.sceneIndex = sceneIndex;
    s.zoneIndex = zoneIndex;
    if (withState) {
        s.state = SceneRuntimeState::withDefaults(0);
    }
    return s;
}

inline Zone zone(std::string name, std::vector<ZoneScene> scenes) {
    Zone z(std::move(name));
    z.scenes = std::move(scenes);
    return z;
}

inline FavouriteColourMap palette(std::initializer_list<std::pair<ColourOrder, Argb>> colours) {
    // Starting from the empty map keeps every unlisted slot empty. For example,
    // palette({{ColourOrder::thirdColour, 0xFF112233}}) sets that one key and leaves the other
    // slots as emptyFavouriteColours() has them.
    FavouriteColourMap map = emptyFavouriteColours();
    for (const auto& [slot, colour] : colours) {
        map[std::string(slot.key())] = colour;
    }
    return map;
}

class FavouritesTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kSerial = 4711;

    QString directory() const { return dir_.filePath(QStringLiteral("Quillon Remote")); }
    QString databasePath() const {
        return QDir(directory()).filePath(QStringLiteral("favourites.sqlite"));
    }

    // The busy timeout is a parameter so the locked-file test can give up after 100 ms instead of
    // 5000.
    std::unique_ptr<FavouritesRepository> makeRepository(int busyTimeoutMillis = 5000) {
        const QString folder = directory();
        return std::make_unique<FavouritesRepository>([folder] { return folder; },
                                                      FavouritesDatabaseOptions{busyTimeoutMillis});
    }

    FavouritesRepository& repository() {
        if (!repository_) {
            // Created lazily, so a call after restart() opens a fresh repository on the same
            // folder.
            repository_ = makeRepository();
        }
        return *repository_;
    }

    // Ends the repository (its pending writes run first), as a restart would.
    void restart() { repository_.reset(); }

    // Static so it also works with repositories the fixture does not own. If the callback never
    // fires, the wait records a failure and an empty list is returned.
    static ZoneList load(FavouritesRepository& repo, std::int64_t serial, ZoneList zones) {
        std::optional<ZoneList> out;
        repo.loadForDevice(serial, std::move(zones), [&out](ZoneList z) { out = std::move(z); });
        EXPECT_TRUE(waitUntil([&out] { return out.has_value(); }));
        return out.value_or(ZoneList{});
    }
    ZoneList load(std::int64_t serial, ZoneList zones) {
        return load(repository(), serial, std::move(zones));
    }

    // Waits for a write operation's completion and gives its result.
    template <typename Start>
    static bool written(Start start) {
        std::optional<bool> ok;
        // start receives the completion callback. A write that never completes counts as false.
        start([&ok](bool result) { ok = result; });
        EXPECT_TRUE(waitUntil([&ok] { return ok.has_value(); }));
        return ok.value_or(false);
    }

    // Everything issued so far, awaited or not, has run.
    static void flush(FavouritesRepository& repo) {
        bool done = false;
        // With an empty statement list the callback runs only after every statement queued before
        // it, so it acts as a barrier.
        repo.database().runAfterStatements({}, [&done] { done = true; });
        EXPECT_TRUE(waitUntil([&done] { return done; }));
    }
    void flush() { flush(repository()); }

    std::vector<std::string> rows(const QString& sql) {
        // A new connection for each query, closed on return, so no lock is held between checks.
        SideConnection side(databasePath());
        return side.rows(sql);
    }

    static const SceneRuntimeState& stateOf(const ZoneList& zones, std::size_t zoneAt,
                                            std::size_t sceneAt) {
        // The static default keeps the returned reference valid when the lookup fails.
        static const SceneRuntimeState none;
        if (zoneAt >= zones.size() || sceneAt >= zones[zoneAt].scenes.size() ||
            !zones[zoneAt].scenes[sceneAt].state) {
            ADD_FAILURE() << "no scene state at " << zoneAt << "/" << sceneAt;
            return none;
        }
        return *zones[zoneAt].scenes[sceneAt].state;
    }

    // Members are destroyed in reverse order, so repository_ ends first and its pending writes
    // finish before log_ and the temporary directory go away.
    QTemporaryDir dir_;
    LogCapture log_;
    std::unique_ptr<FavouritesRepository> repository_;
};

}  // namespace qr::test
