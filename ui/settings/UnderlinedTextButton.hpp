/*
 * Declares a tap control that shows only an underlined label. Its minimum size is its preferred
 * size, so a layout never squeezes it below its text.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

#include "ui/controls/TapControl.hpp"

namespace qr {

// A button that is only its underlined label.
class UnderlinedTextButton : public TapControl {
    Q_OBJECT

public:
    UnderlinedTextButton(const QString& text, const QFont& font, const QColor& colour,
                         QWidget* parent = nullptr);

    QString text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Set only in the constructor, so the size hint stays fixed for the widget's life.
    QString text_;
    QColor colour_;
};

}  // namespace qr
