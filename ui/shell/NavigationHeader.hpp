#pragma once

#include <QImage>
#include <QString>

#include "ui/controls/TapControl.hpp"

namespace qr {

class ElidedText;

// The header above the rail: the menu picture, turned by the frame's menu
// angle, and the title. All of it answers taps.
class NavigationHeader : public TapControl {
    Q_OBJECT

public:
    explicit NavigationHeader(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // The angle the picture shows now, in whole turns.
    void setShownTurns(double turns);
    double shownTurns() const { return shownTurns_; }
    // Where the menu picture is drawn (before turning), in header coordinates.
    QRect menuRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ElidedText* title_;
    QImage menu_;
    double shownTurns_ = 0.0;
};

}  // namespace qr
