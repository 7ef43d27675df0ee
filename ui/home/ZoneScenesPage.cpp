#include "ui/home/ZoneScenesPage.hpp"

#include <algorithm>
#include <utility>

#include "core/AppServices.hpp"
#include "ui/frame/PageBarValues.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/home/ZoneCard.hpp"
#include "ui/home/ZoneScenesPageListener.hpp"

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

}  // namespace qr
