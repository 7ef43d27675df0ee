#include "ui/home/HomePage.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

#include "core/AppServices.hpp"
#include "ui/controls/ProgressRing.hpp"
#include "ui/frame/PageFrame.hpp"
#include "ui/home/Scrolling.hpp"
#include "ui/kit/DeviceTitle.hpp"
#include "ui/kit/RestorationScope.hpp"
#include "ui/theme/Fonts.hpp"
#include "ui/theme/Icons.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

std::unique_ptr<QWidget> makeHomePage(Scheduler& scheduler) {
    return HomePage::makeFramed(scheduler);
}

// --- No favourites ---

NoFavouritesView::NoFavouritesView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize NoFavouritesView::sizeHint() const {
    const QFontMetricsF metrics(theme::appFont(textPixels));
    const qreal width =
        std::max<qreal>(glyphPixels, metrics.horizontalAdvance(QString::fromLatin1(text)));
    return QSize(static_cast<int>(std::ceil(width)),
                 glyphPixels + static_cast<int>(std::ceil(metrics.height())));
}

void NoFavouritesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(theme::color(colour));
    const QSize block = sizeHint();
    const int top = (height() - block.height()) / 2;
    painter.setFont(theme::iconFont(glyphPixels));
    painter.drawText(QRect(0, top, width(), glyphPixels), Qt::AlignCenter,
                     theme::iconText(theme::Icon::favoriteBorder));
    painter.setFont(theme::appFont(textPixels));
    painter.drawText(QRect(0, top + glyphPixels, width(), block.height() - glyphPixels),
                     Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(text));
}

// --- The list of cards ---

// A vertically scrolling column of cards, each followed by the gap, each as
// tall as its tiles' rows.
class HomePage::CardList : public QScrollArea {
public:
    CardList(Scheduler& scheduler, QWidget* parent) : QScrollArea(parent), column_(new QWidget) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
        column_->setAttribute(Qt::WA_TranslucentBackground);
        setWidget(column_);
        // Set only now: taking the widget turns its background on.
        column_->setAutoFillBackground(false);
        scrollOnVerticalDrag(*this, scheduler);
    }

    QWidget& column() const { return *column_; }

    void setCards(std::vector<ZoneCard*> cards) {
        cards_ = std::move(cards);
        place();
    }
    const std::vector<ZoneCard*>& cards() const { return cards_; }

    void place() {
        const int width = viewport()->width();
        int y = 0;
        for (ZoneCard* card : cards_) {
            const int h = card->heightForWidth(width);
            card->setGeometry(0, y, width, h);
            y += h + cardGap;
        }
        column_->resize(width, y);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        place();
    }

private:
    QWidget* column_;
    std::vector<ZoneCard*> cards_;
};

// --- Page ---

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
      list_(new CardList(scheduler, this)) {
    auto listener = std::make_unique<HomePageListener>(*this);
    listener_ = listener.get();
    setListener(std::move(listener));
    setAttribute(Qt::WA_TranslucentBackground);
    spinner_->setColour(theme::color(spinnerColour));
    spinner_->setStrokeWidth(spinnerStroke);
    noFavourites_->hide();
    list_->hide();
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
    const bool cardsShown = !waitingForZones_ && !favouriteZones_.empty();
    spinner_->setVisible(waitingForZones_);
    noFavourites_->setVisible(!waitingForZones_ && favouriteZones_.empty());
    list_->setVisible(cardsShown);

    std::vector<ZoneCardKey> used;
    std::vector<ZoneCard*> shown;
    if (cardsShown) {
        for (std::size_t a = 0; a < favouriteZones_.size() && a < cardKeys_.size(); ++a) {
            const FavouriteZone& zone = favouriteZones_[a];
            ZoneCard& card = cards_.take(cardKeys_[a], list_->column(), scheduler_);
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
                .onOpenScene = guarded(
                    [this](const ZoneScene* scene) { listener_->openSceneFromCard(scene); }),
            });
            card.ensureStarted();
            card.show();
            used.push_back(cardKeys_[a]);
            shown.push_back(&card);
        }
    }
    cards_.keepOnly(used);
    list_->setCards(std::move(shown));
    placeViews();
}

void HomePage::resizeEvent(QResizeEvent*) {
    placeViews();
}

void HomePage::placeViews() {
    const QRect body = rect().adjusted(leftInset, 0, -rightInset, 0);
    list_->setGeometry(body);
    const QSize ring = spinner_->sizeHint();
    spinner_->setGeometry(QRect(QPoint(body.x() + (body.width() - ring.width()) / 2,
                                       body.y() + (body.height() - ring.height()) / 2),
                                ring));
    noFavourites_->setGeometry(body);
}

}  // namespace qr
