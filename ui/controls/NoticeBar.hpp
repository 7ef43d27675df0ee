#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "device/base/Scheduler.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

class ElidedText;

// What a notice shows and for how long. The defaults are the toolkit's
// notice look: white 16 px text on a dark bar, for four seconds.
struct Notice {
    static constexpr std::chrono::milliseconds defaultDuration{4000};
    static constexpr QRgb defaultBackground = theme::noticeBackground;
    static constexpr QRgb defaultTextColour = theme::white;
    static constexpr int defaultTextPixels = 16;

    QString text{};
    std::chrono::milliseconds duration = defaultDuration;
    QColor background = QColor::fromRgba(defaultBackground);
    QColor textColour = QColor::fromRgba(defaultTextColour);
    // Optional widget shown after the text (a progress ring, say); made anew
    // each time the notice is shown, owned by the bar.
    std::function<QWidget*()> trailing{};
};

// The transient notice bar along the bottom edge of a window, above
// everything else in it, as wide as the window. A window has at most one: a
// new notice replaces the one shown. It goes by itself once its duration has
// passed on its scheduler's clock.
class NoticeBar : public QWidget {
    Q_OBJECT

public:
    // Inside the bar, around its content.
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 14;
    static constexpr int minimumHeight = 48;

    // Shows `notice` at the bottom of the window that holds `anyWidgetInWindow`.
    static NoticeBar& showIn(QWidget& anyWidgetInWindow, const Notice& notice,
                             Scheduler& scheduler = Scheduler::system());
    // The bar shown in that window, or null.
    static NoticeBar* current(QWidget& anyWidgetInWindow);
    // Takes the bar of that window away now.
    static void dismiss(QWidget& anyWidgetInWindow);

    ~NoticeBar() override;

    QString text() const;
    QWidget* trailing() const { return trailing_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoticeBar(QWidget& window, const Notice& notice, Scheduler& scheduler);
    void place();
    void leave();

    QColor background_;
    ElidedText* text_;
    QWidget* trailing_ = nullptr;
    std::unique_ptr<Alarm> expiry_;
};

// Short form of NoticeBar::showIn.
inline NoticeBar& showNotice(QWidget& anyWidgetInWindow, const Notice& notice,
                             Scheduler& scheduler = Scheduler::system()) {
    return NoticeBar::showIn(anyWidgetInWindow, notice, scheduler);
}

}  // namespace qr
