#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/controls/TapControl.hpp"

namespace qr {

class ElidedText;
class IconButton;

// The small views of the connect page's list. Names from devices and the
// cloud only ever reach them as plain text.

// A heading of the list on one line, cut with "…" when too long: the white
// section headings and the accent site names.
ElidedText* makeListHeading(const QString& text, qreal pixels, int weight, QRgb colour,
                            QWidget* parent);

// The round button under the manual devices that opens the add-device dialog.
class AddDeviceButton : public TapControl {
    Q_OBJECT

public:
    static constexpr int diameter = 56;
    static constexpr int glyphPixels = 28;

    explicit AddDeviceButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Cloud devices" with, while signed in, the refresh icon of the cloud list
// at its end.
class CloudHeading : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal refreshIconSide = 34;

    explicit CloudHeading(QWidget* parent = nullptr);

    ElidedText& title() const { return *title_; }
    IconButton& refreshButton() const { return *refresh_; }
    // Shown while signed in; accent and tappable while enabled, muted and
    // inert while not.
    void setRefresh(bool shown, bool enabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    ElidedText* title_;
    IconButton* refresh_;
};

// The card of a signed-out account: "Connect to the cloud".
class CloudSignInCard : public TapControl {
    Q_OBJECT

public:
    static constexpr int cardHeight = 64;
    static constexpr qreal cornerRadius = 10;
    static constexpr int textPixels = 18;

    explicit CloudSignInCard(QWidget* parent = nullptr);

    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the page shows instead of its lists while no network interface exists:
// the no-Wi-Fi glyph above "No network connection", centred, both muted.
class NoNetworkView : public QWidget {
    Q_OBJECT

public:
    static constexpr int glyphPixels = 50;
    static constexpr int textPixels = 22;

    explicit NoNetworkView(QWidget* parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qr
