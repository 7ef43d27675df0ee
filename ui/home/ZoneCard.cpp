/*
 * Runs one zone card as a page state: start fixes which positions of the scene list become tiles
 * and makes their views, and each build recomputes the zone's run state from the shared records
 * and restyles the header and tiles. A tap changes the records at once. A delayed copy brings them
 * up to the live scenes' reported states, and a recheck a second after a tap asks the controller
 * for all states again if the tapped scene's report still differs. Layout places the header icons
 * leftwards from the right end and the grid below, inside a scroll area when the card fills its
 * height.
 */
#include "ui/home/ZoneCard.hpp"

#include <QColor>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QSizePolicy>

#include <algorithm>
#include <cmath>

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/PopupMenu.hpp"
#include "ui/frame/ColourDot.hpp"
#include "ui/home/HoldIconButton.hpp"
#include "ui/home/ResetButton.hpp"
#include "ui/home/SceneTile.hpp"
#include "ui/home/Scrolling.hpp"
#include "ui/home/ZoneCardGrid.hpp"
#include "ui/theme/Fonts.hpp"

namespace qr {

// A scene at highestUnlockedPriority leaves the zone open; one step above it locks.
static_assert(ZoneCard::lockPriority == highestUnlockedPriority + 1);

namespace {

// A missing state equals neither value, so a scene never reported reads as inactive.
bool isActiveState(std::optional<SceneState> state) {
    return state == SceneState::running || state == SceneState::paused;
}

}  // namespace

void zoneCardStartScene(const ZoneScene& scene) {
    AppServices& services = appServices();
    sendSceneControl(services.agent(), services.notifiers(), scene, SceneControl::tileStart);
}

void zoneCardStopScene(const ZoneScene& scene) {
    AppServices& services = appServices();
    sendSceneControl(services.agent(), services.notifiers(), scene, SceneControl::tileStop);
}

void zoneCardResetScene(const ZoneScene* scene) {
    if (scene != nullptr) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), *scene, SceneControl::zoneReset);
    }
}

void showLockedZoneMessage() {
    appServices().notifiers().popupMessage.emit(PopupMessage{
        .action = {},
        .title = "Locked zone",
        .text = "This zone is locked due to a scene playing with a high priority.",
    });
}

// A scene with no runtime state, or with isFavourite unset, counts as not favourite and gets no
// Home tile.
bool isCardTile(const ZoneScene& scene, bool showAllScenes) {
    return showAllScenes || (scene.state && scene.state->isFavourite == true);
}

// --- Card ---

