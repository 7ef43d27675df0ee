#pragma once

#include <QString>
#include <QWidget>

namespace qr {

// What the page shows instead of its lists while no network interface exists:
// the no-Wi-Fi glyph above "No network connection", centred, both muted.
class NoNetworkView : public QWidget {
    Q_OBJECT

public:
    static constexpr int glyphPixels = 50;
    static constexpr int textPixels = 22;

    explicit NoNetworkView(QWidget* parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qr
