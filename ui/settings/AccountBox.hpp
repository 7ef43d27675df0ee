#pragma once

#include <QSize>
#include <QWidget>

namespace qr {

// The settings page's cloud account box: a 2 px accent border with round
// corners, as wide as the page allows up to its most.
class AccountBox : public QWidget {
public:
    static constexpr int maxWidth = 380;
    static constexpr qreal border = 2;
    static constexpr qreal cornerRadius = 10;

    explicit AccountBox(QWidget* parent);

    // Placed centred: the column then gives it this width or, on a narrow
    // page, all there is.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qr
