#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/kit/SwipeRowStates.hpp"
#include "ui/theme/Theme.hpp"

class QPainter;
class QVariantAnimation;

namespace qr {

class GestureRecogniser;

// A row that holds one content widget and hides one action behind its end
// (the right side), a quarter of the row wide. Only a horizontal drag reveals
// it: the content's end follows the pointer (the content narrows and keeps
// its start, so what it shows there stays in sight beside the action) and, on
// release, the row settles open when the action is revealed by at least half
// its width, else closed (the speed of the swipe plays no part). A vertical
// drag is handed to the recogniser of an enclosing widget (a scrolling list).
//
// A tap on the revealed action closes the row and runs the action; a tap on
// the content of an open row only closes it; a tap on a closed row is a row
// tap; a drag is never a row tap. The content should leave the left button
// to the row (take row taps through setOnTap): a press the content takes
// itself never reaches the row's taps.
class SwipeRow : public QWidget {
    Q_OBJECT

public:
    // How the action looks. With `paint` the owner draws it into the action's
    // box; otherwise a box in `colour` with rounded corners, the glyph above
    // the label (cut with an ellipsis), `spacing` apart, in `foreground`.
    struct ActionLook {
        QColor colour;
        QColor foreground = theme::color(theme::white);
        double cornerRadius = 10;
        QString glyph;
        QFont glyphFont;
        QString label;
        QFont labelFont;
        int spacing = 4;
        std::function<void(QPainter& painter, const QRectF& box)> paint;
    };

    static constexpr double actionWidthFraction = 0.25;
    // Revealed by at least this fraction of the action's width at the release,
    // the row settles open.
    static constexpr double openThreshold = 0.5;
    static constexpr int settleMillis = 200;

    SwipeRow(std::unique_ptr<QWidget> content, ActionLook look, std::function<void()> action,
             SwipeRowStates& states, QString key, QWidget* parent = nullptr);
    ~SwipeRow() override;

    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    QWidget* content() const { return content_; }
    const QString& key() const { return key_; }
    bool isOpen() const { return open_; }
    // Settles open or closed (animated) and records it under the row's key.
    void setOpen(bool open);

    int actionWidth() const;
    // Where the action sits when the row is open.
    QRect actionRect() const;
    // How much of the row's end the action has, 0 (closed) to actionWidth().
    double revealed() const { return revealed_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setRevealed(double revealed);
    void settle(bool open);
    void onRowTap(QPointF at);
    void paintAction(QPainter& painter, const QRectF& box) const;

    QWidget* content_;
    ActionLook look_;
    std::function<void()> action_;
    std::function<void()> onTap_;
    SwipeRowStates& states_;
    QString key_;
    GestureRecogniser* gestures_;
    QVariantAnimation* motion_;
    bool open_ = false;
    bool dragging_ = false;
    double revealed_ = 0;
    double revealedAtDragStart_ = 0;
};

}  // namespace qr
