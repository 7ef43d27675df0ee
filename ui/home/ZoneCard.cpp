#include "ui/home/ZoneCard.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/controls/PopupMenu.hpp"
#include "ui/frame/ColourDot.hpp"
#include "ui/home/Scrolling.hpp"
#include "ui/kit/GestureRecogniser.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

static_assert(ZoneCard::lockPriority == highestUnlockedPriority + 1);

namespace {

constexpr int tileStep = ZoneCard::tileMaxWidth + ZoneCard::tileGap;

QColor stateColour(SceneState state) {
    return theme::color(state == SceneState::paused ? theme::scenePaused : theme::sceneRunning);
}

bool isActiveState(std::optional<SceneState> state) {
    return state == SceneState::running || state == SceneState::paused;
}

// Height of `count` tiles in rows of the columns that `width` gives.
int gridHeight(qreal width, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    const auto columns = static_cast<std::size_t>(sceneGridColumns(width));
    const auto rows = static_cast<int>((count + columns - 1) / columns);
    return rows * SceneTile::tileHeight + (rows - 1) * ZoneCard::tileGap;
}

void run(const std::function<void()>& callback) {
    if (callback) {
        // The callback may rebuild the screen and so destroy its caller.
        auto copy = callback;
        copy();
    }
}

}  // namespace

int sceneGridColumns(qreal width) {
    return std::max(1, static_cast<int>(std::ceil(width / tileStep)));
}

qreal sceneTileWidth(qreal width) {
    const int columns = sceneGridColumns(width);
    return std::max(0.0, (width - (columns - 1) * ZoneCard::tileGap) / columns);
}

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

ZoneCardKey newZoneCardKey() {
    static ZoneCardKey last = 0;
    return ++last;
}

// --- Scene tile ---

SceneTile::SceneTile(Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), name_(new ElidedText(this)), dot_(new ColourDot(QColor(), true, this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    name_->setFont(theme::appFont(namePixels, nameWeight));
    name_->setMaxLines(nameMaxLines);
    name_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot_->hide();
    auto* gestures =
        new GestureRecogniser(*this, GestureRecogniser::Options{.tap = true}, scheduler);
    gestures->onTap = [this](QPointF) { run(onTap_); };
    applyLook();
}

void SceneTile::setLook(const Look& look) {
    // A card rebuilds all of its tiles for a change of one of them; only that
    // one is restyled and repainted.
    if (look == look_) {
        return;
    }
    look_ = look;
    ++restyles_;
    applyLook();
}

void SceneTile::applyLook() {
    const Look& look = look_;
    name_->setText(look.name);
    name_->setTextColour(theme::color(look.active() ? theme::textPrimary : theme::textSecondary));
    dot_->setVisible(look.active() && !look.locked);
    if (look.active()) {
        dot_->setColour(stateColour(*look.state));
    }
    if (look.locked && graphicsEffect() == nullptr) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(lockedOpacity);
        setGraphicsEffect(dim);
    } else if (!look.locked && graphicsEffect() != nullptr) {
        setGraphicsEffect(nullptr);
    }
    place();
    update();
}

QRect SceneTile::lockRect() const {
    if (!look_.active() || !look_.locked) {
        return QRect();
    }
    return QRect(width() - endGap - lockPixels, (height() - lockPixels) / 2, lockPixels,
                 lockPixels);
}

void SceneTile::place() {
    const int room = std::max(0, width() - nameLeft - dotSide - endGap);
    const int nameWidth = std::min(nameMaxWidth, room);
    const int nameHeight = std::min(height(), name_->heightForWidth(nameWidth));
    name_->setGeometry(nameLeft, (height() - nameHeight) / 2, nameWidth, nameHeight);
    dot_->setGeometry(width() - endGap - dotSide, (height() - dotSide) / 2, dotSide, dotSide);
}

void SceneTile::resizeEvent(QResizeEvent*) {
    place();
}

void SceneTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(look_.active() ? activeColour : idleColour));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    const QRect lock = lockRect();
    if (!lock.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setOpacity(lockedOpacity);
        painter.setPen(theme::color(theme::textSecondary));
        painter.setFont(theme::iconFont(lockPixels));
        painter.drawText(lock, Qt::AlignCenter, theme::iconText(theme::Icon::lock));
    }
}

// --- Reset button ---

ResetButton::ResetButton(QWidget* parent) : TapControl(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(theme::appFont(labelPixels, labelWeight));
}

QSize ResetButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal width = metrics.horizontalAdvance(QString::fromLatin1(label)) + 2 * padding;
    return QSize(static_cast<int>(std::ceil(width)), boxHeight);
}

void ResetButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(boxColour));
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setPen(theme::color(labelColour));
    painter.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(label));
}

// --- Icon with a long press ---

HoldIconButton::HoldIconButton(QSizeF iconSize, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), icon_(new IconButton(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    icon_->setIconSize(iconSize);
    setCursor(Qt::PointingHandCursor);
    // The picture only draws; the presses are this widget's.
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* gestures = new GestureRecogniser(
        *this, GestureRecogniser::Options{.tap = true, .longPress = true}, scheduler);
    gestures->onTap = [this](QPointF) { run(onTap); };
    gestures->onLongPress = [this](QPointF) { run(onLongPress); };
}

void HoldIconButton::setImagePath(const QString& path) {
    if (path != path_) {
        path_ = path;
        icon_->setImagePath(path);
    }
}

void HoldIconButton::setTint(const QColor& tint) {
    icon_->setTint(tint);
}

QSize HoldIconButton::sizeHint() const {
    return icon_->sizeHint();
}

void HoldIconButton::resizeEvent(QResizeEvent*) {
    icon_->setGeometry(rect());
}

// --- Card ---

// The tiles, row by row: the columns share the width left after the gaps.
class ZoneCard::Grid : public QWidget {
public:
    explicit Grid(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

    void setTiles(std::vector<SceneTile*> tiles) {
        tiles_ = std::move(tiles);
        place();
    }
    int heightFor(int width) const { return gridHeight(width, tiles_.size()); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        const qreal w = width();
        const int columns = sceneGridColumns(w);
        const qreal tileWidth = sceneTileWidth(w);
        for (std::size_t i = 0; i < tiles_.size(); ++i) {
            const auto column = static_cast<int>(i % static_cast<std::size_t>(columns));
            const auto row = static_cast<int>(i / static_cast<std::size_t>(columns));
            // Edges rounded one by one, so that the gaps stay even.
            const qreal left = column * (tileWidth + tileGap);
            const int x = static_cast<int>(std::lround(left));
            const int right = static_cast<int>(std::lround(left + tileWidth));
            tiles_[i]->setGeometry(x, row * (SceneTile::tileHeight + tileGap), right - x,
                                   SceneTile::tileHeight);
        }
    }

    std::vector<SceneTile*> tiles_;
};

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
      grid_(new Grid(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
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
    tileSource_ = params_.scenes ? params_.scenes : liveScenes({});
    for (std::size_t i = 0; i < tileSource_->size(); ++i) {
        const ZoneScene& scene = (*tileSource_)[i].get();
        if (params_.showAllScenes || (scene.state && scene.state->isFavourite == true)) {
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
    if (needsSync_) {
        syncTimer_.setAfter(syncDelayMillis);
    }
    recomputeZoneState();
}

void ZoneCard::recomputeZoneState() {
    locked_ = false;
    showReset_ = false;
    zoneState_ = SceneState::stopped;
    activeTile_.reset();
    if (!params_.sceneInfos) {
        return;
    }
    const auto& infos = *params_.sceneInfos;
    const auto found = std::find_if(infos.begin(), infos.end(), [](const SceneInfoMap::Entry& e) {
        return e.second.isActive();
    });
    if (found == infos.end()) {
        return;
    }
    const auto& [sceneIndex, record] = *found;
    zoneState_ = *record.state;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (tileSceneIndex(i) == sceneIndex) {
            activeTile_ = i;
            break;
        }
    }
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
        QColor dot = stateColour(zoneState_);
        if (locked_) {
            dot.setAlphaF(static_cast<float>(lockedDotOpacity));
        }
        zoneDot_->setColour(dot);
    }
    reset_->setVisible(showReset_);
    favourite_->setVisible(params_.showAllScenes);
    const LiveScene* activeScene = activeTileScene();
    const bool favourite = active && activeScene != nullptr && activeScene->get().state &&
                           activeScene->get().state->isFavourite == true;
    favourite_->setImagePath(QString::fromLatin1(favourite ? favouriteOnImage : favouriteOffImage));
    edit_->setTint(theme::color(active ? iconTint : iconDisabledTint));

    for (std::size_t i = 0; i < tileViews_.size(); ++i) {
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
        for (const LiveScene& live : *params_.scenes) {
            SceneInfo* record = params_.sceneInfos->find(live.sceneIndex());
            if (record == nullptr) {
                continue;
            }
            const std::optional<SceneRuntimeState>& state = live.get().state;
            const std::optional<SceneState> playState =
                state ? state->playState : std::nullopt;
            const std::optional<bool> modified =
                state ? std::optional<bool>(state->modified) : std::nullopt;
            const std::optional<int> priority = state ? state->priority : std::nullopt;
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
    recheckTimer_.setAfter(recheckDelayMillis);
}

void ZoneCard::applyTileTap(std::size_t tile) {
    if (!params_.sceneInfos) {
        return;
    }
    const ZoneScene& scene = tileScene(tile);
    const int sceneIndex = scene.sceneIndex;
    SceneInfo* record = params_.sceneInfos->find(sceneIndex);
    if (record == nullptr || !record->state) {
        return;
    }
    if (record->isActive()) {
        if (!params_.stopOnTapAllowed) {
            return;
        }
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
    const std::optional<int> sceneIndex =
        tile ? std::optional<int>(tileScene(*tile).sceneIndex) : std::nullopt;
    if (params_.onReset) {
        params_.onReset(tile ? &tileScene(*tile) : nullptr);
    }
    if (sceneIndex && params_.sceneInfos) {
        if (SceneInfo* record = params_.sceneInfos->find(*sceneIndex)) {
            record->modified = false;
        }
    }
    showReset_ = false;
    requestRebuild();
}

void ZoneCard::toggleFavourite() {
    if (params_.onToggleFavourite) {
        auto toggle = params_.onToggleFavourite;
        toggle(activeTileScene());
    }
}

void ZoneCard::showFavouriteAllMenu() {
    QWidget* top = window();
    const QPoint at(static_cast<int>(std::lround(menuLeftShare * top->width())),
                    static_cast<int>(std::lround(menuTopShare * top->height())));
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
    open(activeTile_ ? &tileScene(*activeTile_) : nullptr);
}

void ZoneCard::onDispose() {
    syncTimer_.cancel();
    recheckTimer_.cancel();
}

// --- Layout ---

QWidget& ZoneCard::grid() const {
    return *grid_;
}

int ZoneCard::heightForWidth(int width) const {
    return headerHeight + grid_->heightFor(width);
}

QSize ZoneCard::sizeHint() const {
    const int width = 4 * tileStep;
    return QSize(width, heightForWidth(width));
}

void ZoneCard::resizeEvent(QResizeEvent*) {
    placeHeader();
    placeGrid();
}

void ZoneCard::placeHeader() {
    const auto round = [](qreal v) { return static_cast<int>(std::lround(v)); };
    const int iconTop = round((headerHeight - iconSide) / 2);
    qreal end = width() - editEndMargin;
    edit_->setGeometry(round(end - iconSide), iconTop, round(iconSide), round(iconSide));
    end -= iconSide + itemMargin;
    const auto placeEnd = [&](QWidget* item, QSize size) {
        if (!item->isVisibleTo(this)) {
            return;
        }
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
    const int nameWidth =
        std::max(0, round(std::min({natural, nameMaxWindowShare * window()->width(), room})));
    name_->setGeometry(0, 0, nameWidth, headerHeight);
    zoneDot_->setGeometry(nameWidth + zoneDotGap, (headerHeight - zoneDotSide) / 2, zoneDotSide,
                          zoneDotSide);
}

void ZoneCard::placeGrid() {
    if (scroll_ != nullptr) {
        scroll_->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
        const int gridWidth = scroll_->viewport()->width();
        grid_->resize(gridWidth, grid_->heightFor(gridWidth));
        return;
    }
    grid_->setGeometry(0, headerHeight, width(), grid_->heightFor(width()));
}

// --- Slots ---

ZoneCard* ZoneCardSlots::find(ZoneCardKey key) const {
    const auto found = cards_.find(key);
    return found != cards_.end() ? found->second.data() : nullptr;
}

ZoneCard& ZoneCardSlots::take(ZoneCardKey key, QWidget& parent, Scheduler& scheduler) {
    if (ZoneCard* card = find(key)) {
        return *card;
    }
    auto* card = new ZoneCard(scheduler, &parent);
    cards_[key] = card;
    return *card;
}

void ZoneCardSlots::keepOnly(const std::vector<ZoneCardKey>& keys) {
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (std::find(keys.begin(), keys.end(), it->first) != keys.end()) {
            ++it;
            continue;
        }
        if (ZoneCard* card = it->second.data()) {
            // Its timers stop now; the widget goes later, since the tap that
            // led here may be one of its own.
            PageState::disposeTree(card);
            card->hide();
            card->deleteLater();
        }
        it = cards_.erase(it);
    }
}

}  // namespace qr
