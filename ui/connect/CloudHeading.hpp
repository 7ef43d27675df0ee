#pragma once

#include <QSize>
#include <QWidget>

namespace qr {

class ElidedText;
class IconButton;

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

}  // namespace qr
