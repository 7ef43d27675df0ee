#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace qr {

// The top bar's users icon and "Users: <count>", neither of them clickable.
class TopBarUsersBadge : public QWidget {
public:
    static constexpr int glyphPixels = 24;
    static constexpr int textPixels = 16;
    // Between the icon and the words.
    static constexpr int gap = 6;

    explicit TopBarUsersBadge(QWidget* parent);

    void setText(const QString& text);
    QString text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace qr
