#include "ui/home/ZoneScenesPage.hpp"

#include <algorithm>

#include "core/AppServices.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/scene/OpenScenePanel.hpp"

namespace qr {

std::unique_ptr<QWidget> makeZoneScenesPage(const ZoneScenesPageArgs& args, Scheduler& scheduler) {
    return ZoneScenesPage::makeFramed(args, scheduler);
}

std::unique_ptr<PageFrame> ZoneScenesPage::makeFramed(ZoneScenesPageArgs args,
                                                      Scheduler& scheduler) {
    auto frame = std::make_unique<PageFrame>();
    frame->setBody(new ZoneScenesPage(std::move(args), scheduler));
    return frame;
}

ZoneScenesPage* ZoneScenesPage::in(QWidget& framedPage) {
    return PageFrame::bodyOf<ZoneScenesPage>(framedPage);
}

ZoneScenesPage::ZoneScenesPage(ZoneScenesPageArgs args, Scheduler& scheduler, QWidget* parent)
    : PageState(parent),
      scheduler_(scheduler),
      args_(std::move(args)),
      scenes_(liveScenes(args_.scenes)),
      isRemoteDevice_(appServices().agent().isRemoteDevice()),
      users_(appServices().notifiers().remoteUsers.value()) {
    auto listener = std::make_unique<ZoneScenesPageListener>(*this);
    listener_ = listener.get();
    setListener(std::move(listener));
    setAttribute(Qt::WA_TranslucentBackground);
}

ZoneScenesPage::~ZoneScenesPage() {
    dispose();
}

void ZoneScenesPage::setUsers(std::optional<UsersCount> users) {
    users_ = users;
    requestRebuild();
}

void ZoneScenesPage::setSceneInfos(SceneInfoMap infos) {
    sceneInfos_ = std::make_shared<SceneInfoMap>(std::move(infos));
    requestRebuild();
}

PageFrame* ZoneScenesPage::frame() const {
    return qobject_cast<PageFrame*>(parentWidget());
}

void ZoneScenesPage::start() {
    afterFirstFrame([this] { openSelectedScene(); });
}

void ZoneScenesPage::openSelectedScene() {
    if (!args_.selectedScene) {
        return;
    }
    const auto found = std::find_if(
        scenes_->begin(), scenes_->end(),
        [this](const LiveScene& scene) { return scene.sceneIndex() == *args_.selectedScene; });
    if (found != scenes_->end()) {
        listener_->openScene(found->get());
    }
}

void ZoneScenesPage::build() {
    if (PageFrame* pageFrame = frame()) {
        PageBarValues values = pageBar::zoneScenesPage(isRemoteDevice_, users_);
        values.onBack = args_.onClose;
        pageFrame->setValues(std::move(values));
    }
    ZoneCard& card = cards_.take(cardKey_, *this, scheduler_);
    card.setParams(ZoneCard::Params{
        .zoneName = QString::fromStdString(args_.zoneName),
        .showAllScenes = true,
        .fillHeight = true,
        .scenes = scenes_,
        .sceneInfos = sceneInfos_,
        .stopOnTapAllowed = args_.stopOnTapAllowed,
        .onSceneOn = zoneCardStartScene,
        .onSceneOff = zoneCardStopScene,
        .onReset = zoneCardResetScene,
        .onOpenScene =
            guarded([this](const ZoneScene* scene) { listener_->openSceneFromCard(scene); }),
        .onToggleFavourite =
            guarded([this](LiveScene* scene) { listener_->toggleFavourite(scene); }),
        .onFavouriteAll =
            guarded([this](bool favourite) { listener_->setAllFavourite(favourite); }),
    });
    card.ensureStarted();
    card.show();
    placeCard();
}

void ZoneScenesPage::resizeEvent(QResizeEvent*) {
    placeCard();
}

void ZoneScenesPage::placeCard() {
    if (ZoneCard* shown = card()) {
        shown->setGeometry(rect().adjusted(leftInset, 0, -rightInset, 0));
    }
}

// --- Listener ---

void ZoneScenesPageListener::start() {
    buildSceneInfos();
    AppStateNotifiers& notifiers = appServices().notifiers();
    follow(notifiers.remoteUsers, &ZoneScenesPageListener::onRemoteUsers);
    follow(notifiers.scenesChanged, &ZoneScenesPageListener::onScenesChanged);
}

void ZoneScenesPageListener::buildSceneInfos() {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    SceneInfoMap infos;
    for (const LiveScene& scene : *page->scenes()) {
        infos.set(scene.sceneIndex(), SceneInfo::of(scene.get(), false));
    }
    page->setSceneInfos(std::move(infos));
}

void ZoneScenesPageListener::onRemoteUsers() {
    if (ZoneScenesPage* page = state()) {
        page->setUsers(appServices().notifiers().remoteUsers.value());
    }
}

void ZoneScenesPageListener::onScenesChanged() {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    // The card follows scene states through its copy; the page draws none.
    if (ZoneCard* card = page->card()) {
        card->markNeedsSync();
    }
}

void ZoneScenesPageListener::toggleFavourite(LiveScene* scene) {
    ZoneScenesPage* page = state();
    if (page == nullptr || scene == nullptr) {
        return;
    }
    ZoneScene& live = scene->edit();
    if (!live.state || !live.state->isFavourite) {
        return;
    }
    const bool favourite = !*live.state->isFavourite;
    live.state->isFavourite = favourite;
    AppServices& services = appServices();
    // Without a device the mark stays in memory only.
    if (const DevicePtr& device = services.agent().device()) {
        services.favourites().setFavourite(device->serial(), live.sceneIndex, live.zoneIndex,
                                           favourite);
    }
    page->rebuild();
}

void ZoneScenesPageListener::setAllFavourite(bool favourite) {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    AppServices& services = appServices();
    const DevicePtr device = services.agent().device();
    if (!device) {
        return;
    }
    for (LiveScene& scene : *page->scenes()) {
        ZoneScene& live = scene.edit();
        if (live.state) {
            live.state->isFavourite = favourite;
        }
        services.favourites().setFavourite(device->serial(), live.sceneIndex, live.zoneIndex,
                                           favourite);
        page->rebuild();
    }
}

void ZoneScenesPageListener::openSceneFromCard(const ZoneScene* scene) {
    ZoneScenesPage* page = state();
    if (page == nullptr || scene == nullptr) {
        return;
    }
    const ZoneScene opened = *scene;
    if (page->args().onSceneOpened) {
        page->args().onSceneOpened(opened.sceneIndex);
    }
    openScene(opened);
}

void ZoneScenesPageListener::openScene(const ZoneScene& scene) {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    openScenePanel(*page, scene, {}, page->guarded([this] { onScenePanelClosed(); }));
}

void ZoneScenesPageListener::onScenePanelClosed() {
    ZoneScenesPage* page = state();
    if (page == nullptr) {
        return;
    }
    page->rebuild();
    if (page->args().onSceneClosed) {
        page->args().onSceneClosed();
    }
}

}  // namespace qr
