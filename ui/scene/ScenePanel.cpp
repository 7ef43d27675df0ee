/*
 * Builds the scene page: a PageFrame whose body holds a header (name and icon row) and a
 * PanelTabBar with the device's tabs. The constructor makes every widget once. build() then
 * refreshes their contents from the live scene and the app state. arrange() positions the header
 * and the tab bar for the layout mode; it runs when the body or panel is resized, when the layout
 * mode changes, and when build finds the header's height changed. Taps on the icons and tabs go to
 * the ScenePanelListener the page owns, which sends controls or edits state and then asks for a
 * rebuild.
 */
#include "ui/scene/ScenePanel.hpp"

#include <QResizeEvent>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/AppServices.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/scene/PanelTabBar.hpp"
#include "ui/scene/ResizeWatchingBody.hpp"
#include "ui/scene/ScenePanelHeader.hpp"
#include "ui/scene/ScenePanelListener.hpp"
#include "ui/scene/ScenePanelTabs.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

namespace {

constexpr int nameWeight = 500;

// Only landscapeHorizontal counts as wide; every other layout type is arranged as tall.
bool wideLayout() {
    return AppLayout::instance().layoutType() == LayoutType::landscapeHorizontal;
}

}  // namespace

ScenePanel::ScenePanel(ZoneScene scene, std::optional<int> initialTabIndex,
                       std::function<void(int tab)> onTabChanged, QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      onTabChanged_(std::move(onTabChanged)),
      showPause_([] {
          // Evaluated once at construction, so with no device connected the pause icon stays
          // hidden for the panel's whole life.
          const DevicePtr& device = appServices().agent().device();
          return device && device->type().hasPause();
      }()),
      isRemote_(appServices().agent().isRemoteDevice()),
      remoteUsers_(appServices().notifiers().remoteUsers.value()),
      frame_(new PageFrame(this)),
      body_(new ResizeWatchingBody([this] { arrange(); })) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto listener = std::make_unique<ScenePanelListener>(*this);
    // A reference is taken before the unique_ptr moves into setListener; the icon and tab
    // callbacks capture it, so they depend on the page keeping that listener while the widgets
    // live.
    ScenePanelListener& follow = *listener;
    setListener(std::move(listener));

    frame_->setBody(body_);
    header_ = new Header(*this);
    // The header is made with the panel as parent and moved into the body at once; in wide mode
    // arrange hands it to the tab bar instead.
    header_->setParent(body_);
    name_ = new ElidedText(header_);
    name_->setFont(theme::appFont(namePixels, nameWeight));
    name_->setTextColour(theme::color(theme::textPrimary));
    name_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    name_->setMaxLines(nameMaxLines);
    favourite_ = new IconButton(header_);
    favourite_->setOnTap([&follow] { follow.toggleFavourite(); });
    playPause_ = new IconButton(header_);
    playPause_->setVisible(showPause_);
    // The paused state is read at tap time, so the listener sends resume when the scene is paused
    // and pause otherwise.
    playPause_->setOnTap([this, &follow] { follow.togglePause(this->scene(), scenePaused()); });
    reset_ = new IconButton(QString::fromLatin1(resetImage), Header::resetBox, header_);
    reset_->setOnTap([this, &follow] { follow.resetScene(this->scene()); });

    std::vector<PanelTab> tabs = buildScenePanelTabs(scene_.get());
    const int count = static_cast<int>(tabs.size());
    // A missing or out-of-range initial index falls back to the first tab; for example, 5 with
    // three tabs gives 0.
    selectedTabIndex_ =
        initialTabIndex && *initialTabIndex >= 0 && *initialTabIndex < count ? *initialTabIndex : 0;
    tabBar_ =
        new PanelTabBar(std::move(tabs), selectedTabIndex_,
                        PanelTabBar::Options{
                            .width = tabBarWidth,
                            .height = tabBarHeight,
                            .onTabChanged = [&follow](int index) { follow.onTabSelected(index); },
                        },
                        body_);
}

ScenePanel::~ScenePanel() = default;

QWidget& ScenePanel::header() const {
    return *header_;
}

ScenePanelListener& ScenePanel::panelListener() const {
    // The cast holds because the constructor installed a ScenePanelListener as this page's
    // listener.
    return *static_cast<ScenePanelListener*>(listener());
}