ZoneCard::ZoneCard(Scheduler& scheduler, QWidget* parent)
    : PageState(parent),
      scheduler_(scheduler),
      syncTimer_(scheduler, guarded([this] { syncSceneInfos(); })),
      recheckTimer_(scheduler, guarded([this] { recheckAfterTap(); })),
      name_(new ElidedText(this)),
      zoneDot_(new ColourDot(QColor(), false, this)),
      reset_(new ResetButton(this)),
      favourite_(new HoldIconButton(QSizeF(iconSide, iconSide), scheduler, this)),
      edit_(new IconButton(QString::fromLatin1(editImage), QSizeF(iconSide, iconSide), this)),
      grid_(new ZoneCardGrid(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Lets a layout ask heightForWidth for the tile rows; hasHeightForWidth turns this off when
    // the grid fills the card.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    name_->setFont(theme::appFont(namePixels, nameWeight));
    name_->setTextColour(theme::color(theme::textPrimary));
    name_->setMaxLines(1);
    name_->setWordWrap(false);
    name_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    zoneDot_->hide();
    reset_->hide();
    favourite_->hide();
    favourite_->setTint(theme::color(iconTint));

    reset_->setOnTap(guarded([this] { resetActiveScene(); }));
    favourite_->onTap = guarded([this] { toggleFavourite(); });
    favourite_->onLongPress = guarded([this] { showFavouriteAllMenu(); });
    edit_->setOnTap(guarded([this] { openActiveScene(); }));
}

ZoneCard::~ZoneCard() {
    dispose();
}

// The whole parameter set is replaced; the tile positions fixed at start are not recomputed from a
// new scene list.
void ZoneCard::setParams(Params params) {
    params_ = std::move(params);
    requestRebuild();
}

void ZoneCard::markNeedsSync() {
    needsSync_ = true;
    // What a rebuild would do with the flag set: put the copy off again. The
    // tiles draw the records, which only the copy changes, so the card has
    // nothing to draw anew until then; with one update after another for a
    // large show (every scene asked for once after the connection) a rebuild
    // of every card per update would keep the main thread busy.
    syncTimer_.setAfter(syncDelayMillis);
}

// Cancelling first keeps the due copy from running again later; syncSceneInfos clears needsSync_
// itself.
void ZoneCard::syncNow() {
    syncTimer_.cancel();
    syncSceneInfos();
}

// With tiles_ {0, 2, 5}, tile 1 is scene 2 of tileSource_; the tile must be below tiles_.size().
const ZoneScene& ZoneCard::tileScene(std::size_t tile) const {
    return (*tileSource_)[tiles_[tile]].get();
}

int ZoneCard::tileSceneIndex(std::size_t tile) const {
    return (*tileSource_)[tiles_[tile]].sceneIndex();
}

LiveScene* ZoneCard::activeTileScene() const {
    return activeTile_ ? &(*tileSource_)[tiles_[*activeTile_]] : nullptr;
}

void ZoneCard::start() {
    // Without a list the card gets an empty one and no tiles. tileSource_ is kept for the card's
    // life: with showAllScenes false and favourite flags yes, no, yes, tiles_ is {0, 2}.
    tileSource_ = params_.scenes ? params_.scenes : liveScenes({});
    for (std::size_t i = 0; i < tileSource_->size(); ++i) {
        const ZoneScene& scene = (*tileSource_)[i].get();
        if (isCardTile(scene, params_.showAllScenes)) {
            tiles_.push_back(i);
        }
    }
    makeTiles();
}

void ZoneCard::makeTiles() {
    if (params_.fillHeight) {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setAutoFillBackground(false);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setWidget(grid_);
        // Set only now: taking the widget turns its background on.
        grid_->setAutoFillBackground(false);
        scrollOnVerticalDrag(*scroll_, scheduler_);
        scroll_->show();
    }
    std::vector<SceneTile*> views;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        auto* tile = new SceneTile(scheduler_, grid_);
        // Each tap callback carries its tile's position; onTileTap ignores a position out of
        // range.
        tile->setOnTap(guarded([this, i] { onTileTap(i); }));
        tile->show();
        views.push_back(tile);
    }
    tileViews_ = views;
    grid_->setTiles(std::move(views));
    updateGeometry();
}

// --- Build ---

void ZoneCard::prepareBuild() {
    // Each rebuild while a copy is due puts it off again.
    syncTimer_.cancel();
    // With updates marked at 0 ms and rebuilds at 300 and 600 ms, the copy runs at 1100 ms.
    if (needsSync_) {
        syncTimer_.setAfter(syncDelayMillis);
    }
    recomputeZoneState();
}

void ZoneCard::recomputeZoneState() {
    // Two tiles may carry one number: the active one (the one the user
    // tapped) stays active while its number is, so the scene opens under its
    // tile's name.
    const std::optional<std::size_t> previous = activeTile_;
    // Everything starts cleared, so a missing map or one with no running or paused record shows a
    // stopped, open zone with no RESET.
    locked_ = false;
    showReset_ = false;
    zoneState_ = SceneState::stopped;
    activeTile_.reset();
    if (!params_.sceneInfos) {
        return;
    }
    const auto& infos = *params_.sceneInfos;
    // The first active record in the map's scene order wins, whatever its number.
    const auto found = std::find_if(infos.begin(), infos.end(), [](const SceneInfoMap::Entry& e) {
        return e.second.isActive();
    });
    if (found == infos.end()) {
        return;
    }
    const auto& [sceneIndex, record] = *found;
    zoneState_ = *record.state;
    // The previous tile stays active while in range and carrying the active number; otherwise the
    // first tile of that number, or none if no tile has it.
    if (previous && *previous < tiles_.size() && tileSceneIndex(*previous) == sceneIndex) {
        activeTile_ = previous;
    } else {
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            if (tileSceneIndex(i) == sceneIndex) {
                activeTile_ = i;
                break;
            }
        }
    }
    // Priority 101 or more locks: 120 locks, 100 does not, and no reported priority never does.
    locked_ = record.priority && *record.priority >= lockPriority;
    if (!params_.showAllScenes && record.isFavourite == false) {
        // A scene the Home page does not show: the card reads as stopped, but
        // the zone stays locked.
        showReset_ = false;
        zoneState_ = SceneState::stopped;
        activeTile_.reset();
    } else {
        showReset_ = record.modified == true;
    }
}

