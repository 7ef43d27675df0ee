/*
 * Lays out a scrolling column of cards from their tile counts alone. place() turns the counts into
 * a running list of tops at the viewport's width and sizes the column to the last of them, so
 * cardRect and cardsInReach answer before any card is built. A new count, a resize or a scroll
 * reaches the owner through onReachChanged; the owner then builds the cards in reach and puts each
 * one at its cardRect. After the constructor and after each place(), tops_ holds one more entry
 * than counts_.
 */
#include "ui/home/HomeCardList.hpp"

#include <QFrame>
#include <QScrollBar>

#include <algorithm>

#include "ui/home/Scrolling.hpp"
#include "ui/home/ZoneCard.hpp"

namespace qr {

HomeCardList::HomeCardList(Scheduler& scheduler, QWidget* parent)
    : QScrollArea(parent), column_(new QWidget), tops_{0} {
    setFrameShape(QFrame::NoFrame);
    // Both bars are hidden; scrolling comes from the vertical drag set up below.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    column_->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(column_);
    // Set only now: taking the widget turns its background on.
    column_->setAutoFillBackground(false);
    scrollOnVerticalDrag(*this, scheduler);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (onReachChanged) {
            onReachChanged();
        }
    });
}

void HomeCardList::setTileCounts(std::vector<std::size_t> counts) {
    counts_ = std::move(counts);
    place();
}

void HomeCardList::setTileCount(std::size_t position, std::size_t count) {
    // at() throws for a position past the counts, and does so before the column is re-placed.
    counts_.at(position) = count;
    place();
}

QRect HomeCardList::cardRect(std::size_t position) const {
    // The gap is cut off the bottom: with tops 0 and 220, card 0 is 200 tall. The position must be
    // below cardCount(), since operator[] does no check.
    return QRect(0, tops_[position], viewport()->width(),
                 tops_[position + 1] - tops_[position] - cardGap);
}

std::pair<std::size_t, std::size_t> HomeCardList::cardsInReach() const {
    // Three views' heights on either side: cards are built ahead of a drag
    // and the page's queued build has drawn them before they come in view.
    const int reach = reachViews * viewport()->height();
    const int top = verticalScrollBar()->value() - reach;
    const int bottom = verticalScrollBar()->value() + viewport()->height() + reach;
    // tops_ has one more entry than there are cards: the column's end.
    const auto cardsEnd = tops_.end() - 1;
    // This is the last top at or above the reach's top. With tops {0,220,440,660} and top 300,
    // upper_bound finds 440 and the step back gives card 1, which holds y 300. Because the search
    // starts at the second entry, a negative top still yields the first card.
    const auto first = std::upper_bound(tops_.begin() + 1, tops_.end(), top) - 1;
    // This is the first top at or below the reach's bottom. The search stops before the column's
    // end, so end never passes the card count. With bottom 500 it finds 660, so the range is
    // [1,3).
    const auto end = std::lower_bound(tops_.begin(), cardsEnd, bottom);
    const auto from = static_cast<std::size_t>(first - tops_.begin());
    // When the reach lies past the column's end, first can land on the column-end entry, and the
    // clamp caps it at the card count. The max keeps end from falling below first.
    return {
        std::min(from, counts_.size()),
        std::max(std::min(from, counts_.size()), static_cast<std::size_t>(end - tops_.begin()))};
}

void HomeCardList::setCards(std::vector<ZoneCard*> cards) {
    cards_ = std::move(cards);
}

void HomeCardList::place() {
    const int width = viewport()->width();
    // The tops start over at {0}, so tops and counts agree again after each call.
    tops_.assign(1, 0);
    tops_.reserve(counts_.size() + 1);
    int y = 0;
    for (const std::size_t count : counts_) {
        // The last entry, the column's height, includes the gap after the final card.
        y += ZoneCard::heightFor(count, width) + cardGap;
        tops_.push_back(y);
    }
    column_->resize(width, y);
}

void HomeCardList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Card heights follow the width, so a new width moves every top and can change which cards are
    // in reach.
    place();
    if (onReachChanged) {
        onReachChanged();
    }
}

}  // namespace qr
