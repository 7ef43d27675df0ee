#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#include <cstdint>
#include <functional>
#include <memory>

#include "device/base/Scheduler.hpp"
#include "ui/controls/TapControl.hpp"
#include "ui/kit/PageState.hpp"
#include "ui/shell/SplashSkipButton.hpp"
#include "ui/theme/Theme.hpp"

class QVariantAnimation;

namespace qr {

// Covers the whole shell while the previously connected device is being
// reconnected at start: a ring that pulses between the splash text colour
// and the background (3 s each way, without end) round the launcher picture,
// the text "Connecting to previous device" and, 5 s after the splash was
// made (on its scheduler's clock), "Skip" fading in over 1 s. Before that
// "Skip" does nothing; pressed afterwards it runs the skip callback.
class ReconnectSplash : public PageState {
    Q_OBJECT

public:
    static constexpr std::int64_t skipDelayMillis = 5000;
    static constexpr int pulseMillis = 3000;
    static constexpr int skipFadeMillis = 1000;
    static constexpr int ringDiameter = 190;
    static constexpr int innerDiameter = 185;
    static constexpr int launcherSize = 110;
    static constexpr int textPixels = 18;
    // Tops of the text and of "Skip", as fractions of the height.
    static constexpr double messageTop = 0.8;
    static constexpr double skipTop = 0.9;
    static constexpr QRgb background = theme::splashPulseDark;
    static constexpr QRgb pulseLight = theme::splashPulseLight;
    static constexpr QRgb pulseDark = theme::splashPulseDark;
    static constexpr QRgb messageColour = theme::splashText;
    static constexpr QRgb skipColour = theme::textSecondary;
    static constexpr const char* message = "Connecting to previous device";
    static constexpr const char* skipLabel = "Skip";

    explicit ReconnectSplash(std::function<void()> onSkip,
                             Scheduler& scheduler = Scheduler::system(), QWidget* parent = nullptr);
    ~ReconnectSplash() override;

    bool skipShown() const { return skipShown_; }
    // Where the pulse is: 0 at the light end, 1 at the dark end.
    double pulseProgress() const;
    QColor pulseColour() const;
    QVariantAnimation& pulse() const { return *pulse_; }
    QVariantAnimation& skipFade() const { return *skipFade_; }
    bool skipTimerPending() const { return skipTimer_.isSet(); }
    SplashSkipButton& skipButton() const { return *skip_; }
    // Where the text is drawn.
    QRect messageRect() const;

protected:
    void start() override;
    void build() override;
    void onDispose() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSkip();

    std::function<void()> onSkip_;
    bool skipShown_ = false;
    QVariantAnimation* pulse_;
    QVariantAnimation* skipFade_;
    Alarm skipTimer_;
    SplashSkipButton* skip_;
    QImage launcher_;
};

}  // namespace qr
