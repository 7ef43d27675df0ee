#pragma once

#include <QRgb>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/AppStateNotifiers.hpp"
#include "device/base/Scheduler.hpp"
#include "ui/home/SceneInfoMap.hpp"
#include "ui/home/SceneList.hpp"
#include "ui/home/ZoneCardSlots.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/kit/RestorableValue.hpp"
#include "ui/theme/Theme.hpp"

class QScrollArea;

namespace qr {

class HomeCardList;
class HomePageListener;
class NoFavouritesView;
class PageFrame;
class ProgressRing;

// The shell's "Home" tab: the page in its frame, on the given clock.
std::unique_ptr<QWidget> makeHomePage(Scheduler& scheduler = Scheduler::system());

// One zone the Home page shows: all of its scenes (the card picks the
// favourite ones as tiles) and a record for each of them.
struct FavouriteZone {
    std::string name;
    SceneList scenes;
    SceneInfos sceneInfos;
    // How many of them are tiles: the card's height, before it is built.
    std::size_t tileCount = 0;
};

// The page state of the Home tab, the body of its page frame: one zone card
// per zone that holds favourite scenes, each with only those scenes as tiles;
// a spinner while there are no zones, "No favourites " when no zone holds
// one. It remembers the scene open in the scene panel (within the run) and
// opens it again when the zones arrive again.
class HomePage : public PageState {
    Q_OBJECT

public:
    static constexpr const char* bucketId = "homePage";
    static constexpr const char* sceneIndexId = "home_page_scene_index";
    static constexpr const char* zoneIndexId = "home_page_zone_index";
    static constexpr const char* tabIndexId = "home_page_tab_index";
    static constexpr int leftInset = 72;
    static constexpr int rightInset = 78;
    static constexpr QRgb spinnerColour = theme::accent;
    static constexpr qreal spinnerStroke = 4;

    // The page in its frame; `scheduler` runs the cards' timers, their
    // gestures and the spinner (tests pass a manual one).
    static std::unique_ptr<PageFrame> makeFramed(Scheduler& scheduler = Scheduler::system());
    // The page state inside a page made by makeFramed; null for any other.
    static HomePage* in(QWidget& framedPage);

    explicit HomePage(Scheduler& scheduler = Scheduler::system(), QWidget* parent = nullptr);
    ~HomePage() override;

    HomePageListener& listener() const { return *listener_; }

    // Fields.
    const QString& title() const { return title_; }
    bool isRemoteDevice() const { return isRemoteDevice_; }
    const std::optional<UsersCount>& users() const { return users_; }
    bool waitingForZones() const { return waitingForZones_; }
    const std::vector<FavouriteZone>& favouriteZones() const { return favouriteZones_; }
    const std::vector<ZoneCardKey>& cardKeys() const { return cardKeys_; }
    bool stopOnTapAllowed() const { return stopOnTapAllowed_; }
    std::optional<int> restoredSceneIndex() const { return sceneIndex_.value(); }
    std::optional<int> restoredZoneIndex() const { return zoneIndex_.value(); }
    std::optional<int> restoredTabIndex() const { return tabIndex_.value(); }

    // Setters: each asks for a rebuild.
    void setTitle(QString title);
    void setRemoteDevice(bool remote);
    void setUsers(std::optional<UsersCount> users);
    void setWaitingForZones(bool waiting);
    void setFavouriteZones(std::vector<FavouriteZone> zones, std::vector<ZoneCardKey> keys);
    void setRestoredScene(std::optional<int> sceneIndex, std::optional<int> zoneIndex);
    void setRestoredTab(std::optional<int> tab);
    void rebuild() { requestRebuild(); }
    // The scene states changed: each card copies them into its records
    // (a card not built yet does so when it is).
    void markCardsNeedSync();

    // The card of a key, when it is built.
    ZoneCard* card(ZoneCardKey key) const { return cards_.find(key); }

    // What is built now, for the tests.
    PageFrame* frame() const;
    ProgressRing& spinner() const { return *spinner_; }
    NoFavouritesView& noFavouritesView() const { return *noFavourites_; }
    QScrollArea& list() const;
    // The cards built, in order: those in view or near it.
    std::vector<ZoneCard*> shownCards() const;

protected:
    void start() override;
    void build() override;
    void onDispose() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeViews();
    // Builds the cards within reach of the list's view and lets the others
    // go, but for one that still checks a tap.
    void placeCards();
    ZoneCard& buildCard(std::size_t position);

    Scheduler& scheduler_;
    HomePageListener* listener_;

    QString title_;
    bool isRemoteDevice_;
    std::optional<UsersCount> users_;
    bool waitingForZones_ = true;
    std::vector<FavouriteZone> favouriteZones_;
    std::vector<ZoneCardKey> cardKeys_;
    // Per card: scene states came while it was not built.
    std::vector<bool> syncDue_;
    // The positions of the cards built now.
    std::vector<std::size_t> builtCards_;
    const bool stopOnTapAllowed_;
    RestorableValue<int> sceneIndex_{sceneIndexId};
    RestorableValue<int> zoneIndex_{zoneIndexId};
    RestorableValue<int> tabIndex_{tabIndexId};

    ProgressRing* spinner_;
    NoFavouritesView* noFavourites_;
    HomeCardList* list_;
    ZoneCardSlots cards_;
};

}  // namespace qr
