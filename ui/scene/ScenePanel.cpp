#include "ui/scene/ScenePanel.hpp"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "core/AppServices.hpp"
#include "core/SceneControl.hpp"
#include "ui/controls/ElidedText.hpp"
#include "ui/controls/IconButton.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/kit/AppLayout.hpp"
#include "ui/scene/ExtrasTab.hpp"
#include "ui/scene/MainTab.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Theme.hpp"
#include "ui/wheels/ColourTab.hpp"
#include "ui/wheels/TemperatureTab.hpp"

namespace qr {

namespace {

constexpr int nameWeight = 500;

// The icons' boxes; each icon has the panel's inset on both sides.
constexpr QSizeF favouriteBox(32, 29.36);
constexpr QSizeF playBox(26, 30);
constexpr QSizeF pauseBox(28, 32);
constexpr QSizeF resetBox(32.52, 36);

bool isPaused(const ZoneScene& scene) {
    return scene.state && scene.state->playState == SceneState::paused;
}

bool wideLayout() {
    return AppLayout::instance().layoutType() == LayoutType::landscapeHorizontal;
}

}  // namespace

// The frame's body: the panel arranges its parts again whenever the frame
// gives it a new size.
class ResizeWatchingBody : public QWidget {
public:
    explicit ResizeWatchingBody(std::function<void()> onResize) : onResize_(std::move(onResize)) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void resizeEvent(QResizeEvent*) override { onResize_(); }

private:
    std::function<void()> onResize_;
};

std::vector<PanelTab> buildScenePanelTabs(const ZoneScene& scene) {
    std::vector<PanelTab> tabs;
    const DevicePtr& device = appServices().agent().device();
    if (!device) {
        tabs.push_back({QStringLiteral("Main"), new MainTab(scene, false)});
        tabs.push_back({QStringLiteral("Color"), new ColourTab(scene)});
        tabs.push_back({QStringLiteral("Temp°"), new TemperatureTab(scene)});
        tabs.push_back({QStringLiteral("Extras"), new ExtrasTab(scene, {}, false)});
        return tabs;
    }
    const DeviceType type = device->type();
    tabs.push_back({QStringLiteral("Main"), new MainTab(scene, !type.hasColour())});
    if (type.hasColour()) {
        tabs.push_back({QStringLiteral("Color"), new ColourTab(scene)});
        if (type.hasTemperature()) {
            tabs.push_back({QStringLiteral("Temp°"), new TemperatureTab(scene)});
        }
    }
    if (!device->extraColourNames().empty() || type.hasSpeed()) {
        tabs.push_back({QStringLiteral("Extras"),
                        new ExtrasTab(scene, device->extraColourNames(), !type.hasSpeed())});
    }
    return tabs;
}

// The scene's name over the row of icons, centred in the tab bar's width.
class ScenePanel::Header : public QWidget {
public:
    explicit Header(ScenePanel& panel) : QWidget(&panel), panel_(panel) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

    void setTopInset(int inset) {
        topInset_ = inset;
        updateGeometry();
    }

    int nameHeight() const { return panel_.name_->heightForWidth(ScenePanel::nameWidth); }

    int rowHeight() const {
        return static_cast<int>(std::ceil(std::max(
            {favouriteBox.height(), playBox.height(), pauseBox.height(), resetBox.height()})));
    }

    QSize sizeHint() const override {
        return QSize(ScenePanel::tabBarWidth,
                     topInset_ + nameHeight() + 2 * ScenePanel::headerGap + rowHeight());
    }

    void placeItems() {
        const int w = width();
        panel_.name_->setGeometry((w - ScenePanel::nameWidth) / 2, topInset_, ScenePanel::nameWidth,
                                  nameHeight());
        std::vector<std::pair<IconButton*, QSizeF>> row{{panel_.favourite_, favouriteBox}};
        if (panel_.showPause_) {
            row.emplace_back(panel_.playPause_, isPaused(panel_.scene()) ? playBox : pauseBox);
        }
        row.emplace_back(panel_.reset_, resetBox);
        double rowWidth = 0;
        for (const auto& [button, box] : row) {
            rowWidth += box.width() + 2 * ScenePanel::iconInset;
        }
        const int rowTop = topInset_ + nameHeight() + ScenePanel::headerGap;
        double x = (w - rowWidth) / 2;
        for (const auto& [button, box] : row) {
            button->setIconSize(box);
            const double top = rowTop + (rowHeight() - box.height()) / 2;
            button->setGeometry(
                QRectF(x + ScenePanel::iconInset, top, box.width(), box.height()).toAlignedRect());
            x += box.width() + 2 * ScenePanel::iconInset;
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeItems(); }

private:
    ScenePanel& panel_;
    int topInset_ = 0;
};

void ScenePanelListener::start() {
    AppStateNotifiers& notifiers = appServices().notifiers();
    follow(notifiers.remoteUsers, &ScenePanelListener::onRemoteUsers);
    follow(notifiers.scenesChanged, &ScenePanelListener::onScenesChanged);
}

void ScenePanelListener::onRemoteUsers() {
    if (ScenePanel* panel = state()) {
        panel->setRemoteUsers(appServices().notifiers().remoteUsers.value());
    }
}

void ScenePanelListener::onScenesChanged() {
    if (ScenePanel* panel = state()) {
        panel->requestRebuild();
    }
}

void ScenePanelListener::togglePause(const ZoneScene& scene, bool paused) {
    if (state() != nullptr) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), scene,
                         paused ? SceneControl::resumeButton : SceneControl::pauseButton);
    }
}

