#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "core/AppStateNotifiers.hpp"
#include "device/base/Scheduler.hpp"
#include "ui/home/SceneInfoMap.hpp"
#include "ui/home/SceneList.hpp"
#include "ui/home/ZoneCardSlots.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/kit/ZoneScenesPageArgs.hpp"

namespace qr {

class PageFrame;
class ZoneScenesPageListener;

// The shell's page of one zone, made from what its zone-page entry gives
// it, on the given clock.
std::unique_ptr<QWidget> makeZoneScenesPage(const ZoneScenesPageArgs& args,
                                            Scheduler& scheduler = Scheduler::system());

// The page state of one zone's page, the body of its page frame: a single
// zone card with every scene of the zone as a tile, its favourite icon and
// its "Favourite All" / "Unfavourite All" menu. The records are built once,
// when the page starts; after that only the card changes them.
class ZoneScenesPage : public PageState {
    Q_OBJECT

public:
    static constexpr int leftInset = 72;
    static constexpr int rightInset = 78;

    // The page in its frame; `scheduler` runs the card's timers and gestures
    // (tests pass a manual one).
    static std::unique_ptr<PageFrame> makeFramed(ZoneScenesPageArgs args,
                                                 Scheduler& scheduler = Scheduler::system());
    // The page state inside a page made by makeFramed; null for any other.
    static ZoneScenesPage* in(QWidget& framedPage);

    explicit ZoneScenesPage(ZoneScenesPageArgs args, Scheduler& scheduler = Scheduler::system(),
                            QWidget* parent = nullptr);
    ~ZoneScenesPage() override;

    ZoneScenesPageListener& listener() const { return *listener_; }

    // Page parameters.
    const ZoneScenesPageArgs& args() const { return args_; }
    const SceneList& scenes() const { return scenes_; }

    // Fields.
    bool isRemoteDevice() const { return isRemoteDevice_; }
    const std::optional<UsersCount>& users() const { return users_; }
    ZoneCardKey cardKey() const { return cardKey_; }
    const SceneInfos& sceneInfos() const { return sceneInfos_; }

    // Setters: each asks for a rebuild.
    void setUsers(std::optional<UsersCount> users);
    void setSceneInfos(SceneInfoMap infos);
    void rebuild() { requestRebuild(); }

    // After the first frame: the scene the page was made with, opened.
    void openSelectedScene();

    // The card, once built.
    ZoneCard* card() const { return cards_.find(cardKey_); }
    PageFrame* frame() const;

protected:
    void start() override;
    void build() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCard();

    Scheduler& scheduler_;
    ZoneScenesPageListener* listener_;
    const ZoneScenesPageArgs args_;
    const SceneList scenes_;

    const bool isRemoteDevice_;
    std::optional<UsersCount> users_;
    const ZoneCardKey cardKey_ = newZoneCardKey();
    SceneInfos sceneInfos_ = std::make_shared<SceneInfoMap>();
    ZoneCardSlots cards_;
};

}  // namespace qr
