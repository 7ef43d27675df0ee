#pragma once

#include <QSize>
#include <QString>

#include "ui/controls/TapControl.hpp"

namespace qr {

// The card of a signed-out account: "Connect to the cloud".
class CloudSignInCard : public TapControl {
    Q_OBJECT

public:
    static constexpr int cardHeight = 64;
    static constexpr qreal cornerRadius = 10;
    static constexpr int textPixels = 18;

    explicit CloudSignInCard(QWidget* parent = nullptr);

    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qr