void ScenePanelListener::resetScene(const ZoneScene& scene) {
    if (state() != nullptr) {
        AppServices& services = appServices();
        sendSceneControl(services.agent(), services.notifiers(), scene, SceneControl::resetButton);
    }
}

void ScenePanelListener::toggleFavourite() {
    ScenePanel* panel = state();
    if (panel == nullptr) {
        return;
    }
    ZoneScene& scene = panel->editScene();
    if (!scene.state || !scene.state->isFavourite) {
        return;
    }
    const bool favourite = !*scene.state->isFavourite;
    scene.state->isFavourite = favourite;
    AppServices& services = appServices();
    if (const DevicePtr& device = services.agent().device()) {
        services.favourites().setFavourite(device->serial(), scene.sceneIndex, scene.zoneIndex,
                                           favourite);
    }
    panel->requestRebuild();
}

void ScenePanelListener::onTabSelected(int index) {
    if (ScenePanel* panel = state()) {
        panel->selectTab(index);
    }
}

ScenePanel::ScenePanel(ZoneScene scene, std::optional<int> initialTabIndex,
                       std::function<void(int tab)> onTabChanged, QWidget* parent)
    : PageState(parent),
      scene_(std::move(scene)),
      onTabChanged_(std::move(onTabChanged)),
      showPause_([] {
          const DevicePtr& device = appServices().agent().device();
          return device && device->type().hasPause();
      }()),
      isRemote_(appServices().agent().isRemoteDevice()),
      remoteUsers_(appServices().notifiers().remoteUsers.value()),
      frame_(new PageFrame(this)),
      body_(new ResizeWatchingBody([this] { arrange(); })) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto listener = std::make_unique<ScenePanelListener>(*this);
    ScenePanelListener& follow = *listener;
    setListener(std::move(listener));

    frame_->setBody(body_);
    header_ = new Header(*this);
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
    playPause_->setOnTap(
        [this, &follow] { follow.togglePause(this->scene(), isPaused(this->scene())); });
    reset_ = new IconButton(QString::fromLatin1(resetImage), resetBox, header_);
    reset_->setOnTap([this, &follow] { follow.resetScene(this->scene()); });

    std::vector<PanelTab> tabs = buildScenePanelTabs(scene_.get());
    const int count = static_cast<int>(tabs.size());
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
    return *static_cast<ScenePanelListener*>(listener());
}

void ScenePanel::setRemoteUsers(std::optional<UsersCount> users) {
    remoteUsers_ = users;
    requestRebuild();
}

void ScenePanel::selectTab(int index) {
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
    listen(AppLayout::instance().changes(), [this] { arrange(); });
    tabBar_->ensureStarted();
}

void ScenePanel::build() {
    const ZoneScene& shown = scene();
    frame_->setValues(pageBar::scenePanel(isRemote_, remoteUsers_));
    name_->setText(QString::fromStdString(shown.name));
    const bool favourite = shown.state && shown.state->isFavourite.value_or(false);
    favourite_->setImagePath(QString::fromLatin1(favourite ? favouriteOnImage : favouriteOffImage));
    if (showPause_) {
        playPause_->setImagePath(QString::fromLatin1(isPaused(shown) ? playImage : pauseImage));
    }
    const bool modified = shown.state && shown.state->modified;
    reset_->setEnabled(modified);
    reset_->setTint(modified ? std::nullopt : std::optional<QColor>(theme::color(theme::muted)));
    // Scene updates come often and mostly change only the icons: the page is
    // arranged again only when the header's height changed with the name.
    if (header_->sizeHint().height() != arrangedHeaderHeight_) {
        arrange();
    } else {
        header_->placeItems();
    }
}

void ScenePanel::resizeEvent(QResizeEvent* event) {
    PageState::resizeEvent(event);
    frame_->setGeometry(rect());
    arrange();
}

void ScenePanel::arrange() {
    const QRect area = body_->rect();
    if (wideLayout()) {
        header_->setTopInset(0);
        arrangedHeaderHeight_ = header_->sizeHint().height();
        tabBar_->setHeader(header_);
        tabBar_->setBarAboveViews(false, tabBarLeftWide);
        tabBar_->setGeometry(area);
        header_->placeItems();
        return;
    }
    tabBar_->setHeader(nullptr);
    if (header_->parentWidget() != body_) {
        header_->setParent(body_);
    }
    header_->setTopInset(nameTopInsetTall);
    const QSize headerSize = header_->sizeHint();
    arrangedHeaderHeight_ = headerSize.height();
    header_->setGeometry((area.width() - headerSize.width()) / 2, 0, headerSize.width(),
                         headerSize.height());
    header_->show();
    header_->placeItems();
    tabBar_->setBarAboveViews(true, tabBarSideTall);
    tabBar_->setGeometry(0, headerSize.height(), area.width(),
                         std::max(0, area.height() - headerSize.height()));
}

}  // namespace qr
