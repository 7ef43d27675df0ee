#pragma once

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace qr {

// A picture made for one size of its centred square and kept until the size
// changes, so that a moving thumb only redraws a kept pixmap under it.
class SquarePicture : public QWidget {
    Q_OBJECT

public:
    // The square the picture fills: the largest centred in the box, at most
    // `largest` across.
    QRectF square() const;
    // How many times the picture was made, for tests of the caching.
    int renders() const { return renders_; }

protected:
    explicit SquarePicture(QWidget* parent, double largest);
    // The picture for a square of `pixels` device pixels across.
    virtual QImage render(int pixels) const = 0;
    void paintEvent(QPaintEvent* event) override;

private:
    double largest_;
    QPixmap drawn_;
    int drawnPixels_ = 0;
    int renders_ = 0;
};

}  // namespace qr
