#pragma once

#include <QScrollArea>

#include <vector>

namespace qr {

class Scheduler;
class ZoneCard;

// The Home page's cards: a vertically scrolling column of cards, each
// followed by the gap, each as tall as its tiles' rows.
class HomeCardList : public QScrollArea {
public:
    static constexpr int cardGap = 20;

    HomeCardList(Scheduler& scheduler, QWidget* parent);

    QWidget& column() const { return *column_; }

    void setCards(std::vector<ZoneCard*> cards);
    const std::vector<ZoneCard*>& cards() const { return cards_; }

    void place();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* column_;
    std::vector<ZoneCard*> cards_;
};

}  // namespace qr
