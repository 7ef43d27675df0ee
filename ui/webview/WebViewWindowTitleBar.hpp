#pragma once

#include <QString>
#include <QWidget>

namespace qr {

// The web view window's own title bar: its colour, the (empty) title and a
// close button; dragging it moves the window.
class WebViewWindowTitleBar : public QWidget {
public:
    WebViewWindowTitleBar(const QString& title, int height, QWidget* window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace qr
