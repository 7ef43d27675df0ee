#pragma once

#include <QColor>
#include <QWidget>

namespace qr {

// A coloured circle as wide as the smaller side of its box, centred in it;
// ringed, it has a border ring 15 % of its diameter wide, inside the circle.
class ColourDot : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal ringShare = 0.15;

    explicit ColourDot(const QColor& colour = QColor(), bool ringed = false,
                       QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }
    void setRinged(bool ringed);
    bool isRinged() const { return ringed_; }

    // The circle's box inside the widget.
    QRectF circle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    bool ringed_;
};

}  // namespace qr
