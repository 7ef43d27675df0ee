#pragma once

#include <QColor>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/DeviceStatus.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

class ColourDot;
class ElidedText;
class Scheduler;

// The dot colour of a running or paused scene, on its tile and on its zone
// card's header.
QColor sceneStateColour(SceneState state);

// One scene tile: a rounded box with the scene's name and, while the scene
// runs or is paused, its state dot (a lock instead while the zone is locked).
// Only a tap acts on it.
class SceneTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int tileHeight = 80;
    static constexpr qreal cornerRadius = 10;
    static constexpr int nameLeft = 15;
    static constexpr int nameMaxWidth = 104;
    static constexpr int nameMaxLines = 2;
    static constexpr int namePixels = 18;
    static constexpr int nameWeight = 600;
    static constexpr int dotSide = 15;
    static constexpr int lockPixels = 19;
    static constexpr int endGap = 10;
    static constexpr QRgb activeColour = theme::accent;
    static constexpr QRgb idleColour = theme::card;
    static constexpr qreal lockedOpacity = 0.5;

    struct Look {
        QString name;
        std::optional<SceneState> state;
        bool locked = false;

        bool active() const { return state == SceneState::running || state == SceneState::paused; }
        friend bool operator==(const Look&, const Look&) = default;
    };

    SceneTile(Scheduler& scheduler, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    // How many times a new look was set, for the tests.
    int restyles() const { return restyles_; }
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    // What is drawn, for the tests.
    ElidedText& nameText() const { return *name_; }
    ColourDot& dot() const { return *dot_; }
    // Where the lock is drawn; empty while none is.
    QRect lockRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyLook();
    void place();

    Look look_;
    int restyles_ = 0;
    ElidedText* name_;
    ColourDot* dot_;
    std::function<void()> onTap_;
};

}  // namespace qr