void ZoneCard::build() {
    prepareBuild();
    const bool active = isActiveState(zoneState_);

    name_->setText(params_.zoneName);
    zoneDot_->setVisible(active);
    if (active) {
        QColor dot = sceneStateColour(zoneState_);
        if (locked_) {
            dot.setAlphaF(static_cast<float>(lockedDotOpacity));
        }
        zoneDot_->setColour(dot);
    }
    reset_->setVisible(showReset_);
    favourite_->setVisible(params_.showAllScenes);
    const LiveScene* activeScene = activeTileScene();
    // The filled icon follows the live scene's reported favourite flag, not the records, and only
    // while the zone is active.
    const bool favourite = active && activeScene != nullptr && activeScene->get().state &&
                           activeScene->get().state->isFavourite == true;
    favourite_->setImagePath(QString::fromLatin1(favourite ? favouriteOnImage : favouriteOffImage));
    // The edit icon is only tinted as disabled; openActiveScene itself ignores taps while the zone
    // is inactive.
    edit_->setTint(theme::color(active ? iconTint : iconDisabledTint));

    for (std::size_t i = 0; i < tileViews_.size(); ++i) {
        // Records are found by number, so tiles sharing a number show one state under their own
        // names.
        const SceneInfo* record =
            params_.sceneInfos ? params_.sceneInfos->find(tileSceneIndex(i)) : nullptr;
        tileViews_[i]->setLook(SceneTile::Look{
            .name = QString::fromStdString((*tileSource_)[tiles_[i]].name()),
            .state = record != nullptr ? record->state : std::nullopt,
            .locked = locked_,
        });
    }
    placeHeader();
    placeGrid();
}

void ZoneCard::syncSceneInfos() {
    bool changed = false;
    if (params_.scenes && params_.sceneInfos) {
        // Reads the current parameters' list, not tileSource_, and fills only numbers the map
        // already has; no runtime state clears all three fields.
        for (const LiveScene& live : *params_.scenes) {
            SceneInfo* record = params_.sceneInfos->find(live.sceneIndex());
            if (record == nullptr) {
                continue;
            }
            const std::optional<SceneRuntimeState>& state = live.get().state;
            const std::optional<SceneState> playState = state ? state->playState : std::nullopt;
            const std::optional<bool> modified =
                state ? std::optional<bool>(state->modified) : std::nullopt;
            const std::optional<int> priority = state ? state->priority : std::nullopt;
            // Any one difference rewrites all three: a running scene whose priority goes from 100
            // to 120 marks the card changed, and the rebuild locks the zone.
            if (record->state != playState || record->modified != modified ||
                record->priority != priority) {
                record->state = playState;
                record->modified = modified;
                record->priority = priority;
                changed = true;
            }
        }
    }
    needsSync_ = false;
    // A card whose records the copy left as they were shows what it showed.
    if (changed) {
        requestRebuild();
    }
}

// --- Actions ---

void ZoneCard::onTileTap(std::size_t tile) {
    if (tile >= tiles_.size()) {
        return;
    }
    if (locked_) {
        showLockedZoneMessage();
        return;
    }
    // Only the last tap is checked.
    recheckTimer_.cancel();
    applyTileTap(tile);
    requestRebuild();
    recheckTile_ = tile;
    // A second later the tapped tile's record is compared with what the controller reports.
    recheckTimer_.setAfter(recheckDelayMillis);
}

