#pragma once

#include <QRect>
#include <QScrollArea>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace qr {

class Scheduler;
class ZoneCard;

// The Home page's cards: a vertically scrolling column of cards, each
// followed by the gap, each as tall as its tiles' rows. A show may have a
// great many zones, so the list knows every card's place from its tile
// count alone and the page builds only the cards within reach of the view.
class HomeCardList : public QScrollArea {
public:
    static constexpr int cardGap = 20;
    // How far from the view cards are built, in views' heights.
    static constexpr int reachViews = 3;

    HomeCardList(Scheduler& scheduler, QWidget* parent);

    QWidget& column() const { return *column_; }

    // The cards' tile counts, in order.
    void setTileCounts(std::vector<std::size_t> counts);
    void setTileCount(std::size_t position, std::size_t count);
    std::size_t cardCount() const { return counts_.size(); }
    // Where card `position` lies in the column.
    QRect cardRect(std::size_t position) const;
    // The positions [first, end) of the cards in view or within reach of it.
    std::pair<std::size_t, std::size_t> cardsInReach() const;
    // Runs when the cards in reach may have changed: a scroll, a new width.
    std::function<void()> onReachChanged;

    // The cards built, in order.
    void setCards(std::vector<ZoneCard*> cards);
    const std::vector<ZoneCard*>& cards() const { return cards_; }

    void place();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* column_;
    std::vector<std::size_t> counts_;
    // The top of each card at the width of now, and the column's height last.
    std::vector<int> tops_;
    std::vector<ZoneCard*> cards_;
};

}  // namespace qr
