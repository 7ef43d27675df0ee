#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <optional>

#include "ui/controls/TapControl.hpp"

namespace qr {

// `source` in one colour: every pixel takes `tint` and keeps its alpha
// (times the tint's own alpha), as a source-in fill over the picture.
QImage tintedByAlpha(const QImage& source, const QColor& tint);

// A picture button: a PNG (usually a Qt resource such as
// ":/assets/images/ic_refresh.png"), scaled to fit a box of `iconSize`
// logical pixels, centred in the widget's contents, tinted when a tint is
// set and drawn as it is otherwise. It is drawn sharp at the screen's pixel
// ratio from the full-size picture.
class IconButton : public TapControl {
    Q_OBJECT

public:
    explicit IconButton(QWidget* parent = nullptr);
    IconButton(const QString& imagePath, QSizeF iconSize, QWidget* parent = nullptr);

    void setImagePath(const QString& path);
    void setImage(const QImage& image);
    QImage image() const { return image_; }
    void setIconSize(QSizeF size);
    QSizeF iconSize() const { return iconSize_; }
    void setTint(std::optional<QColor> tint);
    std::optional<QColor> tint() const { return tint_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    QImage image_;
    QSizeF iconSize_{24, 24};
    std::optional<QColor> tint_;
    // The picture as last drawn, kept while size, ratio and tint stay.
    QPixmap drawn_;
};

}  // namespace qr
