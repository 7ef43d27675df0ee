#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/favourites/ColourOrder.hpp"
#include "core/favourites/FavouritesDatabase.hpp"
#include "core/favourites/FavouritesWriter.hpp"
#include "device/showmap/Zone.hpp"

namespace qr {

using ZoneList = std::vector<Zone>;

// Keeps every scene's favourite flag and its two palettes in the favourites
// file, and fills them into a controller's zone list when the list arrives.
// Every operation is asynchronous: issued on the owning (main) thread, it
// completes there through its callback. No operation throws; failures are
// logged and reported as none/false.
class FavouritesRepository : public FavouritesWriter {
public:
    using ZonesDone = std::function<void(ZoneList zones)>;
    using ZonesResultDone = std::function<void(ZoneList zones, std::optional<SqlError> failure)>;

    // Touches no file: the database opens with the first statement.
    explicit FavouritesRepository(DirectoryProvider applicationSupportDirectory,
                                  FavouritesDatabaseOptions options = {});
    ~FavouritesRepository() override;
    FavouritesRepository(const FavouritesRepository&) = delete;
    FavouritesRepository& operator=(const FavouritesRepository&) = delete;

    // Reads the controller's stored values into its scenes, or creates its rows
    // on its first connection. A damaged file, or one of another schema
    // version, is moved aside (the last few are kept) and a new one started;
    // any other failure leaves the file alone and hands the zones back without
    // favourites. The lists must not gain or lose entries meanwhile.
    void loadForDevice(std::int64_t serial, ZoneList zones, ZonesDone done);

    // Copies the stored values into the matching scenes, gives the scenes
    // without values their defaults (not favourite, empty palettes) and starts
    // writing their rows without waiting for it.
    void readFavourites(std::int64_t serial, ZoneList zones, ZonesResultDone done);

    // Gives the scenes without values their defaults (favourite = insertDevice,
    // empty palettes) and writes their rows, and the device's row when
    // insertDevice, in one transaction.
    void insertDefaults(std::int64_t serial, ZoneList zones, ZonesResultDone done,
                        bool insertDevice = true);

    void setFavourite(std::int64_t serial, int sceneIndex, int zoneIndex, bool flag,
                      WriteDone done) override;
    void setWheelColour(ColourOrder slot, std::optional<Argb> colour, std::int64_t serial,
                        int sceneIndex, int zoneIndex, WriteDone done) override;
    void setTemperatureColour(ColourOrder slot, std::optional<Argb> colour, std::int64_t serial,
                              int sceneIndex, int zoneIndex, WriteDone done) override;

    FavouritesDatabase& database() { return *database_; }

private:
    struct Load;

    void startLoad(const std::shared_ptr<Load>& load);
    void loadFailed(const std::shared_ptr<Load>& load, const SqlError& error);
    void restartLoad(const std::shared_ptr<Load>& load);
    void recover(const std::shared_ptr<Load>& load, const SqlError& error);
    void finishLoad(const std::shared_ptr<Load>& load);

    template <typename Tag>
    void setColour(const FavouriteColoursTable<Tag>& table, ColourOrder slot,
                   std::optional<Argb> colour, std::int64_t serial, int sceneIndex, int zoneIndex,
                   WriteDone done);

    DirectoryProvider directory_;
    FavouritesDatabaseOptions options_;
    std::unique_ptr<FavouritesDatabase> database_;
    // The database replaced by the last recovery. It is released only at the
    // next one, since the replacement happens inside its own completion.
    std::unique_ptr<FavouritesDatabase> retired_;
    std::uint64_t generation_ = 0;
    bool recovering_ = false;
    std::vector<std::function<void()>> afterRecovery_;
};

}  // namespace qr