void ZoneCard::applyTileTap(std::size_t tile) {
    if (!params_.sceneInfos) {
        return;
    }
    const ZoneScene& scene = tileScene(tile);
    const int sceneIndex = scene.sceneIndex;
    SceneInfo* record = params_.sceneInfos->find(sceneIndex);
    // A record never given a state takes no change; the tap still rebuilds and sets the recheck.
    if (record == nullptr || !record->state) {
        return;
    }
    // A paused tile counts as active too, so its tap stops rather than resumes it when stopping is
    // allowed.
    if (record->isActive()) {
        if (!params_.stopOnTapAllowed) {
            return;
        }
        // Only this record is stopped, so the next recompute reads the zone as stopped unless
        // another record is active.
        record->state = SceneState::stopped;
        if (params_.onSceneOff) {
            params_.onSceneOff(scene);
        }
        activeTile_.reset();
        return;
    }
    record->state = SceneState::running;
    if (params_.onSceneOn) {
        params_.onSceneOn(scene);
    }
    // Setting the tile makes the next recompute keep it, rather than the first tile of its number,
    // as the active one.
    activeTile_ = tile;
    // The controller stops the others; the tiles say so before it does.
    for (auto& [index, other] : *params_.sceneInfos) {
        if (index != sceneIndex) {
            other.state = SceneState::stopped;
        }
    }
    showReset_ = false;
}

void ZoneCard::recheckAfterTap() {
    if (recheckTile_ < tiles_.size()) {
        const ZoneScene& scene = tileScene(recheckTile_);
        // The report comes from the tapped tile's live scene: a tap starting scene 3 whose report
        // still says stopped after a second differs from the running record.
        const std::optional<SceneState> reported =
            scene.state ? scene.state->playState : std::nullopt;
        const SceneInfo* record =
            params_.sceneInfos ? params_.sceneInfos->find(scene.sceneIndex) : nullptr;
        const std::optional<SceneState> shown = record != nullptr ? record->state : std::nullopt;
        if (reported != shown) {
            // The controller did not follow: ask it for every state again.
            appServices().agent().requestInitialStatus();
        }
    }
    requestRebuild();
}

void ZoneCard::resetActiveScene() {
    if (locked_) {
        showLockedZoneMessage();
        return;
    }
    const std::optional<std::size_t> tile = activeTile_;
    // The number is read before onReset runs, and onReset gets null when no tile is active.
    const std::optional<int> sceneIndex =
        tile ? std::optional<int>(tileScene(*tile).sceneIndex) : std::nullopt;
    if (params_.onReset) {
        params_.onReset(tile ? &tileScene(*tile) : nullptr);
    }
    if (sceneIndex && params_.sceneInfos) {
        if (SceneInfo* record = params_.sceneInfos->find(*sceneIndex)) {
            // Clearing modified keeps RESET hidden until the controller reports a change again;
            // with no active tile no record is touched.
            record->modified = false;
        }
    }
    showReset_ = false;
    requestRebuild();
}

void ZoneCard::toggleFavourite() {
    if (params_.onToggleFavourite) {
        // Runs on a copy, so a setParams inside the call cannot destroy the function while it
        // runs.
        auto toggle = params_.onToggleFavourite;
        toggle(activeTileScene());
    }
}

void ZoneCard::showFavouriteAllMenu() {
    QWidget* top = window();
    // In a 1000 by 600 window the menu opens at (700, 60).
    const QPoint at(static_cast<int>(std::lround(menuLeftShare * top->width())),
                    static_cast<int>(std::lround(menuTopShare * top->height())));
    // Each entry calls onFavouriteAll, read when chosen, with true or false, and does nothing if
    // it is unset by then.
    const auto choose = [this](bool favourite) {
        return guarded([this, favourite] {
            if (params_.onFavouriteAll) {
                auto all = params_.onFavouriteAll;
                all(favourite);
            }
        });
    };
    // White text as asked, on the card colour: on the toolkit's white surface
    // it could not be read.
    MenuStyle style;
    style.textColour = theme::color(theme::white);
    style.background = theme::color(theme::card);
    popupMenu(*top, at,
              {MenuEntry{QString::fromLatin1(favouriteAllLabel), choose(true)},
               MenuEntry{QString::fromLatin1(unfavouriteAllLabel), choose(false)}},
              style);
}

