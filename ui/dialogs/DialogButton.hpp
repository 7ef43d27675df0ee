#pragma once

#include <QSize>
#include <QString>

#include "ui/controls/TapControl.hpp"
#include "ui/theme/Theme.hpp"

namespace qr {

// A dialog button: 100 x 50, filled in the accent with corners of radius 10
// and a semi-bold 14 px label.
class DialogButton : public TapControl {
    Q_OBJECT

public:
    static constexpr int buttonWidth = 100;
    static constexpr int buttonHeight = 50;
    static constexpr qreal cornerRadius = 10;
    static constexpr int labelPixels = 14;
    // The toolkit's disabled button: black at 12 % with its label at 38 %.
    static constexpr QRgb disabledFill = theme::dialogButtonDisabledFill;
    static constexpr QRgb disabledLabel = theme::dialogButtonDisabledLabel;

    explicit DialogButton(const QString& text, QWidget* parent = nullptr);
    // The same button at another size and label size (the settings page's
    // account buttons).
    DialogButton(const QString& text, QSize size, int labelSize, QWidget* parent = nullptr);

    QString text() const { return text_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    QSize size_;
    int labelPixels_;
};

}  // namespace qr
