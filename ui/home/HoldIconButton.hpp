#pragma once

#include <QColor>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

namespace qr {

class IconButton;
class Scheduler;

// A picture icon that answers a tap and, on the given clock, a long press
// (from the moment the hold is recognised, with the pointer still down).
class HoldIconButton : public QWidget {
    Q_OBJECT

public:
    HoldIconButton(QSizeF iconSize, Scheduler& scheduler, QWidget* parent = nullptr);

    void setImagePath(const QString& path);
    QString imagePath() const { return path_; }
    void setTint(const QColor& tint);
    IconButton& icon() const { return *icon_; }

    std::function<void()> onTap;
    std::function<void()> onLongPress;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    IconButton* icon_;
    QString path_;
};

}  // namespace qr