void ZoneCard::openActiveScene() {
    if (!isActiveState(zoneState_) || !params_.onOpenScene) {
        return;
    }
    auto open = params_.onOpenScene;
    // An active number that no tile carries opens with a null scene.
    if (!activeTile_) {
        open(nullptr);
        return;
    }
    // The scene as the app state holds it (that of the first scene of its
    // number), under the name of the tile it is opened from.
    ZoneScene opened = tileScene(*activeTile_);
    opened.name = (*tileSource_)[tiles_[*activeTile_]].name();
    open(&opened);
}

void ZoneCard::onDispose() {
    syncTimer_.cancel();
    recheckTimer_.cancel();
}

// --- Layout ---

QWidget& ZoneCard::grid() const {
    return *grid_;
}

int ZoneCard::heightFor(std::size_t tileCount, int width) {
    return headerHeight + sceneGridHeight(width, tileCount);
}

int ZoneCard::heightForWidth(int width) const {
    return heightFor(tiles_.size(), width);
}

QSize ZoneCard::sizeHint() const {
    const int width = 4 * ZoneCardGrid::tileStep;
    return QSize(width, heightForWidth(width));
}

void ZoneCard::resizeEvent(QResizeEvent*) {
    placeHeader();
    placeGrid();
}

void ZoneCard::placeHeader() {
    const auto round = [](qreal v) { return static_cast<int>(std::lround(v)); };
    const int iconTop = round((headerHeight - iconSide) / 2);
    // Items are placed leftwards from the right end: at width 400 the edit icon spans 370 to 395
    // and end moves to 362.5.
    qreal end = width() - editEndMargin;
    edit_->setGeometry(round(end - iconSide), iconTop, round(iconSide), round(iconSide));
    end -= iconSide + itemMargin;
    const auto placeEnd = [&](QWidget* item, QSize size) {
        // A hidden item takes no room, judged by the card's own settings so it works before the
        // card is shown.
        if (!item->isVisibleTo(this)) {
            return;
        }
        // Each item has a margin on both sides: the favourite icon then spans 330 to 355 and end
        // falls to 322.5.
        end -= itemMargin + size.width();
        item->setGeometry(round(end), round((headerHeight - size.height()) / 2.0), size.width(),
                          size.height());
        end -= itemMargin;
    };
    placeEnd(favourite_, QSize(round(iconSide), round(iconSide)));
    placeEnd(reset_, reset_->sizeHint());

    const QFontMetricsF metrics(name_->font());
    const qreal natural = std::ceil(metrics.horizontalAdvance(name_->text()));
    const qreal room = end - zoneDotGap - zoneDotSide;
    // The smallest of the text's width, 41% of the window and the room before the dot: a 150-pixel
    // name with room 308.5 gets 150.
    const int nameWidth =
        std::max(0, round(std::min({natural, nameMaxWindowShare * window()->width(), room})));
    name_->setGeometry(0, 0, nameWidth, headerHeight);
    zoneDot_->setGeometry(nameWidth + zoneDotGap, (headerHeight - zoneDotSide) / 2, zoneDotSide,
                          zoneDotSide);
}

void ZoneCard::placeGrid() {
    if (scroll_ != nullptr) {
        // The scroll area takes the rest below the header; the grid gets the viewport's width and
        // its full rows' height so the area scrolls over it.
        scroll_->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
        const int gridWidth = scroll_->viewport()->width();
        grid_->resize(gridWidth, grid_->heightFor(gridWidth));
        return;
    }
    grid_->setGeometry(0, headerHeight, width(), grid_->heightFor(width()));
}

}  // namespace qr