bool ScenePanel::scenePaused() const {
    const ZoneScene& shown = scene();
    // A scene without state counts as not paused.
    return shown.state && shown.state->playState == SceneState::paused;
}

void ScenePanel::setRemoteUsers(std::optional<UsersCount> users) {
    remoteUsers_ = users;
    // The rebuild passes the new count to the frame through pageBar::scenePanel in build.
    requestRebuild();
}

void ScenePanel::selectTab(int index) {
    // The index is taken as the tab bar gives it, with no range check. It is stored first, then
    // reported to the opener, saved when settings exist, and finally the page is rebuilt.
    selectedTabIndex_ = index;
    if (onTabChanged_) {
        onTabChanged_(index);
    }
    if (AppSettings* settings = appServices().settings()) {
        settings->savePreviousTabIndex(index);
    }
    requestRebuild();
}

void ScenePanel::start() {
    // A change of layout mode re-arranges the page, because wide and tall modes place the header
    // in different widgets.
    listen(AppLayout::instance().changes(), [this] { arrange(); });
    tabBar_->ensureStarted();
}

void ScenePanel::build() {
    const ZoneScene& shown = scene();
    frame_->setValues(pageBar::scenePanel(isRemote_, remoteUsers_));
    // The name the panel was opened with: a number may be shared by two
    // scenes, and the live look-up finds the first of them.
    name_->setText(QString::fromStdString(scene_.name()));
    // A missing state and an unknown favourite flag both show the off icon.
    const bool favourite = shown.state && shown.state->isFavourite.value_or(false);
    favourite_->setImagePath(QString::fromLatin1(favourite ? favouriteOnImage : favouriteOffImage));
    if (showPause_) {
        playPause_->setImagePath(QString::fromLatin1(scenePaused() ? playImage : pauseImage));
    }
    const bool modified = shown.state && shown.state->modified;
    reset_->setEnabled(modified);
    // An unmodified scene gets a disabled, muted reset icon; a modified one clears the tint.
    reset_->setTint(modified ? std::nullopt : std::optional<QColor>(theme::color(theme::muted)));
    // Scene updates come often and mostly change only the icons: the page is
    // arranged again only when the header's height changed with the name.
    if (header_->sizeHint().height() != arrangedHeaderHeight_) {
        arrange();
    } else {
        // placeItems alone still swaps the play and pause boxes, whose sizes differ; the row
        // height does not change, because it always uses the tallest box.
        header_->placeItems();
    }
}

void ScenePanel::resizeEvent(QResizeEvent* event) {
    PageState::resizeEvent(event);
    // The frame covers the whole panel. The body's own resize may call arrange as well, so arrange
    // can run twice for one panel resize.
    frame_->setGeometry(rect());
    arrange();
}

void ScenePanel::arrange() {
    const QRect area = body_->rect();
    if (wideLayout()) {
        header_->setTopInset(0);
        // The height is recorded in this branch too, so build compares against the height that was
        // actually arranged.
        arrangedHeaderHeight_ = header_->sizeHint().height();
        tabBar_->setHeader(header_);
        tabBar_->setBarAboveViews(false, tabBarLeftWide);
        tabBar_->setGeometry(area);
        header_->placeItems();
        return;
    }
    // In tall mode the header is taken back from the tab bar and returned to the body if setHeader
    // had moved it elsewhere.
    tabBar_->setHeader(nullptr);
    if (header_->parentWidget() != body_) {
        header_->setParent(body_);
    }
    header_->setTopInset(nameTopInsetTall);
    const QSize headerSize = header_->sizeHint();
    arrangedHeaderHeight_ = headerSize.height();
    // Centred at the top of the body; a 600-wide body with a 400-wide hint puts the header at x =
    // 100.
    header_->setGeometry((area.width() - headerSize.width()) / 2, 0, headerSize.width(),
                         headerSize.height());
    header_->show();
    header_->placeItems();
    tabBar_->setBarAboveViews(true, tabBarSideTall);
    tabBar_->setGeometry(0, headerSize.height(), area.width(),
                         std::max(0, area.height() - headerSize.height()));
}

}  // namespace qr
