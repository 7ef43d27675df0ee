#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace qr {

class Device;
class GestureRecogniser;
class ProgressRing;
class Scheduler;

// The second line of a device's row: its serial in decimal and, unless the
// address is the unset "0.0.0.0", "  |  " and the address.
QString deviceRowSubtitle(const Device& device);

// One device of the connect page: a card with the name over the serial and
// address and, while selected, a trailing mark (the link glyph once
// connected, a ring while connecting). It paints itself and takes no press
// unless asked to (`enableTaps`): in a swipe row the row takes them.
class DeviceRow : public QWidget {
    Q_OBJECT

public:
    struct Look {
        QString name;
        QString subtitle;
        bool selected = false;
        bool connecting = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    enum class Trailing { none, glyph, ring };

    static constexpr int rowHeight = 72;
    static constexpr qreal cornerRadius = 10;
    static constexpr int padding = 16;
    static constexpr int titlePixels = 18;
    static constexpr int subtitlePixels = 12;
    static constexpr int glyphPixels = 24;
    // The box the trailing mark is centred in (a default-sized ring).
    static constexpr int trailingSide = 36;

    explicit DeviceRow(Scheduler& scheduler, QWidget* parent = nullptr);
    ~DeviceRow() override;

    void setLook(const Look& look);
    const Look& look() const { return look_; }

    // Taps of the row itself, for rows outside a swipe row.
    void enableTaps();
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    QColor cardColour() const;
    QColor textColour() const;
    Trailing trailing() const;
    QRect trailingRect() const;
    ProgressRing* ring() const { return ring_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRing();

    Scheduler& scheduler_;
    Look look_;
    ProgressRing* ring_ = nullptr;
    GestureRecogniser* taps_ = nullptr;
    std::function<void()> onTap_;
};

}  // namespace qr
