/*
 * Tests of FavouritesRepository against a real SQLite file. They cover the first and later loads
 * for a device serial, the per-scene favourite flag and its two eight-slot palettes, writes that
 * touch a single slot, and what happens when the file is damaged, of another schema version,
 * locked, or its folder is unusable. Each test drives the repository through the fixture's
 * blocking helpers, reads what was stored through a side connection, and matches the captured log
 * lines. Set-aside copies of damaged files are kept up to three, and their names carry a
 * timestamp.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FavouritesFixture.hpp"

namespace qr::test {
namespace {

using Strings = std::vector<std::string>;

class FavouritesRepositoryTest : public FavouritesTest {
protected:
    // These wrappers fix the serial to kSerial and block until the write reports its result.
    bool setFavourite(int sceneIndex, int zoneIndex, bool flag) {
        return written([&](auto done) {
            repository().setFavourite(kSerial, sceneIndex, zoneIndex, flag, std::move(done));
        });
    }
    bool setWheel(ColourOrder slot, std::optional<Argb> colour, int sceneIndex, int zoneIndex) {
        return written([&](auto done) {
            repository().setWheelColour(slot, colour, kSerial, sceneIndex, zoneIndex,
                                        std::move(done));
        });
    }
    bool setTemperature(ColourOrder slot, std::optional<Argb> colour, int sceneIndex,
                        int zoneIndex) {
        return written([&](auto done) {
            repository().setTemperatureColour(slot, colour, kSerial, sceneIndex, zoneIndex,
                                              std::move(done));
        });
    }

    // Each scene row with both palettes spelt out: scene|zone|flag|wheel…|temperature….
    std::vector<std::string> scenesWithPalettes() {
        // LEFT JOIN keeps scene rows whose palette ids are NULL or point nowhere; such a palette
        // shows as eight NULLs. Ordering by rowid gives insertion order.
        return rows(QStringLiteral(
            "SELECT s.scene_index, s.zone_index, s.is_favourite, "
            "w.first_colour, w.second_colour, w.third_colour, w.fourth_colour, w.fifth_colour, "
            "w.sixth_colour, w.seventh_colour, w.eighth_colour, "
            "t.first_colour, t.second_colour, t.third_colour, t.fourth_colour, t.fifth_colour, "
            "t.sixth_colour, t.seventh_colour, t.eighth_colour "
            "FROM scene_indexes s "
            "LEFT JOIN favourite_wheel_colours w ON w.id = s.favourite_wheel_colours "
            "LEFT JOIN favourite_temperature_colours t ON t.id = s.favourite_temperature_colours "
            "ORDER BY s.rowid"));
    }

    std::vector<std::string> rowCounts() {
        // One row, "serials|scenes|wheel palettes|temperature palettes", for example "1|4|4|4".
        return rows(QStringLiteral(
            "SELECT (SELECT count(*) FROM device_serials), (SELECT count(*) FROM scene_indexes), "
            "(SELECT count(*) FROM favourite_wheel_colours), "
            "(SELECT count(*) FROM favourite_temperature_colours)"));
    }

    // Whether a line logged after the first `from` lines holds the fragment.
    bool loggedSince(std::size_t from, const std::string& fragment) const {
        // from is normally a logMark() taken earlier, so only lines logged after that point count.
        const std::vector<std::string> lines = log_.lines();
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::size_t logMark() const { return log_.lines().size(); }

    bool anyErrorLogged() const {
        for (const std::string& line : log_.lines()) {
            // rfind at position 0 is a starts-with test for the "E " prefix that error lines
            // carry, as in "E FavouritesRepository : ...".
            if (line.rfind("E ", 0) == 0) {
                return true;
            }
        }
        return false;
    }
};

// One palette with all eight slots NULL.
constexpr const char* kEmpty = "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL";

std::string sceneRow(const char* scene, const char* wheel = kEmpty,
                     const char* temperature = kEmpty) {
    // sceneRow("1|0|1") gives "1|0|1|" followed by two runs of eight NULLs, one for each palette.
    return std::string(scene) + "|" + wheel + "|" + temperature;
}

TEST_F(FavouritesRepositoryTest, FirstConnectionMakesEverySceneAFavouriteWithThreeRows) {
    // The folder does not exist yet, so the load must create it along with the file.
    EXPECT_FALSE(QFile::exists(directory()));
    const ZoneList zones =
        load(kSerial, {zone("Stage", {scene(1, 0), scene(2, 0), scene(3, 0, false)}),
                       zone("Bar", {scene(1, 1)})});

    ASSERT_EQ(zones.size(), 2U);
    // Scene 0/2 is skipped here because it was built without state; it is checked below.
    for (const auto& [z, s] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, 1}, {1, 0}}) {
        const SceneRuntimeState& state = stateOf(zones, z, s);
        EXPECT_EQ(state.isFavourite, true) << z << "/" << s;
        EXPECT_EQ(state.favouriteWheelColours, emptyFavouriteColours());
        EXPECT_EQ(state.favouriteTemperatureColours, emptyFavouriteColours());
    }
    EXPECT_FALSE(zones[0].scenes[2].state.has_value()) << "no state, no values in memory";

    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM device_serials")), (Strings{"4711"}));
    // The stateless scene gets its rows all the same; temperature palette first.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM scene_indexes ORDER BY rowid")),
              (Strings{"1|0|4711|1|1|1", "2|0|4711|1|2|2", "3|0|4711|1|3|3", "1|1|4711|1|4|4"}));
    EXPECT_EQ(rowCounts(), (Strings{"1|4|4|4"}));
    EXPECT_FALSE(anyErrorLogged());
}

// Only the first connection of a serial makes scenes favourites. The new scene 4 comes back as
// false, and scene 2's row stays although the scene is gone from the layout.
TEST_F(FavouritesRepositoryTest, SecondConnectionRestoresValuesAndAddsNewScenes) {
    load(kSerial, {zone("Stage", {scene(1, 0), scene(2, 0), scene(3, 0)})});
    EXPECT_TRUE(setFavourite(1, 0, false));
    EXPECT_TRUE(setWheel(ColourOrder::thirdColour, 0xFF112233, 1, 0));
    EXPECT_TRUE(setTemperature(ColourOrder::firstColour, 0xFFFFAA00, 3, 0));
    restart();

    // Scene 2 left the show map, scene 4 is new.
    const ZoneList zones = load(kSerial, {zone("Stage", {scene(1, 0), scene(3, 0), scene(4, 0)})});

    EXPECT_EQ(stateOf(zones, 0, 0).isFavourite, false);
    EXPECT_EQ(stateOf(zones, 0, 0).favouriteWheelColours,
              palette({{ColourOrder::thirdColour, 0xFF112233}}));
    EXPECT_EQ(stateOf(zones, 0, 0).favouriteTemperatureColours, emptyFavouriteColours());
    EXPECT_EQ(stateOf(zones, 0, 1).isFavourite, true);
    EXPECT_EQ(stateOf(zones, 0, 1).favouriteTemperatureColours,
              palette({{ColourOrder::firstColour, 0xFFFFAA00}}));
    // The new scene has its values when the zones come back, before its rows are written.
    EXPECT_EQ(stateOf(zones, 0, 2).isFavourite, false);
    EXPECT_EQ(stateOf(zones, 0, 2).favouriteWheelColours, emptyFavouriteColours());
    EXPECT_EQ(stateOf(zones, 0, 2).favouriteTemperatureColours, emptyFavouriteColours());

    // The new scene's rows are written after the load has answered, so wait for them before
    // reading. The colours are stored as unsigned integers: 0xFF112233 is 4279312947 and
    // 0xFFFFAA00 is 4294945280.
    flush();
    EXPECT_EQ(scenesWithPalettes(),
              (Strings{sceneRow("1|0|0", "NULL|NULL|4279312947|NULL|NULL|NULL|NULL|NULL"),
                       sceneRow("2|0|1"),
                       sceneRow("3|0|1", kEmpty, "4294945280|NULL|NULL|NULL|NULL|NULL|NULL|NULL"),
                       sceneRow("4|0|0")}));
    EXPECT_FALSE(anyErrorLogged());
}

// A palette's entries in the order it hands them out.
std::vector<std::pair<std::string, std::optional<Argb>>> entriesOf(
    const std::optional<FavouriteColourMap>& map) {
    // Copies the palette in its own iteration order, so the comparison checks order as well as
    // contents. An absent palette gives an empty list.
    std::vector<std::pair<std::string, std::optional<Argb>>> out;
    if (map) {
        out.assign(map->begin(), map->end());
    }
    return out;
}

TEST_F(FavouritesRepositoryTest, RestoredPalettesComeInSlotOrder) {
    load(kSerial, {zone("Stage", {scene(1, 0)})});
    // Written out of order; a text-sorted palette would start with the eighth slot.
    EXPECT_TRUE(setWheel(ColourOrder::eighthColour, 0xFF000008, 1, 0));
    EXPECT_TRUE(setWheel(ColourOrder::firstColour, 0xFF000001, 1, 0));
    EXPECT_TRUE(setWheel(ColourOrder::fifthColour, 0xFF000005, 1, 0));
    EXPECT_TRUE(setTemperature(ColourOrder::seventhColour, 0xFFFFEE07, 1, 0));
    EXPECT_TRUE(setTemperature(ColourOrder::secondColour, 0xFFFFEE02, 1, 0));
    restart();

    const ZoneList zones = load(kSerial, {zone("Stage", {scene(1, 0)})});
    using Entries = std::vector<std::pair<std::string, std::optional<Argb>>>;
    EXPECT_EQ(entriesOf(stateOf(zones, 0, 0).favouriteWheelColours),
              (Entries{{"firstColour", 0xFF000001},
                       {"secondColour", std::nullopt},
                       {"thirdColour", std::nullopt},
                       {"fourthColour", std::nullopt},
                       {"fifthColour", 0xFF000005},
                       {"sixthColour", std::nullopt},
                       {"seventhColour", std::nullopt},
                       {"eighthColour", 0xFF000008}}));
    EXPECT_EQ(entriesOf(stateOf(zones, 0, 0).favouriteTemperatureColours),
              (Entries{{"firstColour", std::nullopt},
                       {"secondColour", 0xFFFFEE02},
                       {"thirdColour", std::nullopt},
                       {"fourthColour", std::nullopt},
                       {"fifthColour", std::nullopt},
                       {"sixthColour", std::nullopt},
                       {"seventhColour", 0xFFFFEE07},
                       {"eighthColour", std::nullopt}}));
    EXPECT_FALSE(anyErrorLogged());
}

TEST_F(FavouritesRepositoryTest, ScenesSharingZoneAndSceneIndexShareOneRow) {
    // Three scenes share scene 5 in zone 2, two of them in Stage; they must all map to a single
    // row in each table.
    const auto layout = [] {
        return ZoneList{zone("Stage", {scene(5, 2), scene(5, 2)}), zone("Bar", {scene(5, 2)})};
    };
    ZoneList zones = load(kSerial, layout());
    for (const auto& [z, s] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, 1}, {1, 0}}) {
        EXPECT_EQ(stateOf(zones, z, s).isFavourite, true) << z << "/" << s;
    }
    EXPECT_EQ(rowCounts(), (Strings{"1|1|1|1"})) << "the first such scene takes the row";

    EXPECT_TRUE(setFavourite(5, 2, false));
    EXPECT_TRUE(setWheel(ColourOrder::firstColour, 0xFF00FF00, 5, 2));
    restart();
    zones = load(kSerial, layout());

    // Each zone's first such scene gets the row's values; the second scene in
    // the same zone counts as new, without a second row.
    const FavouriteColourMap green = palette({{ColourOrder::firstColour, 0xFF00FF00}});
    // After restart the row's values go to the first such scene of each zone. Stage's second scene
    // counts as new: it is not a favourite and its palette is empty.
    EXPECT_EQ(stateOf(zones, 0, 0).isFavourite, false);
    EXPECT_EQ(stateOf(zones, 0, 0).favouriteWheelColours, green);
    EXPECT_EQ(stateOf(zones, 1, 0).isFavourite, false);
    EXPECT_EQ(stateOf(zones, 1, 0).favouriteWheelColours, green);
    EXPECT_EQ(stateOf(zones, 0, 1).isFavourite, false);
    EXPECT_EQ(stateOf(zones, 0, 1).favouriteWheelColours, emptyFavouriteColours());
    flush();
    // Even after the flush, the scene that counted as new has not added a row.
    EXPECT_EQ(rowCounts(), (Strings{"1|1|1|1"}));
    EXPECT_FALSE(anyErrorLogged());
}

TEST_F(FavouritesRepositoryTest, StatelessSceneWithARowIsNotInsertedAgain) {
    // Scene 2 has no state. A second load must find its existing row and not insert it again, so
    // the counts stay at two.
    const auto layout = [] { return ZoneList{zone("Stage", {scene(1, 0), scene(2, 0, false)})}; };
    load(kSerial, layout());
    restart();
    load(kSerial, layout());
    flush();
    EXPECT_EQ(rowCounts(), (Strings{"1|2|2|2"}));
    EXPECT_FALSE(anyErrorLogged());
}

TEST_F(FavouritesRepositoryTest, StoredRowWithoutPaletteRowsReadsAsEightNones) {
    load(kSerial, {zone("Stage", {scene(1, 0)})});
    restart();
    {
        SideConnection side(databasePath());
        // The values follow the column order that SELECT * shows in the first test: scene, zone,
        // serial, flag, then the two palette ids, here both NULL.
        ASSERT_TRUE(side.exec(
            QStringLiteral("INSERT INTO scene_indexes VALUES (2, 0, 4711, 1, NULL, NULL)")));
    }
    const ZoneList zones = load(kSerial, {zone("Stage", {scene(1, 0), scene(2, 0)})});
    EXPECT_EQ(stateOf(zones, 0, 1).isFavourite, true);
    EXPECT_EQ(stateOf(zones, 0, 1).favouriteWheelColours, emptyFavouriteColours());
    EXPECT_EQ(stateOf(zones, 0, 1).favouriteTemperatureColours, emptyFavouriteColours());
    // Such a scene has no palette to write into.
    EXPECT_TRUE(setWheel(ColourOrder::firstColour, 0xFFFFFFFF, 2, 0));
    EXPECT_EQ(rowCounts(), (Strings{"1|2|1|1"}));
}

TEST_F(FavouritesRepositoryTest, WheelWriteTouchesOnlyItsSlotOfItsScene) {
    load(kSerial, {zone("Stage", {scene(1, 0), scene(2, 0)})});
    EXPECT_TRUE(setWheel(ColourOrder::secondColour, 0xFFFF0000, 1, 0));
    // 0xFFFF0000 is stored as 4294901760, in the second slot only, and scene 2 is left untouched.
    EXPECT_EQ(scenesWithPalettes(),
              (Strings{sceneRow("1|0|1", "NULL|4294901760|NULL|NULL|NULL|NULL|NULL|NULL"),
                       sceneRow("2|0|1")}));
    // The alpha byte below FF is kept: 0x80FFFFFF becomes 2164260863.
    EXPECT_TRUE(setTemperature(ColourOrder::eighthColour, 0x80FFFFFF, 2, 0));
    EXPECT_EQ(
        scenesWithPalettes(),
        (Strings{sceneRow("1|0|1", "NULL|4294901760|NULL|NULL|NULL|NULL|NULL|NULL"),
                 sceneRow("2|0|1", kEmpty, "NULL|NULL|NULL|NULL|NULL|NULL|NULL|2164260863")}));
}

TEST_F(FavouritesRepositoryTest, NoneClearsASlotAndAMissingSceneWritesNothing) {
    load(kSerial, {zone("Stage", {scene(1, 0)})});
    EXPECT_TRUE(setWheel(ColourOrder::fourthColour, 0xFF0000FF, 1, 0));
    EXPECT_TRUE(setTemperature(ColourOrder::fourthColour, 0xFFFFFFFF, 1, 0));
    // A nullopt colour sets that slot back to NULL in its own palette and leaves the temperature
    // slot of the same number as it was.
    EXPECT_TRUE(setWheel(ColourOrder::fourthColour, std::nullopt, 1, 0));
    EXPECT_EQ(
        scenesWithPalettes(),
        (Strings{sceneRow("1|0|1", kEmpty, "NULL|NULL|NULL|4294967295|NULL|NULL|NULL|NULL")}));
    EXPECT_TRUE(setTemperature(ColourOrder::fourthColour, std::nullopt, 1, 0));
    EXPECT_EQ(scenesWithPalettes(), (Strings{sceneRow("1|0|1")}));

    // Scene 9 and another controller's scene 1 have no rows.
    EXPECT_TRUE(setWheel(ColourOrder::firstColour, 0xFF0000FF, 9, 0));
    EXPECT_TRUE(written([&](auto done) {
        repository().setWheelColour(ColourOrder::firstColour, 0xFF0000FF, 1234, 1, 0,
                                    std::move(done));
    }));
    EXPECT_TRUE(setFavourite(9, 0, false));
    EXPECT_EQ(scenesWithPalettes(), (Strings{sceneRow("1|0|1")}));
    EXPECT_EQ(rowCounts(), (Strings{"1|1|1|1"}));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT inside a void helper returns from the helper only; the test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, which the damage test treats as a failure before
    // comparing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in the folder that start with "favourites.sqlite.", sorted.
Strings asideNames(const QString& folder) {
    Strings names;
    // Sorted by name. The pattern also matches a user's own copy such as "favourites.sqlite.copy".
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("favourites.sqlite.*")}, QDir::Files, QDir::Name)) {
        names.push_back(name.toStdString());
    }
    return names;
}

// "favourites.sqlite.damaged-" and the UTC time it was set aside, to the
// millisecond, with "-2" and so on when that name is taken.
const QRegularExpression asideName(
    QStringLiteral("^favourites\\.sqlite\\.damaged-\\d{8}-\\d{6}\\.\\d{3}(-\\d+)?$"));

TEST_F(FavouritesRepositoryTest, DamagedFileIsMovedAsideAndCreatedAnew) {
    // Each case damages a file that holds serial 1234's data in a different way, then loads serial
    // 4711 and expects a fresh file built from scratch beside the untouched old one.
    struct Case {
        const char* what;
        void (*damage)(const QString& path);
    };
    const Case cases[] = {
        {"not a database, with side files",
         [](const QString& path) {
             writeFile(path, QByteArray(8192, 'x'));
             for (const char* side : {"-journal", "-wal", "-shm"}) {
                 writeFile(path + QString::fromLatin1(side), QByteArray(512, 'y'));
             }
         }},
        {"a page overwritten",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(4096));  // page 2: the root of device_serials
             file.write(QByteArray(4096, '\xA5'));
         }},
        {"someone else's tables",
         [](const QString& path) {
             SideConnection side(path);
             ASSERT_TRUE(side.exec(QStringLiteral("DROP TABLE scene_indexes")));
             ASSERT_TRUE(side.exec(
                 QStringLiteral("CREATE TABLE scene_indexes (scene_index TEXT, zone_index)")));
         }},
        {"a newer schema version",
         [](const QString& path) {
             SideConnection side(path);
             ASSERT_TRUE(side.exec(QStringLiteral("PRAGMA user_version = 2")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous iteration ended with restart(), so no connection is open while the folder
        // is wiped.
        QDir(directory()).removeRecursively();
        // Another controller's favourites: gone from the program, kept on disk.
        load(1234, {zone("Other", {scene(1, 0)})});
        EXPECT_TRUE(written(
            [&](auto done) { repository().setFavourite(1234, 1, 0, false, std::move(done)); }));
        restart();
        c.damage(databasePath());
        const QByteArray damaged = readFile(databasePath());
        // A non-empty file makes the byte-for-byte comparison with the set-aside copy meaningful.
        ASSERT_FALSE(damaged.isEmpty());

        const std::size_t mark = logMark();
        const ZoneList zones = load(kSerial, {zone("Stage", {scene(1, 0), scene(2, 0)})});
        // Both scenes are favourites because the fresh file treats this as the device's first
        // connection.
        EXPECT_EQ(stateOf(zones, 0, 0).isFavourite, true);
        EXPECT_EQ(stateOf(zones, 0, 1).isFavourite, true);
        EXPECT_EQ(stateOf(zones, 0, 1).favouriteWheelColours, emptyFavouriteColours());
        EXPECT_TRUE(loggedSince(mark, "E FavouritesRepository : The favourites file is damaged"));

        // The old file, untouched, under a name of its own. Side files that
        // SQLite itself has not cleared away on closing go with it.
        const Strings aside = asideNames(directory());
        ASSERT_FALSE(aside.empty());
        const QString asidePath = QDir(directory()).filePath(QString::fromStdString(aside[0]));
        EXPECT_TRUE(asideName.match(QString::fromStdString(aside[0])).hasMatch()) << aside[0];
        EXPECT_EQ(readFile(asidePath), damaged);
        // The log line names the set-aside file exactly.
        EXPECT_TRUE(loggedSince(mark, " moved to " + aside[0] + ", a new one is started"));
        // Any further names must be that file's side files, renamed with the same stem.
        for (std::size_t i = 1; i < aside.size(); ++i) {
            EXPECT_TRUE(aside[i] == aside[0] + "-journal" || aside[i] == aside[0] + "-shm" ||
                        aside[i] == aside[0] + "-wal")
                << aside[i];
        }

        // Serial 1234's data lives only in the set-aside copy.
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM device_serials")), (Strings{"4711"}));
        EXPECT_EQ(rowCounts(), (Strings{"1|2|2|2"}));
        // This is checked while the repository is still open on the new file.
        for (const char* side : {"-wal", "-shm"}) {
            EXPECT_FALSE(QFile::exists(databasePath() + QString::fromLatin1(side))) << side;
        }
        // Later writes go to the new file.
        EXPECT_TRUE(setFavourite(2, 0, false));
        EXPECT_EQ(rows(QStringLiteral("SELECT scene_index, is_favourite FROM scene_indexes")),
                  (Strings{"1|1", "2|0"}));
        restart();
    }
}

// A file written by another build is whole: set aside, it still holds what the
// user made, for that build or for the user to take back.
TEST_F(FavouritesRepositoryTest, AFileOfAnotherVersionKeepsItsFavouritesAside) {
    // The file is left whole but marked with a schema version of 2, which makes the load set it
    // aside.
    load(1234, {zone("Other", {scene(1, 0), scene(2, 0)})});
    EXPECT_TRUE(
        written([&](auto done) { repository().setFavourite(1234, 2, 0, false, std::move(done)); }));
    restart();
    {
        SideConnection side(databasePath());
        ASSERT_TRUE(side.exec(QStringLiteral("PRAGMA user_version = 2")));
    }

    const ZoneList zones = load(kSerial, {zone("Stage", {scene(1, 0)})});
    EXPECT_EQ(stateOf(zones, 0, 0).isFavourite, true);
    const Strings aside = asideNames(directory());
    ASSERT_EQ(aside.size(), 1U);
    // The set-aside file opens as a database and still holds the version and serial 1234's rows,
    // including the cleared flag of scene 2.
    SideConnection old(QDir(directory()).filePath(QString::fromStdString(aside[0])));
    EXPECT_EQ(old.rows(QStringLiteral("PRAGMA user_version")), (Strings{"2"}));
    EXPECT_EQ(old.rows(QStringLiteral("SELECT serial, scene_index, is_favourite FROM "
                                      "scene_indexes ORDER BY scene_index")),
              (Strings{"1234|1|1", "1234|2|0"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM device_serials")), (Strings{"4711"}));
}

TEST_F(FavouritesRepositoryTest, OnlyTheThreeNewestSetAsideFilesAreKept) {
    // Files are planted before any repository exists, so the folder has to be made here.
    QDir().mkpath(directory());
    const QString folder = directory();
    const auto put = [&folder](const char* name, char content) {
        writeFile(QDir(folder).filePath(QString::fromLatin1(name)), QByteArray(4096, content));
    };
    // Three set aside before, the oldest with the side files of a crash; and
    // a copy the user made.
    put("favourites.sqlite.damaged-20200101-000000.000", 'a');
    put("favourites.sqlite.damaged-20200101-000000.000-journal", 'a');
    put("favourites.sqlite.damaged-20200101-000000.000-wal", 'a');
    put("favourites.sqlite.damaged-20200102-000000.000", 'b');
    put("favourites.sqlite.damaged-20200103-000000.000", 'c');
    put("favourites.sqlite.copy", 'u');
    // Each round writes 4096 bytes that are not a database, so each load sets the file aside. That
    // gives five damaged copies, of which the three newest must remain.
    for (const char round : {'1', '2'}) {
        SCOPED_TRACE(round);
        writeFile(databasePath(), QByteArray(4096, round));
        const ZoneList zones = load(kSerial, {zone("Stage", {scene(1, 0)})});
        EXPECT_EQ(stateOf(zones, 0, 0).isFavourite, true);
        restart();
        // The next round damages the new file again.
    }
    const Strings aside = asideNames(directory());
    // The timestamp names have fixed-width digits, so name order is age order. The 20200101 and
    // 20200102 copies go, and so do the oldest copy's journal and wal files.
    ASSERT_EQ(aside.size(), 4U) << "the two oldest went, with their side files";
    EXPECT_EQ(aside[0], "favourites.sqlite.copy");
    EXPECT_EQ(aside[1], "favourites.sqlite.damaged-20200103-000000.000");
    std::string contents;
    for (const std::string& name : aside) {
        contents +=
            readFile(QDir(folder).filePath(QString::fromStdString(name))).left(1).toStdString();
    }
    // First bytes in name order: the copy 'u', the 20200103 copy 'c', then the files of rounds '1'
    // and '2'. Their timestamp names sort after the 2020 ones.
    EXPECT_EQ(contents, "uc12");
    for (std::size_t i = 2; i < aside.size(); ++i) {
        EXPECT_TRUE(asideName.match(QString::fromStdString(aside[i])).hasMatch()) << aside[i];
    }
}

TEST_F(FavouritesRepositoryTest, TwoLoadsOnADamagedFileReplaceItOnce) {
    QDir().mkpath(directory());
    writeFile(databasePath(), QByteArray(4096, 'x'));
    std::vector<ZoneList> results;
    // Both loads are queued without waiting in between, so the second one is already queued when
    // the first finds the damage.
    for (int zoneIndex : {0, 1}) {
        repository().loadForDevice(kSerial, {zone("Stage", {scene(1, zoneIndex)})},
                                   [&results](ZoneList zones) { results.push_back(zones); });
    }
    ASSERT_TRUE(waitUntil([&results] { return results.size() == 2; }));
    flush();

    std::size_t recoveries = 0;
    for (const std::string& line : log_.lines()) {
        // The whole log is counted, not just the lines since a mark, so a second recovery would
        // show up as 2.
        recoveries += line.find("damaged") != std::string::npos ? 1U : 0U;
    }
    EXPECT_EQ(recoveries, 1U);
    // The second load ran on the new file, where the device was already known.
    EXPECT_EQ(stateOf(results[0], 0, 0).isFavourite, true);
    EXPECT_EQ(stateOf(results[1], 0, 0).isFavourite, false);
    EXPECT_EQ(rows(QStringLiteral("SELECT scene_index, zone_index, is_favourite FROM "
                                  "scene_indexes ORDER BY rowid")),
              (Strings{"1|0|1", "1|1|0"}));
}

TEST_F(FavouritesRepositoryTest, LockedFileIsKeptAndTheZonesComeBackWithoutFavourites) {
    load(kSerial, {zone("Stage", {scene(1, 0), scene(2, 0)})});
    EXPECT_TRUE(setFavourite(2, 0, false));
    restart();
    const std::vector<std::string> before = scenesWithPalettes();

    // A 100 ms busy timeout lets the locked load fail quickly.
    auto repo = makeRepository(100);
    {
        // Another program holds the file.
        SideConnection holder(databasePath());
        ASSERT_TRUE(holder.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
        // An exclusive transaction in exclusive locking mode keeps the repository from reading at
        // all.
        ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        const std::size_t mark = logMark();
        const ZoneList zones = load(*repo, kSerial, {zone("Stage", {scene(1, 0), scene(2, 0)})});
        // The flag is left unset, not false, and the palettes are absent, so nothing in memory
        // pretends to be stored.
        EXPECT_FALSE(stateOf(zones, 0, 0).isFavourite.has_value());
        EXPECT_FALSE(stateOf(zones, 0, 0).favouriteWheelColours.has_value());
        EXPECT_FALSE(stateOf(zones, 0, 1).isFavourite.has_value());
        EXPECT_TRUE(loggedSince(mark,
                                "E FavouritesRepository : Could not load the favourites "
                                "of device 4711; its scenes have none this time"));
        EXPECT_TRUE(loggedSince(mark, "database is locked"));
        // A lock must not be mistaken for damage; the file is not set aside.
        EXPECT_FALSE(loggedSince(mark, "damaged"));

        // Writes meanwhile fail quietly.
        EXPECT_FALSE(
            written([&](auto done) { repo->setFavourite(kSerial, 1, 0, false, std::move(done)); }));
        // Palette writes fail as well, with false.
        EXPECT_FALSE(written([&](auto done) {
            repo->setWheelColour(ColourOrder::firstColour, 0xFFFFFFFF, kSerial, 1, 0,
                                 std::move(done));
        }));
        EXPECT_TRUE(loggedSince(mark,
                                "E FavouritesRepository : Could not store the favourite "
                                "flag of scene 1 in zone 0"));
        ASSERT_TRUE(holder.exec(QStringLiteral("ROLLBACK")));
    }

    // With the holder closed, the file is exactly as before the lock.
    EXPECT_EQ(scenesWithPalettes(), before);
    // The next connection reads the kept file.
    const ZoneList zones = load(*repo, kSerial, {zone("Stage", {scene(1, 0), scene(2, 0)})});
    EXPECT_EQ(stateOf(zones, 0, 0).isFavourite, true);
    EXPECT_EQ(stateOf(zones, 0, 1).isFavourite, false);
}

TEST_F(FavouritesRepositoryTest, UnusableDirectoryGivesNoFavouritesAndFalse) {
    QDir().mkpath(dir_.path());
    const QString blocker = dir_.filePath(QStringLiteral("file-in-the-way"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString folder;
        const char* logged;
    };
    // An empty folder string stands for an unknown directory. A path below a regular file cannot
    // be created.
    const Case cases[] = {
        {"directory unknown", QString(), "application support directory could not be determined"},
        {"folder cannot be made", blocker + QStringLiteral("/app"), "Could not create the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t mark = logMark();
        const QString folder = c.folder;
        // Constructed with default options and local to the iteration, so each case starts with a
        // new repository.
        FavouritesRepository repo([folder] { return folder; });
        const ZoneList zones = load(repo, kSerial, {zone("Stage", {scene(1, 0)})});
        EXPECT_FALSE(stateOf(zones, 0, 0).isFavourite.has_value());
        EXPECT_TRUE(loggedSince(mark, c.logged));
        // Even clearing a slot with nullopt reports false when there is no file to write to.
        EXPECT_FALSE(written([&](auto done) {
            repo.setTemperatureColour(ColourOrder::firstColour, std::nullopt, kSerial, 1, 0,
                                      std::move(done));
        }));
    }
}

}  // namespace
}  // namespace qr::test
