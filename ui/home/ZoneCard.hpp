#pragma once

#include <QRgb>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/DeviceStatus.hpp"
#include "device/base/Scheduler.hpp"
#include "device/showmap/Zone.hpp"
#include "ui/home/SceneInfoMap.hpp"
#include "ui/home/SceneList.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/scenekit/LiveScene.hpp"
#include "ui/theme/Theme.hpp"

class QScrollArea;

namespace qr {

class ColourDot;
class ElidedText;
class HoldIconButton;
class IconButton;
class ResetButton;
class SceneTile;
class ZoneCardGrid;

// The scene actions both zone screens give their cards.
void zoneCardStartScene(const ZoneScene& scene);
void zoneCardStopScene(const ZoneScene& scene);
// Nothing without a scene.
void zoneCardResetScene(const ZoneScene* scene);
// "Locked zone" through the shell's message dialog.
void showLockedZoneMessage();
// Whether a card shows the scene as a tile: every scene on the zone's own
// page, the favourite ones on the Home page.
bool isCardTile(const ZoneScene& scene, bool showAllScenes);

// One zone of the connected controller: a header with the zone's name, its run
// state, RESET, the favourite icon and the edit icon, over a grid of scene
// tiles. A tap on a tile starts or stops its scene. The card draws the run
// state from the page's records (SceneInfo), changes them at once when the
// user taps, and copies the controller's reported state into them 500 ms
// after the last of a run of rebuilds that follow a scene-state update.
// A zone whose active scene has a priority above 100 is locked: its tiles and
// RESET only say so.
//
// The card is its own page state: the page gives it its parameters at every
// build and keeps it under a key; the tiles are fixed when it starts.
class ZoneCard : public PageState {
    Q_OBJECT

public:
    struct Params {
        QString zoneName{};
        // All scenes as tiles (the zone's own page), or only the favourite
        // ones (the Home page).
        bool showAllScenes = false;
        // The grid fills the rest of the card and scrolls; otherwise it is as
        // tall as its rows.
        bool fillHeight = false;
        SceneList scenes{};
        SceneInfos sceneInfos{};
        // Whether a tap on a running or paused tile stops its scene.
        bool stopOnTapAllowed = true;
        std::function<void(const ZoneScene& scene)> onSceneOn{};
        std::function<void(const ZoneScene& scene)> onSceneOff{};
        // The active tile's scene, or none.
        std::function<void(const ZoneScene* scene)> onReset{};
        // The same, named as its tile (two tiles may share a number); the
        // scene lasts for the call only.
        std::function<void(const ZoneScene* scene)> onOpenScene{};
        // Optional (the Home page gives neither): the favourite icon's tap
        // and its menu's choice.
        std::function<void(LiveScene* scene)> onToggleFavourite{};
        std::function<void(bool favourite)> onFavouriteAll{};
    };

    static constexpr std::int64_t syncDelayMillis = 500;
    static constexpr std::int64_t recheckDelayMillis = 1000;
    static constexpr int lockPriority = 101;

    static constexpr int headerHeight = 31;
    static constexpr int namePixels = 22;
    static constexpr int nameWeight = 500;
    static constexpr qreal nameMaxWindowShare = 0.41;
    static constexpr int zoneDotGap = 6;
    static constexpr int zoneDotSide = 8;
    static constexpr qreal lockedDotOpacity = 0.5;
    static constexpr qreal itemMargin = 7.5;
    static constexpr qreal editEndMargin = 5;
    static constexpr qreal iconSide = 25;
    static constexpr QRgb iconTint = theme::textSecondary;
    static constexpr QRgb iconDisabledTint = theme::editIconDisabled;
    static constexpr const char* favouriteOnImage = ":/assets/images/ic_favorite_on.png";
    static constexpr const char* favouriteOffImage = ":/assets/images/ic_favorite_off.png";
    static constexpr const char* editImage = ":/assets/images/ic_edit.png";
    // Where the favourite-all menu opens, as shares of the window.
    static constexpr qreal menuLeftShare = 0.7;
    static constexpr qreal menuTopShare = 0.1;
    static constexpr const char* favouriteAllLabel = "Favourite All";
    static constexpr const char* unfavouriteAllLabel = "Unfavourite All";

    explicit ZoneCard(Scheduler& scheduler = Scheduler::system(), QWidget* parent = nullptr);
    ~ZoneCard() override;

    // The parameters of the page's build; shown from the next build on.
    void setParams(Params params);
    const Params& params() const { return params_; }

    // Fields.
    // The tiles' positions in the scene list, fixed when the card starts.
    const std::vector<std::size_t>& tiles() const { return tiles_; }
    SceneState zoneState() const { return zoneState_; }
    bool showReset() const { return showReset_; }
    bool locked() const { return locked_; }
    std::optional<std::size_t> activeTile() const { return activeTile_; }
    bool needsSync() const { return needsSync_; }
    bool syncPending() const { return syncTimer_.isSet(); }
    bool recheckPending() const { return recheckTimer_.isSet(); }

    // The page's scene-state callback: the records are brought up to the
    // reported states 500 ms after this or the rebuilds that follow it.
    void markNeedsSync();
    // The same copy at once, for a card built after the updates it missed.
    void syncNow();

    // The user's actions (the views call them).
    void onTileTap(std::size_t tile);
    void resetActiveScene();
    void toggleFavourite();
    void showFavouriteAllMenu();
    void openActiveScene();

    // What is built, for the tests.
    const std::vector<SceneTile*>& tileViews() const { return tileViews_; }
    ElidedText& nameText() const { return *name_; }
    ColourDot& zoneDot() const { return *zoneDot_; }
    ResetButton& resetButton() const { return *reset_; }
    HoldIconButton& favouriteIcon() const { return *favourite_; }
    IconButton& editIcon() const { return *edit_; }
    QWidget& grid() const;
    QScrollArea* gridScroll() const { return scroll_; }

    // A card's height at a width with that many tiles, for a page that
    // places cards before it builds them.
    static int heightFor(std::size_t tileCount, int width);
    bool hasHeightForWidth() const override { return !params_.fillHeight; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void start() override;
    void build() override;
    void onDispose() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const ZoneScene& tileScene(std::size_t tile) const;
    int tileSceneIndex(std::size_t tile) const;
    LiveScene* activeTileScene() const;
    void prepareBuild();
    void recomputeZoneState();
    void syncSceneInfos();
    void applyTileTap(std::size_t tile);
    void recheckAfterTap();
    void makeTiles();
    void placeHeader();
    void placeGrid();

    Scheduler& scheduler_;
    Params params_;

    std::vector<std::size_t> tiles_;
    // The list the tiles' positions point into.
    SceneList tileSource_;
    SceneState zoneState_ = SceneState::stopped;
    bool showReset_ = false;
    bool locked_ = false;
    std::optional<std::size_t> activeTile_;
    bool needsSync_ = false;
    Alarm syncTimer_;
    Alarm recheckTimer_;
    std::size_t recheckTile_ = 0;

    ElidedText* name_;
    ColourDot* zoneDot_;
    ResetButton* reset_;
    HoldIconButton* favourite_;
    IconButton* edit_;
    ZoneCardGrid* grid_;
    QScrollArea* scroll_ = nullptr;
    std::vector<SceneTile*> tileViews_;
};

}  // namespace qr
