#include "ui/home/HomeCardList.hpp"

#include <QFrame>

#include "ui/home/Scrolling.hpp"
#include "ui/home/ZoneCard.hpp"

namespace qr {

HomeCardList::HomeCardList(Scheduler& scheduler, QWidget* parent)
    : QScrollArea(parent), column_(new QWidget) {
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

void HomeCardList::setCards(std::vector<ZoneCard*> cards) {
    cards_ = std::move(cards);
    place();
}

void HomeCardList::place() {
    const int width = viewport()->width();
    int y = 0;
    for (ZoneCard* card : cards_) {
        const int h = card->heightForWidth(width);
        card->setGeometry(0, y, width, h);
        y += h + cardGap;
    }
    column_->resize(width, y);
}

void HomeCardList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    place();
}

}  // namespace qr
