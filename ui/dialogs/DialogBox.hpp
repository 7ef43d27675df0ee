#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace qr {

// The box of the program's dialogs: 450 px wide, corners of radius 20 and a
// vertical gradient from the accent at the top to its light end at the
// bottom. Its column of content scrolls when the window is too low for it.
class DialogBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxWidth = 450;
    static constexpr qreal cornerRadius = 20;
    static constexpr int padding = 20;
    // Below the title and below the message text.
    static constexpr int titleGap = 15;

    explicit DialogBox(QWidget* parent = nullptr);

    // The column inside the padding, top to bottom.
    QVBoxLayout& column() const { return *column_; }
    QScrollArea& scrollArea() const { return *scroll_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
};

}  // namespace qr
