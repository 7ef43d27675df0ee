/*
 * Loads the favourite flag and the two colour palettes of each scene of a device from the
 * favourites file into its zone list, and writes flag and colour changes back. A load runs as a
 * chain of callbacks sharing one Load: startLoad looks for the device row, then either
 * readFavourites or insertDefaults fills the zones, and finishLoad hands them to the caller. When
 * the file reports damage, recover closes the connection, moves the files aside on the old worker,
 * swaps in a fresh lazy database and bumps generation_. Loads that fail while recovery runs wait
 * in afterRecovery_ and restart afterwards. retired_ keeps the old database alive through its own
 * last callback.
 */
#include "core/favourites/FavouritesRepository.hpp"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "device/log/Log.hpp"

namespace qr {

namespace {

constexpr std::string_view kTag = "FavouritesRepository";

// Column values in the where maps and updates are QVariants; the int64 goes in as qlonglong so it
// binds as a 64-bit integer.
QVariant number(std::int64_t value) {
    return QVariant(static_cast<qlonglong>(value));
}

// Builds the scene part of log messages, e.g. sceneText(3, 1) gives "scene 3 in zone 1".
std::string sceneText(int sceneIndex, int zoneIndex) {
    return "scene " + std::to_string(sceneIndex) + " in zone " + std::to_string(zoneIndex);
}

// Starts from the empty palette, so a scene without a palette row gets every slot empty rather
// than a missing key. Otherwise each ColourOrder slot's key maps to the colour decoded from that
// slot's stored value.
template <typename Tag>
FavouriteColourMap colourMapOf(const std::optional<FavouriteColourRow<Tag>>& row) {
    FavouriteColourMap map = emptyFavouriteColours();
    if (row) {
        for (const ColourOrder& slot : ColourOrder::values()) {
            map[std::string(slot.key())] = colourFromStoredValue(row->colour(slot));
        }
    }
    return map;
}

// Gives the scenes without values their defaults and lists where their rows
// go. With insertDevice false a scene whose flag is already set keeps it.
std::vector<SceneRowKey> applyDefaults(ZoneList& zones, bool insertDevice) {
    // A scene already matched by a row in readFavourites has been given a flag, so with
    // insertDevice false only the unmatched scenes reach the defaults. For a new device
    // (insertDevice true) every scene is flagged and listed.
    std::vector<SceneRowKey> keys;
    for (Zone& zone : zones) {
        for (ZoneScene& scene : zone.scenes) {
            if (!insertDevice && scene.state && scene.state->isFavourite) {
                continue;
            }
            // Only scenes with a state get values, but the key is pushed regardless, so every
            // listed scene still gets its rows written.
            if (scene.state) {
                scene.state->isFavourite = insertDevice;
                scene.state->favouriteWheelColours = emptyFavouriteColours();
                scene.state->favouriteTemperatureColours = emptyFavouriteColours();
            }
            keys.push_back({scene.sceneIndex, scene.zoneIndex});
        }
    }
    return keys;
}

// Removes all three values rather than setting defaults, so after a failed read the caller sees
// scenes with no favourites instead of stale or invented ones.
void clearFavourites(ZoneList& zones) {
    for (Zone& zone : zones) {
        for (ZoneScene& scene : zone.scenes) {
            if (scene.state) {
                scene.state->isFavourite.reset();
                scene.state->favouriteWheelColours.reset();
                scene.state->favouriteTemperatureColours.reset();
            }
        }
    }
}

// How many set-aside favourites files are kept; older ones go.
constexpr int kKeptAsideFiles = 3;

// The side files SQLite may keep next to a database; they belong to it, so
// they move with it.
const QStringList& sideSuffixes() {
    // A function-local static, built once on first use and shared by every caller.
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

// A leftover journal or WAL file alone also counts, since it would attach itself to a new database
// of the same name.
bool anyExists(const QString& path) {
    if (QFile::exists(path)) {
        return true;
    }
    return std::any_of(sideSuffixes().begin(), sideSuffixes().end(),
                       [&path](const QString& suffix) { return QFile::exists(path + suffix); });
}

// Removes the oldest set-aside files beyond the few that are kept. Their names
// carry the time they were set aside, so they sort oldest first.
void pruneAsideFiles(const QString& path) {
    const QFileInfo info(path);
    // Set-aside names are the database file name, ".damaged-", then the stamp written by
    // setFavouritesFilesAside.
    const QString prefix = info.fileName() + QStringLiteral(".damaged-");
    QStringList aside;
    for (const QString& name :
         QDir(info.absolutePath())
             .entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        // Side files are left out of the list, so each set-aside database is counted once and its
        // side files go with it below.
        const bool side =
            std::any_of(sideSuffixes().begin(), sideSuffixes().end(),
                        [&name](const QString& suffix) { return name.endsWith(suffix); });
        if (!side) {
            aside.append(name);
        }
    }
    // The stamp is yyyyMMdd-HHmmss.zzz, so a plain text sort is a time sort. A "-2" variant sorts
    // just after its base stamp.
    aside.sort();
    // With five set-aside files, i takes 0 and 1 (0+3 and 1+3 are below 5, 2+3 is not), so the two
    // oldest go and three remain.
    for (qsizetype i = 0; i + kKeptAsideFiles < aside.size(); ++i) {
        const QString old = QDir(info.absolutePath()).filePath(aside[i]);
        QFile::remove(old);
        for (const QString& suffix : sideSuffixes()) {
            QFile::remove(old + suffix);
        }
    }
}

// Moves the file that could not be used, and its side files, aside under a
// name with the time, so that what the user made is never destroyed: the file
// may only be of another version of this program. Runs on the old database's
// worker after its connection has closed. Gives the new name, or an empty text
// when nothing was moved.
QString setFavouritesFilesAside(const DirectoryProvider& directory) {
    // With no path, or no file there at all, there is nothing to move and the caller's log line
    // omits the new name.
    const std::optional<QString> path = favouritesDatabasePath(directory);
    if (!path || !anyExists(*path)) {
        return {};
    }
    // UTC with milliseconds keeps names distinct across quick repeated recoveries and unaffected
    // by time-zone changes.
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss.zzz"));
    QString aside = *path + QStringLiteral(".damaged-") + stamp;
    // If the name is taken by a file or any of its side files, "-2", "-3" and so on are appended
    // until none of them exists.
    for (int n = 2; anyExists(aside); ++n) {
        aside = *path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    }
    // The main file is renamed only when it exists; when only side files are present they are
    // still moved below.
    if (QFile::exists(*path) && !QFile::rename(*path, aside)) {
        // Left as it is, side files included: the new connection finds it
        // again and goes without favourites, but nothing is lost.
        logError(kTag, "Could not move " + path->toStdString() + " aside");
        return {};
    }
    for (const QString& suffix : sideSuffixes()) {
        const QString side = *path + suffix;
        // One left behind would be taken for the new file's own.
        if (QFile::exists(side) && !QFile::rename(side, aside + suffix) && !QFile::remove(side)) {
            logError(kTag, "Could not move " + side.toStdString() + " aside");
        }
    }
    // Pruning runs after the move, so the file just set aside is one of the three kept.
    pruneAsideFiles(*path);
    return aside;
}

}  // namespace

// Shared by every callback of one load; the zones are moved out into each step and moved back in
// when it completes.
struct FavouritesRepository::Load {
    std::int64_t serial = 0;
    ZoneList zones;
    ZonesDone done;
    // The database generation the load runs on; a damage report from an older
    // one is not a reason to delete the file again.
    std::uint64_t generation = 0;
    // Allows one restart only, so a new file that also fails cannot loop forever.
    bool restarted = false;
};

// Directory and options are kept so that recover can build the replacement database with the same
// opener.
FavouritesRepository::FavouritesRepository(DirectoryProvider applicationSupportDirectory,
                                           FavouritesDatabaseOptions options)
    : directory_(std::move(applicationSupportDirectory)),
      options_(options),
      database_(createLazyDatabase(openFavouritesDatabaseFile(directory_, options_))) {}

FavouritesRepository::~FavouritesRepository() = default;

void FavouritesRepository::loadForDevice(std::int64_t serial, ZoneList zones, ZonesDone done) {
    // Held by shared_ptr because the callbacks run later, on the owning thread, after this call
    // has returned.
    auto load = std::make_shared<Load>();
    load->serial = serial;
    load->zones = std::move(zones);
    load->done = std::move(done);
    startLoad(load);
}

void FavouritesRepository::startLoad(const std::shared_ptr<Load>& load) {
    // Recorded so that a damage report can later be compared with generation_ to see whether the
    // file has already been replaced.
    load->generation = generation_;
    // A device row means the device was stored before, so its rows are read. No row means the
    // first sight of the device, so defaults are written along with the device row.
    database_->selectSingleOrNone<DeviceSerial>(
        database_->deviceSerials(), {{QStringLiteral("device_serial"), number(load->serial)}},
        [this, load](SqlOutcome<std::optional<DeviceSerial>> found) {
            if (!found.ok()) {
                loadFailed(load, found.error());
                return;
            }
            // Shared by both branches: puts the zones back into the load, then either fails or
            // finishes it.
            auto next = [this, load](ZoneList zones, std::optional<SqlError> failure) {
                load->zones = std::move(zones);
                if (failure) {
                    loadFailed(load, *failure);
                } else {
                    finishLoad(load);
                }
            };
            if (found.value()) {
                readFavourites(load->serial, std::move(load->zones), std::move(next));
            } else {
                insertDefaults(load->serial, std::move(load->zones), std::move(next), true);
            }
        });
}

void FavouritesRepository::loadFailed(const std::shared_ptr<Load>& load, const SqlError& error) {
    if (!error.isDamage()) {
        // Busy, locked, I/O: the file may be fine, so it stays; this
        // connection goes on without favourites.
        logError(kTag,
                 "Could not load the favourites of device " + std::to_string(load->serial) +
                     "; its scenes have none this time",
                 error);
        clearFavourites(load->zones);
        finishLoad(load);
        return;
    }
    // A second recovery while one is in progress would close and move the new file; the load
    // instead restarts once the new database exists.
    if (recovering_) {
        afterRecovery_.push_back([this, load] { restartLoad(load); });
        return;
    }
    if (load->generation != generation_) {
        // Another load has already replaced the file this one found damaged.
        restartLoad(load);
        return;
    }
    // Only a damage report on the current generation, outside recovery, replaces the file.
    recover(load, error);
}

// Favourites are cleared first, so whether the load retries or gives up, no values from the failed
// attempt remain.
void FavouritesRepository::restartLoad(const std::shared_ptr<Load>& load) {
    clearFavourites(load->zones);
    if (load->restarted) {
        logError(kTag, "The favourites of device " + std::to_string(load->serial) +
                           " could not be loaded from the new file");
        finishLoad(load);
        return;
    }
    load->restarted = true;
    startLoad(load);
}

void FavouritesRepository::recover(const std::shared_ptr<Load>& load, const SqlError& error) {
    recovering_ = true;
    // Both run on the old worker in this order, so the file is moved only
    // once its connection has closed.
    database_->closeConnection({});
    // The job captures copies of the directory and error because it runs on the worker, not on the
    // owning thread.
    database_->runAfterStatements(
        [directory = directory_, error] {
            const QString aside = setFavouritesFilesAside(directory);
            const std::string moved =
                aside.isEmpty() ? std::string()
                                : " moved to " + QFileInfo(aside).fileName().toStdString() + ",";
            logError(kTag,
                     "The favourites file is damaged or of another version:" + moved +
                         " a new one is started",
                     error);
        },
        [this, load] {
            // Still inside the old database's completion: keep it alive.
            retired_ = std::move(database_);
            // The new database is lazy, so the file is created and its schema built only with the
            // first statement below.
            database_ = createLazyDatabase(openFavouritesDatabaseFile(directory_, options_));
            // Bumping the generation makes any load still running on the old database restart
            // rather than recover again.
            ++generation_;
            // The triggering load now belongs to the new file, so a damage report from it is not
            // taken as stale.
            load->generation = generation_;
            // Cleared before the waiting loads run, so their restarts start normally instead of
            // queueing again.
            recovering_ = false;
            clearFavourites(load->zones);
            // The new file is empty, so this device's row and all its scene rows are written from
            // scratch.
            insertDefaults(
                load->serial, std::move(load->zones),
                [this, load](ZoneList zones, std::optional<SqlError> failure) {
                    load->zones = std::move(zones);
                    if (failure) {
                        logError(kTag,
                                 "Could not create the favourites of device " +
                                     std::to_string(load->serial) + " in the new file",
                                 *failure);
                        clearFavourites(load->zones);
                    }
                    finishLoad(load);
                },
                true);
            // The list is taken out first, so the waiting loads run from a list that nothing else
            // can add to while they start.
            for (auto& waiting : std::exchange(afterRecovery_, {})) {
                waiting();
            }
        });
}

void FavouritesRepository::finishLoad(const std::shared_ptr<Load>& load) {
    // The zones are moved out, so the load holds an empty list afterwards.
    if (load->done) {
        load->done(std::move(load->zones));
    }
}

void FavouritesRepository::readFavourites(std::int64_t serial, ZoneList zones,
                                          ZonesResultDone done) {
    // Held by shared_ptr so the list lives until the callback and the callback stays copyable, as
    // std::function needs.
    auto list = std::make_shared<ZoneList>(std::move(zones));
    database_->selectScenesWithColours(
        serial, [this, serial, list,
                 done = std::move(done)](SqlOutcome<std::vector<SceneIndexeWithColours>> rows) {
            if (!rows.ok()) {
                if (done) {
                    done(std::move(*list), rows.error());
                }
                return;
            }
            // A row's values go to the first scene of its numbers in each
            // zone; found through an index, since a large show has as many
            // rows as scenes.
            std::map<std::pair<std::int64_t, std::int64_t>,
                     std::vector<std::pair<const Zone*, ZoneScene*>>>
                byNumbers;
            for (Zone& zone : *list) {
                for (ZoneScene& scene : zone.scenes) {
                    auto& found = byNumbers[{scene.sceneIndex, scene.zoneIndex}];
                    // Zones are walked in order, so the last entry can only be from the same zone.
                    // E.g. two (2,0) scenes in zone A and one in zone B give two entries: A's
                    // first and B's.
                    if (found.empty() || found.back().first != &zone) {
                        found.emplace_back(&zone, &scene);
                    }
                }
            }
            for (const SceneIndexeWithColours& row : rows.value()) {
                // Rows for scenes no longer in the zones are left in the file and ignored.
                const auto found = byNumbers.find({row.scene.sceneIndex, row.scene.zoneIndex});
                if (found == byNumbers.end()) {
                    continue;
                }
                // Decoded once per row and copied to each matching scene.
                const FavouriteColourMap wheel = colourMapOf(row.wheelColours);
                const FavouriteColourMap temperature = colourMapOf(row.temperatureColours);
                for (const auto& [zone, scene] : found->second) {
                    if (scene->state) {
                        scene->state->isFavourite = row.scene.isFavourite;
                        scene->state->favouriteWheelColours = wheel;
                        scene->state->favouriteTemperatureColours = temperature;
                    }
                }
            }
            // New scenes get their values before the caller publishes the
            // zones; only their rows are written behind.
            std::vector<SceneRowKey> keys = applyDefaults(*list, false);
            if (!keys.empty()) {
                // The write is not awaited: the caller gets the zones at once, and a failure is
                // only logged.
                database_->insertDefaultRows(
                    serial, false, std::move(keys), [serial](SqlOutcome<int> written) {
                        if (!written.ok()) {
                            logError(kTag,
                                     "Could not store the new scenes of device " +
                                         std::to_string(serial),
                                     written.error());
                        }
                    });
            }
            if (done) {
                done(std::move(*list), std::nullopt);
            }
        });
}

// The defaults go into the zones before the write, so on failure the caller still receives them
// with the error, and loadFailed or recover decides whether to clear them.
void FavouritesRepository::insertDefaults(std::int64_t serial, ZoneList zones, ZonesResultDone done,
                                          bool insertDevice) {
    auto list = std::make_shared<ZoneList>(std::move(zones));
    std::vector<SceneRowKey> keys = applyDefaults(*list, insertDevice);
    database_->insertDefaultRows(serial, insertDevice, std::move(keys),
                                 [list, done = std::move(done)](SqlOutcome<int> written) {
                                     if (!done) {
                                         return;
                                     }
                                     if (written.ok()) {
                                         done(std::move(*list), std::nullopt);
                                     } else {
                                         done(std::move(*list), written.error());
                                     }
                                 });
}

// The count of changed rows is not checked, so a scene with no row still reports success.
void FavouritesRepository::setFavourite(std::int64_t serial, int sceneIndex, int zoneIndex,
                                        bool flag, WriteDone done) {
    SceneIndexesCompanion values;
    values.isFavourite = flag;
    database_->update(database_->sceneIndexes(), values.toColumns(),
                      sceneRowWhere(serial, {sceneIndex, zoneIndex}),
                      [sceneIndex, zoneIndex, done = std::move(done)](SqlOutcome<int> changed) {
                          if (!changed.ok()) {
                              logError(kTag,
                                       "Could not store the favourite flag of " +
                                           sceneText(sceneIndex, zoneIndex),
                                       changed.error());
                          }
                          if (done) {
                              done(changed.ok());
                          }
                      });
}

void FavouritesRepository::setWheelColour(ColourOrder slot, std::optional<Argb> colour,
                                          std::int64_t serial, int sceneIndex, int zoneIndex,
                                          WriteDone done) {
    setColour(database_->favouriteWheelColours(), slot, colour, serial, sceneIndex, zoneIndex,
              std::move(done));
}

void FavouritesRepository::setTemperatureColour(ColourOrder slot, std::optional<Argb> colour,
                                                std::int64_t serial, int sceneIndex, int zoneIndex,
                                                WriteDone done) {
    setColour(database_->favouriteTemperatureColours(), slot, colour, serial, sceneIndex, zoneIndex,
              std::move(done));
}

// Two steps: the scene row gives the palette's id, then that palette row is updated by id with
// only the one slot's column.
template <typename Tag>
void FavouritesRepository::setColour(const FavouriteColoursTable<Tag>& table, ColourOrder slot,
                                     std::optional<Argb> colour, std::int64_t serial,
                                     int sceneIndex, int zoneIndex, WriteDone done) {
    // The tag picks the log wording, the scene row's id column and the companion that builds the
    // column values.
    constexpr bool wheel = std::is_same_v<Tag, WheelColoursTag>;
    const std::string what =
        std::string(wheel ? "a favourite wheel colour of " : "a favourite temperature colour of ") +
        sceneText(sceneIndex, zoneIndex);
    const std::optional<std::int64_t> stored = storedValueFromColour(colour);
    // Shared by both failure points: logs with the scene text and reports false.
    auto fail = [what](const WriteDone& callback, const SqlError& error) {
        logError(kTag, "Could not store " + what, error);
        if (callback) {
            callback(false);
        }
    };
    database_->selectSingleOrNone<SceneIndexe>(
        database_->sceneIndexes(), sceneRowWhere(serial, {sceneIndex, zoneIndex}),
        [this, &table, slot, stored, fail,
         done = std::move(done)](SqlOutcome<std::optional<SceneIndexe>> found) {
            if (!found.ok()) {
                fail(done, found.error());
                return;
            }
            std::optional<std::int64_t> id;
            if (found.value()) {
                id = wheel ? found.value()->favouriteWheelColours
                           : found.value()->favouriteTemperatureColours;
            }
            if (!id) {
                // No row for this scene (or no palette row): nothing to write.
                if (done) {
                    done(true);
                }
                return;
            }
            SqlColumnValues values;
            if constexpr (wheel) {
                values = wheelColourCompanionFor(slot, stored).toColumns();
            } else {
                values = temperatureColourCompanionFor(slot, stored).toColumns();
            }
            // The database is read from the member at callback time, so after a recovery the
            // update goes to the new file.
            database_->update(table, std::move(values), {{QStringLiteral("id"), number(*id)}},
                              [fail, done](SqlOutcome<int> changed) {
                                  if (!changed.ok()) {
                                      fail(done, changed.error());
                                  } else if (done) {
                                      done(true);
                                  }
                              });
        });
}

}  // namespace qr
