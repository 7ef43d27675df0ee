#pragma once

#include <QColor>
#include <QSize>

#include "ui/controls/TapControl.hpp"
#include "ui/theme/Icons.hpp"

namespace qr {

// A button that shows one glyph of the icon font in one colour, `pixels`
// logical pixels high, centred in the widget's contents.
class GlyphButton : public TapControl {
    Q_OBJECT

public:
    explicit GlyphButton(theme::Icon icon, qreal pixels, const QColor& colour,
                         QWidget* parent = nullptr);

    theme::Icon icon() const { return icon_; }
    void setColour(const QColor& colour);
    QColor colour() const { return colour_; }
    // Drawn mirrored when the layout runs right to left (arrows).
    void setMirroredForRightToLeft(bool mirrored);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::Icon icon_;
    qreal pixels_;
    QColor colour_;
    bool mirrored_ = false;
};

}  // namespace qr
