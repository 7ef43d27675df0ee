/*
 * Drives the Home tab's body. Each setter stores its value and asks for a rebuild. build() chooses
 * between the spinner, the "No favourites " view and the card list, gives the list its tile counts
 * and builds the cards in reach. placeCards keeps cards built only within reach, plus any still
 * checking a tap. Scene-state updates that arrive for unbuilt cards are held in syncDue_ until the
 * card is built. start() registers the remembered scene, zone and tab in an enclosing restoration
 * scope, if there is one.
 */
#include "ui/home/HomePage.hpp"

#include <QPoint>
#include <QRect>
#include <QScrollArea>

#include <algorithm>

#include "core/AppServices.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/frame/PageBarValues.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/home/HomeCardList.hpp"
#include "ui/home/HomePageListener.hpp"
#include "ui/home/NoFavouritesView.hpp"
#include "ui/home/ZoneCard.hpp"
#include "ui/kit/DeviceTitle.hpp"
#include "ui/kit/RestorationScope.hpp"

namespace qr {

std::unique_ptr<QWidget> makeHomePage(Scheduler& scheduler) {
    return HomePage::makeFramed(scheduler);
}

std::unique_ptr<PageFrame> HomePage::makeFramed(Scheduler& scheduler) {
    auto frame = std::make_unique<PageFrame>();
    frame->setBody(new HomePage(scheduler));
    return frame;
}

HomePage* HomePage::in(QWidget& framedPage) {
    return PageFrame::bodyOf<HomePage>(framedPage);
}

HomePage::HomePage(Scheduler& scheduler, QWidget* parent)
    : PageState(parent),
      scheduler_(scheduler),
      title_(currentDeviceTitle(appServices().notifiers())),
      isRemoteDevice_(appServices().agent().isRemoteDevice()),
      users_(appServices().notifiers().remoteUsers.value()),
      stopOnTapAllowed_(appServices().agent().sceneStopOnTapAllowed()),
      spinner_(new ProgressRing(this, scheduler)),
      noFavourites_(new NoFavouritesView(this)),
      list_(new HomeCardList(scheduler, this)) {
    // The raw pointer is taken before ownership moves into setListener.
    auto listener = std::make_unique<HomePageListener>(*this);
    listener_ = listener.get();
    setListener(std::move(listener));
    setAttribute(Qt::WA_TranslucentBackground);
    spinner_->setColour(theme::color(spinnerColour));
    spinner_->setStrokeWidth(spinnerStroke);
    noFavourites_->hide();
    list_->hide();
    // A scroll or resize of the list reruns placeCards, so the set of built cards follows the
    // view.
    list_->onReachChanged = [this] { placeCards(); };
}

HomePage::~HomePage() {
    dispose();
}

void HomePage::setTitle(QString title) {
    title_ = std::move(title);
    requestRebuild();
}

void HomePage::setRemoteDevice(bool remote) {
    isRemoteDevice_ = remote;
    requestRebuild();
}

void HomePage::setUsers(std::optional<UsersCount> users) {
    users_ = users;
    requestRebuild();
}

void HomePage::setWaitingForZones(bool waiting) {
    waitingForZones_ = waiting;
    requestRebuild();
}

void HomePage::setFavouriteZones(std::vector<FavouriteZone> zones, std::vector<ZoneCardKey> keys) {
    favouriteZones_ = std::move(zones);
    cardKeys_ = std::move(keys);
    // Every flag starts false, because each new key stands for a card not built yet.
    syncDue_.assign(favouriteZones_.size(), false);
    requestRebuild();
}

void HomePage::setRestoredScene(std::optional<int> sceneIndex, std::optional<int> zoneIndex) {
    sceneIndex_.setValue(sceneIndex);
    zoneIndex_.setValue(zoneIndex);
    requestRebuild();
}

void HomePage::setRestoredTab(std::optional<int> tab) {
    tabIndex_.setValue(tab);
    requestRebuild();
}

void HomePage::markCardsNeedSync() {
    // The loop is bounded by both lists, because a position needs a key. A built card marks
    // itself, while an unbuilt one has its flag set so buildCard syncs it later.
    for (std::size_t a = 0; a < favouriteZones_.size() && a < cardKeys_.size(); ++a) {
        if (ZoneCard* built = card(cardKeys_[a])) {
            built->markNeedsSync();
        } else {
            syncDue_[a] = true;
        }
    }
}

PageFrame* HomePage::frame() const {
    return qobject_cast<PageFrame*>(parentWidget());
}

QScrollArea& HomePage::list() const {
    return *list_;
}

std::vector<ZoneCard*> HomePage::shownCards() const {
    return list_->isVisibleTo(this) ? list_->cards() : std::vector<ZoneCard*>{};
}

void HomePage::start() {
    // No scope above (a page shown on its own): nothing is remembered.
    if (auto* scope = RestorationScope::of(this)) {
        RestorationBucket& bucket = scope->bucket(bucketId);
        sceneIndex_.registerIn(bucket);
        zoneIndex_.registerIn(bucket);
        tabIndex_.registerIn(bucket);
    }
    // reopenRestoredScene does nothing unless the page is visible, so it waits for the first frame
    // instead of running here.
    afterFirstFrame([this] { listener_->reopenRestoredScene(); });
}

void HomePage::onDispose() {
    sceneIndex_.unregister();
    zoneIndex_.unregister();
    tabIndex_.unregister();
}

void HomePage::build() {
    if (PageFrame* pageFrame = frame()) {
        PageBarValues values = pageBar::homePage(isRemoteDevice_, users_);
        values.title = title_;
        pageFrame->setValues(std::move(values));
    }
    // The three views exclude each other: waiting shows the spinner; not waiting with no zones
    // shows the "No favourites " view; otherwise the list shows.
    const bool cardsShown = !waitingForZones_ && !favouriteZones_.empty();
    spinner_->setVisible(waitingForZones_);
    noFavourites_->setVisible(!waitingForZones_ && favouriteZones_.empty());
    list_->setVisible(cardsShown);

    std::vector<std::size_t> counts;
    if (cardsShown) {
        // Positions stop where either list ends, so each card has a key. With 5 zones and 4 keys,
        // only 4 cards are laid out.
        const std::size_t shown = std::min(favouriteZones_.size(), cardKeys_.size());
        counts.reserve(shown);
        for (std::size_t a = 0; a < shown; ++a) {
            counts.push_back(favouriteZones_[a].tileCount);
        }
    }
    // Empty counts leave tops {0}, so cardsInReach gives {0,0} and placeCards lets every card go.
    list_->setTileCounts(std::move(counts));
    placeViews();
    placeCards();
}

void HomePage::placeCards() {
    if (disposed()) {
        return;
    }
    const auto [first, end] = list_->cardsInReach();
    std::vector<std::size_t> built;
    for (const std::size_t a : builtCards_) {
        // A position with no key now, or whose card is gone, is dropped. Positions in reach are
        // skipped here and added by the next loop, so no position appears twice.
        ZoneCard* card = a < cardKeys_.size() ? cards_.find(cardKeys_[a]) : nullptr;
        if (card == nullptr || (a >= first && a < end)) {
            continue;
        }
        // A card out of reach survives only while its tap check is pending and its position still
        // exists. Otherwise it goes, and a pending sync is kept in syncDue_ for its next build.
        if (card->recheckPending() && a < list_->cardCount()) {
            // Its tap is still checked against the controller's answer.
            built.push_back(a);
        } else if (card->needsSync() && a < syncDue_.size()) {
            syncDue_[a] = true;
        }
    }
    for (std::size_t a = first; a < end; ++a) {
        built.push_back(a);
    }
    // Sorting puts the shown cards in column order and matters below. A tile count changed at
    // position a moves only the tops after a, so cards placed earlier keep valid rects.
    std::sort(built.begin(), built.end());
    std::vector<ZoneCardKey> used;
    std::vector<ZoneCard*> shown;
    for (const std::size_t a : built) {
        ZoneCard& card = buildCard(a);
        if (card.tiles().size() != favouriteZones_[a].tileCount) {
            // A card built while the scene panel over the page changed a
            // favourite has the tiles of now: its place follows them.
            favouriteZones_[a].tileCount = card.tiles().size();
            list_->setTileCount(a, card.tiles().size());
        }
        card.setGeometry(list_->cardRect(a));
        used.push_back(cardKeys_[a]);
        shown.push_back(&card);
    }
    cards_.keepOnly(used);
    builtCards_ = std::move(built);
    list_->setCards(std::move(shown));
}

ZoneCard& HomePage::buildCard(std::size_t position) {
    const FavouriteZone& zone = favouriteZones_[position];
    // This must be read before take, because afterwards the key always has a card.
    const bool fresh = cards_.find(cardKeys_[position]) == nullptr;
    ZoneCard& card = cards_.take(cardKeys_[position], list_->column(), scheduler_);
    card.setParams(ZoneCard::Params{
        .zoneName = QString::fromStdString(zone.name),
        .showAllScenes = false,
        .fillHeight = false,
        .scenes = zone.scenes,
        .sceneInfos = zone.sceneInfos,
        .stopOnTapAllowed = stopOnTapAllowed_,
        .onSceneOn = zoneCardStartScene,
        .onSceneOff = zoneCardStopScene,
        .onReset = zoneCardResetScene,
        .onOpenScene =
            guarded([this](const ZoneScene* scene) { listener_->openSceneFromCard(scene); }),
    });
    card.ensureStarted();
    // Only a fresh card uses the flag; a card that stayed built was marked directly by
    // markCardsNeedSync.
    if (fresh && syncDue_[position]) {
        // What it would show had it been built all along.
        syncDue_[position] = false;
        card.syncNow();
    }
    card.show();
    return card;
}

void HomePage::resizeEvent(QResizeEvent*) {
    // A new list size reaches the list's own resizeEvent, which re-places the cards and calls
    // onReachChanged.
    placeViews();
}

void HomePage::placeViews() {
    // With a width of 1000, the body runs from x 72 and is 850 wide.
    const QRect body = rect().adjusted(leftInset, 0, -rightInset, 0);
    list_->setGeometry(body);
    const QSize ring = spinner_->sizeHint();
    // The ring sits centred at its hint size: in an 850-wide body with a 40-wide ring, x is
    // 72+405, which is 477.
    spinner_->setGeometry(QRect(QPoint(body.x() + (body.width() - ring.width()) / 2,
                                       body.y() + (body.height() - ring.height()) / 2),
                                ring));
    noFavourites_->setGeometry(body);
}

}  // namespace qr
